#!/usr/bin/env python3
"""A deliberate crash of the installer under Wine, followed to the local distribution server: the
installer runs with the test build's crash switch, which raises an access violation once the crash
annotations are set; its crash reporter writes the minidump and uploads it. The demo prints what
arrived; the end-to-end test checks it.

As a program (the demo):
  crash_report.py --build DIR [--work-dir DIR]   (WINEPREFIX names the prefix)
"""
import argparse
import os
import pathlib
import sys
import tempfile

from silent_install import ROOT, prefix_temp_dir, run_silent_install

sys.path.insert(0, str(ROOT / "tools" / "distribution_server"))
import minidump  # noqa: E402  (the server's reader of the dump's annotations)

CRASH_SWITCH = "--test-crash-after-annotations"
# The distribution parameters the crashing installer is given; each becomes an annotation.
DISTRIBUTION = {"banerid": "crash-demo", "clid1": "42", "lang": "uk"}
ACCESS_VIOLATION = 0xC0000005


def run_crash(build_dir, work_dir, server_options=()):
    """Runs the crashing installer; the run gets `uploads` (the server's crash records) and `dumps`
    (dump files the installer left in its temporary directory)."""
    work_dir = pathlib.Path(work_dir)
    params = "&".join(f"{k}={v}" for k, v in DISTRIBUTION.items())
    run = run_silent_install(build_dir, pathlib.Path(build_dir) / "bin" / "standin" / "standin_setup.exe", work_dir,
                             installer_args=[CRASH_SWITCH, f"--distr-info-params={params}"],
                             server_options=["--crash-dir", str(work_dir / "crashes"), *server_options])
    run.uploads = [r["crash"] for r in run.requests if r.get("crash") is not None]
    temp_dir = prefix_temp_dir(os.environ["WINEPREFIX"])
    run.dumps = [temp_dir / name for name in run.temp_files if name.endswith(".dmp")]
    return run


def stored_dump_annotations(upload):
    """The annotations read back from the dump file the server stored, or an error text."""
    if not upload.get("dump_file"):
        return "no dump stored"
    try:
        return minidump.read_crashpad_annotations(pathlib.Path(upload["dump_file"]).read_bytes())
    except (OSError, ValueError) as error:
        return f"unreadable: {error}"


def report(run):
    code = run.exit_code & 0xFFFFFFFF if run.exit_code is not None else None
    out = [f"exit code: {f'0x{code:08X}' if code is not None else 'none'}"
           + (" (access violation)" if code == ACCESS_VIOLATION else ""), ""]
    out.append(f"crash uploads received: {len(run.uploads)}")
    for upload in run.uploads:
        out.append(f"  valid: {upload['valid']}" + (f" ({upload['error']})" if upload.get("error") else ""))
        out.append(f"  framing: {upload['framing']}, content encoding: {upload['content_encoding'] or 'none'}")
        out.append("  query: " + ", ".join(f"{k}={v}" for k, v in (upload.get("query") or {}).items()))
        out.append(f"  file part: {upload.get('file_name')} ({upload.get('file_size')} bytes of minidump)")
        out.append("  form fields:")
        out += [f"    {k} = {v}" for k, v in sorted((upload.get("fields") or {}).items())]
        annotations = stored_dump_annotations(upload)
        if isinstance(annotations, dict):
            # The reserved key of the file part may be in the dump, never among the fields.
            same = {k: v for k, v in annotations.items() if k != "upload_file_minidump"} == upload.get("fields")
            out.append(f"  annotations read back from the dump: {len(annotations)}"
                       + (", the same as the form fields" if same else ", DIFFERENT from the form fields"))
        else:
            out.append(f"  annotations read back from the dump: {annotations}")
        out.append(f"  stored at: {upload.get('dump_file')}")
    out.append("")
    out.append("dump files left in the installer's temporary directory: "
               + (", ".join(str(p) for p in run.dumps) if run.dumps else "none (deleted after the upload)"))
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, help="a Windows build tree (win32 or win64)")
    parser.add_argument("--work-dir", help="where the record and the stored reports go")
    options = parser.parse_args()
    work_dir = options.work_dir or tempfile.mkdtemp(prefix="korvel_crash_demo_")
    print(report(run_crash(pathlib.Path(options.build), work_dir)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
