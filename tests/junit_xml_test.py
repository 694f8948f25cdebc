#!/usr/bin/env python3
"""Reads the JUnit report back with a real XML parser, as CI servers do.

Usage: junit_xml_test.py PROGRAM [EMULATOR...]: runs PROGRAM (under the
emulator's command, if any) on a small tree and checks what the parser sees.
"""
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

from trx_image import write_image

CATALOGUE = ('[{"ProductId":"DEMO-1","FlashSize":"1000000","Bootloader":"30000",'
             '"Config":"10000","Factory":"10000","Storage":"10000"}]')
MAX = 16384000


def main():
    *emulator, program = sys.argv[2:] + [sys.argv[1]]
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "products.json"), "w") as catalogue:
            catalogue.write(CATALOGUE)
        write_image(os.path.join(work, "tree", "a", "x&y'z.trx"), "DEMO-1", MAX)
        write_image(os.path.join(work, "tree", "b", "fw.trx"), "DEMO-1", MAX + 10)
        write_image(os.path.join(work, "tree", "b", "other.trx"), "<OTHER>", 100)
        # An image that cannot be checked is in error, and the sweep goes on.
        open(os.path.join(work, "tree", "b", "empty.trx"), "wb").close()
        subprocess.run(emulator + [program, "-c", "products.json", "-d", "tree", "-keep-going",
                                   "-junit", "report.xml"],
                       cwd=work, stdout=subprocess.DEVNULL, check=False)
        suite = ElementTree.parse(os.path.join(work, "report.xml")).getroot()
        # A catalogue finding is a failed case named by its place.
        with open(os.path.join(work, "faulty.json"), "w") as catalogue:
            catalogue.write('[{"ProductId":"A&B","FlashSize":"1000000",\n "Confg":"1"}]')
        subprocess.run(emulator + [program, "-lint", "-c", "faulty.json", "-junit", "lint.xml"],
                       cwd=work, stdout=subprocess.DEVNULL, check=False)
        lint = ElementTree.parse(os.path.join(work, "lint.xml")).getroot()
    cases = [(case.get("classname")[-1], case.get("name"),
              [(child.tag, child.get("message")) for child in case if child.tag != "properties"])
             for case in suite.iter("testcase")]
    sizes = {case.get("name"): {p.get("name"): p.get("value") for p in case.iter("property")}
             for case in suite.iter("testcase")}
    times_read = all(float(case.get("time")) >= 0 for case in suite.iter("testcase"))
    expected = [
        ("a", "x&y'z.trx", []),
        ("b", "empty.trx", [("error", "empty file")]),
        ("b", "fw.trx", [("failure", "image is 10 bytes larger than MaxRomSize "
                                     "(16384010 > 16384000)")]),
        ("b", "other.trx", [("failure", "no PID config for PID: <OTHER>")]),
    ]
    attributes = {name: suite.get(name) for name in ("name", "tests", "failures", "errors")}
    expected_attributes = {"name": "rom-size-validator", "tests": "4", "failures": "2",
                           "errors": "1"}
    expected_sizes = {"x&y'z.trx": {"size": str(MAX), "maximum": str(MAX), "free": "0"},
                      "empty.trx": {"size": "0"},
                      "fw.trx": {"size": str(MAX + 10), "maximum": str(MAX), "free": "-10"},
                      "other.trx": {"size": "100"}}
    if (cases != expected or attributes != expected_attributes or sizes != expected_sizes
            or not times_read):
        print("read back:", attributes, cases, sizes, sep="\n")
        return 1
    lint_cases = [(case.get("name"), [(child.tag, child.get("message")) for child in case])
                  for case in lint.iter("testcase")]
    expected_lint = [("faulty.json:2:2", [("failure", 'product "A&B": unknown key "Confg" is '
                                                      'ignored; did you mean "Config"?')])]
    if lint_cases != expected_lint or lint.get("failures") != "1":
        print("read back:", lint.attrib, lint_cases, sep="\n")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
