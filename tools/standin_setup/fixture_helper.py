#!/usr/bin/env python3
"""Build-time steps for the stand-in setup fixtures that the signing tools do not do themselves.

  fixture_helper.py truncate IN OUT SIZE
      OUT = the first SIZE bytes of IN.
  fixture_helper.py tamper IN OUT
      OUT = IN with one byte of the DOS stub's message changed: covered by the Authenticode image
      hash, outside the signature, harmless to the program.
  fixture_helper.py mismatch-list --tool SIGN_TRUSTED_LIST --cert CERT --key-from OTHER_CERT
                                  --key LIST_KEY.pem --index N --json OUT --signature OUT
      A list with one entry: CERT's serial number with OTHER_CERT's public key digest.
Outputs are written whole or not at all.
"""
import argparse
import os
import subprocess
import sys


def write(path, data):
    with open(path + ".partial", "wb") as f:
        f.write(data)
    os.replace(path + ".partial", path)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def entry(tool, cert):
    r = subprocess.run([tool, "entry", "--cert", cert], stdout=subprocess.PIPE, text=True, check=True)
    serial, pub_key = r.stdout.strip().split(":")
    return serial, pub_key


def main():
    parser = argparse.ArgumentParser()
    commands = parser.add_subparsers(dest="command", required=True)
    truncate = commands.add_parser("truncate")
    truncate.add_argument("input")
    truncate.add_argument("output")
    truncate.add_argument("size", type=int)
    tamper = commands.add_parser("tamper")
    tamper.add_argument("input")
    tamper.add_argument("output")
    mismatch = commands.add_parser("mismatch-list")
    for name in ("--tool", "--cert", "--key-from", "--key", "--index", "--json", "--signature"):
        mismatch.add_argument(name, required=True)
    a = parser.parse_args()

    if a.command == "truncate":
        write(a.output, read(a.input)[:a.size])
    elif a.command == "tamper":
        data = bytearray(read(a.input))
        stub = data.find(b"This program cannot be run in DOS mode")
        if stub < 0 or stub > 0x100:
            sys.exit(f"{a.input}: no DOS stub message to change")
        data[stub] ^= 0x20  # "This" -> "this"
        write(a.output, bytes(data))
    else:
        serial, own_key = entry(a.tool, a.cert)
        _, other_key = entry(a.tool, a.key_from)
        if own_key == other_key:
            sys.exit("the two certificates share a public key")
        subprocess.run([a.tool, "sign", "--entry", f"{serial}:{other_key}", "--key", a.key, "--index", a.index,
                        "--json", a.json, "--signature", a.signature], check=True, stdout=subprocess.DEVNULL)


if __name__ == "__main__":
    main()
