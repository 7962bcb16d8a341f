#!/usr/bin/env python3
"""Tests of the local distribution server, run against a real server process on a free port."""

import gzip
import http.client
import io
import json
import os
import random
import shutil
import signal
import socket
import ssl
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request
import uuid
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import crash_upload  # pylint: disable=wrong-import-position
import minidump  # pylint: disable=wrong-import-position

SERVER = os.path.join(HERE, "server.py")
ARCHIVE_SIZE = 200000

# Crash uploads: a small dump as the crash reporter writes it.
REPORT_ID = "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9"
CLIENT_ID = "F0E1D2C3-B4A5-9687-7869-5A4B3C2D1E0F"
ANNOTATIONS = {
    "uid": CLIENT_ID,
    "report_id": REPORT_ID,
    "ver": "25.2.5.956",
    "plat": "Win32",
    "prod": "Korvel",
    "gzip_enabled": "false",
    "brand": "korvel-\u00e9t\u00e9",
    'odd"name%\r\n': "two\r\nlines",
    "upload_file_minidump": "kept in the dump only",
}
QUERY = "product=Korvel&version=25.2.5.956"
BOUNDARY = "---MultipartBoundary-0123456789abcdefghijABCDEFGHIJzz---"
# The dump's layout: header, a directory of two entries, an unrelated stream, the annotations.
DIRECTORY_AT = 32
OTHER_STREAM = bytes(range(24))
STREAM_AT = DIRECTORY_AT + 2 * 12 + len(OTHER_STREAM)


def build_minidump(annotations, report_id=REPORT_ID, client_id=CLIENT_ID):
    """Header, directory (a system-info stream, then the annotation stream), stream data, and a
    little memory after it. Keys sorted bytewise; every position is a file position."""
    keys = sorted(annotations, key=lambda key: key.encode())
    strings_at = STREAM_AT + 56 + 8 * len(keys)
    entries, strings = b"", b""
    for key in keys:
        for item in (key, annotations[key]):
            raw = item.encode()
            entries += struct.pack("<I", strings_at + len(strings))
            strings += struct.pack("<I", len(raw)) + raw + b"\0"
    stream = struct.pack("<I16s16sII8sI", 1, uuid.UUID(report_id).bytes_le,
                         uuid.UUID(client_id).bytes_le, 4 + 8 * len(keys), STREAM_AT + 52,
                         bytes(8), len(keys)) + entries + strings
    header = struct.pack("<4sIIIIIQ", b"MDMP", 0x0001A793, 2, DIRECTORY_AT, 0, 0x5F000000, 0)
    directory = (struct.pack("<III", 7, len(OTHER_STREAM), DIRECTORY_AT + 24) +
                 struct.pack("<III", minidump.CRASHPAD_INFO_STREAM_TYPE, len(stream), STREAM_AT))
    return header + directory + OTHER_STREAM + stream + b"\xcc" * 40


def put_u32(data, offset, value):
    return data[:offset] + struct.pack("<I", value) + data[offset + 4:]


def encode_name(name):
    return "".join("%%%02x" % ord(c) if c in '\r\n"%' else c for c in name).encode()


def new_upload(annotations=ANNOTATIONS):
    """The parts of an upload as the reporter makes them; a test changes some and renders it."""
    dump = build_minidump(annotations)
    return {
        "dump": dump,
        "fields": {k: v for k, v in annotations.items() if k != "upload_file_minidump"},
        "files": [("upload_file_minidump", annotations["uid"] + ".dmp",
                   "application/octet-stream", dump)],
        "query": QUERY,
        "content_type": "multipart/form-data; boundary=" + BOUNDARY,
        "gzip": False,
    }


def render_upload(upload):
    """(path, headers, body) of an upload; the body gzip-encoded when upload["gzip"]."""
    delimiter = b"--" + BOUNDARY.encode()
    body = b""
    for name, value in sorted(upload["fields"].items()):
        body += (delimiter + b'\r\nContent-Disposition: form-data; name="' + encode_name(name) +
                 b'"\r\n\r\n' + value.encode() + b"\r\n")
    for name, file_name, content_type, data in upload["files"]:
        body += (delimiter + b'\r\nContent-Disposition: form-data; name="' + encode_name(name) +
                 b'"; filename="' + encode_name(file_name) + b'"\r\nContent-Type: ' +
                 content_type.encode() + b"\r\n\r\n" + data + b"\r\n")
    body += delimiter + b"--\r\n"
    headers = {"Content-Type": upload["content_type"]}
    if upload["gzip"]:
        body = gzip.compress(body)
        headers["Content-Encoding"] = "gzip"
    return "/submit?" + upload["query"], headers, body


def post(port, path, headers, body, framing="length", tls=None):
    """Sends a POST framed by Content-Length, chunks, or both (chunks, and a Content-Length
    that counts the unframed body); returns (status, headers, body) of the answer. With `tls` (a
    client context) over TLS."""
    lines = ["POST %s HTTP/1.1" % path, "Host: 127.0.0.1", "Connection: close"]
    lines += ["%s: %s" % item for item in headers.items()]
    if framing in ("length", "both"):
        lines.append("Content-Length: %d" % len(body))
    if framing in ("chunked", "both"):
        lines.append("Transfer-Encoding: chunked")
        sizes = (1, 700, 4096)  # uneven pieces, the last one repeated
        pieces, rest = [], body
        while rest:
            size = sizes[min(len(pieces), len(sizes) - 1)]
            pieces.append(rest[:size])
            rest = rest[size:]
        body = b"".join(b"%x\r\n%s\r\n" % (len(p), p) for p in pieces) + b"0\r\n\r\n"
    request = ("\r\n".join(lines) + "\r\n\r\n").encode("utf-8") + body
    return split_response(raw_exchange(port, request, tls=tls))


PKI_DIR = None


def test_pki():
    """A throw-away test PKI with the HTTPS listener's certificate (root_ca.pem,
    server_localhost.{pem,key}), made once for the whole run by the scripts the build uses."""
    global PKI_DIR  # pylint: disable=global-statement
    if PKI_DIR is None:
        directory = tempfile.mkdtemp(prefix="distribution_server_pki_")
        scripts = os.path.join(HERE, "..", "test_pki")
        for script in ("make_test_pki.sh", "make_server_cert.sh"):
            subprocess.run([os.path.join(scripts, script), directory], check=True, capture_output=True,
                           timeout=120)
        PKI_DIR = directory
    return PKI_DIR


def https_options():
    return ["--https-port", "0", "--tls-cert", os.path.join(test_pki(), "server_localhost.pem"),
            "--tls-key", os.path.join(test_pki(), "server_localhost.key")]


def client_context():
    """A client that trusts only the test root and checks the host name."""
    return ssl.create_default_context(cafile=os.path.join(test_pki(), "root_ca.pem"))


class ServerProcess:
    """Starts server.py on port 0 in a scratch directory and stops it on close."""

    def __init__(self, *extra, time_limit=60):
        self.dir = tempfile.mkdtemp(prefix="distribution_server_test_")
        self.archive = os.path.join(self.dir, "setup.arc")
        self.archive_bytes = bytes((i * 7 + i // 251) % 256 for i in range(ARCHIVE_SIZE))
        with open(self.archive, "wb") as output:
            output.write(self.archive_bytes)
        self.record = os.path.join(self.dir, "record.jsonl")
        self.process = subprocess.Popen(
            [sys.executable, SERVER, "--port", "0", "--time-limit", str(time_limit), "--archive",
             self.archive, "--record", self.record] + list(extra),
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.port = self.read_port("http")
        self.base = "http://127.0.0.1:%d" % self.port
        self.https_port = self.read_port("https") if "--https-port" in extra else None

    def read_port(self, scheme):
        line = self.process.stdout.readline().strip()
        prefix = "serving on %s://127.0.0.1:" % scheme
        if not line.startswith(prefix):
            self.close()
            raise AssertionError("unexpected start line: %r" % line)
        return int(line[len(prefix):])

    def request(self, method, path, headers=None, body=None, tls=None):
        """Returns (status, headers as a dict, body); with `tls` (a client context) over TLS."""
        if tls:
            connection = http.client.HTTPSConnection("localhost", self.https_port, timeout=10, context=tls)
        else:
            connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        try:
            connection.request(method, path, body=body, headers=headers or {})
            response = connection.getresponse()
            return response.status, dict(response.getheaders()), response.read()
        finally:
            connection.close()

    def records(self):
        with open(self.record, encoding="utf-8") as source:
            return [json.loads(line) for line in source]

    def close(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process.stdout.close()
        self.process.stderr.close()
        shutil.rmtree(self.dir, ignore_errors=True)


def connect(port, timeout=10, tls=None):
    """A connection to the server; with `tls` (a client context) a TLS one for "localhost"."""
    connection = socket.create_connection(("127.0.0.1", port), timeout=timeout)
    return tls.wrap_socket(connection, server_hostname="localhost") if tls else connection


def raw_exchange(port, request, timeout=10, half_close=False, tls=None):
    """Sends raw request bytes and returns everything the server sends until it closes;
    `half_close` ends the sending side after the request."""
    with connect(port, timeout, tls) as connection:
        connection.sendall(request)
        if half_close:
            connection.shutdown(socket.SHUT_WR)
        received = bytearray()
        read_until_closed(connection, received)
        return bytes(received)


def read_until_closed(connection, received):
    """Appends what the server sends to `received` (a bytearray) until it closes; a reset or a
    time-out is raised with what came before it kept."""
    while True:
        block = connection.recv(65536)
        if not block:
            return
        received += block


def split_response(raw):
    head, _, body = raw.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    headers = {}
    for line in lines[1:]:
        name, _, value = line.partition(":")
        headers[name.strip().lower()] = value.strip()
    return int(lines[0].split()[1]), headers, body


class EndpointTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.server = ServerProcess("--wallpaper-prefix", "/pw/", "--wallpaper-prefix",
                                   "/wallpapers/", "--slides", "2")

    @classmethod
    def tearDownClass(cls):
        cls.server.close()

    def test_archive_at_every_download_path(self):
        for path in ("/browser/korvel/browser-setup.arc?from_installer=true",
                     "/browser/win7/korvel/browser-setup.arc?from_installer=true",
                     "/browser-partners/_xp_builds/browser-setup.arc?from_installer=true",
                     "/some/brand/url/browser-setup.arc"):
            with self.subTest(path=path):
                status, headers, body = self.server.request("GET", path)
                self.assertEqual(status, 200)
                self.assertEqual(headers["Content-Length"], str(ARCHIVE_SIZE))
                self.assertEqual(headers["Accept-Ranges"], "bytes")
                self.assertEqual(body, self.server.archive_bytes)
        status, headers, body = self.server.request("HEAD", "/browser/korvel/browser-setup.arc")
        self.assertEqual((status, headers["Content-Length"], body), (200, str(ARCHIVE_SIZE), b""))

    def test_archive_ranges(self):
        data, size = self.server.archive_bytes, ARCHIVE_SIZE
        cases = [  # Range header, status, Content-Range, body
            ("bytes=100-", 206, "bytes 100-%d/%d" % (size - 1, size), data[100:]),
            ("bytes=10-19", 206, "bytes 10-19/%d" % size, data[10:20]),
            ("bytes=%d-" % (size - 1), 206, "bytes %d-%d/%d" % (size - 1, size - 1, size),
             data[-1:]),
            ("bytes=5-999999999", 206, "bytes 5-%d/%d" % (size - 1, size), data[5:]),
            ("bytes=-5", 206, "bytes %d-%d/%d" % (size - 5, size - 1, size), data[-5:]),
            ("bytes=%d-" % size, 416, "bytes */%d" % size, b""),
            ("bytes=%d-%d" % (size + 10, size + 20), 416, "bytes */%d" % size, b""),
            ("bytes=0-1,5-6", 200, None, data),  # several ranges: the whole body
            ("lines=1-2", 200, None, data),
        ]
        for range_header, status, content_range, body in cases:
            with self.subTest(range=range_header):
                got_status, headers, got_body = self.server.request(
                    "GET", "/browser/korvel/browser-setup.arc", {"Range": range_header})
                self.assertEqual(got_status, status)
                self.assertEqual(headers.get("Content-Range"), content_range)
                self.assertEqual(headers["Content-Length"], str(len(body)))
                self.assertEqual(got_body, body)

    def test_if_range_with_another_version_sends_everything(self):
        _, headers, _ = self.server.request("HEAD", "/browser/korvel/browser-setup.arc")
        status, _, body = self.server.request("GET", "/browser/korvel/browser-setup.arc",
                                              {"Range": "bytes=100-", "If-Range": headers["ETag"]})
        self.assertEqual((status, body), (206, self.server.archive_bytes[100:]))
        status, _, body = self.server.request("GET", "/browser/korvel/browser-setup.arc",
                                              {"Range": "bytes=100-", "If-Range": '"other"'})
        self.assertEqual((status, body), (200, self.server.archive_bytes))

    @unittest.skipUnless(shutil.which("curl"), "curl is not installed")
    def test_curl_resumes_the_archive(self):
        output = os.path.join(self.server.dir, "curl.out")
        result = subprocess.run(
            ["curl", "-sS", "-r", "100-", "-o", output, "-w", "%{http_code}",
             self.server.base + "/browser/korvel/browser-setup.arc?from_installer=true"],
            capture_output=True, text=True, timeout=20, check=False)
        self.assertEqual(result.stdout, "206", result.stderr)
        with open(output, "rb") as source:
            self.assertEqual(source.read(), self.server.archive_bytes[100:])

    def test_seeds_carry_their_headers(self):
        for path in ("/content/get/experiments/browser.proto?osname=win", "/ab/get?brandID=x"):
            with self.subTest(path=path):
                status, headers, body = self.server.request("GET", path)
                self.assertEqual(status, 200)
                self.assertTrue(body)
                self.assertTrue(headers["X-Seed-Signature"])
                self.assertEqual(headers["Last-Modified"], "Mon, 01 Jan 2024 00:00:00 GMT")
                self.assertEqual(headers["X-Country"], "us")

    def test_bundles_slides_pages_and_statistics(self):
        status, _, body = self.server.request("GET", "/configs/all_zip?brandID=korvel")
        self.assertEqual(status, 200)
        self.assertTrue(zipfile.ZipFile(io.BytesIO(body)).namelist())
        for path in ("/pw/bundle.zip2", "/wallpapers/set/"):
            with self.subTest(path=path):
                status, _, body = self.server.request("GET", path)
                self.assertEqual(status, 200)
                self.assertIsNone(zipfile.ZipFile(io.BytesIO(body)).testzip())
        slides = "/browser/installer/ecom/new-identity/en/x2/"
        for name, status in (("02.png", 200), ("03.jpg", 200), ("04.png", 404), ("01.png", 404),
                             ("logo.png", 404)):
            with self.subTest(slide=name):
                got_status, headers, body = self.server.request("GET", slides + name)
                self.assertEqual(got_status, status)
                if status == 200:
                    # The drawn slides: a whole PNG or JPEG, each number its own picture.
                    drawn_dir = os.path.join(os.path.dirname(os.path.abspath(__file__)), "slides", "x2")
                    with open(os.path.join(drawn_dir, name), "rb") as drawn:
                        self.assertEqual(body, drawn.read())
                    if name.endswith(".png"):
                        self.assertEqual(headers["Content-Type"], "image/png")
                        self.assertEqual(body[:8], b"\x89PNG\r\n\x1a\n")
                    else:
                        self.assertEqual(headers["Content-Type"], "image/jpeg")
                        self.assertEqual(body[:2], b"\xff\xd8")
        for path in ("/legal/browser_agreement/", "/browser_agreement/", "/confidential/",
                     "/download", "/newtab/", "/browser-site.ru/?banerid=6400000777"):
            with self.subTest(page=path):
                status, headers, body = self.server.request("GET", path)
                self.assertEqual(status, 200)
                self.assertTrue(headers["Content-Type"].startswith("text/html"))
                self.assertIn(b"<html", body)
        for path in ("/installstats/send/dtype=stred/pid=457/cid=72992/path=extended_stat/*",
                     "/get/browser/install?ui=1&result=success&time=3"):
            with self.subTest(path=path):
                self.assertEqual(self.server.request("GET", path)[0], 200)
        self.assertEqual(self.server.request("GET", "/no/such/thing")[0], 404)

    def test_collector_checks_statistics_and_summaries(self):
        head = "/installstats/send/dtype=stred/pid=457/cid=72992/path=extended_stat"
        stats_agent = {"User-Agent": "Korvel.Browser installer"}
        download_agent = {"User-Agent": "Korvel.Browser lite installer"}
        cases = (  # (path, headers, the problems the record must name: none for a good request)
            (head + "/vars=-action=download,-brand_id=korvel,-partner_id=example_partner,"
             "-testids=12%3B34%2F5/*", stats_agent, []),
            (head + "/*", stats_agent, []),
            (head + "/vars=-action=download/*", {"User-Agent": "Other"}, ["user agent 'Other'"]),
            (head + "/vars=-brand_id=korvel,-action=download/*", stats_agent, ["elements out of key order"]),
            (head + "/vars=-partner_id=example-partner/*", stats_agent,
             ["element '-partner_id=example-partner' is not escaped once"]),
            (head + "/vars=-error=a%20b%2/*", stats_agent, ["element '-error=a%20b%2' is not escaped once"]),
            (head + "/vars=action=download/*", stats_agent, ["element 'action=download' is not -key=value"]),
            ("/installstats/send/dtype=stred/pid=1/cid=72992/path=extended_stat/*", stats_agent, ["path shape"]),
            ("/get/browser/install?ui=A&result=success&time=3&download_time=1", download_agent, []),
            ("/get/browser/install?result=success&ui=A&time=3", download_agent,
             ["parameters ['result', 'ui', 'time'] do not start with ui, result, time"]),
            ("/get/browser/install?ui=A&result=done&time=3", stats_agent,
             ["user agent 'Korvel.Browser installer'", "result 'done'"]),
        )
        for n, (path, headers, problems) in enumerate(cases):
            with self.subTest(path=path):
                self.assertEqual(self.server.request("GET", path, dict(headers, **{"X-Case": str(n)}))[0], 200)
                record = [r for r in self.server.records() if r["headers"].get("X-Case") == str(n)][-1]
                self.assertEqual(record["collector_problems"], problems)

    def test_pattern_bodies_of_any_size(self):
        for path, size in (("/_pattern/0", 0), ("/_pattern/1000", 1000),
                           ("/any/prefix/_pattern/70000?q=1", 70000)):
            with self.subTest(path=path):
                status, headers, body = self.server.request("GET", path)
                self.assertEqual((status, headers["Content-Length"]), (200, str(size)))
                self.assertEqual(body, bytes(i % 251 for i in range(size)))
        for path in ("/_pattern/", "/_pattern/12x", "/_pattern/10/more",
                     "/_pattern/%d" % (64 * 1024 * 1024 + 1)):
            with self.subTest(path=path):
                self.assertEqual(self.server.request("GET", path)[0], 404)

    def test_record_decodes_statistics_and_summary(self):
        # As the installer builds it: url escaped twice, then every value escaped as a segment
        # (which leaves "%" alone); testids carries a literal "%3B". The address itself holds an
        # escaped blank, which must survive the decoding.
        path = ("/installstats/send/dtype=stred/pid=457/cid=72992/path=extended_stat/vars="
                "-action=download_attempt,-brand_id=korvel,-testids=12%3B34,"
                "-url=http%253A%252F%252F127.0.0.1%253A18451%252Fbrowser%252Fkorvel%252F"
                "browser%252520setup.arc%253Ffrom_installer%253Dtrue,-error=a%20b_c/*")
        self.assertEqual(self.server.request("GET", path, {"X-Test": "stat"})[0], 200)
        self.assertEqual(
            self.server.request("GET", "/get/browser/install?ui=ABC-1&result=cancelled&time=7")[0],
            200)
        records = self.server.records()
        stat = [r for r in records if r["headers"].get("X-Test") == "stat"][-1]
        self.assertEqual(stat["method"], "GET")
        self.assertEqual(stat["path"], path)
        self.assertEqual(stat["event"], {"dtype": "stred", "pid": "457", "cid": "72992",
                                         "path": "extended_stat"})
        self.assertEqual(stat["vars"], {
            "action": "download_attempt",
            "brand_id": "korvel",
            "testids": "12;34",
            "url": "http://127.0.0.1:18451/browser/korvel/browser%20setup.arc?from_installer=true",
            "error": "a b_c",
        })
        self.assertRegex(stat["time"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$")
        summary = [r for r in records if r["path"] == "/get/browser/install"][-1]
        self.assertEqual(summary["query"], "ui=ABC-1&result=cancelled&time=7")
        self.assertEqual(summary["params"], {"ui": "ABC-1", "result": "cancelled", "time": "7"})
        self.assertEqual(summary["status"], 200)


class SubmitTest(unittest.TestCase):
    """Crash uploads through a live server: framing, encoding, and the checks of the content."""

    @classmethod
    def setUpClass(cls):
        cls.server = ServerProcess("--body-timeout", "1")

    @classmethod
    def tearDownClass(cls):
        cls.server.close()

    def last_crash(self):
        entry = self.server.records()[-1]
        self.assertEqual(entry["path"], "/submit")
        return entry, entry["crash"]

    def read_file(self, path):
        self.assertEqual(os.path.dirname(path), self.server.dir)
        with open(path, "rb") as source:
            return source.read()

    def test_valid_uploads_in_every_framing_and_encoding(self):
        stored = set()
        for framing in ("length", "chunked", "both"):
            for compressed in (False, True):
                with self.subTest(framing=framing, gzip=compressed):
                    annotations = dict(ANNOTATIONS, gzip_enabled="true" if compressed else "false")
                    upload = new_upload(annotations)
                    upload["gzip"] = compressed
                    path, headers, body = render_upload(upload)
                    status, _, answer = post(self.server.port, path, headers, body, framing)
                    entry, crash = self.last_crash()
                    self.assertEqual((status, crash["error"], crash["valid"]), (200, None, True),
                                     answer)
                    self.assertEqual(entry["status"], 200)
                    self.assertEqual(crash["framing"], "length" if framing == "length" else "chunked")
                    self.assertEqual(crash["content_encoding"], "gzip" if compressed else "")
                    self.assertEqual(crash["boundary"], BOUNDARY)
                    self.assertEqual(crash["query"], {"product": "Korvel", "version": "25.2.5.956"})
                    self.assertEqual(crash["annotations"], annotations)
                    self.assertEqual(crash["fields"], upload["fields"])
                    self.assertEqual((crash["report_id"], crash["client_id"]), (REPORT_ID, CLIENT_ID))
                    self.assertEqual(crash["file_name"], CLIENT_ID + ".dmp")
                    self.assertEqual(crash["file_content_type"], "application/octet-stream")
                    self.assertEqual(crash["file_size"], len(upload["dump"]))
                    self.assertEqual(self.read_file(crash["dump_file"]), upload["dump"])
                    self.assertEqual(self.read_file(entry["body_file"]), body)
                    self.assertEqual(entry["body_size"], len(body))
                    self.assertTrue(os.path.basename(crash["dump_file"]).startswith(REPORT_ID))
                    self.assertEqual(os.path.splitext(crash["dump_file"])[0],
                                     os.path.splitext(entry["body_file"])[0])
                    stored.update((crash["dump_file"], entry["body_file"]))
        self.assertEqual(len(stored), 12)  # the same report id never overwrites a stored file
        self.assertEqual(self.server.request("GET", "/submit")[0], 405)

    def test_query_follows_the_dump(self):
        long_guid = "g" * 200
        cases = [  # annotations changed, query, valid
            ({"prod": "Korvel Browser/\u03b2"},
             "product=Korvel%20Browser%2F%CE%B2&version=25.2.5.956", True),
            ({"guid": "{A-B}"}, QUERY + "&guid=%7BA-B%7D", True),
            # Each "&name=value" piece is cut to 127 characters.
            ({"guid": long_guid}, QUERY + "&guid=" + "g" * 121, True),
            ({"guid": long_guid}, QUERY + "&guid=" + long_guid, False),
            # A cut through an escape drops what is left of it.
            ({"guid": "g" * 120 + "{"}, QUERY + "&guid=" + "g" * 120, True),
            ({"guid": "g" * 120 + "{"}, QUERY + "&guid=" + "g" * 120 + "%", False),
            ({"guid": "x"}, QUERY, False),
            ({}, QUERY + "&guid=x", False),
            ({}, "product=Korvel", False),
            ({}, "product=Korvel&version=25.2.5.957", False),
        ]
        for changes, query, valid in cases:
            with self.subTest(query=query):
                upload = new_upload(dict(ANNOTATIONS, **changes))
                upload["query"] = query
                status, _, _ = post(self.server.port, *render_upload(upload))
                _, crash = self.last_crash()
                self.assertEqual((status, crash["valid"]), (200 if valid else 400, valid),
                                 crash["error"])
                if not valid:
                    self.assertIn("query", crash["error"])

    def test_content_that_disagrees_with_the_dump_is_refused(self):
        def field(name, value):
            return lambda u: u["fields"].__setitem__(name, value)

        def dump(change):
            def apply(u):
                u["dump"] = change(u["dump"])
                u["files"][0] = u["files"][0][:3] + (u["dump"],)
            return apply

        def other_ids(u):  # the form's ids are not the ones inside the dump
            u["dump"] = build_minidump(ANNOTATIONS, report_id=CLIENT_ID, client_id=REPORT_ID)
            u["files"][0] = u["files"][0][:3] + (u["dump"],)

        def gzipped_but_flagged_false(u):
            u["gzip"] = True

        file_part = ("upload_file_minidump", CLIENT_ID + ".dmp", "application/octet-stream")
        cases = [  # label, change, words of the reason
            ("a field differs", field("brand", "korvel"), "form field 'brand'"),
            ("a field the dump lacks", field("extra", "1"), "not in the dump"),
            ("an annotation not sent", lambda u: u["fields"].pop("plat"), "'plat' is not a form"),
            ("reserved name as a field", field("upload_file_minidump", "kept in the dump only"),
             "sent as a form field"),
            ("no file part", lambda u: u["files"].clear(), "0 file parts"),
            ("two file parts", lambda u: u["files"].append(u["files"][0]), "2 file parts"),
            ("file part renamed", lambda u: u["files"].__setitem__(
                0, ("dump",) + u["files"][0][1:]), "named 'dump'"),
            ("file name", lambda u: u["files"].__setitem__(
                0, (file_part[0], REPORT_ID + ".dmp") + u["files"][0][2:]), "file name"),
            ("content type", lambda u: u["files"].__setitem__(
                0, file_part[:2] + ("text/plain", u["dump"])), "type is 'text/plain'"),
            ("bad signature", dump(lambda d: b"MDMX" + d[4:]), "signature"),
            ("truncated stream", dump(lambda d: d[:STREAM_AT + 70]), "outside the file"),
            ("ids differ", other_ids, "form field uid"),
            ("gzip flag", gzipped_but_flagged_false, "gzip_enabled"),
            ("not multipart", lambda u: u.update(content_type="text/plain"), "multipart"),
            ("odd boundary", lambda u: u.update(
                content_type="multipart/form-data; boundary=abc"), "boundary"),
        ]
        for label, change, reason in cases:
            with self.subTest(label):
                upload = new_upload()
                change(upload)
                status, _, answer = post(self.server.port, *render_upload(upload))
                entry, crash = self.last_crash()
                self.assertEqual((status, entry["status"], crash["valid"]), (400, 400, False))
                self.assertIn(reason, crash["error"])
                self.assertIn(crash["error"], answer.decode())
                self.assertEqual(self.read_file(entry["body_file"])[-10:],
                                 render_upload(upload)[2][-10:])
                if crash["dump_file"]:  # a dump that cannot be read is kept under the same name
                    self.assertEqual(os.path.splitext(crash["dump_file"])[0],
                                     os.path.splitext(entry["body_file"])[0])

    def test_malformed_bodies_get_a_clean_400(self):
        path, headers, body = render_upload(new_upload())
        head = "POST /submit?%s HTTP/1.1\r\nHost: x\r\nContent-Type: %s\r\n" % (
            QUERY, headers["Content-Type"])
        head = head.encode()
        chunked = head + b"Transfer-Encoding: chunked\r\n\r\n"
        bomb = zlib.compressobj(wbits=31)
        big = b"".join(bomb.compress(bytes(1 << 20)) for _ in range(64)) + bomb.compress(b"x")
        big += bomb.flush()
        cases = [  # label, request, reason
            ("chunk size not hex", chunked + b"zz\r\nab\r\n0\r\n\r\n", "bad chunk size"),
            ("negative chunk size", chunked + b"-1\r\nab\r\n0\r\n\r\n", "bad chunk size"),
            ("huge chunk size", chunked + b"7fffffffffffffff\r\n", "exceeds"),
            ("chunk cut short", chunked + b"100\r\n" + body[:10], "chunk ends after 10 of 256"),
            ("chunk without CR LF", chunked + b"2\r\nabcd", "not followed by CR LF"),
            ("no last chunk", chunked + b"2\r\nab\r\n", "truncated"),
            ("no empty line after the last chunk", chunked + b"2\r\nab\r\n0\r\n", "ends before"),
            ("gzip transfer coding",
             head + b"Transfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n", "Transfer-Encoding"),
            ("length over the limit", head + b"Content-Length: 67108865\r\n\r\n", "exceeds"),
            ("length not a number", head + b"Content-Length: 1_0\r\n\r\n" + body[:10],
             "bad Content-Length"),
            ("two lengths", head + b"Content-Length: 3\r\nContent-Length: 4\r\n\r\nabcd",
             "conflicting"),
            ("body cut short", head + b"Content-Length: %d\r\n\r\n" % len(body) + body[:-1],
             "ends after"),
            ("not gzip", head + b"Content-Encoding: gzip\r\nContent-Length: %d\r\n\r\n" %
             len(body) + body, "gzip"),
            ("gzip cut short", head + b"Content-Encoding: gzip\r\nContent-Length: 30\r\n\r\n" +
             gzip.compress(body)[:30], "truncated"),
            ("gzip over the limit", head + b"Content-Encoding: gzip\r\nContent-Length: %d\r\n\r\n" %
             len(big) + big, "exceeds"),
            ("unknown encoding", head + b"Content-Encoding: br\r\nContent-Length: %d\r\n\r\n" %
             len(body) + body, "Content-Encoding"),
        ]
        for label, request, reason in cases:
            with self.subTest(label):
                status, _, answer = split_response(
                    raw_exchange(self.server.port, request, half_close=True))
                _, crash = self.last_crash()
                self.assertEqual((status, crash["valid"]), (400, False), answer)
                self.assertIn(reason, crash["error"])
        # A client that stops sending without closing is answered after the body timeout.
        status, _, _ = split_response(
            raw_exchange(self.server.port, head + b"Content-Length: 100\r\n\r\nabc"))
        self.assertEqual(status, 400)
        self.assertIn("timed out", self.last_crash()[1]["error"])
        self.assertEqual(self.server.request("GET", "/download")[0], 200)


class DecoderTest(unittest.TestCase):
    """The dump reader and the upload decoder without a server."""

    def test_reads_the_annotation_stream(self):
        info = minidump.read_crashpad_info(build_minidump(ANNOTATIONS))
        self.assertEqual((info.report_id, info.client_id), (REPORT_ID, CLIENT_ID))
        self.assertEqual(dict(info.annotations), ANNOTATIONS)
        self.assertEqual(list(info.annotations), sorted(ANNOTATIONS, key=str.encode))
        self.assertEqual(minidump.read_crashpad_annotations(bytearray(build_minidump({}))), {})

    def test_malformed_dumps_raise_value_error(self):
        good = build_minidump({"a": "1", "b": "2"})
        count_at = STREAM_AT + 52
        strings_at = count_at + 4 + 16
        stream_entry = DIRECTORY_AT + 12
        cases = [  # label, dump, words of the reason
            ("empty", b"", "header"),
            ("header version", put_u32(good, 4, 0x0001A794), "version"),
            ("directory past the end", put_u32(good, 8, 0x10000000), "stream directory"),
            ("no annotation stream", put_u32(good, stream_entry, 3), "no stream"),
            ("two annotation streams", put_u32(good, DIRECTORY_AT, 0x43500001), "2 streams"),
            ("stream past the end", put_u32(good, stream_entry + 4, len(good)), "outside the file"),
            ("stream too short", put_u32(good, stream_entry + 4, 40), "stream header"),
            ("stream version", put_u32(good, STREAM_AT, 2), "stream version 2"),
            ("dictionary not fixed up", put_u32(good, STREAM_AT + 40, 52), "outside"),
            ("dictionary outside the stream", put_u32(good, STREAM_AT + 40, 8), "outside"),
            ("dictionary size", put_u32(good, STREAM_AT + 36, 12), "does not fit 2"),
            ("module list", put_u32(good, STREAM_AT + 44, 8), "module list"),
            ("count runs past the end", put_u32(put_u32(good, count_at, 0x1FFFFFFF),
                                                STREAM_AT + 36, 4 + 8 * 0x1FFFFFFF), "entries"),
            ("string position outside", put_u32(good, count_at + 4, 0xFFFFFFF0), "outside"),
            ("string length outside", put_u32(good, strings_at, 0x7FFFFFFF), "outside"),
            ("no zero byte", good[:strings_at + 5] + b"x" + good[strings_at + 6:], "zero byte"),
            ("not UTF-8", good[:strings_at + 4] + b"\xff" + good[strings_at + 5:], "UTF-8"),
            ("keys out of order", put_u32(good, count_at + 4, good.index(b"b\0") - 4), "order"),
            ("repeated key", put_u32(put_u32(good, count_at + 12, good.index(b"a\0") - 4),
                                     count_at + 16, good.index(b"1\0") - 4), "order"),
        ]
        for label, data, reason in cases:
            with self.subTest(label):
                with self.assertRaises(ValueError) as caught:
                    minidump.read_crashpad_annotations(data)
                self.assertIn(reason, str(caught.exception))

    def test_random_mutations_only_raise_value_error(self):
        generator = random.Random(20261212)
        good = build_minidump(ANNOTATIONS)
        interesting = (0, 1, 52, STREAM_AT, len(good) - 1, len(good), 0x7FFFFFFF, 0xFFFFFFFF)
        outcomes = {"read": 0, "refused": 0}
        for _ in range(3000):
            data = bytearray(good)
            for _ in range(generator.randint(1, 4)):
                choice = generator.randrange(4)
                offset = generator.randrange(len(data) - 4)
                if choice == 0:
                    data[offset] ^= 1 << generator.randrange(8)
                elif choice == 1:
                    data[offset:offset + 4] = struct.pack("<I", generator.choice(interesting))
                elif choice == 2:
                    del data[generator.randrange(len(data)) // 2 + 8:]
                else:
                    data[offset:offset] = bytes(generator.randrange(1, 9))
                if len(data) < 8:
                    break
            try:
                annotations = minidump.read_crashpad_annotations(bytes(data))
            except ValueError:
                outcomes["refused"] += 1
                continue
            outcomes["read"] += 1
            self.assertTrue(all(isinstance(k, str) and isinstance(v, str)
                                for k, v in annotations.items()))
        self.assertGreater(outcomes["refused"], 0)
        self.assertGreater(outcomes["read"], 0)

    def test_random_mutations_of_an_upload_are_refused_cleanly(self):
        generator = random.Random(1212)
        for compressed in (False, True):
            upload = new_upload(dict(ANNOTATIONS, gzip_enabled="true" if compressed else "false"))
            upload["gzip"] = compressed
            _, headers, good = render_upload(upload)
            refused = 0
            for _ in range(1000):
                data = bytearray(good)
                for _ in range(generator.randint(1, 3)):
                    offset = generator.randrange(len(data))
                    if generator.randrange(2):
                        data[offset] = generator.randrange(256)
                    else:
                        del data[offset:offset + generator.randrange(1, 64)]
                decoded = crash_upload.CrashUpload("length", headers.get("Content-Encoding"),
                                                   QUERY).decode(headers["Content-Type"],
                                                                 bytes(data), 1 << 20)
                json.dumps(decoded.record())
                refused += not decoded.valid
            with self.subTest(gzip=compressed):
                self.assertGreater(refused, 0)


class FaultTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.server = ServerProcess(
            "--fault", "status:/browser/status/:503",
            "--fault", "status:/browser/once/:500@1",
            "--fault", "cut:/browser/cut/:1000",
            "--fault", "lie:/browser/lie/:77",
            "--fault", "slow:/ab/get:40",
            "--fault", "hang:/browser/hang/",
            "--fault", "redirect:/browser/redirect/:3",
            "--fault", "cut:/browser/redirect/:10@1",
            "--fault", "status:/submit:500@1",
            "--fault", "status:/submit:302@1",
            "--fault", "nolength:/browser/nolength/",
            "--fault", "chunked:/browser/chunked/",
            "--fault", "reset:/browser/reset/:1000",
            "--fault", "stall:/browser/stall/",
            "--fault", "longheader:/content/:3000")

    @classmethod
    def tearDownClass(cls):
        cls.server.close()

    def get_raw(self, path, timeout=10):
        request = b"GET %s HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n" % path.encode()
        return split_response(raw_exchange(self.server.port, request, timeout))

    def test_status(self):
        self.assertEqual(self.server.request("GET", "/browser/status/browser-setup.arc")[0], 503)
        statuses = [self.server.request("GET", "/browser/once/browser-setup.arc")[0]
                    for _ in range(3)]
        self.assertEqual(statuses, [500, 200, 200])
        self.assertEqual(self.server.request("GET", "/browser/korvel/browser-setup.arc")[0], 200)

    def test_submit_status_faults_still_take_the_upload(self):
        upload = new_upload()
        answers = [post(self.server.port, *render_upload(upload)) for _ in range(3)]
        self.assertEqual([status for status, _, _ in answers], [500, 302, 200])
        self.assertNotIn("location", answers[1][1])  # nothing for the client to follow
        uploads = [r for r in self.server.records() if r["path"] == "/submit"]
        self.assertEqual([(u["status"], u.get("fault"), u["crash"]["valid"]) for u in uploads],
                         [(500, "status:/submit:500@1", True), (302, "status:/submit:302@1", True),
                          (200, None, True)])
        self.assertEqual(uploads[0]["crash"]["annotations"], ANNOTATIONS)

    def test_cut_and_lie_close_early(self):
        status, headers, body = self.get_raw("/browser/cut/browser-setup.arc")
        self.assertEqual((status, headers["content-length"]), (200, str(ARCHIVE_SIZE)))
        self.assertEqual(body, self.server.archive_bytes[:1000])

        status, headers, body = self.get_raw("/browser/lie/browser-setup.arc")
        self.assertEqual((status, headers["content-length"]), (200, str(ARCHIVE_SIZE + 77)))
        self.assertEqual(body, self.server.archive_bytes)

        # A cut range still announces the whole range.
        raw = raw_exchange(self.server.port, b"GET /browser/cut/browser-setup.arc HTTP/1.1\r\n"
                           b"Host: x\r\nRange: bytes=100000-\r\n\r\n")
        status, headers, body = split_response(raw)
        self.assertEqual((status, headers["content-length"]), (206, str(ARCHIVE_SIZE - 100000)))
        self.assertEqual(body, self.server.archive_bytes[100000:101000])

    def test_nolength_ends_the_body_with_the_connection(self):
        status, headers, body = self.get_raw("/browser/nolength/browser-setup.arc")
        self.assertEqual(status, 200)
        self.assertNotIn("content-length", headers)
        self.assertEqual(headers["connection"], "close")
        self.assertEqual(body, self.server.archive_bytes)
        # Even a client that asks to keep the connection gets it closed after the body.
        raw = raw_exchange(self.server.port, b"GET /browser/nolength/_pattern/500 HTTP/1.1\r\n"
                           b"Host: x\r\nConnection: keep-alive\r\n\r\n")
        self.assertEqual(split_response(raw)[2], bytes(i % 251 for i in range(500)))

    def test_chunked_reset_and_stall(self):
        status, headers, body = self.get_raw("/browser/chunked/_pattern/70000")
        self.assertEqual(status, 200)
        self.assertEqual(headers["transfer-encoding"], "chunked")
        self.assertNotIn("content-length", headers)
        decoded, rest = b"", body
        while True:
            size_line, _, rest = rest.partition(b"\r\n")
            size = int(size_line, 16)
            if size == 0:
                break
            decoded, rest = decoded + rest[:size], rest[size + 2:]
        self.assertEqual(rest, b"\r\n")
        self.assertEqual(decoded, bytes(i % 251 for i in range(70000)))

        # A reset ends the read with an error, after the first N body bytes.
        with socket.create_connection(("127.0.0.1", self.server.port), timeout=10) as connection:
            connection.sendall(b"GET /browser/reset/_pattern/100000 HTTP/1.1\r\nHost: x\r\n\r\n")
            received = bytearray()
            with self.assertRaises(ConnectionResetError):
                read_until_closed(connection, received)
        head, _, body = received.partition(b"\r\n\r\n")
        self.assertIn(b"Content-Length: 100000", head)
        self.assertEqual(body, bytes(i % 251 for i in range(1000)))

        # A stall sends the headers and then nothing.
        with socket.create_connection(("127.0.0.1", self.server.port), timeout=2) as connection:
            connection.sendall(b"GET /browser/stall/_pattern/1000 HTTP/1.1\r\nHost: x\r\n\r\n")
            received = bytearray()
            with self.assertRaises(socket.timeout):
                read_until_closed(connection, received)
        self.assertIn(b"Content-Length: 1000", received)
        self.assertTrue(received.endswith(b"\r\n\r\n"))

    def test_longheader_adds_a_long_header_to_the_resource(self):
        status, headers, body = self.server.request("GET", "/content/get/experiments/browser.proto")
        self.assertEqual(status, 200)
        self.assertEqual(headers["X-Long"], "v" * 3000)
        self.assertTrue(headers["X-Seed-Signature"])
        self.assertEqual(len(body), int(headers["Content-Length"]))
        self.assertNotIn("X-Long", self.server.request("GET", "/configs/all_zip")[1])

    def test_slow_body_arrives_whole(self):
        started = time.monotonic()
        status, headers, body = self.server.request("GET", "/ab/get")
        elapsed = time.monotonic() - started
        self.assertEqual(status, 200)
        self.assertEqual(len(body), int(headers["Content-Length"]))
        # 40 bytes a second: the body takes at least len/40 seconds, less one step of slack.
        self.assertGreaterEqual(elapsed, len(body) / 40.0 - 0.2)

    def test_hang_never_answers(self):
        with self.assertRaises(socket.timeout):
            raw_exchange(self.server.port,
                         b"GET /browser/hang/browser-setup.arc HTTP/1.1\r\nHost: x\r\n\r\n", 1.0)
        self.assertTrue(any(r["path"] == "/browser/hang/browser-setup.arc" and
                            r["fault"] == "hang:/browser/hang/" for r in self.server.records()))

    def test_redirect_chain_ends_at_the_resource(self):
        path = "/browser/redirect/browser-setup.arc?from_installer=true"
        chain = []
        for _ in range(5):
            status, headers, body = self.get_raw(path)
            chain.append(status)
            if status not in (301, 302):
                break
            path = headers["location"]
            self.assertTrue(path.endswith("/browser/redirect/browser-setup.arc"
                                          "?from_installer=true"), path)
        self.assertEqual(chain, [302, 301, 302, 200])
        # The first resource request behind the chain also met the one-time cut fault.
        self.assertEqual(body, self.server.archive_bytes[:10])

        with urllib.request.urlopen(self.server.base + "/browser/redirect/browser-setup.arc",
                                    timeout=10) as response:
            self.assertEqual(response.read(), self.server.archive_bytes)


class HttpsTest(unittest.TestCase):
    """The HTTPS listener: the same endpoints, faults and record as the plain one, over TLS with the
    certificate of the test PKI."""

    @classmethod
    def setUpClass(cls):
        cls.server = ServerProcess(*https_options(),
                                   "--fault", "status:/browser/once/:500@1",
                                   "--fault", "cut:/browser/cut/:1000",
                                   "--fault", "reset:/browser/reset/:1000",
                                   "--fault", "stall:/browser/stall/",
                                   "--fault", "chunked:/browser/chunked/",
                                   "--fault", "hang:/browser/hang/")
        cls.tls = client_context()

    @classmethod
    def tearDownClass(cls):
        cls.server.close()

    def get_raw(self, path, timeout=10):
        request = b"GET %s HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n" % path.encode()
        return split_response(raw_exchange(self.server.https_port, request, timeout, tls=self.tls))

    def test_certificate_names_the_loopback_address_and_localhost(self):
        for name in ("localhost", "127.0.0.1"):
            with self.subTest(name=name):
                with self.tls.wrap_socket(socket.create_connection(("127.0.0.1", self.server.https_port),
                                                                   timeout=10), server_hostname=name) as tls:
                    self.assertEqual(tls.getpeercert()["subjectAltName"],
                                     (("IP Address", "127.0.0.1"), ("DNS", "localhost")))
        # A client that does not trust the test root refuses it; the listener goes on serving.
        with self.assertRaises(ssl.SSLCertVerificationError):
            connect(self.server.https_port, tls=ssl.create_default_context())
        with self.assertRaises(ssl.SSLError):
            ssl_only = connect(self.server.port, tls=self.tls)  # TLS to the plain port
            ssl_only.close()
        self.assertEqual(self.server.request("GET", "/download", tls=self.tls)[0], 200)

    def test_same_endpoints_and_record_on_both_listeners(self):
        status, headers, body = self.server.request("GET", "/browser/korvel/browser-setup.arc",
                                                    {"Range": "bytes=100-199"}, tls=self.tls)
        self.assertEqual((status, headers["Content-Range"]), (206, "bytes 100-199/%d" % ARCHIVE_SIZE))
        self.assertEqual(body, self.server.archive_bytes[100:200])
        event = "/installstats/send/dtype=stred/pid=457/cid=72992/path=extended_stat/vars=-n=https/*"
        agent = {"User-Agent": "Korvel.Browser installer"}
        self.assertEqual(self.server.request("GET", event, agent, tls=self.tls)[0], 200)
        self.assertEqual(self.server.request("GET", event.replace("https", "http"), agent)[0], 200)
        records = {r["vars"]["n"]: r for r in self.server.records() if r.get("vars")}
        self.assertEqual(records["https"]["scheme"], "https")
        self.assertEqual(records["http"]["scheme"], "http")
        self.assertEqual(records["https"]["collector_problems"], [])
        self.assertEqual(records["https"]["headers"]["Host"], "localhost:%d" % self.server.https_port)

    def test_faults_over_tls(self):
        # The listeners share each fault's count.
        statuses = [self.server.request("GET", "/browser/once/browser-setup.arc", tls=self.tls)[0],
                    self.server.request("GET", "/browser/once/browser-setup.arc")[0]]
        self.assertEqual(statuses, [500, 200])

        # A cut ends the TLS session in order (close_notify) after N body bytes.
        status, headers, body = self.get_raw("/browser/cut/browser-setup.arc")
        self.assertEqual((status, headers["content-length"]), (200, str(ARCHIVE_SIZE)))
        self.assertEqual(body, self.server.archive_bytes[:1000])

        status, headers, body = self.get_raw("/browser/chunked/_pattern/10")
        self.assertEqual((status, headers["transfer-encoding"]), (200, "chunked"))
        self.assertEqual(body, b"a\r\n" + bytes(range(10)) + b"\r\n0\r\n\r\n")

        # A reset ends the connection without close_notify: at most the N bytes, never an orderly end.
        with connect(self.server.https_port, tls=self.tls) as connection:
            connection.sendall(b"GET /browser/reset/_pattern/100000 HTTP/1.1\r\nHost: x\r\n\r\n")
            received = bytearray()
            connection.suppress_ragged_eofs = False
            with self.assertRaises((ConnectionResetError, ssl.SSLEOFError)):
                read_until_closed(connection, received)
        self.assertLessEqual(len(received.partition(b"\r\n\r\n")[2]), 1000)

        # A stall sends the headers and then nothing; a hang not even those.
        for path, expected_head in (("/browser/stall/_pattern/1000", True), ("/browser/hang/x", False)):
            with self.subTest(path=path):
                with connect(self.server.https_port, timeout=1.5, tls=self.tls) as connection:
                    connection.sendall(b"GET %s HTTP/1.1\r\nHost: x\r\n\r\n" % path.encode())
                    received = bytearray()
                    with self.assertRaises(socket.timeout):
                        read_until_closed(connection, received)
                self.assertEqual(b"Content-Length: 1000\r\n" in received, expected_head)

    def test_crash_upload_over_tls(self):
        upload = new_upload(dict(ANNOTATIONS, gzip_enabled="true"))
        upload["gzip"] = True
        status, _, answer = post(self.server.https_port, *render_upload(upload), framing="chunked",
                                 tls=self.tls)
        self.assertEqual((status, answer), (200, REPORT_ID.encode() + b"\n"))
        entry = self.server.records()[-1]
        self.assertEqual((entry["scheme"], entry["crash"]["valid"], entry["crash"]["framing"]),
                         ("https", True, "chunked"))


class ContentOptionsTest(unittest.TestCase):

    def test_files_and_headers_from_the_command_line(self):
        scratch = tempfile.mkdtemp(prefix="distribution_server_content_")
        self.addCleanup(shutil.rmtree, scratch, ignore_errors=True)
        files = {"seed": b"seed bytes", "bundle": b"PK bundle", "walls": b"walls", "slide": b"img"}
        for name, data in files.items():
            with open(os.path.join(scratch, name), "wb") as output:
                output.write(data)
        crash_dir = os.path.join(scratch, "crashes")
        server = ServerProcess(
            "--seed", os.path.join(scratch, "seed"), "--seed-signature", "", "--country", "",
            "--seed-last-modified", "Tue, 02 Jan 2024 03:04:05 GMT",
            "--config-bundle", os.path.join(scratch, "bundle"),
            "--wallpapers", os.path.join(scratch, "walls"),
            "--slide", os.path.join(scratch, "slide"),
            "--crash-dir", crash_dir)
        self.addCleanup(server.close)

        status, headers, body = server.request("GET", "/ab/get")
        self.assertEqual((status, body), (200, b"seed bytes"))
        self.assertNotIn("X-Seed-Signature", headers)
        self.assertNotIn("X-Country", headers)
        self.assertEqual(headers["Last-Modified"], "Tue, 02 Jan 2024 03:04:05 GMT")
        self.assertEqual(server.request("GET", "/configs/all_zip")[2], b"PK bundle")
        self.assertEqual(server.request("GET", "/wallpapers/x")[2], b"walls")
        self.assertEqual(server.request("GET", "/browser/installer/en/x2/05.png")[2], b"img")
        self.assertEqual(server.request("GET", "/browser/installer/en/x2/06.png")[0], 404)
        self.assertEqual(post(server.port, *render_upload(new_upload()))[0], 200)
        record = server.records()[-1]
        self.assertEqual(os.path.dirname(record["body_file"]), crash_dir)
        self.assertEqual(os.path.dirname(record["crash"]["dump_file"]), crash_dir)


class ArchiveAtTest(unittest.TestCase):

    def test_prefixes_pick_their_archive_and_the_rest_keeps_the_default(self):
        directory = tempfile.mkdtemp(prefix="distribution_server_archive_at_")
        files = {}
        for name in ("good", "bad", "worse"):
            files[name] = os.path.join(directory, name)
            with open(files[name], "wb") as output:
                output.write(name.encode() * 100)
        server = ServerProcess("--archive-at", "/v/bad/=" + files["bad"],
                               "--archive-at", "/v/bad/worse/=" + files["worse"],
                               "--archive-at", "/v/good/=" + files["good"])
        try:
            for path, expected in (("/v/good/browser-setup.arc", b"good" * 100),
                                   ("/v/bad/browser-setup.arc?from_installer=true", b"bad" * 100),
                                   ("/v/bad/worse/browser-setup.arc", b"worse" * 100),
                                   ("/browser/korvel/browser-setup.arc", server.archive_bytes)):
                with self.subTest(path=path):
                    status, headers, body = server.request("GET", path)
                    self.assertEqual((status, body), (200, expected))
                    self.assertEqual(headers["Content-Length"], str(len(expected)))
            status, _, body = server.request("GET", "/v/bad/other.bin")
            self.assertEqual(status, 404)
        finally:
            server.close()


class LifecycleTest(unittest.TestCase):

    def test_time_limit_ends_the_process_with_a_request_hanging(self):
        server = ServerProcess("--fault", "hang:/", time_limit=1.5)
        try:
            hanging = socket.create_connection(("127.0.0.1", server.port), timeout=10)
            hanging.sendall(b"GET /download HTTP/1.1\r\nHost: x\r\n\r\n")
            self.assertEqual(server.process.wait(20), 0)
            self.assertEqual(hanging.recv(100), b"")  # closed without an answer
            hanging.close()
            self.assertIn("time limit", server.process.stderr.read())
        finally:
            server.close()

    def test_sigterm_stops_cleanly(self):
        server = ServerProcess()
        try:
            self.assertEqual(server.request("GET", "/download")[0], 200)
            server.process.send_signal(signal.SIGTERM)
            self.assertEqual(server.process.wait(20), 0)
        finally:
            server.close()

    def test_taken_port_is_an_error(self):
        server = ServerProcess()
        try:
            for arguments in (["--port", str(server.port)],
                              ["--port", "0"] + https_options()[:1] + [str(server.port)] + https_options()[2:]):
                with self.subTest(arguments=arguments):
                    result = subprocess.run([sys.executable, SERVER] + arguments,
                                            capture_output=True, text=True, timeout=20, check=False)
                    self.assertEqual(result.returncode, 1)
                    self.assertEqual(result.stdout, "")
                    self.assertIn("cannot serve on 127.0.0.1:%d" % server.port, result.stderr)
        finally:
            server.close()

    def test_help_and_bad_arguments(self):
        result = subprocess.run([sys.executable, SERVER, "--help"], capture_output=True,
                                text=True, timeout=20, check=False)
        self.assertEqual(result.returncode, 0)
        for text in ("--port", "--archive", "--archive-at", "--record", "--crash-dir", "--seed",
                     "--fault", "--body-timeout", "status:/submit:500",
                     "--time-limit", "status:PREFIX:CODE", "cut:PREFIX:N",
                     "slow:PREFIX:BPS", "hang:PREFIX", "redirect:PREFIX:N", "lie:PREFIX:N",
                     "nolength:PREFIX", "chunked:PREFIX", "reset:PREFIX:N", "stall:PREFIX",
                     "longheader:PREFIX:N", "/_pattern/N", "@K", "--fault FAULT",
                     "--https-port", "--tls-cert", "--tls-key", "serving on https://"):
            self.assertIn(text, result.stdout)
        for bad in (["--fault", "drop:/x:1"], ["--fault", "cut:/x"], ["--fault", "status:x:500"],
                    ["--fault", "nolength:/x:1"], ["--fault", "longheader:/x"],
                    ["--fault", "longheader:/x:0"],
                    ["--time-limit", "0"], ["--body-timeout", "0"], ["--archive", "/no/such/file"],
                    ["--archive-at", "/x/"], ["--archive-at", "x/=" + SERVER],
                    ["--archive-at", "/x/=/no/such/file"],
                    ["--https-port", "0"], ["--tls-cert", SERVER, "--tls-key", SERVER],
                    ["--https-port", "0", "--tls-cert", SERVER, "--tls-key", SERVER],
                    ["--https-port", "70000"] + https_options()[2:]):
            with self.subTest(arguments=bad):
                result = subprocess.run([sys.executable, SERVER] + bad, capture_output=True,
                                        text=True, timeout=20, check=False)
                self.assertEqual(result.returncode, 2, result.stderr)


def tearDownModule():  # pylint: disable=invalid-name
    if PKI_DIR:
        shutil.rmtree(PKI_DIR, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
