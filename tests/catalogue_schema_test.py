#!/usr/bin/python3
"""Holds the catalogue's JSON Schema to what the program loads.

Usage: catalogue_schema_test.py SCHEMA EXAMPLE PROGRAM [EMULATOR...]: the
example catalogue must validate; over a table of catalogues, the schema must
refuse every one PROGRAM (under the emulator's command, if any) refuses to
load, and those it loads but -lint finds no image can match, and accept every
other one. Needs Debian's python3-jsonschema, hence /usr/bin/python3.
"""
import decimal
import json
import os
import subprocess
import sys
import tempfile

import jsonschema

# (content, what loading does, whether -lint says no image can use it)
LOADS, REFUSED = True, False
SIZES = [
    ("", LOADS), ("0", LOADS), ("1000000", LOADS), ("7FFFFFFF", LOADS), ("7fffffff", LOADS),
    ("+10", LOADS), ("-80000000", LOADS), ("00000000010", LOADS), ("-0", LOADS),
    ("80000000", REFUSED), ("-80000001", REFUSED), ("100000000", REFUSED),
    ("0x10", REFUSED), ("0X10", REFUSED), ("1 000", REFUSED), ("10_000", REFUSED),
    ("-", REFUSED), ("+", REFUSED), ("16M", REFUSED), ("g", REFUSED), (" 10", REFUSED),
]
CASES = [
    ("[]", LOADS, False),
    ("null", LOADS, False),
    ("[null]", LOADS, False),
    ("{}", REFUSED, False),
    ('"products"', REFUSED, False),
    ("[1]", REFUSED, False),
    ("[[]]", REFUSED, False),
    ('[{"ProductId":"TWELVE-BYTES","FlashSize":"1000000"}]', LOADS, False),
    ('[{"ProductId":"Gerät-1","FlashSize":"1000000"}]', LOADS, False),
    ('[{"ProductId":"THIRTEEN-LONG","FlashSize":"1000000"}]', LOADS, True),
    ('[{"ProductId":null,"FlashSize":null,"MaxRomSize":null}]', LOADS, False),
    ('[{"ProductId":5}]', REFUSED, False),
    ('[{"ProductId":true}]', REFUSED, False),
    ('[{"FlashSize":1000000}]', REFUSED, False),
    ('[{"flashsize":1000000}]', REFUSED, False),
    ('[{"FLASHSIZE":"0x1000000"}]', REFUSED, False),
    ('[{"productid":"DEMO-1","flashSIZE":"1000000"}]', LOADS, False),
    ('[{"MaxRomSize":16384000,"RomSize":-1,"FreeSize":0}]', LOADS, False),
    ('[{"RomSize":9223372036854775807,"FreeSize":-9223372036854775808}]', LOADS, False),
    ('[{"RomSize":9223372036854775808}]', REFUSED, False),
    ('[{"RomSize":1.5}]', REFUSED, False),
    ('[{"RomSize":1.0}]', REFUSED, False),
    ('[{"RomSize":1e3}]', REFUSED, False),
    ('[{"maxromsize":"16384000"}]', REFUSED, False),
    ('[{"Configs":"10000","Comment":{"any":["thing"]},"Kernal":5}]', LOADS, False),
    # Never read by loading, so never refused, but no size: -lint says so.
    ('[{"Kernel":"0x10"}]', LOADS, True),
    ('[{"RootFS":"16M"}]', LOADS, True),
    ('[{"Kernel":"300000","RootFS":"1800000"}]', LOADS, False),
] + [
    ('[{"%s":"%s"}]' % (key, size), loads, False)
    for key in ("FlashSize", "OtherPartitionTotal") for size, loads in SIZES
] + [('[{"%s":"10000"}]' % key, LOADS, False)
     for key in ("Bootloader", "BootEnv", "Config", "Factory", "Storage", "RWFS")]


def loads(command, path):
    """Whether the program loads the catalogue: with neither -f nor -d, one
    that loads ends on the missing mode instead."""
    run = subprocess.run(command + ["-c", path], capture_output=True, text=True)
    return "invalid param..." in run.stderr


def valid(validator, content):
    # As written: 1.0 stays a fraction, which the schema's integer is not.
    document = json.loads(content, parse_float=decimal.Decimal)
    return validator.is_valid(document)


def main():
    schema_path, example, *command = sys.argv[1:]
    command = command[1:] + command[:1]  # the emulator first
    with open(schema_path, encoding="utf-8") as schema_file:
        schema = json.load(schema_file)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    failures = []
    with open(example, encoding="utf-8") as example_file:
        if not valid(validator, example_file.read()):
            failures.append("the example catalogue does not validate")
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "products.json")
        for content, loaded, unusable in CASES:
            with open(path, "w", encoding="utf-8") as catalogue:
                catalogue.write(content)
            if loads(command, path) != loaded:
                failures.append("the table is wrong: loading %s %s" %
                                ("refuses" if loaded else "takes", content))
            expected = loaded and not unusable
            if valid(validator, content) != expected:
                failures.append("the schema %s %s" %
                                ("refuses" if expected else "takes", content))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
