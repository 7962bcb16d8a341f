#!/usr/bin/env python3
"""A small HTTP server for the downloader's Windows tests, on 127.0.0.1 only.

Writes the port it listens on to PORT_FILE and stops by itself after LIFETIME seconds (default 600).
Paths:
  /ok/N            N bytes of a fixed pattern, status 200, with Content-Length
  /nolength/N      N bytes, no Content-Length (the connection closes after the body)
  /status/CODE     status CODE with a short body
  /cut/N/M         announces N bytes, sends M of them, then closes the connection
  /lying/N/M       announces N bytes, sends M (more or fewer) and closes
  /redirect        302 to /moved, which answers 301 to /ok/100
  /header          200 with "X-Seed-Signature: abc" and a long "X-Long" header
  /silent          accepts the request and never answers (until the server stops)
The pattern is bytes(i % 251 for i in range(N)).

Usage: http_fixture_server.py PORT_FILE [LIFETIME]
"""
import http.server
import os
import socketserver
import sys
import threading
import time


def pattern(size):
    return bytes(i % 251 for i in range(size))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_body(self, status, body, length=None, headers=()):
        self.send_response(status)
        self.send_header("Content-Length", str(len(body) if length is None else length))
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()
        self.close_connection = True

    def do_GET(self):
        parts = [p for p in self.path.split("?")[0].split("/") if p]
        try:
            kind = parts[0] if parts else ""
            if kind == "ok":
                self.send_body(200, pattern(int(parts[1])))
            elif kind == "nolength":
                self.send_response(200)
                self.send_header("Connection", "close")
                self.end_headers()
                self.wfile.write(pattern(int(parts[1])))
                self.close_connection = True
            elif kind == "status":
                self.send_body(int(parts[1]), b"status page")
            elif kind in ("cut", "lying"):
                self.send_body(200, pattern(int(parts[2])), length=int(parts[1]))
            elif kind == "redirect":
                self.send_body(302, b"", headers=[("Location", "/moved")])
            elif kind == "moved":
                self.send_body(301, b"", headers=[("Location", "/ok/100")])
            elif kind == "header":
                self.send_body(200, b"body", headers=[("X-Seed-Signature", "abc"), ("X-Long", "v" * 3000)])
            elif kind == "silent":
                time.sleep(3600)
            else:
                self.send_body(404, b"unknown")
        except (BrokenPipeError, ConnectionResetError):
            pass


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    port_file = sys.argv[1]
    lifetime = float(sys.argv[2]) if len(sys.argv) > 2 else 600
    server = Server(("127.0.0.1", 0), Handler)
    temporary = port_file + ".tmp"
    with open(temporary, "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(temporary, port_file)
    threading.Timer(lifetime, server.shutdown).start()
    server.serve_forever()
    os._exit(0)


if __name__ == "__main__":
    main()
