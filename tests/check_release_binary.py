#!/usr/bin/env python3
"""Fails when a release-flavour binary carries anything meant for tests only: a key of the test
list-signing key table (as Base64 text or as DER bytes), a loopback address or host name, the local
flavour's default port, or a switch that exists only in test builds.

Usage: check_release_binary.py BINARY TEST_KEY_TABLE
"""
import base64
import sys

# Loopback endpoints and the local distribution server's port, and the switches that exist only in
# test builds.
FORBIDDEN_TEXTS = ["127.0.0.1", "localhost", "18451", "test-retry-delay-ms", "test-old-system", "test-crash-after-annotations"]


def test_keys(table_path):
    keys = []
    with open(table_path, encoding="ascii") as table:
        for line in table:
            line = line.strip()
            if line and not line.startswith("#"):
                keys.append(line.split()[1])
    return keys


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    binary = open(sys.argv[1], "rb").read()
    problems = []
    for index, key in enumerate(test_keys(sys.argv[2])):
        if key.encode() in binary or base64.b64decode(key) in binary:
            problems.append(f"test list-signing key {index}")
    for text in FORBIDDEN_TEXTS:
        for encoded in (text.encode("ascii"), text.encode("utf-16-le")):
            if encoded in binary:
                problems.append(f"{text!r} ({'UTF-16' if len(encoded) > len(text) else 'ASCII'})")
    if problems:
        print(f"FAIL {sys.argv[1]} holds test-only data: " + ", ".join(problems), file=sys.stderr)
        return 1
    print(f"{sys.argv[1]}: no test key, no loopback endpoint, no test switch")
    return 0


if __name__ == "__main__":
    sys.exit(main())
