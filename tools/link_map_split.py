#!/usr/bin/env python3
"""Prints where the code and data of a Windows executable come from, read from the GNU linker's map
(-Wl,-Map=FILE): for each output section that ends up in the file, the bytes of each origin, largest
first. Origins are the program's own code by source folder (objects are matched to their sources
under --source-root) and each library.

Usage: link_map_split.py MAP [--source-root DIR] [--top N]
"""
import argparse
import collections
import os
import re
import sys

# The sections a stripped executable keeps (debug sections are dropped by the strip).
KEPT = (".text", ".rdata", ".eh_frame", ".data", ".pdata", ".xdata")

OUTPUT = re.compile(r"^(\.[A-Za-z_][\w.$]*)(?:\s+0x[0-9a-f]+\s+0x[0-9a-f]+)?\s*$")
INPUT = re.compile(r"^ (\S+)\s+0x[0-9a-f]+\s+0x([0-9a-f]+)\s+(\S.*)$")
INPUT_NAME_ONLY = re.compile(r"^ (\S+)$")
INPUT_NUMBERS = re.compile(r"^\s+0x[0-9a-f]+\s+0x([0-9a-f]+)\s+(\S.*)$")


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


def parse(map_path, folders):
    sizes = collections.defaultdict(collections.Counter)
    output = None
    pending = None
    started = False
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
            if m and not m.group(3).startswith("0x"):
                sizes[output][origin_of(m.group(3), folders)] += int(m.group(2), 16)
                pending = None
                continue
            if pending:
                m = INPUT_NUMBERS.match(line)
                if m:
                    sizes[output][origin_of(m.group(2), folders)] += int(m.group(1), 16)
                pending = None
                continue
            if INPUT_NAME_ONLY.match(line):
                pending = line
    return sizes


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("map")
    parser.add_argument("--source-root", help="the program's source folder (src/), to name own code by folder")
    parser.add_argument("--top", type=int, default=10, help="origins listed per section (default 10)")
    args = parser.parse_args()
    sizes = parse(args.map, source_folders(args.source_root))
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
