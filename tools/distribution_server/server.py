#!/usr/bin/env python3
"""Local distribution server for the Korvel Browser lite installer.

Serves every endpoint the installer's local flavour talks to on one loopback port (and, with a
certificate, the same over HTTPS on a second one): the setup
archive (with Range support), the variations seed and ABT configuration with their headers, the
server configuration and wallpaper bundles, background slides, legal and site pages, the
statistics events, the installation summary and crash uploads (decoded and checked against the
minidump they carry, see crash_upload.py and minidump.py). Each request can be written to a
JSON-lines record, and faults can be injected per path prefix. Python 3 standard library only.
"""

import argparse
import datetime
import email.utils
import io
import json
import os
import re
import signal
import socket
import ssl
import struct
import sys
import threading
import time
import urllib.parse
import zipfile
import zlib
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

import crash_upload

HOST = "127.0.0.1"
DEFAULT_PORT = 18451
DEFAULT_TIME_LIMIT = 600.0

ARCHIVE_NAME = "browser-setup.arc"
SEED_PATHS = ("/content/get/experiments/browser.proto", "/ab/get")
CONFIG_BUNDLE_PATH = "/configs/all_zip"
SLIDES_PREFIX = "/browser/installer/"
STATS_PREFIX = "/installstats/send/"
SUMMARY_PATH = "/get/browser/install"
SUBMIT_PATH = "/submit"
# Pages the installer only opens in the user's browser.
PAGE_PREFIXES = ("/legal", "/browser_agreement", "/confidential", "/download", "/newtab",
                 "/browser-site.", "/support")
# A redirect chain walks through "/_hop/<redirects sent>-<redirects in the chain><path>".
HOP_PREFIX = "/_hop/"
HOP_PATH = re.compile(r"^/_hop/(\d+)-(\d+)(/.*)$")
# Any path ending in "/_pattern/<N>" serves N bytes of a fixed pattern, for clients' tests that need a
# body of a known size; faults apply to it as to any path.
PATTERN_PATH = re.compile(r"/_pattern/(\d+)$")
PATTERN_CYCLE = bytes(range(251))
READ_BLOCK = 64 * 1024
# Request bodies (and a crash upload once gzip-decoded) larger than this are refused.
MAX_BODY_SIZE = 64 * 1024 * 1024
DEFAULT_BODY_TIMEOUT = 30.0
CHUNK_LINE_LIMIT = 1024
HEX_DIGITS = re.compile(rb"^[0-9A-Fa-f]+$")
DECIMAL_DIGITS = re.compile(r"^[0-9]+$")

HELP_EPILOG = """\
faults (--fault FAULT, repeatable; PREFIX is matched against the start of the request path):
  status:PREFIX:CODE       answer with status CODE and a short text body
  cut:PREFIX:N             send the headers with the full Content-Length, then N body bytes,
                           then close the connection
  slow:PREFIX:BPS          send the body at about BPS bytes per second
  hang:PREFIX              read the request and never answer (until the server stops)
  redirect:PREFIX:N        answer with a chain of N redirects, alternating 302 and 301, through
                           /_hop/<k>-<N><path>; the last hop serves the resource of the
                           original path (other faults apply there, not to the hops)
  lie:PREFIX:N             claim N more bytes in Content-Length than are sent, then close
  nolength:PREFIX          send no Content-Length; the body ends when the connection closes
  chunked:PREFIX           send the body in the chunked transfer coding, no Content-Length
  reset:PREFIX:N           send the headers with the full Content-Length, then N body bytes,
                           then reset the connection (RST, where cut closes it in order)
  stall:PREFIX             send the headers with the full Content-Length, then nothing until
                           the server stops
  longheader:PREFIX:N      add an X-Long header whose value is N letters "v"
  Any FAULT may end in @K: the fault then hits only the first K matching requests. A request
  gets the first fault, in command-line order, that matches it and has requests left.
  A crash upload that meets a status fault (status:/submit:500, status:/submit:302) is still
  read, checked, stored and recorded; only the answer changes. The 302 carries no Location.

https (--https-port N with --tls-cert and --tls-key): every endpoint, fault and record as above
also over TLS on a second port of 127.0.0.1; the faults' @K counts are shared by both listeners. A
second start line, "serving on https://127.0.0.1:PORT", follows the first. cut, lie and nolength end
the TLS session in order (close_notify, then close); reset sends no close_notify. Record lines say
which listener took the request ("scheme": "http" or "https").

bodies of a known size: any path ending in /_pattern/N answers N bytes (at most 64 MiB) whose
byte i is i % 251; faults apply to it as to any other path, e.g. /cutme/_pattern/1000.

crash uploads (POST /submit, Content-Length or chunked, gzip-encoded or plain, at most 64 MiB
before and after decoding): the multipart body is checked against the minidump it carries and
answered 200 when it agrees, 400 with the reason otherwise. The body and the dump are kept in
--crash-dir as <report id>.body and <report id>.dmp; the record line holds a "crash" member.

record lines (--record): one JSON object per request, see README.md.
"""


def utc_now_text():
    now = datetime.datetime.now(datetime.timezone.utc)
    return now.strftime("%Y-%m-%dT%H:%M:%S.") + "%03dZ" % (now.microsecond // 1000)


def make_png(width=4, height=4, rgb=(0x2a, 0x6f, 0xd8)):
    """A small, valid, single-colour RGB PNG."""

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    row = b"\x00" + bytes(rgb) * width
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(row * height)) + chunk(b"IEND", b""))


def pattern_bytes(size):
    """Byte i is i % 251: a body whose every byte says where it belongs."""
    return (PATTERN_CYCLE * (size // len(PATTERN_CYCLE) + 1))[:size]


def make_zip(members):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in members:
            info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(info, data)
    return buffer.getvalue()


BUILTIN_SEED = b"\x0a\x0bkorvel-seed\x12\x04test"
SLIDE_PNG = make_png()
BUILTIN_CONFIG_BUNDLE = make_zip([("config.json", b'{"source": "local distribution server"}\n')])
BUILTIN_WALLPAPERS = make_zip([("wallpapers/01.png", make_png(8, 8, (0x10, 0x80, 0x40)))])
PAGE_HTML = (b"<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Korvel Browser</title>"
             b"</head><body><p>Korvel Browser local distribution server.</p></body></html>\n")
SLIDE_NAME = re.compile(r"^(\d+)\.(png|jpg)$")
# The drawn slides (tools/window_assets/draw_images.py writes them): x2/02.png, 02.jpg, 03.png ...
SLIDES_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "slides", "x2")


def drawn_slides(directory=SLIDES_DIR):
    """{extension: [bytes of 02, 03, ...]} of the drawn slides, in number order."""
    slides = {}
    for extension in ("png", "jpg"):
        numbers = sorted(int(m.group(1)) for m in (SLIDE_NAME.match(name) for name in os.listdir(directory))
                         if m and m.group(2) == extension) if os.path.isdir(directory) else []
        slides[extension] = []
        for number in numbers:
            with open(os.path.join(directory, "%02d.%s" % (number, extension)), "rb") as source:
                slides[extension].append(source.read())
    return slides


# ---------------------------------------------------------------------------------------------
# Faults


class FaultSpecError(ValueError):
    pass


class Fault:
    KINDS_WITH_NUMBER = {"status", "cut", "slow", "redirect", "lie", "longheader", "reset"}
    KINDS_WITHOUT_NUMBER = {"hang", "nolength", "chunked", "stall"}

    def __init__(self, spec):
        self.spec = spec
        text = spec
        self.remaining = None
        head, at, tail = text.rpartition("@")
        if at and tail.isdigit():
            text = head
            self.remaining = int(tail)
        parts = text.split(":")
        self.kind = parts[0]
        if self.kind in self.KINDS_WITHOUT_NUMBER:
            if len(parts) != 2:
                raise FaultSpecError("%s takes PREFIX only: %s" % (self.kind, spec))
            self.value = None
        elif self.kind in self.KINDS_WITH_NUMBER:
            if len(parts) != 3 or not parts[2].isdigit():
                raise FaultSpecError("%s takes PREFIX:NUMBER: %s" % (self.kind, spec))
            self.value = int(parts[2])
        else:
            raise FaultSpecError("unknown fault kind: " + spec)
        self.prefix = parts[1]
        if not self.prefix.startswith("/"):
            raise FaultSpecError("PREFIX must start with '/': " + spec)
        if self.kind == "status" and not 100 <= self.value <= 999:
            raise FaultSpecError("status CODE must be 100..999: " + spec)
        if self.kind == "slow" and self.value == 0:
            raise FaultSpecError("slow needs a positive rate: " + spec)
        if self.kind == "redirect" and self.value == 0:
            raise FaultSpecError("redirect needs at least one hop: " + spec)
        if self.kind == "longheader" and self.value == 0:
            raise FaultSpecError("longheader needs a positive length: " + spec)


class BodyError(ValueError):
    pass


class FaultTable:

    def __init__(self, faults):
        self._faults = faults
        self._lock = threading.Lock()

    def take(self, path, skip_redirect=False):
        """Returns the fault for a request to `path` and uses up one of its requests."""
        with self._lock:
            for fault in self._faults:
                if skip_redirect and fault.kind == "redirect":
                    continue
                if not path.startswith(fault.prefix):
                    continue
                if fault.remaining is not None:
                    if fault.remaining == 0:
                        continue
                    fault.remaining -= 1
                return fault
        return None


# ---------------------------------------------------------------------------------------------
# Request decoding


def decode_stat_vars(text):
    """Decodes the "vars" element of a statistics event path.

    The element is "-key=value" pairs joined with ",", each key and value escaped once as a URL
    segment, an escape that leaves "%" alone. The "url" value was percent-escaped twice before
    that, so undoing the segment escape leaves it escaped once; one more decoding restores the
    address, keeping any escapes the address itself carried.
    """
    pairs = {}
    for element in text.split(","):
        if not element:
            continue
        if element.startswith("-"):
            element = element[1:]
        key, _, value = element.partition("=")
        key = urllib.parse.unquote(key)
        value = urllib.parse.unquote(value)
        if key == "url":
            value = urllib.parse.unquote(value)
        pairs[key] = value
    return pairs


def decode_stat_path(path):
    """Splits a statistics event path into its named elements; "vars" is decoded into pairs."""
    elements = {}
    for segment in path[len(STATS_PREFIX):].split("/"):
        name, eq, value = segment.partition("=")
        if not eq:
            continue
        if name == "vars":
            elements["vars"] = decode_stat_vars(value)
        else:
            elements[name] = urllib.parse.unquote(value)
    return elements


STATS_USER_AGENT = "Korvel.Browser installer"
DOWNLOAD_USER_AGENT = "Korvel.Browser lite installer"
# What an escaped URL segment may hold: unreserved characters, the sub-delimiters the escape leaves
# alone, and well-formed percent escapes.
SEGMENT_TEXT = re.compile(r"^(?:[A-Za-z0-9._~!$'()*+;:@&_]|%[0-9A-Fa-f]{2})*$")
STATS_HEAD = re.compile(r"^/installstats/send/dtype=stred/pid=457/cid=(\d+)/path=([A-Za-z_]+)(?:/vars=([^/]*))?/\*$")


def collector_problems(path, query, headers):
    """What a real collector would reject in a statistics event or a summary request, as a list of
    texts (empty when it would take the request): the user agent, the shape of the path, the order
    of the elements, and escaping (a value escaped once, with no raw separator left in it)."""
    problems = []
    agent = headers.get("User-Agent", "")
    if path.startswith(STATS_PREFIX):
        if agent != STATS_USER_AGENT:
            problems.append("user agent %r" % agent)
        match = STATS_HEAD.match(path)
        if not match:
            return problems + ["path shape"]
        keys = []
        for element in match.group(3).split(",") if match.group(3) else []:
            if not element.startswith("-") or element.count("=") != 1:
                problems.append("element %r is not -key=value" % element)
                continue
            key, _, value = element[1:].partition("=")
            for part in (key, value):
                if not SEGMENT_TEXT.match(part):
                    problems.append("element %r is not escaped once" % element)
                    break
            keys.append(urllib.parse.unquote(key).encode("utf-8"))
        if keys != sorted(keys):
            problems.append("elements out of key order")
        if len(set(keys)) != len(keys):
            problems.append("a key twice")
    elif path == SUMMARY_PATH:
        if agent != DOWNLOAD_USER_AGENT:
            problems.append("user agent %r" % agent)
        names = [pair.partition("=")[0] for pair in query.split("&")] if query else []
        if names[:3] != ["ui", "result", "time"]:
            problems.append("parameters %r do not start with ui, result, time" % names)
        params = decode_query(query)
        if params.get("result") not in ("success", "failed", "cancelled"):
            problems.append("result %r" % params.get("result"))
    return problems


def decode_query(query):
    return dict(urllib.parse.parse_qsl(query, keep_blank_values=True))


def parse_range(header, size):
    """Returns (start, end_inclusive), "unsatisfiable", or None to ignore the header."""
    match = re.fullmatch(r"\s*bytes\s*=\s*(\d*)\s*-\s*(\d*)\s*", header or "")
    if not match or (not match.group(1) and not match.group(2)):
        return None
    first, last = match.group(1), match.group(2)
    if not first:  # suffix range: the last N bytes
        length = int(last)
        if length == 0 or size == 0:
            return "unsatisfiable"
        return (max(0, size - length), size - 1)
    start = int(first)
    end = int(last) if last else size - 1
    if last and end < start:
        return None
    if start >= size:
        return "unsatisfiable"
    return (start, min(end, size - 1))


# ---------------------------------------------------------------------------------------------
# Responses


class Response:

    def __init__(self, status, body=b"", content_type="application/octet-stream", headers=None):
        self.status = status
        self.headers = list(headers or [])
        self.content_type = content_type
        self.body = body  # bytes, or (path, offset, length) for a slice of a file

    @property
    def length(self):
        return self.body[2] if isinstance(self.body, tuple) else len(self.body)

    def chunks(self, limit=None):
        remaining = self.length if limit is None else min(limit, self.length)
        if isinstance(self.body, tuple):
            path, offset, _ = self.body
            with open(path, "rb") as source:
                source.seek(offset)
                while remaining > 0:
                    block = source.read(min(READ_BLOCK, remaining))
                    if not block:
                        break
                    remaining -= len(block)
                    yield block
        else:
            for start in range(0, remaining, READ_BLOCK):
                yield self.body[start:min(start + READ_BLOCK, remaining)]


def redirect_response(done, total, resource_path, query):
    """The redirect number done + 1 of a chain of `total`: 302 for odd numbers, 301 for even."""
    target = "%s%d-%d%s" % (HOP_PREFIX, done + 1, total, resource_path)
    if query:
        target += "?" + query
    return Response(302 if done % 2 == 0 else 301, b"", "text/plain", [("Location", target)])


def text_response(status, text):
    return Response(status, (text + "\n").encode("utf-8"), "text/plain; charset=utf-8")


class Distribution:
    """What every listener of one server shares: the content, the faults and their counts, the
    record and the crash directory, and the event that stops it all."""

    def __init__(self, options):
        self.options = options
        self.stopping = threading.Event()
        self.faults = FaultTable([Fault(spec) for spec in options.fault])
        self.record_lock = threading.Lock()
        self.record = open(options.record, "a", encoding="utf-8") if options.record else None
        self.crash_dir = os.path.abspath(options.crash_dir or (
            os.path.dirname(os.path.abspath(options.record)) if options.record else os.getcwd()))
        self.crash_count = 0
        self.seed = read_optional(options.seed, BUILTIN_SEED)
        self.config_bundle = read_optional(options.config_bundle, BUILTIN_CONFIG_BUNDLE)
        self.wallpapers = read_optional(options.wallpapers, BUILTIN_WALLPAPERS)
        self.slide = read_optional(options.slide, None)
        self.drawn_slides = drawn_slides()
        self.archive = os.path.abspath(options.archive) if options.archive else None
        # Longest prefix first, so that /a/b/ wins over /a/ for a path under both.
        self.archives_at = sorted(((prefix, os.path.abspath(path)) for prefix, path in options.archive_at),
                                  key=lambda item: -len(item[0]))

    def write_record(self, entry):
        line = json.dumps(entry, ensure_ascii=False, sort_keys=False)
        with self.record_lock:
            if self.record:
                self.record.write(line + "\n")
                self.record.flush()

    def store_crash_files(self, base, files):
        """Writes `files` (extension to bytes) to new files of one name in the crash directory:
        `base`, or the upload's number when `base` is None; when a name is taken, all of them get
        "-2", "-3", ... appended. Returns extension to path."""
        if base is None:
            with self.record_lock:
                self.crash_count += 1
                number = self.crash_count
            stamp = datetime.datetime.now(datetime.timezone.utc).strftime("%Y%m%dT%H%M%S")
            base = "crash-%s-%d-%03d" % (stamp, os.getpid(), number)
        os.makedirs(self.crash_dir, exist_ok=True)
        for attempt in range(1, 1000):
            name = base if attempt == 1 else "%s-%d" % (base, attempt)
            paths = {}
            try:
                for extension, data in files.items():
                    path = os.path.join(self.crash_dir, name + extension)
                    with open(path, "xb") as output:
                        paths[extension] = path
                        output.write(data)
                return paths
            except FileExistsError:
                for path in paths.values():
                    os.remove(path)
        raise OSError("no free name for " + base)

    def close(self):
        with self.record_lock:
            if self.record:
                self.record.close()
                self.record = None


class Server(ThreadingHTTPServer):
    """One listener on 127.0.0.1: plain HTTP, or HTTPS with `tls_context`."""

    daemon_threads = True
    block_on_close = False
    allow_reuse_address = True

    def __init__(self, distribution, port, tls_context=None):
        self.distribution = distribution
        self.tls_context = tls_context
        self.scheme = "https" if tls_context else "http"
        super().__init__((HOST, port), Handler)

    def get_request(self):
        connection, address = super().get_request()
        if self.tls_context:
            # The handshake happens on the request's own thread (Handler.setup), so that a client
            # that never completes it holds nobody else.
            connection = self.tls_context.wrap_socket(connection, server_side=True,
                                                      do_handshake_on_connect=False)
        return connection, address

    def shutdown_request(self, request):
        # An orderly end of a TLS connection says so (close_notify) before the TCP close, as the
        # plain listener's orderly close is a FIN; a reset connection is already gone. The client's
        # own close_notify is not waited for.
        if isinstance(request, ssl.SSLSocket) and request.fileno() != -1:
            try:
                request.setblocking(False)
                request.unwrap()
            except (OSError, ValueError):
                pass
        super().shutdown_request(request)


def read_optional(path, default):
    if not path:
        return default
    with open(path, "rb") as source:
        return source.read()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "KorvelDistributionServer/1"
    sys_version = ""

    @property
    def distribution(self):
        return self.server.distribution

    def log_message(self, format, *args):  # pylint: disable=redefined-builtin
        if self.distribution.options.verbose:
            super().log_message(format, *args)

    def setup(self):
        self.tls_error = None
        if isinstance(self.request, ssl.SSLSocket):
            # A client that stops halfway through the handshake is given up like a stalled body.
            self.request.settimeout(self.distribution.options.body_timeout)
            try:
                self.request.do_handshake()
                self.request.settimeout(None)
            except (OSError, ValueError) as error:  # ssl.SSLError is an OSError
                self.tls_error = error
        super().setup()

    def handle(self):
        if self.tls_error:
            self.log_message("TLS handshake failed: %s", self.tls_error)
            return
        super().handle()

    def do_GET(self):
        self.handle_request(send_body=True)

    def do_HEAD(self):
        self.handle_request(send_body=False)

    def do_POST(self):
        self.handle_request(send_body=True)

    # -- request handling

    def handle_request(self, send_body):
        raw_path, _, query = self.path.partition("?")
        self.body_framing, self.body_error = None, None
        try:
            body = self.read_request_body()
        except BodyError as error:
            # The rest of the body is unread: the connection cannot carry another request.
            self.close_connection = True
            if raw_path != SUBMIT_PATH:
                self.send_error(400, "bad request body")
                return
            body, self.body_error = None, str(error)

        resource_path, hop = raw_path, None
        match = HOP_PATH.match(raw_path)
        if match:
            hop = (int(match.group(1)), int(match.group(2)))
            resource_path = match.group(3)

        in_chain = hop is not None and hop[0] < hop[1]
        fault = None if in_chain else self.distribution.faults.take(resource_path,
                                                               skip_redirect=hop is not None)
        entry = {
            "time": utc_now_text(),
            "method": self.command,
            "scheme": self.server.scheme,
            "path": raw_path,
            "query": query,
            "headers": {name: value for name, value in self.headers.items()},
        }
        if query:
            entry["params"] = decode_query(query)
        if resource_path.startswith(STATS_PREFIX):
            event = decode_stat_path(resource_path)
            entry["vars"] = event.pop("vars", {})
            entry["event"] = event
        if resource_path.startswith(STATS_PREFIX) or resource_path == SUMMARY_PATH:
            entry["collector_problems"] = collector_problems(resource_path, query, self.headers)
        if fault:
            entry["fault"] = fault.spec

        if fault and fault.kind == "hang":
            self.distribution.write_record(entry)
            self.distribution.stopping.wait()
            self.close_connection = True
            return
        if fault and fault.kind == "redirect":
            response = redirect_response(0, fault.value, resource_path, query)
        elif in_chain:
            response = redirect_response(hop[0], hop[1], resource_path, query)
        elif fault and fault.kind == "status":
            if resource_path == SUBMIT_PATH and self.command == "POST":
                self.route(resource_path, query, body, entry)  # decoded and recorded all the same
            response = text_response(fault.value, "status %d for %s" % (fault.value, raw_path))
        else:
            response = self.route(resource_path, query, body, entry)
        entry["status"] = response.status
        self.distribution.write_record(entry)
        self.send_with_fault(response, fault, send_body)

    def read_request_body(self):
        """The request body without its framing; BodyError when it cannot be read whole.

        Chunked framing wins over a Content-Length sent beside it. Neither gives an empty body.
        Reading stops at MAX_BODY_SIZE and after --body-timeout seconds without data.
        """
        transfer_encoding = self.headers.get_all("Transfer-Encoding")
        lengths = self.headers.get_all("Content-Length")
        if not transfer_encoding and not lengths:
            return b""
        self.connection.settimeout(self.distribution.options.body_timeout)
        try:
            if transfer_encoding:
                codings = [c.strip().lower() for c in ",".join(transfer_encoding).split(",")]
                if codings != ["chunked"]:
                    raise BodyError("unsupported Transfer-Encoding %r" % ", ".join(transfer_encoding))
                self.body_framing = "chunked"
                return self.read_chunked_body()
            self.body_framing = "length"
            return self.read_sized_body(lengths)
        except OSError as error:  # a timeout or a reset
            raise BodyError("body: %s" % (error or type(error).__name__)) from None
        finally:
            self.connection.settimeout(None)

    def read_sized_body(self, lengths):
        if len(set(length.strip() for length in lengths)) != 1:
            raise BodyError("conflicting Content-Length headers")
        length = lengths[0].strip()
        if not DECIMAL_DIGITS.match(length):
            raise BodyError("bad Content-Length %r" % length)
        size = int(length)
        if size > MAX_BODY_SIZE:
            raise BodyError("Content-Length %d exceeds %d" % (size, MAX_BODY_SIZE))
        data = self.rfile.read(size) if size else b""
        if len(data) != size:
            raise BodyError("body ends after %d of %d bytes" % (len(data), size))
        return data

    def read_chunked_body(self):
        data = bytearray()
        while True:
            line = self.rfile.readline(CHUNK_LINE_LIMIT + 1)
            if not line.endswith(b"\n"):
                raise BodyError("chunk size line truncated or too long")
            size_text = line.split(b";", 1)[0].strip()
            if not HEX_DIGITS.match(size_text):
                raise BodyError("bad chunk size %r" % size_text.decode("latin-1"))
            size = int(size_text, 16)
            if size > MAX_BODY_SIZE - len(data):
                raise BodyError("chunked body exceeds %d bytes" % MAX_BODY_SIZE)
            if size == 0:
                break
            chunk = self.rfile.read(size)
            if len(chunk) != size:
                raise BodyError("chunk ends after %d of %d bytes" % (len(chunk), size))
            data += chunk
            if self.rfile.read(2) != b"\r\n":
                raise BodyError("chunk of %d bytes is not followed by CR LF" % size)
        for _ in range(100):  # trailer lines, up to the empty line
            trailer = self.rfile.readline(CHUNK_LINE_LIMIT + 1)
            if trailer in (b"\r\n", b"\n"):
                return bytes(data)
            if not trailer.endswith(b"\n"):
                raise BodyError("chunked body ends before its last empty line")
        raise BodyError("too many trailer lines")

    # -- endpoints

    def route(self, path, query, body, entry):
        distribution = self.distribution
        options = distribution.options
        if path.endswith(ARCHIVE_NAME):
            return self.archive_response(path)
        pattern = PATTERN_PATH.search(path)
        if pattern:
            size = int(pattern.group(1))
            if size > MAX_BODY_SIZE:
                return text_response(404, "pattern larger than %d bytes: %s" % (MAX_BODY_SIZE, path))
            return Response(200, pattern_bytes(size))
        if path in SEED_PATHS:
            headers = [("Last-Modified", options.seed_last_modified)]
            if options.seed_signature:
                headers.append(("X-Seed-Signature", options.seed_signature))
            if options.country:
                headers.append(("X-Country", options.country))
            return Response(200, distribution.seed, headers=headers)
        if path == CONFIG_BUNDLE_PATH:
            return Response(200, distribution.config_bundle, "application/zip")
        if any(path.startswith(prefix) for prefix in options.wallpaper_prefix):
            return Response(200, distribution.wallpapers, "application/zip")
        if path.startswith(SLIDES_PREFIX):
            return self.slide_response(path)
        if path.startswith(STATS_PREFIX) or path == SUMMARY_PATH:
            return Response(200, b"", "text/plain")
        if path == SUBMIT_PATH:
            if self.command != "POST":
                return text_response(405, "POST only")
            return self.store_crash(body, entry)
        if any(path.startswith(prefix) for prefix in PAGE_PREFIXES) or path == "/":
            return Response(200, PAGE_HTML, "text/html; charset=utf-8")
        return text_response(404, "not found: " + path)

    def archive_response(self, path):
        archive = next((file for prefix, file in self.distribution.archives_at if path.startswith(prefix)),
                       self.distribution.archive)
        if not archive:
            return text_response(404, "no archive configured (--archive)")
        stat = os.stat(archive)
        size = stat.st_size
        last_modified = email.utils.formatdate(stat.st_mtime, usegmt=True)
        etag = '"%x-%x"' % (int(stat.st_mtime), size)
        headers = [("Accept-Ranges", "bytes"), ("Last-Modified", last_modified), ("ETag", etag)]
        wanted = parse_range(self.headers.get("Range"), size)
        if_range = self.headers.get("If-Range")
        if wanted is not None and if_range and if_range.strip() not in (etag, last_modified):
            wanted = None  # the client holds another version: send it all
        if wanted == "unsatisfiable":
            headers.append(("Content-Range", "bytes */%d" % size))
            return Response(416, b"", "text/plain", headers)
        if wanted is None:
            return Response(200, (archive, 0, size), headers=headers)
        start, end = wanted
        headers.append(("Content-Range", "bytes %d-%d/%d" % (start, end, size)))
        return Response(206, (archive, start, end - start + 1), headers=headers)

    def slide_response(self, path):
        # Slides are numbered from 02 up; the installer asks for the next number after each
        # success, so a finite set keeps its download thread from fetching without end.
        match = SLIDE_NAME.match(path.rsplit("/", 1)[-1])
        if not match or not 2 <= int(match.group(1)) < 2 + self.distribution.options.slides:
            return text_response(404, "no slide: " + path)
        if self.distribution.slide is not None:
            return Response(200, self.distribution.slide, "image/png")
        # The drawn slides in turn, as many numbers as --slides asks for.
        number, extension = int(match.group(1)), match.group(2)
        drawn = self.distribution.drawn_slides[extension] or [SLIDE_PNG]
        content_type = "image/jpeg" if extension == "jpg" and self.distribution.drawn_slides[extension] else "image/png"
        return Response(200, drawn[(number - 2) % len(drawn)], content_type)

    def store_crash(self, body, entry):
        upload = crash_upload.CrashUpload(self.body_framing, self.headers.get("Content-Encoding"),
                                          entry["query"])
        if self.body_error:
            upload.error = self.body_error
        upload.decode(self.headers.get("Content-Type"), body, MAX_BODY_SIZE)
        base = upload.info.report_id if upload.info else None
        files = {".body": body, ".dmp": upload.dump}
        try:
            paths = self.distribution.store_crash_files(
                base, {extension: data for extension, data in files.items() if data is not None})
            if body is not None:
                entry["body_file"], entry["body_size"] = paths[".body"], len(body)
            upload.dump_file = paths.get(".dmp")
        except OSError as error:
            entry["body_error"] = str(error)
            entry["crash"] = upload.record()
            return text_response(500, "cannot store the upload")
        entry["crash"] = upload.record()
        if not upload.valid:
            return text_response(400, "bad crash upload: " + upload.error)
        return text_response(200, upload.info.report_id)

    # -- sending

    def send_with_fault(self, response, fault, send_body):
        kind = fault.kind if fault else None
        length = response.length
        announced = length + fault.value if kind == "lie" else length
        self.send_response(response.status)
        self.send_header("Content-Type", response.content_type)
        if kind == "chunked":
            self.send_header("Transfer-Encoding", "chunked")
        elif kind != "nolength":
            self.send_header("Content-Length", str(announced))
        for name, value in response.headers:
            self.send_header(name, value)
        if kind == "longheader":
            self.send_header("X-Long", "v" * fault.value)
        if kind in ("cut", "lie", "nolength", "reset", "stall"):
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        if not send_body:
            return
        limit = fault.value if kind in ("cut", "reset") else None
        try:
            if kind == "slow":
                self.send_slowly(response, fault.value)
            elif kind == "stall":
                self.wfile.flush()
                self.distribution.stopping.wait()
            elif kind == "chunked":
                for block in response.chunks():
                    if block:
                        self.wfile.write(b"%x\r\n%s\r\n" % (len(block), block))
                self.wfile.write(b"0\r\n\r\n")
            else:
                for block in response.chunks(limit):
                    self.wfile.write(block)
            self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True
        if kind == "reset":
            # A zero linger turns the close into a reset; closed here, before the server's orderly
            # shutdown of the connection could send its end first.
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.connection.close()
        if kind in ("cut", "lie", "nolength", "reset", "stall"):
            self.close_connection = True

    def send_slowly(self, response, rate):
        # A few writes a second, each as large as the rate allows.
        step = max(1, rate // 10)
        for block in response.chunks():
            for start in range(0, len(block), step):
                if self.distribution.stopping.is_set():
                    self.close_connection = True
                    return
                self.wfile.write(block[start:start + step])
                self.wfile.flush()
                time.sleep(step / rate)


# ---------------------------------------------------------------------------------------------
# Command line


def parse_args(argv):
    parser = argparse.ArgumentParser(
        prog="server.py",
        description="Local distribution server for the Korvel Browser lite installer: every "
        "endpoint on one port of 127.0.0.1, and optionally over HTTPS on a second one (it never "
        "binds another address).",
        epilog=HELP_EPILOG,
        formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--port", type=int, default=DEFAULT_PORT,
                        help="port on 127.0.0.1 (default %(default)s; 0 picks a free port)")
    parser.add_argument("--https-port", type=int, metavar="N",
                        help="also serve everything over HTTPS on this port of 127.0.0.1 (0 picks a "
                        "free port), with --tls-cert and --tls-key")
    parser.add_argument("--tls-cert", metavar="FILE",
                        help="PEM certificate (chain) of the HTTPS listener, e.g. one for 127.0.0.1 "
                        "and localhost made by tools/test_pki/make_server_cert.sh")
    parser.add_argument("--tls-key", metavar="FILE", help="PEM private key of --tls-cert")
    parser.add_argument("--time-limit", type=float, default=DEFAULT_TIME_LIMIT, metavar="SECONDS",
                        help="stop after this many seconds (default %(default)s)")
    parser.add_argument("--archive", metavar="FILE",
                        help="served as browser-setup.arc at every path ending in that name "
                        "(without it those paths answer 404)")
    parser.add_argument("--archive-at", action="append", default=[], metavar="PREFIX=FILE",
                        help="serve FILE as browser-setup.arc under the path prefix PREFIX instead "
                        "of the --archive file, repeatable (the longest matching prefix wins)")
    parser.add_argument("--record", metavar="FILE",
                        help="append one JSON line per request to FILE")
    parser.add_argument("--crash-dir", metavar="DIR",
                        help="where /submit bodies and their dumps are stored (default: the "
                        "record file's directory, else the current directory)")
    parser.add_argument("--body-timeout", type=float, default=DEFAULT_BODY_TIMEOUT,
                        metavar="SECONDS",
                        help="a request body that stalls this long is refused with 400 "
                        "(default %(default)s)")
    parser.add_argument("--seed", metavar="FILE",
                        help="body of the variations seed and /ab/get (default: built-in bytes)")
    parser.add_argument("--seed-signature", default="a29ydmVsLWxvY2FsLXNlZWQ=", metavar="TEXT",
                        help="X-Seed-Signature header of the seeds; empty omits the header "
                        "(default %(default)s)")
    parser.add_argument("--seed-last-modified", default="Mon, 01 Jan 2024 00:00:00 GMT",
                        metavar="TEXT", help="Last-Modified header of the seeds")
    parser.add_argument("--country", default="us", metavar="TEXT",
                        help="X-Country header of the seeds; empty omits it (default %(default)s)")
    parser.add_argument("--config-bundle", metavar="FILE",
                        help="body of /configs/all_zip (default: a small built-in zip)")
    parser.add_argument("--wallpapers", metavar="FILE",
                        help="body of wallpaper bundle requests (default: a small built-in zip)")
    parser.add_argument("--wallpaper-prefix", action="append", metavar="PREFIX",
                        help="path prefix of wallpaper bundles, repeatable (default /wallpapers/)")
    parser.add_argument("--slide", metavar="FILE",
                        help="image served for every slide (default: the drawn slides in slides/x2/, "
                        "in turn)")
    parser.add_argument("--slides", type=int, default=4, metavar="N",
                        help="number of slides, served as 02..N+1 (.png or .jpg) under "
                        "/browser/installer/; others answer 404 (default %(default)s)")
    parser.add_argument("--fault", action="append", default=[], metavar="FAULT",
                        help="inject a fault, repeatable; forms below")
    parser.add_argument("--verbose", action="store_true", help="log each request on stderr")
    options = parser.parse_args(argv)
    if options.time_limit <= 0:
        parser.error("--time-limit must be positive")
    if options.body_timeout <= 0:
        parser.error("--body-timeout must be positive")
    if not 0 <= options.port <= 65535:
        parser.error("--port must be 0..65535")
    options.tls_context = None
    if options.https_port is not None:
        if not 0 <= options.https_port <= 65535:
            parser.error("--https-port must be 0..65535")
        if not options.tls_cert or not options.tls_key:
            parser.error("--https-port needs --tls-cert and --tls-key")
        options.tls_context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        try:
            options.tls_context.load_cert_chain(options.tls_cert, options.tls_key)
        except (OSError, ValueError) as error:
            parser.error("--tls-cert/--tls-key: %s" % error)
    elif options.tls_cert or options.tls_key:
        parser.error("--tls-cert and --tls-key go with --https-port")
    if options.archive and not os.path.isfile(options.archive):
        parser.error("--archive: no such file: " + options.archive)
    archives_at = []
    for spec in options.archive_at:
        prefix, separator, path = spec.partition("=")
        if not separator or not prefix.startswith("/") or not path:
            parser.error("--archive-at: expected PREFIX=FILE with PREFIX starting with /, not " + spec)
        if not os.path.isfile(path):
            parser.error("--archive-at: no such file: " + path)
        archives_at.append((prefix, path))
    options.archive_at = archives_at
    for spec in options.fault:
        try:
            Fault(spec)
        except FaultSpecError as error:
            parser.error("--fault: %s" % error)
    options.wallpaper_prefix = options.wallpaper_prefix or ["/wallpapers/"]
    return options


def main(argv=None):
    options = parse_args(sys.argv[1:] if argv is None else argv)
    distribution = Distribution(options)
    listeners = []
    for port, tls_context in [(options.port, None)] + (
            [(options.https_port, options.tls_context)] if options.tls_context else []):
        try:
            listeners.append(Server(distribution, port, tls_context))
        except OSError as error:
            print("cannot serve on %s:%d: %s" % (HOST, port, error), file=sys.stderr)
            for listener in listeners:
                listener.server_close()
            distribution.close()
            return 1
    for listener in listeners:
        print("serving on %s://%s:%d" % (listener.scheme, HOST, listener.server_address[1]), flush=True)

    def stop(signum, _frame):
        distribution.stopping.set()

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    for listener in listeners:
        threading.Thread(target=listener.serve_forever, kwargs={"poll_interval": 0.2}, daemon=True).start()
    reason = "stopped" if distribution.stopping.wait(options.time_limit) else "time limit reached"
    distribution.stopping.set()  # releases hanging requests
    for listener in listeners:
        listener.shutdown()
        listener.server_close()
    distribution.close()
    print(reason, file=sys.stderr, flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
