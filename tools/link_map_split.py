#!/usr/bin/env python3
"""Prints where the code and data of a Windows executable come from, read from the GNU linker's map
(-Wl,-Map=FILE): for each output section that ends up in the file, the bytes of each origin, largest
first. Origins are the program's own code by source folder (objects are matched to their sources
under --source-root) and each library.

Code compiled at the link (link-time optimisation) comes from one object of the compiler's that
knows no sources; with --debug (the program's debug information) and --nm (binutils' nm for the
target) its bytes are split by the source of each function instead, and library templates compiled
into it are named as such.

Usage: link_map_split.py MAP [--source-root DIR] [--debug FILE --nm NM] [--top N]
"""
import argparse
import bisect
import collections
import os
import re
import subprocess
import sys

# The sections a stripped executable keeps (debug sections are dropped by the strip).
KEPT = (".text", ".rdata", ".eh_frame", ".data", ".pdata", ".xdata")

OUTPUT = re.compile(r"^(\.[A-Za-z_][\w.$]*)(?:\s+0x[0-9a-f]+\s+0x[0-9a-f]+)?\s*$")
INPUT = re.compile(r"^ (\S+)\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$")
INPUT_NAME_ONLY = re.compile(r"^ (\S+)$")
INPUT_NUMBERS = re.compile(r"^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$")
# The object the link-time compiler writes: <temp>.ltrans<N>.ltrans.o
LINK_TIME_OBJECT = re.compile(r"\.ltrans\d+\.ltrans\.o$")
LINK_TIME_UNIT = "own: compiled at the link"
# nm -n -l: "<address> <type> <name>[\t<file>:<line>]"
NM_LINE = re.compile(r"^([0-9a-f]+) \S (\S+)(?:\t(.*):\d+)?$")


def source_folders(root):
    """Object file name ("installer_win.cc.obj") -> folder of its source relative to |root|."""
    folders = {}
    if not root:
        return folders
    for base, _, files in os.walk(root):
        for name in files:
            if name.endswith((".cc", ".c", ".S")):
                folders.setdefault(name + ".obj", os.path.relpath(base, root))
    return folders


def origin_of(path, folders):
    path = path.strip()
    member = re.match(r"^(.*?\.a)\((.*)\)$", path)
    library, obj = (os.path.basename(member.group(1)), member.group(2)) if member else (None, os.path.basename(path))
    if library is None or library.startswith("libkorvel"):
        if obj in folders:
            return "own: " + folders[obj]
        if library is None and not path.startswith("/"):
            return "own: " + obj
    if library is None:
        return "startup objects"
    if library.endswith("_delay.a"):
        return "delay-load import thunks"
    return library


def symbol_origins(nm, debug, folders):
    """Sorted (address, origin) of the program's symbols, the origin from each one's source file."""
    known_folders = set(folders.values())
    text = subprocess.run([nm, "-n", "-l", "--defined-only", debug], check=True, capture_output=True,
                          text=True).stdout
    starts, origins = [], []
    for line in text.splitlines():
        m = NM_LINE.match(line)
        if not m:
            continue
        source = m.group(3) or ""
        if "/include/c++/" in source:
            origin = "own: library templates"
        elif "src/" in source:
            folder = os.path.dirname(source[source.rindex("src/") + 4:]) or "."
            origin = "own: " + folder if not known_folders or folder in known_folders else LINK_TIME_UNIT
        else:
            origin = LINK_TIME_UNIT
        address = int(m.group(1), 16)
        if starts and starts[-1] == address:  # aliases: the first one that knows its source counts
            if origins[-1] == LINK_TIME_UNIT:
                origins[-1] = origin
            continue
        starts.append(address)
        origins.append(origin)
    return starts, origins


def split_by_symbols(address, size, symbols, counter):
    """Adds the bytes [address, address + size) to |counter|, each run to the origin of the symbol
    that starts it (the run before the first symbol to the unit)."""
    starts, origins = symbols
    end = address + size
    i = bisect.bisect_right(starts, address) - 1
    position = address
    while position < end:
        following = starts[i + 1] if i + 1 < len(starts) else end
        run_end = min(end, following)
        counter[origins[i] if i >= 0 else LINK_TIME_UNIT] += run_end - position
        position = run_end
        i += 1


def parse(map_path, folders, symbols=None):
    sizes = collections.defaultdict(collections.Counter)
    output = None
    pending = None
    started = False

    def add(address, size, path):
        if not LINK_TIME_OBJECT.search(path.strip()):
            sizes[output][origin_of(path, folders)] += size
        elif symbols:
            split_by_symbols(address, size, symbols, sizes[output])
        else:
            sizes[output][LINK_TIME_UNIT] += size

    with open(map_path, errors="replace") as f:
        for raw in f:
            line = raw.rstrip("\n")
            if line.startswith("Linker script and memory map"):
                started = True
                continue
            if not started:
                continue
            if not line.startswith(" "):
                m = OUTPUT.match(line)
                output = m.group(1) if m else None
                pending = None
                continue
            if output not in KEPT:
                continue
            m = INPUT.match(line)
            if m and not m.group(4).startswith("0x"):
                add(int(m.group(2), 16), int(m.group(3), 16), m.group(4))
                pending = None
                continue
            if pending:
                m = INPUT_NUMBERS.match(line)
                if m:
                    add(int(m.group(1), 16), int(m.group(2), 16), m.group(3))
                pending = None
                continue
            if INPUT_NAME_ONLY.match(line):
                pending = line
    return sizes


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("map")
    parser.add_argument("--source-root", help="the program's source folder (src/), to name own code by folder")
    parser.add_argument("--debug", help="the program's debug information, to split code compiled at the link")
    parser.add_argument("--nm", help="nm for the program's target (with --debug)")
    parser.add_argument("--top", type=int, default=10, help="origins listed per section (default 10)")
    args = parser.parse_args()
    if bool(args.debug) != bool(args.nm):
        parser.error("--debug and --nm go together")
    folders = source_folders(args.source_root)
    symbols = symbol_origins(args.nm, args.debug, folders) if args.debug else None
    sizes = parse(args.map, folders, symbols)
    for section in KEPT:
        if section not in sizes:
            continue
        origins = sizes[section]
        own = sum(v for k, v in origins.items() if k.startswith("own: "))
        print("%-10s %9d   own code %d, libraries and the rest %d" % (section, sum(origins.values()), own,
                                                                      sum(origins.values()) - own))
        for origin, size in origins.most_common(args.top):
            print("    %-44s %9d" % (origin, size))
    return 0


if __name__ == "__main__":
    sys.exit(main())
