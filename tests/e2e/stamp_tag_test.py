#!/usr/bin/env python3
"""End-to-end: stamp_tag on the Authenticode-signed test copy of the installer. A stamped file must
still pass `osslsigncode verify`, give its tag back with --print, keep one tag certificate when
stamped again, and the tool must refuse what it cannot stamp without leaving an output file.

Usage: stamp_tag_test.py --stamp-tag HOST_BINARY --osslsigncode PATH --ca ROOT_CA.pem
                         --signed SIGNED.exe --unsigned UNSIGNED.exe --work-dir DIR
"""
import argparse
import os
import shutil
import sys

from checks import check, failures, run


def main():
    parser = argparse.ArgumentParser()
    for name in ("--stamp-tag", "--osslsigncode", "--ca", "--signed", "--unsigned", "--work-dir"):
        parser.add_argument(name, required=True)
    a = parser.parse_args()
    if not os.access(a.stamp_tag, os.X_OK):
        sys.exit(f"{a.stamp_tag} is missing: build the host tree first (cmake --build --preset host)")
    shutil.rmtree(a.work_dir, ignore_errors=True)
    os.makedirs(a.work_dir)
    path = lambda name: os.path.join(a.work_dir, name)

    def verify(exe):
        r = run([a.osslsigncode, "verify", "-CAfile", a.ca, "-in", exe])
        output = r.stdout + r.stderr
        # osslsigncode only warns about a stale PE checksum; a stamped file must not have one.
        return (r.returncode == 0 and "Signature verification: ok" in output and
                "invalid PE checksum" not in output and "MISMATCH" not in output), output

    def stamp(source, out, *switches):
        return run([a.stamp_tag, "--in", source, "--out", out, *switches])

    def printed(exe):
        r = run([a.stamp_tag, "--in", exe, "--print"])
        check(r.returncode == 0, f"--print {exe} failed: {r.stderr}")
        return r.stdout.splitlines()

    ok, output = verify(a.signed)
    check(ok, "the signed installer does not verify before stamping:\n" + output)

    # Stamp, verify, read back; stamp the stamped file again: the new tag replaces the old one.
    tagged = path("tagged.exe")
    r = stamp(a.signed, tagged, "--tag", "lang=ru&testids=1/2")
    check(r.returncode == 0, "--tag failed: " + r.stderr)
    ok, output = verify(tagged)
    check(ok, "the tagged installer does not verify:\n" + output)
    check(printed(tagged) == ["certificate tag: lang=ru&testids=1/2"], f"--print gave {printed(tagged)}")

    retagged = path("retagged.exe")
    r = stamp(tagged, retagged, "--tag", "def=1&stat=2")
    check(r.returncode == 0, "second --tag failed: " + r.stderr)
    ok, output = verify(retagged)
    check(ok, "the re-tagged installer does not verify:\n" + output)
    check(printed(retagged) == ["certificate tag: def=1&stat=2"], f"--print after re-stamping gave {printed(retagged)}")

    # The largest tag still verifies (the signature's length grows to the three-byte form).
    largest = path("largest.exe")
    r = stamp(a.signed, largest, "--tag", "x" * 65535)
    check(r.returncode == 0, "a 65535-byte tag failed: " + r.stderr)
    ok, output = verify(largest)
    check(ok, "the installer with a 65535-byte tag does not verify:\n" + output)
    check(printed(largest) == ["certificate tag: " + "x" * 65535], "--print lost the 65535-byte tag")

    # The appended block rides inside the certificate table and leaves the signature intact.
    appended = path("appended.exe")
    r = stamp(tagged, appended, "--append-tag", "uac=2&first=1")
    check(r.returncode == 0, "--append-tag failed: " + r.stderr)
    ok, output = verify(appended)
    check(ok, "the installer with an appended block does not verify:\n" + output)
    check(printed(appended) == ["certificate tag: lang=ru&testids=1/2", "appended tag: uac=2&first=1"],
          f"--print with an appended block gave {printed(appended)}")

    # The verification above can fail: one changed byte of the program breaks it.
    with open(tagged, "rb") as f:
        tampered_bytes = bytearray(f.read())
    tampered_bytes[0x200] ^= 0xff
    tampered = path("tampered.exe")
    with open(tampered, "wb") as f:
        f.write(tampered_bytes)
    check(not verify(tampered)[0], "a tampered tagged installer still verifies")

    # Refusals: clear message, non-zero exit, no output file.
    for name, source, switches, expected in [
        ("too long", a.signed, ["--tag", "x" * 65536], "65535"),
        ("too long appended", a.signed, ["--append-tag", "x" * 65536], "65535"),
        ("unsigned", a.unsigned, ["--tag", "lang=ru"], "not signed"),
        ("unsigned appended", a.unsigned, ["--append-tag", "lang=ru"], "not signed"),
    ]:
        out = path(name.replace(" ", "_") + ".exe")
        r = stamp(source, out, *switches)
        check(r.returncode != 0, f"{name}: exit code 0")
        check(expected in r.stderr, f"{name}: message {r.stderr!r} lacks {expected!r}")
        check(not os.path.exists(out) and not os.path.exists(out + ".partial"), f"{name}: an output file exists")
    r = run([a.stamp_tag, "--in", a.unsigned, "--print"])
    check(r.returncode != 0 and "certificate table" in r.stderr, f"--print of an unsigned file: {r.stderr!r}")

    if failures:
        sys.exit(f"{len(failures)} check(s) failed")
    print("all checks passed")


if __name__ == "__main__":
    main()
