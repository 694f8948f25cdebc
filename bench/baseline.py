#!/usr/bin/env python3
"""baseline.py -c CATALOGUE -d DIR: the short script a user might write
instead of rom-size-validator -d. It walks the tree in byte order of the
names, depth first, reads each image's header and prints the same report;
the benchmark times the tool against it."""
import argparse
import json
import os
import sys

PARTITIONS = ("Bootloader", "BootEnv", "Config", "Factory", "Storage", "RWFS",
              "OtherPartitionTotal")


def hex_size(text):
    return int(text, 16) if text else 0


def max_rom_sizes(path):
    with open(path) as f:
        products = json.load(f)
    return {p.get("ProductId", ""): hex_size(p.get("FlashSize")) -
            sum(hex_size(p.get(k)) for k in PARTITIONS) for p in products}


def kib(size):
    return int(size / 1024)  # toward zero, as the tool does


def check(path, max_sizes):
    name = os.path.basename(path)
    with open(path, "rb") as f:
        size = os.fstat(f.fileno()).st_size
        print("|--------------------------------->")
        header = f.read(64)
    if header[:4] != b"\x27\x05\x19\x56":
        sys.exit("file [%s] is not a valid ostrel firmware." % name)
    product_id = header[36:48].split(b"\0")[0].decode(errors="surrogateescape")
    print(f"{'ROM':<12} : {name:<12} ")
    print(f"{'PID':<12} : {product_id:<12} ")
    fits = product_id in max_sizes
    if not fits:
        print(f"Err: no PID config for PID: {product_id}")
    else:
        max_size = max_sizes[product_id]
        free = kib(max_size) - kib(size)
        print(f"{'MaxRomSize':<12} : {kib(max_size):<5} KiB")
        print(f"{'Actual Size':<12} : {kib(size):<5} KiB")
        print(f"{'Free Size':<12} : {free:<5} KiB")
        fits = size <= max_size
        if free >= 0 and not fits:
            print(f"Err: image is {size - max_size} bytes larger than MaxRomSize")
    print("----------------------------------|\n")
    return fits


def sweep(directory, max_sizes):
    all_fit = True
    for name in sorted(os.listdir(directory)):
        path = os.path.join(directory, name)
        if os.path.isdir(path):
            all_fit = sweep(path, max_sizes) and all_fit
        if name.endswith(".trx"):
            all_fit = check(path, max_sizes) and all_fit
    return all_fit


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("-c", default="products.json")
    parser.add_argument("-d", required=True)
    args = parser.parse_args()
    sys.stdout.reconfigure(errors="surrogateescape")
    all_fit = sweep(args.d, max_rom_sizes(args.c))
    print("OK" if all_fit else "Error")
    return 0 if all_fit else 255


if __name__ == "__main__":
    sys.exit(main())
