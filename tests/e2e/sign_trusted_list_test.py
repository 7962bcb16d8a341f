#!/usr/bin/env python3
"""End-to-end: sign_trusted_list signs a list with committed test list key 3 and checks it against the
committed key table; OpenSSL's command line confirms the signature and the certificate's entry on its
own. A changed JSON byte, a wrong key index and a 2-byte signature file are refused, and a failing
signing run leaves earlier outputs as they were, the pair together.

Usage: sign_trusted_list_test.py --tool PATH --openssl PATH --keys LIST_KEYS_DIR --work-dir DIR
"""
import argparse
import base64
import hashlib
import os
import shutil
import sys

from checks import check, failures, run


def der_element(data, at):
    """(tag, content start, end) of the DER element at |at|."""
    tag, length = data[at], data[at + 1]
    start = at + 2
    if length & 0x80:
        count = length & 0x7f
        length = int.from_bytes(data[start:start + count], "big")
        start += count
    return tag, start, start + length


def main():
    parser = argparse.ArgumentParser()
    for name in ("--tool", "--openssl", "--keys", "--work-dir"):
        parser.add_argument(name, required=True)
    a = parser.parse_args()
    shutil.rmtree(a.work_dir, ignore_errors=True)
    os.makedirs(a.work_dir)
    path = lambda name: os.path.join(a.work_dir, name)
    table = os.path.join(a.keys, "key_table.txt")

    # A certificate made by OpenSSL, with a serial whose top bit is set.
    r = run([a.openssl, "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", path("cert.key"),
             "-subj", "/CN=Korvel TEST list entry", "-days", "1", "-set_serial", "0x8123",
             "-out", path("cert.pem")])
    check(r.returncode == 0, "openssl req failed: " + r.stderr)
    run([a.openssl, "x509", "-in", path("cert.pem"), "-outform", "DER", "-out", path("cert.der")])
    spki = run([a.openssl, "x509", "-in", path("cert.pem"), "-noout", "-pubkey"]).stdout
    with open(path("cert_pub.pem"), "w") as f:
        f.write(spki)
    run([a.openssl, "pkey", "-pubin", "-in", path("cert_pub.pem"), "-outform", "DER", "-out", path("cert_pub.der")])
    with open(path("cert_pub.der"), "rb") as f:
        spki_der = f.read()
    # SubjectPublicKeyInfo: SEQUENCE { AlgorithmIdentifier, BIT STRING { unused-bits byte, key bits } }
    _, content, _ = der_element(spki_der, 0)
    _, _, algorithm_end = der_element(spki_der, content)
    tag, bits_start, bits_end = der_element(spki_der, algorithm_end)
    check(tag == 0x03 and spki_der[bits_start] == 0, "unexpected SubjectPublicKeyInfo layout")
    expected_entry = "AIEj:" + hashlib.sha256(spki_der[bits_start + 1:bits_end]).hexdigest().upper()

    for form in ("cert.pem", "cert.der"):
        r = run([a.tool, "entry", "--cert", path(form)])
        check(r.returncode == 0 and r.stdout.strip() == expected_entry,
              f"entry of {form}: {r.stdout.strip()} {r.stderr}, expected {expected_entry}")

    raw = "Ag==:" + "ab" * 32
    sign = [a.tool, "sign", "--cert", path("cert.der"), "--entry", "AwQ=", "--entry", raw,
            "--key", os.path.join(a.keys, "key3.pem"), "--index", "3"]
    r = run(sign + ["--json", path("trusted.json"), "--signature", path("signature.dat")])
    check(r.returncode == 0, "sign failed: " + r.stderr)
    with open(path("trusted.json"), "rb") as f:
        json_bytes = f.read()
    with open(path("signature.dat"), "rb") as f:
        signature = f.read()
    pub_key = expected_entry.split(":")[1]
    expected_json = ('{"trusted_info":{"certificates":[{"id":"AIEj","pub_key":"%s"},{"id":"AwQ="},'
                     '{"id":"Ag==","pub_key":"%s"}]}}' % (pub_key, "ab" * 32)).encode()
    check(json_bytes == expected_json, f"trusted.json is {json_bytes!r}")
    check(len(signature) == 130 and signature[:2] == b"\x03\x00", f"signature.dat starts {signature[:2]!r}, "
          f"{len(signature)} bytes")

    r = run([a.tool, "verify", "--key-table", table, "--json", path("trusted.json"),
             "--signature", path("signature.dat")])
    check(r.returncode == 0 and "list key 3" in r.stdout, f"verify failed: {r.stdout} {r.stderr}")

    # OpenSSL's view: the table's key 3 verifies bytes 2.. as a PKCS#1 v1.5 SHA-1 signature.
    key3 = [line.split()[1] for line in open(table) if line.startswith("3 ")][0]
    with open(path("key3.der"), "wb") as f:
        f.write(base64.b64decode(key3))
    with open(path("signature.bin"), "wb") as f:
        f.write(signature[2:])
    r = run([a.openssl, "dgst", "-sha1", "-keyform", "DER", "-verify", path("key3.der"),
             "-signature", path("signature.bin"), path("trusted.json")])
    check(r.returncode == 0 and "Verified OK" in r.stdout, f"openssl does not verify: {r.stdout} {r.stderr}")

    def rejected(name, json_path, signature_path, expected_text):
        r = run([a.tool, "verify", "--key-table", table, "--json", json_path, "--signature", signature_path])
        check(r.returncode == 1 and expected_text in r.stderr, f"{name}: exit {r.returncode}, {r.stderr.strip()}")

    changed = bytearray(json_bytes)
    changed[changed.index(b"AwQ=")] = ord("B")
    with open(path("changed.json"), "wb") as f:
        f.write(changed)
    rejected("changed JSON byte", path("changed.json"), path("signature.dat"), "does not match")
    for index, text in ((4, "does not match"), (10, "outside 0 to 9")):
        with open(path(f"index{index}.dat"), "wb") as f:
            f.write(index.to_bytes(2, "little") + signature[2:])
        rejected(f"index {index}", path("trusted.json"), path(f"index{index}.dat"), text)
    with open(path("short.dat"), "wb") as f:
        f.write(signature[:2])
    rejected("2-byte signature file", path("trusted.json"), path("short.dat"), "2 bytes")

    # Refused inputs: nothing written, earlier outputs untouched, no temporary files left.
    before = sorted(os.listdir(a.work_dir))
    for name, extra, code in (("index 10", ["--index", "10"], 2),
                              ("duplicate serial", ["--index", "3", "--entry", "AwQ="], 1),
                              ("bad entry", ["--index", "3", "--entry", "Ag==:abc"], 2),
                              ("missing certificate", ["--index", "3", "--cert", path("none.pem")], 1)):
        args = [arg for arg in sign if arg not in ("--index", "3")] + extra
        r = run(args + ["--json", path("trusted.json"), "--signature", path("signature.dat")])
        check(r.returncode == code and r.stderr, f"{name}: exit {r.returncode}, {r.stderr.strip()}")
    r = run(sign + ["--json", path("trusted.json"), "--signature", path("no_such_dir/signature.dat")])
    check(r.returncode == 1, f"unwritable signature: exit {r.returncode}")
    check(sorted(os.listdir(a.work_dir)) == before, f"files changed: {sorted(os.listdir(a.work_dir))}")
    with open(path("trusted.json"), "rb") as f:
        check(f.read() == json_bytes, "a refused run changed trusted.json")

    # A directory where SIGNATURE.DAT should go: the list beside it must not change alone, and the
    # message says only what is true.
    os.makedirs(path("signature_dir.dat"))
    r = run(sign + ["--entry", "BQ==", "--json", path("trusted.json"), "--signature", path("signature_dir.dat")])
    check(r.returncode == 1 and "no output was changed" in r.stderr, f"directory as signature: exit {r.returncode}, "
          f"{r.stderr.strip()}")
    with open(path("trusted.json"), "rb") as f:
        check(f.read() == json_bytes, "a failed signature write changed trusted.json alone")
    check(os.path.isdir(path("signature_dir.dat")), "the directory in the signature's place is gone")
    leftovers = [n for n in os.listdir(a.work_dir) if n.endswith((".partial", ".previous"))]
    check(not leftovers, f"left behind: {leftovers}")

    # Fixtures may carry an index the installer refuses, on request.
    r = run(sign[:-2] + ["--index", "10", "--allow-any-index", "--json", path("ten.json"),
                         "--signature", path("ten.dat")])
    check(r.returncode == 0 and open(path("ten.dat"), "rb").read()[:2] == b"\x0a\x00", "--allow-any-index 10")

    r = run([a.tool, "--help"])
    check(r.returncode == 0 and "verify" in r.stdout, "--help")
    check(run([a.tool, "frobnicate"]).returncode == 2, "unknown command")

    if failures:
        sys.exit(f"{len(failures)} check(s) failed")
    print("all checks passed")


if __name__ == "__main__":
    main()
