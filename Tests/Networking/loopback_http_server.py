#!/usr/bin/env python3
"""Loopback HTTP(S) server for the download tests.

Prints the port it listens on, then serves until killed:
  /echo             200, the request line, headers and body as the body
  /missing          404 "not here"
  /redirect-missing 302 to /missing
  /bytes/N          N bytes (i % 251) with a Content-Length
  /chunked/N        N bytes (i % 251), chunked, no Content-Length
  /slow             a Content-Length of 1 MB, then one byte every 50 ms
  /truncated        a Content-Length of 1000, 100 bytes, then the connection closes
  /huge-length      a Content-Length of 999999999999, 10 bytes, then the connection closes
  /garbage          a response that is no HTTP
  /files/NAME       the file NAME from the served folder
  /half/NAME        a Content-Length of the whole file NAME, half of it, then the connection closes
  /odd-case         200 "hello" with its length in a header named "content-length"
  /collect/CODES/... records the request (path, headers, body) and answers the next of the
                    comma-separated CODES (counted per path; the last one repeats)
  /collected        the recorded requests as a JSON list (bodies in hex), then forgets them
Arguments: [--tls CERT KEY] [--root FOLDER]
"""
import http.server
import json
import os
import socketserver
import ssl
import sys
import threading
import time

collected = []
answers_given = {}
collected_lock = threading.Lock()


def pattern(n):
    return bytes(i % 251 for i in range(n))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    root = "."

    def log_message(self, *args):
        pass

    def send_body(self, code, body, reason=None, extra=()):
        self.send_response(code, reason)
        self.send_header("Content-Length", str(len(body)))
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def cut_short(self, length, body):
        self.send_response(200)
        self.send_header("Content-Length", str(length))
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()
        self.close_connection = True

    def handle_any(self, body=b""):
        path = self.path
        if path == "/echo":
            text = self.requestline + "\r\n" + "".join("%s: %s\r\n" % (k, v) for k, v in self.headers.items())
            self.send_body(200, text.encode("latin-1") + b"\r\n" + body)
        elif path == "/missing":
            self.send_body(404, b"not here")
        elif path == "/redirect-missing":
            self.send_body(302, b"", extra=[("Location", "/missing")])
        elif path.startswith("/bytes/"):
            self.send_body(200, pattern(int(path[7:])))
        elif path.startswith("/chunked/"):
            data = pattern(int(path[9:]))
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for i in range(0, len(data), 16):
                piece = data[i:i + 16]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
            self.wfile.write(b"0\r\n\r\n")
        elif path == "/slow":
            self.send_response(200)
            self.send_header("Content-Length", str(1 << 20))
            self.end_headers()
            try:
                for _ in range(200):
                    self.wfile.write(b"x")
                    self.wfile.flush()
                    time.sleep(0.05)
            except OSError:
                pass
            self.close_connection = True
        elif path == "/truncated":
            self.cut_short(1000, pattern(100))
        elif path == "/huge-length":
            self.cut_short(999999999999, pattern(10))
        elif path == "/garbage":
            self.wfile.write(b"\x01\x02garbage\xff\r\nnot: a header\r\n\r\nbody")
            self.wfile.flush()
            self.close_connection = True
        elif path == "/odd-case":
            self.send_response(200)
            self.send_header("content-length", "5")
            self.end_headers()
            self.wfile.write(b"hello")
        elif path.startswith("/collect/"):
            codes = [int(c) for c in path.split("/")[2].split(",")]
            with collected_lock:
                n = answers_given.get(path, 0)
                answers_given[path] = n + 1
                code = codes[min(n, len(codes) - 1)]
                collected.append({"method": self.command, "path": path,
                                  "headers": {k: v for k, v in self.headers.items()}, "body": body.hex()})
            self.send_body(code, b"recorded")
        elif path == "/collected":
            with collected_lock:
                text = json.dumps(collected)
                del collected[:]
            self.send_body(200, text.encode("utf-8"))
        elif path.startswith("/files/") or path.startswith("/half/"):
            name = os.path.basename(path.split("/", 2)[2])
            try:
                with open(os.path.join(self.root, name), "rb") as f:
                    data = f.read()
            except OSError:
                self.send_body(404, b"no such file")
                return
            if path.startswith("/half/"):
                self.cut_short(len(data), data[: len(data) // 2])
            else:
                self.send_body(200, data)
        else:
            self.send_body(404, b"unknown")

    def do_GET(self):
        self.handle_any()

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        self.handle_any(self.rfile.read(length))


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    args = sys.argv[1:]
    tls = None
    while args:
        if args[0] == "--tls":
            tls = (args[1], args[2])
            args = args[3:]
        elif args[0] == "--root":
            Handler.root = args[1]
            args = args[2:]
        else:
            sys.exit("unknown argument " + args[0])
    server = Server(("127.0.0.1", 0), Handler)
    if tls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(tls[0], tls[1])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
