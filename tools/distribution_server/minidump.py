#!/usr/bin/env python3
"""Reads the installer's crash annotations back from a minidump file.

The dump carries one user stream of type 0x43500001 (little-endian throughout):

    0   version (1)
    4   report id, GUID in binary layout (Data1, Data2, Data3 little-endian, Data4 as bytes)
    20  client id, same layout
    36  annotation dictionary size = 4 + 8 * N
    40  annotation dictionary: absolute file position
    44  module list location: size 0, position 0
    52  N, then N entries of (key position, value position), absolute file positions of strings
        stored as a 32-bit length, the UTF-8 bytes and one zero byte.

Every position is checked against the stream it belongs to, so malformed input of any kind gives a
ValueError and nothing else. Usable as a module (tests/e2e put this directory on sys.path and
`import minidump`) or as a command: `minidump.py FILE` prints the stream as JSON.
"""

import collections
import json
import struct
import sys
import uuid

SIGNATURE = b"MDMP"
# The low word of the header's version; the high word belongs to the writer.
FORMAT_VERSION = 0xA793
HEADER_SIZE = 32
DIRECTORY_ENTRY_SIZE = 12
CRASHPAD_INFO_STREAM_TYPE = 0x43500001
CRASHPAD_INFO_VERSION = 1
# Version, two GUIDs, dictionary location, module list location.
CRASHPAD_INFO_FIXED_SIZE = 52
RESERVED_FILE_KEY = "upload_file_minidump"

CrashpadInfo = collections.namedtuple("CrashpadInfo", "report_id client_id annotations")


def format_guid(raw):
    """The 16 bytes of a GUID in binary layout as upper-case 8-4-4-4-12 text."""
    return str(uuid.UUID(bytes_le=bytes(raw))).upper()


class _Region:
    """A byte range of the dump; every read is bounds-checked against it."""

    def __init__(self, data, start, end, name):
        self.data, self.start, self.end, self.name = data, start, end, name

    def bytes_at(self, position, length, what):
        if position < self.start or length < 0 or position + length > self.end:
            raise ValueError("%s (%d bytes at %d) lies outside the %s (%d..%d)" %
                             (what, length, position, self.name, self.start, self.end))
        return self.data[position:position + length]

    def u32(self, position, what):
        return struct.unpack("<I", self.bytes_at(position, 4, what))[0]

    def string(self, position, what):
        length = self.u32(position, what + " length")
        text = self.bytes_at(position + 4, length + 1, what)
        if text[-1] != 0:
            raise ValueError("%s at %d is not followed by a zero byte" % (what, position))
        try:
            return text[:-1].decode("utf-8")
        except UnicodeDecodeError as error:
            raise ValueError("%s at %d is not UTF-8: %s" % (what, position, error)) from None


def find_stream(data, stream_type):
    """(position, size) of the one stream of `stream_type` in the dump `data`."""
    data = bytes(data)
    whole = _Region(data, 0, len(data), "file")
    header = whole.bytes_at(0, HEADER_SIZE, "minidump header")
    signature, version, count, directory = struct.unpack_from("<4sIII", header)
    if signature != SIGNATURE:
        raise ValueError("bad minidump signature %r" % signature)
    if version & 0xFFFF != FORMAT_VERSION:
        raise ValueError("unknown minidump version 0x%08x" % version)
    entries = whole.bytes_at(directory, count * DIRECTORY_ENTRY_SIZE, "stream directory")
    found = [(position, size)
             for kind, size, position in struct.iter_unpack("<III", entries) if kind == stream_type]
    if not found:
        raise ValueError("no stream of type 0x%08x" % stream_type)
    if len(found) > 1:
        raise ValueError("%d streams of type 0x%08x" % (len(found), stream_type))
    position, size = found[0]
    whole.bytes_at(position, size, "stream 0x%08x" % stream_type)
    return position, size


def read_crashpad_info(data):
    """The report id, client id (GUID texts) and annotations (ordered dict) of a dump."""
    data = bytes(data)
    start, size = find_stream(data, CRASHPAD_INFO_STREAM_TYPE)
    stream = _Region(data, start, start + size, "annotation stream")
    fixed = stream.bytes_at(start, CRASHPAD_INFO_FIXED_SIZE, "stream header")
    version, report_id, client_id, dictionary_size, dictionary, module_list = struct.unpack(
        "<I16s16sII8s", fixed)
    if version != CRASHPAD_INFO_VERSION:
        raise ValueError("annotation stream version %d" % version)
    if module_list != bytes(8):
        raise ValueError("module list location is not empty")
    count = stream.u32(dictionary, "annotation count")
    if dictionary_size != 4 + 8 * count:
        raise ValueError("annotation dictionary size %d does not fit %d entries" %
                         (dictionary_size, count))
    entries = stream.bytes_at(dictionary + 4, 8 * count, "annotation entries")
    annotations = collections.OrderedDict()
    previous = None
    for index, (key_position, value_position) in enumerate(struct.iter_unpack("<II", entries)):
        key = stream.string(key_position, "key %d" % index)
        value = stream.string(value_position, "value of %r" % key)
        encoded = key.encode("utf-8")
        if previous is not None and encoded <= previous:
            raise ValueError("annotation key %r is out of order or repeated" % key)
        previous = encoded
        annotations[key] = value
    return CrashpadInfo(format_guid(report_id), format_guid(client_id), annotations)


def read_crashpad_annotations(data):
    """The annotations of a dump, key to value; ValueError on any malformed input."""
    return dict(read_crashpad_info(data).annotations)


def main(argv):
    if len(argv) != 2:
        print("usage: minidump.py FILE", file=sys.stderr)
        return 2
    with open(argv[1], "rb") as source:
        data = source.read()
    try:
        info = read_crashpad_info(data)
    except ValueError as error:
        print("%s: %s" % (argv[1], error), file=sys.stderr)
        return 1
    print(json.dumps(info._asdict(), ensure_ascii=False, indent=2))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
