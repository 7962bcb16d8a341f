#!/usr/bin/env python3
"""Prints where the bytes of a Windows executable go: each section, and the resources by group.

Usage: exe_size_split.py EXE [--planned DIR_OR_RC ...]

Sections are counted by their size in the file. Resources are grouped by what they are to the
installer (pictures, faces, string tables, data files, packages, icon, manifest, version). Each
--planned adds a line for files that are not linked yet (a folder's pictures and faces, or the files
a resource fragment names), with the bytes they would add.
"""
import argparse
import os
import re
import struct
import sys

RT_NAMES = {1: "cursor", 2: "bitmap", 3: "icon", 4: "menu", 5: "dialog", 6: "string tables", 8: "faces",
            10: "RCDATA", 14: "icon", 16: "version", 24: "manifest"}


def read_pe(data):
    """[(name, raw_offset, raw_size, virtual_address, virtual_size)], resource directory RVA."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE file")
    sections_count = struct.unpack_from("<H", data, pe + 6)[0]
    optional_size = struct.unpack_from("<H", data, pe + 20)[0]
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (96 if magic == 0x10B else 112)
    resource_rva = struct.unpack_from("<I", data, directories + 2 * 8)[0]
    # Long section names ("/4") point into the string table after the symbols.
    symbols, symbols_count = struct.unpack_from("<II", data, pe + 12)
    strings = symbols + 18 * symbols_count
    sections = []
    table = optional + optional_size
    for i in range(sections_count):
        entry = table + 40 * i
        name = data[entry:entry + 8].rstrip(b"\0").decode("ascii", "replace")
        if name.startswith("/") and name[1:].isdigit() and symbols:
            start = strings + int(name[1:])
            name = data[start:data.index(b"\0", start)].decode("ascii", "replace")
        virtual_size, virtual_address, raw_size, raw_offset = struct.unpack_from("<IIII", data, entry + 8)
        sections.append((name, raw_offset, raw_size, virtual_address, virtual_size))
    return sections, resource_rva


def resources(data, sections, resource_rva):
    """[(type, id, size)] of every resource leaf."""
    section = next((s for s in sections if s[3] <= resource_rva < s[3] + max(s[4], s[2])), None)
    if not section:
        return []
    base = section[1] + (resource_rva - section[3])
    leaves = []

    def name_at(offset):
        length = struct.unpack_from("<H", data, base + offset)[0]
        return data[base + offset + 2:base + offset + 2 + 2 * length].decode("utf-16-le")

    def walk(offset, path):
        named, numbered = struct.unpack_from("<HH", data, base + offset + 12)
        for i in range(named + numbered):
            name, target = struct.unpack_from("<II", data, base + offset + 16 + 8 * i)
            key = name if not name & 0x80000000 else name_at(name & 0x7FFFFFFF)
            if target & 0x80000000:
                walk(target & 0x7FFFFFFF, path + [key])
            else:
                size = struct.unpack_from("<I", data, base + target + 4)[0]
                leaves.append((path[0], path[1] if len(path) > 1 else key, size))

    walk(0, [])
    return leaves


def group_of(resource_type, resource_id):
    if resource_type == 10 and isinstance(resource_id, int) and 2000 <= resource_id < 2400:
        return "pictures (RCDATA 2000-2399)"
    if resource_type == 10:
        return "other RCDATA"
    if resource_type == "BIN":
        # The brand and partner packages: 319, 320 and the named brands; the rest are data files.
        if resource_id in (319, 320) or isinstance(resource_id, str):
            return "brand packages (BIN)"
        return "data files (BIN)"
    return RT_NAMES.get(resource_type, "type %s" % resource_type)


def planned_files(source):
    """The pictures and faces of a folder, or the files a resource fragment (.rc) names itself (not
    those of the fragments it includes); fragment paths are relative to the resources folder."""
    if source.endswith(".rc"):
        resources_dir = os.path.dirname(os.path.dirname(os.path.abspath(source)))
        named = re.findall(r'^\s*\d+\s+\w+\s+"([^"]+)"', open(source, encoding="utf-8").read(), re.M)
        return [os.path.join(resources_dir, f) for f in named]
    return [os.path.join(source, f) for f in sorted(os.listdir(source)) if f.lower().endswith((".png", ".jpg", ".ttf"))]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("exe")
    parser.add_argument("--planned", action="append", default=[], metavar="DIR_OR_RC",
                        help="files not linked yet whose bytes to add as a line of their own")
    args = parser.parse_args()
    with open(args.exe, "rb") as source:
        data = source.read()
    sections, resource_rva = read_pe(data)
    total = len(data)
    print("%-34s %9d bytes" % (os.path.basename(args.exe), total))
    for name, _, raw_size, _, _ in sections:
        print("  section %-24s %9d  %5.1f %%" % (name, raw_size, 100.0 * raw_size / total))
    headers = total - sum(s[2] for s in sections)
    print("  %-32s %9d" % ("headers and trailing data", headers))
    groups = {}
    for resource_type, resource_id, size in resources(data, sections, resource_rva):
        group = group_of(resource_type, resource_id)
        groups[group] = groups.get(group, 0) + size
    for group in sorted(groups, key=lambda g: -groups[g]):
        print("  resources: %-22s %9d" % (group, groups[group]))
    all_planned = 0
    for source in args.planned:
        files = planned_files(source)
        planned = sum(os.path.getsize(f) for f in files)
        all_planned += planned
        print("  not linked yet: %-17s %9d  (%d files)" % (os.path.basename(os.path.normpath(source)), planned,
                                                          len(files)))
    if args.planned:
        print("  %-32s %9d" % ("with every file not linked yet", total + all_planned))
    resource_section = sum(s[2] for s in sections if s[0] == ".rsrc")
    print("  %-32s %9d  (goal: at most 450,000)" % ("the exe without its resources", total - resource_section))
    print("  %-32s %9d  (goal: at most 1,000,000)" % ("the whole exe", total))
    return 0


if __name__ == "__main__":
    sys.exit(main())
