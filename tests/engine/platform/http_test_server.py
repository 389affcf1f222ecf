#!/usr/bin/env python3
"""A local HTTP server for download tests: python3 http_test_server.py FOLDER

Binds 127.0.0.1 on a free port, prints the port on its first line and serves:
  /files/NAME            the file FOLDER/NAME (after the milliseconds that the file
                         FOLDER/delay_ms holds, when there is one)
  /status/CODE           that status with a small HTML page
  /html                  a web page, status 200
  /short/NAME            FOLDER/NAME with a Content-Length 100 bytes too long, then closes
  /unsized/BYTES         BYTES bytes with no Content-Length (the end is the close)
  /redirect?to=URL       302 to URL
  /chain/N               N redirects in a row, then /files/a.png
  /loop                  302 to itself
  /trickle               one byte every 0.2 s, for a minute
  /delay/MS/NAME         FOLDER/NAME after MS milliseconds
"""
import http.server
import os
import sys
import time
import urllib.parse

FOLDER = sys.argv[1] if len(sys.argv) > 1 else "."


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def send_body(self, code, body, kind="application/octet-stream", length=None):
        self.send_response(code)
        self.send_header("Content-Type", kind)
        if length is not False:
            self.send_header("Content-Length", str(len(body) if length is None else length))
        self.end_headers()
        self.wfile.write(body)

    def file(self, name):
        path = os.path.join(FOLDER, os.path.basename(name))
        with open(path, "rb") as f:
            return f.read()

    def redirect(self, to):
        self.send_response(302)
        self.send_header("Location", to)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        parts = url.path.strip("/").split("/")
        head = parts[0]
        try:
            if head == "files":
                if os.path.exists(os.path.join(FOLDER, "delay_ms")):
                    time.sleep(int(self.file("delay_ms")) / 1000.0)
                self.send_body(200, self.file(parts[1]))
            elif head == "status":
                self.send_body(int(parts[1]), b"<html><body>erro</body></html>", "text/html")
            elif head == "answer":
                self.send_body(int(parts[1]), self.file(parts[2]))
            elif head == "html":
                self.send_body(200, b"<!DOCTYPE html><html><body><h1>Oi</h1></body></html>", "text/html")
            elif head == "short":
                body = self.file(parts[1])
                self.send_body(200, body, length=len(body) + 100)
            elif head == "unsized":
                self.send_response(200)
                self.end_headers()
                left = int(parts[1])
                while left > 0:
                    n = min(left, 65536)
                    self.wfile.write(b"x" * n)
                    left -= n
            elif head == "redirect":
                self.redirect(urllib.parse.parse_qs(url.query)["to"][0])
            elif head == "chain":
                n = int(parts[1])
                self.redirect("/chain/%d" % (n - 1) if n > 1 else "/files/a.png")
            elif head == "loop":
                self.redirect("/loop")
            elif head == "trickle":
                self.send_response(200)
                self.end_headers()
                for _ in range(300):
                    self.wfile.write(b"\x89")
                    self.wfile.flush()
                    time.sleep(0.2)
            elif head == "delay":
                time.sleep(int(parts[1]) / 1000.0)
                self.send_body(200, self.file(parts[2]))
            else:
                self.send_body(404, b"not here", "text/plain")
        except (BrokenPipeError, ConnectionResetError):
            pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
server.serve_forever()
