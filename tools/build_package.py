#!/usr/bin/env python3
"""Builds a brand or partner package: a cabinet (MSZIP, made by gcab) holding a signed configuration
file and any further files for the browser.

    build_package.py --output PACKAGE.cab --stage DIR CONFIG_NAME=CONFIG.json [STORED\\NAME=FILE ...]

The first entry is the configuration file. Its JSON source (LF line ends) is stored the way the
browser's setup expects configuration files: a first line "//" + the Base64 signature, then the JSON,
every line ended by CR LF. Distribution builds sign configurations with the distributor's key; this
tool has no key and writes a placeholder of the same shape (128 bytes, derived from the content) so
that the installer, which passes the signature on without checking it, sees what it will see in a
signed package. Further entries are stored unchanged under the given name (backslashes separate
directories, as in the cabinet).
"""
import argparse
import base64
import hashlib
import os
import shutil
import subprocess
import sys

# 2025-01-01 00:00:00 UTC.
FIXED_FILE_TIME = 1735689600


def signed_config(json_text):
    body = json_text.replace("\r\n", "\n").rstrip("\n").replace("\n", "\r\n") + "\r\n"
    digest = hashlib.sha512(body.encode("utf-8")).digest()
    placeholder = digest + hashlib.sha512(digest).digest()
    signature = base64.b64encode(placeholder[:128]).decode("ascii")
    assert len(signature) == 172 and signature.endswith("=") and not signature.endswith("==")
    return ("//" + signature + "\r\n" + body).encode("utf-8")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--output", required=True)
    parser.add_argument("--stage", required=True)
    parser.add_argument("--gcab", default="gcab")
    parser.add_argument("entries", nargs="+", help="STORED_NAME=SOURCE; the first is the configuration")
    args = parser.parse_args()

    if os.path.isdir(args.stage):
        shutil.rmtree(args.stage)
    os.makedirs(args.stage)
    stored = []
    for index, entry in enumerate(args.entries):
        name, _, source = entry.partition("=")
        if not name or not source:
            sys.exit(f"build_package.py: entry '{entry}' is not NAME=SOURCE")
        relative = name.replace("\\", "/")
        target = os.path.join(args.stage, relative)
        os.makedirs(os.path.dirname(target) or args.stage, exist_ok=True)
        if index == 0:
            with open(source, encoding="utf-8") as f:
                data = signed_config(f.read())
        else:
            with open(source, "rb") as f:
                data = f.read()
        with open(target, "wb") as f:
            f.write(data)
        stored.append(relative)
    # The cabinet records each file's modification time: one fixed time (the commit's when
    # SOURCE_DATE_EPOCH gives it), read in UTC, so that every build of a commit gives the same bytes.
    stamp = int(os.environ.get("SOURCE_DATE_EPOCH", FIXED_FILE_TIME))
    for relative in stored:
        os.utime(os.path.join(args.stage, relative), (stamp, stamp))
    output = os.path.abspath(args.output)
    if os.path.exists(output):
        os.remove(output)
    subprocess.run([args.gcab, "-c", "-z", output] + stored, cwd=args.stage, check=True,
                   env=dict(os.environ, TZ="UTC"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
