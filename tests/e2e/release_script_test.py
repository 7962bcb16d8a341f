#!/usr/bin/env python3
"""scripts/release.sh end to end with a throw-away code-signing PKI and key table made here.

The script must refuse a key table holding any test list-signing key, and a signature that does
not verify against the given CA, writing nothing; with a fresh table and a password-protected
PKCS#12 it must build, sign and check the installer: the signature verifies, the printed SHA-256 is
the file's, the file carries the fresh keys, and the PE time stamp is the commit's time.

Usage: release_script_test.py --source DIR --work-dir DIR
The release tree is built in WORK_DIR/build and kept, so that later runs only relink.
"""
import argparse
import hashlib
import os
import re
import shutil
import struct
import subprocess
import sys

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message, file=sys.stderr)
    return condition


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, **kwargs)


def table_keys(path):
    keys = []
    for line in open(path, encoding="ascii"):
        line = line.strip()
        if line and not line.startswith("#"):
            keys.append(line.split()[1])
    return keys


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--work-dir", required=True)
    a = parser.parse_args()
    source = os.path.abspath(a.source)
    work = os.path.abspath(a.work_dir)
    build = os.path.join(work, "build")
    os.makedirs(work, exist_ok=True)
    for name in os.listdir(work):
        if name != "build":
            path = os.path.join(work, name)
            shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)
    path = lambda *names: os.path.join(work, *names)

    def setup(command):
        r = run(command)
        if r.returncode != 0:
            sys.exit(f"{command[0]} failed:\n{r.stdout}{r.stderr}")

    setup([os.path.join(source, "tools/test_pki/make_key_table.sh"), path("keys")])
    setup([os.path.join(source, "tools/test_pki/make_test_pki.sh"), path("pki")])
    with open(path("password"), "w") as f:
        f.write("throw away 1\n")
    setup(["openssl", "pkcs12", "-export", "-in", path("pki/codesign_sha256.pem"),
           "-inkey", path("pki/codesign_sha256.key"), "-passout", "file:" + path("password"),
           "-out", path("signer.p12")])
    # A root that signed nothing of the above.
    setup(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
           "-subj", "/CN=Korvel TEST Other Root", "-keyout", path("other_root.key"), "-out", path("other_root.pem")])

    test_table = os.path.join(source, "tools/test_pki/list_keys/key_table.txt")
    fresh_keys = table_keys(path("keys/key_table.txt"))
    test_keys = table_keys(test_table)
    with open(path("mixed_table.txt"), "w") as f:
        for index, key in enumerate(fresh_keys):
            f.write(f"{index} {test_keys[7] if index == 4 else key}\n")

    script = os.path.join(source, "scripts/release.sh")
    environment = dict(os.environ)
    environment.pop("SOURCE_DATE_EPOCH", None)

    def release(key_table, ca, out):
        return run([script, "--key-table", key_table, "--pkcs12", path("signer.p12"),
                    "--password-file", path("password"), "--ca", ca, "--build-dir", build, "--out", out],
                   cwd=work, env=environment)

    # The key-table refusals come before any build; the CA refusal after the signing.
    refusals = [
        ("the test table", test_table, path("pki/root_ca.pem"), "test key index 0, 1, 2, 3, 4, 5, 6, 7, 8, 9"),
        ("a table with one test key", path("mixed_table.txt"), path("pki/root_ca.pem"), "test key index 7)"),
        ("another CA", path("keys/key_table.txt"), path("other_root.pem"), "does not verify"),
    ]
    for name, key_table, ca, expected in refusals:
        out = path("refused", "lite_installer.exe")
        r = release(key_table, ca, out)
        check(r.returncode != 0, f"{name}: release.sh exited with 0")
        check(expected in r.stderr, f"{name}: no {expected!r} in its errors:\n{r.stderr[-3000:]}")
        check(not os.path.exists(out) and not os.path.exists(out + ".partial"), f"{name}: a signed file was left")

    out = path("signed", "lite_installer.exe")
    r = release(path("keys/key_table.txt"), path("pki/root_ca.pem"), out)
    if not check(r.returncode == 0, f"release.sh failed ({r.returncode}):\n{r.stdout[-3000:]}{r.stderr[-3000:]}"):
        return 1
    data = open(out, "rb").read()

    v = run(["osslsigncode", "verify", "-CAfile", path("pki/root_ca.pem"), "-in", out])
    output = v.stdout + v.stderr
    check(v.returncode == 0 and "Signature verification: ok" in output and "MISMATCH" not in output,
          "the signed installer does not verify:\n" + output)
    check(re.search(r"Message digest algorithm\s*: SHA256", output) is not None, "not a SHA-256 signature:\n" + output)

    printed = re.findall(r"^SHA-256: ([0-9a-f]{64})$", r.stdout, re.M)
    check(printed == [hashlib.sha256(data).hexdigest()], f"printed SHA-256 {printed} is not the file's")
    check("resources: string tables" in r.stdout and "the whole exe" in r.stdout, "no size breakdown printed")

    missing = [i for i, key in enumerate(fresh_keys) if key.encode() not in data]
    check(not missing, f"the installer lacks keys {missing} of the table it was built with")

    commit_time = int(run(["git", "log", "-1", "--format=%ct"], cwd=source).stdout)
    header = struct.unpack_from("<I", data, 0x3C)[0]
    check(data[header:header + 4] == b"PE\0\0", "the signed file is no PE file")
    stamp = struct.unpack_from("<I", data, header + 8)[0]
    check(stamp == commit_time, f"PE time stamp {stamp}, commit time {commit_time}")

    print("release.sh: refusals and release checked" if not failures else f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
