#!/usr/bin/env python3
"""Fails when the shipped installer outgrows its download budget.

Usage: check_size.py FILE LIMIT_BYTES
"""
import os
import sys


def main():
    path, limit = sys.argv[1], int(sys.argv[2])
    size = os.path.getsize(path)
    print(f"{path}: {size} bytes ({size / 1024:.0f} KiB) of {limit} allowed")
    if size >= limit:
        print(f"FAIL {path} is {size - limit} bytes over its limit", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
