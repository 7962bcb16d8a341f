#!/usr/bin/env python3
"""End-to-end: the real lite_installer.exe crashes on purpose under Wine (a test-build switch) and
its crash reporter uploads the minidump to the local distribution server: one valid, gzip-encoded
upload whose form fields carry the product type, every distribution parameter, the brand and the
language, and whose dump holds the same annotations; the dump is deleted afterwards. With the server
answering 500 the dump stays in the temporary directory and the log says why.

Usage: crash_report_test.py --build BUILD_DIR --work-dir DIR   (WINEPREFIX names the prefix)
"""
import sys

from checks import check, run_cases
from crash_report import ACCESS_VIOLATION, DISTRIBUTION, run_crash, stored_dump_annotations


def uploaded(build, work):
    run = run_crash(build, work / "uploaded")
    check(run.exit_code is not None and run.exit_code & 0xFFFFFFFF == ACCESS_VIOLATION,
          f"uploaded: exit code {run.exit_code}, expected the access violation")
    check(len(run.uploads) == 1, f"uploaded: {len(run.uploads)} uploads")
    if len(run.uploads) != 1:
        return
    upload = run.uploads[0]
    check(upload["valid"], f"uploaded: the server refused the upload: {upload.get('error')}")
    check(upload["content_encoding"] == "gzip", f"uploaded: content encoding {upload['content_encoding']!r}")
    fields = upload.get("fields") or {}
    expected = dict(DISTRIBUTION, ptype="installer", default_language=DISTRIBUTION["lang"], prod="Korvel",
                    ver="25.2.5.956", plat="Win32", gzip_enabled="true")
    for key, value in expected.items():
        check(fields.get(key) == value, f"uploaded: field {key}={fields.get(key)!r}, expected {value!r}")
    for key in ("brand_id", "brand_name", "uid", "report_id"):
        check(fields.get(key), f"uploaded: no {key} field")
    check(upload.get("query") == {"product": "Korvel", "version": "25.2.5.956"}, f"uploaded: query {upload.get('query')}")
    check(upload.get("file_name") == f"{fields.get('uid')}.dmp", f"uploaded: file name {upload.get('file_name')}")
    annotations = stored_dump_annotations(upload)
    check(annotations == fields, f"uploaded: the dump's annotations {annotations} differ from the fields")
    check(not run.dumps, f"uploaded: dumps left behind: {run.dumps}")


def refused(build, work):
    run = run_crash(build, work / "refused", server_options=["--fault", "status:/submit:500"])
    check(len(run.uploads) == 1, f"refused: {len(run.uploads)} uploads")
    check(len(run.dumps) == 1, f"refused: dumps left behind: {run.dumps}")
    check(any("HTTP status 500" in line for line in run.log_lines), "refused: no \"HTTP status 500\" in the log")
    for dump in run.dumps:
        dump.unlink()


def main():
    return run_cases("crash report end to end", (uploaded, refused))


if __name__ == "__main__":
    sys.exit(main())
