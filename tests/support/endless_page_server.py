#!/usr/bin/env python3
"""An HTTP server on 127.0.0.1 whose pages never end, for the tests of bounded page reads.

  /flood...    "200 OK", then 64 KiB pieces of HTML as fast as the client takes them, for ever
  /trickle...  "200 OK", then one byte every 50 ms, for ever
  /chain/N     a 15.5 MB page whose one frame is /chain/N+1, for ever down
  /gallery     a page of 1000 images /picture/1 ... /picture/1000
  /picture/N   15.5 MB of image bytes
  /tags        a 15.4 MB HTML page of 1,400,000 "<frame src " pieces and one ">" at its end: its one frame link
               is the word after each "src", the next tag's "<frame", which comes back as a small page
  /late/N      nothing for N seconds, then "200 OK" and a short page holding "late page"

The first two send no Content-Length, so only the client can end a transfer. The port it listens on is written to
PORT_FILE once it listens; each request's path is appended, one a line, to PORT_FILE + ".log".

usage: endless_page_server.py PORT_FILE
"""
import http.server
import os
import socketserver
import sys
import time


PADDING = b"x" * (31 * 512 * 1024)  # 15.5 MB
TAGS = b"<html>" + b"<frame src " * 1400000 + b">"


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def do_GET(self):
        with open(sys.argv[1] + ".log", "a") as log:
            log.write(self.path + "\n")
        if self.path.startswith(("/chain/", "/gallery", "/picture/", "/tags")) or self.tag_frame():
            self.send_sized()
            return
        if self.path.startswith("/late/"):
            time.sleep(float(self.path[6:]))
            self.send_sized()
            return
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.end_headers()
        flood = self.path.startswith("/flood")
        piece = b"<html>" + b"x" * 65530 if flood else b"x"
        try:
            while True:
                self.wfile.write(piece)
                if not flood:
                    self.wfile.flush()
                    time.sleep(0.05)
        except OSError:
            pass  # the client went away

    def tag_frame(self):
        return self.path.lower().startswith(("/<frame", "/%3cframe"))

    def send_sized(self):
        if self.path.startswith("/chain/"):
            head = b"<html><frame src=/chain/%d>" % (int(self.path[7:]) + 1)
            body = head + PADDING[len(head):]
        elif self.path.startswith("/gallery"):
            body = b"<html>" + b"".join(b"<img src=/picture/%d>" % i for i in range(1, 1001)) + b"</html>"
        elif self.path.startswith("/tags"):
            body = TAGS
        elif self.tag_frame():
            body = b"<html>the frame of the tag page</html>"
        elif self.path.startswith("/late/"):
            body = b"<html>late page</html>"
        else:
            body = PADDING
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        try:
            self.wfile.write(body)
        except OSError:
            pass

    def log_message(self, *args):
        pass


def main():
    # Not HTTPServer: its bind looks the host's name up, which waits for a resolver that may not answer.
    socketserver.ThreadingTCPServer.daemon_threads = True
    server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), Handler)
    temporary = sys.argv[1] + ".new"
    with open(temporary, "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(temporary, sys.argv[1])
    server.serve_forever()


if __name__ == "__main__":
    main()
