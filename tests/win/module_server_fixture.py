#!/usr/bin/env python3
"""Starts or stops the distribution server that the module download tests fetch the setup archive from.

  module_server_fixture.py start DIR SOURCE [STANDIN_DIR]   serves a copy of SOURCE (DIR/browser-setup.arc)
                                                            with the faults below
  module_server_fixture.py stop DIR

Faults by path prefix: /fail/ answers 503; /cut5/ and /cut50/ cut their first answer after 5 % and
50 % of the archive. With STANDIN_DIR, each stand-in setup program there (standin_setup*.exe) is
served under /standin/<file name without .exe>/, and the good one also under /standin_cut/, whose
first answer is cut after half of it. DIR/port and DIR/record.jsonl as with stats_server_fixture.py.
"""
import pathlib
import shutil
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import stats_server_fixture  # noqa: E402


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in ("start", "stop") or (sys.argv[1] == "start" and
                                                                      len(sys.argv) not in (4, 5)):
        sys.exit(__doc__)
    directory = pathlib.Path(sys.argv[2])
    if sys.argv[1] == "stop":
        stats_server_fixture.stop(directory)
        return
    directory.mkdir(parents=True, exist_ok=True)
    archive = directory / "browser-setup.arc"
    shutil.copyfile(sys.argv[3], archive)
    size = archive.stat().st_size
    options = [
        "--archive", str(archive),
        "--fault", "status:/fail/:503",
        "--fault", f"cut:/cut5/:{size * 5 // 100}@1",
        "--fault", f"cut:/cut50/:{size * 50 // 100}@1",
    ]
    if len(sys.argv) == 5:
        standins = sorted(pathlib.Path(sys.argv[4]).glob("standin_setup*.exe"))
        if not standins:
            sys.exit(f"no stand-in setup programs in {sys.argv[4]}")
        for standin in standins:
            options += ["--archive-at", f"/standin/{standin.stem}/={standin}"]
        good = pathlib.Path(sys.argv[4]) / "standin_setup.exe"
        options += ["--archive-at", f"/standin_cut/={good}",
                    "--fault", f"cut:/standin_cut/:{good.stat().st_size // 2}@1"]
    stats_server_fixture.start(directory, options)


if __name__ == "__main__":
    main()
