"""Decodes and checks a crash upload as the installer's crash reporter sends it to /submit.

The body is multipart/form-data (optionally gzip-encoded): one form field per annotation and one
file part "upload_file_minidump" holding the minidump. The upload is valid when the form agrees
with what the dump says about itself: every form field equals the dump's annotation of that name
and every annotation but the file part's name is a form field; the file name is the uid field
plus ".dmp"; uid and report_id are the dump's client and report ids; the query carries product,
version and (when the dump has a guid annotation) guid, escaped as the reporter escapes them.
"""

import re
import urllib.parse
import zlib

import minidump

FILE_PART_NAME = minidump.RESERVED_FILE_KEY
FILE_CONTENT_TYPE = "application/octet-stream"
BOUNDARY = re.compile(r"^---MultipartBoundary-[0-9A-Za-z]{32}---$")
# Query parameter and the annotation it carries, in the order the reporter appends them.
QUERY_ANNOTATIONS = (("product", "prod"), ("version", "ver"), ("guid", "guid"))
REQUIRED_QUERY = ("product", "version")
# The reporter formats each appended query piece ("?name=value" or "&name=value") into a
# 128-byte buffer.
QUERY_PIECE_LIMIT = 127
UNRESERVED = frozenset(b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.~")
NAME_ESCAPES = {b"%0d": b"\r", b"%0a": b"\n", b"%22": b'"', b"%25": b"%"}
DISPOSITION_PARAMETER = re.compile(rb';\s*([A-Za-z][A-Za-z0-9_-]*)="([^"]*)"\s*')


class UploadError(ValueError):
    pass


def text(raw):
    return raw.decode("utf-8", errors="replace")


def gunzip(body, limit):
    decoder = zlib.decompressobj(wbits=31)
    output = bytearray()
    pending = body
    try:
        while pending:
            output += decoder.decompress(pending, limit + 1 - len(output))
            if len(output) > limit:
                raise UploadError("gzip: the decoded body exceeds %d bytes" % limit)
            if decoder.eof:
                break
            pending = decoder.unconsumed_tail
    except zlib.error as error:
        raise UploadError("gzip: %s" % error) from None
    if not decoder.eof:
        raise UploadError("gzip: the stream is truncated")
    if decoder.unused_data:
        raise UploadError("gzip: %d bytes after the end of the stream" % len(decoder.unused_data))
    return bytes(output)


def multipart_boundary(content_type):
    kind, _, parameters = (content_type or "").partition(";")
    if kind.strip().lower() != "multipart/form-data":
        raise UploadError("Content-Type is %r, not multipart/form-data" % content_type)
    for parameter in parameters.split(";"):
        name, _, value = parameter.strip().partition("=")
        if name.lower() == "boundary":
            value = value.strip()
            if len(value) >= 2 and value[0] == value[-1] == '"':
                value = value[1:-1]
            if not BOUNDARY.match(value):
                raise UploadError("malformed multipart boundary %r" % value)
            return value
    raise UploadError("Content-Type has no boundary")


def decode_name(raw):
    """Undoes the reporter's escaping of CR, LF, '"' and '%' in names and file names."""
    decoded = bytearray()
    index = 0
    while index < len(raw):
        if raw[index:index + 1] == b"%":
            escape = raw[index:index + 3]
            if escape not in NAME_ESCAPES:
                raise UploadError("bad escape %r in the name %r" % (text(escape), text(raw)))
            decoded += NAME_ESCAPES[escape]
            index += 3
        else:
            decoded.append(raw[index])
            index += 1
    return bytes(decoded)


def parse_part(raw, number):
    head, separator, content = raw.partition(b"\r\n\r\n")
    if not separator:
        raise UploadError("part %d has no end of headers" % number)
    headers = {}
    for line in head.split(b"\r\n"):
        name, colon, value = line.partition(b":")
        if not colon:
            raise UploadError("part %d: malformed header line %r" % (number, text(line)))
        headers[name.strip().lower()] = value.strip()
    disposition = headers.get(b"content-disposition")
    if disposition is None:
        raise UploadError("part %d has no Content-Disposition" % number)
    if not disposition.startswith(b"form-data"):
        raise UploadError("part %d is not form-data" % number)
    parameters, position = {}, len(b"form-data")
    while position < len(disposition):
        match = DISPOSITION_PARAMETER.match(disposition, position)
        if not match:
            raise UploadError("part %d: malformed Content-Disposition %r" % (number, text(disposition)))
        parameters[match.group(1).lower()] = decode_name(match.group(2))
        position = match.end()
    if b"name" not in parameters:
        raise UploadError("part %d has no name" % number)
    content_type = headers.get(b"content-type")
    return {
        "name": parameters[b"name"],
        "file_name": parameters.get(b"filename"),
        "content_type": None if content_type is None else text(content_type),
        "content": content,
    }


def parse_multipart(body, boundary):
    delimiter = b"--" + boundary.encode("ascii")
    if not body.startswith(delimiter + b"\r\n"):
        raise UploadError("the body does not start with the boundary")
    parts = []
    position = len(delimiter) + 2
    while True:
        end = body.find(b"\r\n" + delimiter, position)
        if end < 0:
            raise UploadError("the body has no closing boundary")
        parts.append(parse_part(body[position:end], len(parts) + 1))
        position = end + 2 + len(delimiter)
        tail = body[position:position + 2]
        if tail == b"--":
            if body[position + 2:] != b"\r\n":
                raise UploadError("unexpected bytes after the closing boundary")
            return parts
        if tail != b"\r\n":
            raise UploadError("the boundary after part %d is not followed by CR LF" % len(parts))
        position += 2


def expected_query_value(name, value):
    escaped = "".join(chr(byte) if byte in UNRESERVED else "%%%02X" % byte
                      for byte in value.encode("utf-8"))
    piece = "&%s=%s" % (name, escaped)
    if len(piece) > QUERY_PIECE_LIMIT:
        piece = piece[:QUERY_PIECE_LIMIT]
        # The reporter drops an escape the cut went through rather than send half of it.
        percent = piece.rfind("%")
        if percent != -1 and percent + 3 > len(piece):
            piece = piece[:percent]
    return piece[len(name) + 2:]


def check_query(raw_query, annotations):
    raw = {}
    for piece in raw_query.split("&") if raw_query else []:
        name, _, value = piece.partition("=")
        if name in raw:
            raise UploadError("query parameter %r appears twice" % name)
        raw[name] = value
    for name in REQUIRED_QUERY:
        if name not in raw:
            raise UploadError("the query has no %s" % name)
    for name, key in QUERY_ANNOTATIONS:
        if key not in annotations:
            if name in raw:
                raise UploadError("query %s=%r but the dump has no %s annotation" %
                                  (name, raw[name], key))
            continue
        expected = expected_query_value(name, annotations[key])
        if raw.get(name) != expected:
            raise UploadError("query %s is %r, expected %r from the dump's %s" %
                              (name, raw.get(name), expected, key))


class CrashUpload:
    """One /submit request taken apart; `record()` gives the record's "crash" member."""

    def __init__(self, framing, content_encoding, raw_query):
        self.framing = framing
        self.content_encoding = content_encoding or ""
        self.raw_query = raw_query
        self.query = dict(urllib.parse.parse_qsl(raw_query, keep_blank_values=True))
        self.boundary = None
        self.fields = {}
        self.file_name = None
        self.file_content_type = None
        self.dump = None
        self.dump_file = None
        self.info = None
        self.error = None

    def decode(self, content_type, body, limit):
        """Decodes `body` (None when its framing failed: see `error`) and checks it."""
        try:
            if body is not None:
                self._decode(content_type, body, limit)
        except UploadError as error:
            self.error = str(error)
        return self

    @property
    def valid(self):
        return self.error is None

    def _decode(self, content_type, body, limit):
        encoding = self.content_encoding.strip().lower()
        if encoding in ("gzip", "x-gzip"):
            body = gunzip(body, limit)
        elif encoding not in ("", "identity"):
            raise UploadError("unsupported Content-Encoding %r" % self.content_encoding)
        self.boundary = multipart_boundary(content_type)
        files = []
        for part in parse_multipart(body, self.boundary):
            if part["file_name"] is not None:
                files.append(part)
            elif part["name"] in self.fields:
                raise UploadError("form field %r appears twice" % text(part["name"]))
            else:
                self.fields[part["name"]] = part["content"]
        if len(files) != 1:
            raise UploadError("%d file parts, expected one" % len(files))
        part = files[0]
        self.file_name = text(part["file_name"])
        self.file_content_type = part["content_type"]
        self.dump = part["content"]
        if part["name"] != FILE_PART_NAME.encode():
            raise UploadError("the file part is named %r, not %s" % (text(part["name"]),
                                                                      FILE_PART_NAME))
        if FILE_PART_NAME.encode() in self.fields:
            raise UploadError("%s is sent as a form field" % FILE_PART_NAME)
        if self.file_content_type != FILE_CONTENT_TYPE:
            raise UploadError("the file part's type is %r" % self.file_content_type)
        try:
            self.info = minidump.read_crashpad_info(self.dump)
        except ValueError as error:
            raise UploadError("minidump: %s" % error) from None
        self._check_against_dump(encoding in ("gzip", "x-gzip"))

    def _check_against_dump(self, gzipped):
        annotations = {key.encode("utf-8"): value.encode("utf-8")
                       for key, value in self.info.annotations.items()}
        for name, value in self.fields.items():
            if name not in annotations:
                raise UploadError("form field %r is not in the dump" % text(name))
            if annotations[name] != value:
                raise UploadError("form field %r is %r, the dump has %r" %
                                  (text(name), text(value), text(annotations[name])))
        for key in annotations:
            if key != FILE_PART_NAME.encode() and key not in self.fields:
                raise UploadError("annotation %r is not a form field" % text(key))
        for field, guid in ((b"uid", self.info.client_id), (b"report_id", self.info.report_id)):
            if self.fields.get(field) != guid.encode("ascii"):
                raise UploadError("form field %s is %r, the dump's id is %s" %
                                  (text(field), text(self.fields.get(field, b"")), guid))
        expected_file_name = text(self.fields[b"uid"]) + ".dmp"
        if self.file_name != expected_file_name:
            raise UploadError("file name %r, expected %r" % (self.file_name, expected_file_name))
        flag = self.info.annotations.get("gzip_enabled")
        if flag is not None and flag != ("true" if gzipped else "false"):
            raise UploadError("gzip_enabled is %r but the body is %s" %
                              (flag, "gzip-encoded" if gzipped else "not encoded"))
        check_query(self.raw_query, self.info.annotations)

    def record(self):
        return {
            "valid": self.valid,
            "error": self.error,
            "framing": self.framing,
            "content_encoding": self.content_encoding,
            "boundary": self.boundary,
            "query": self.query,
            "fields": {text(name): text(value) for name, value in self.fields.items()},
            "file_name": self.file_name,
            "file_content_type": self.file_content_type,
            "file_size": None if self.dump is None else len(self.dump),
            "dump_file": self.dump_file,
            "report_id": self.info.report_id if self.info else None,
            "client_id": self.info.client_id if self.info else None,
            "annotations": dict(self.info.annotations) if self.info else None,
        }
