#!/usr/bin/env python3
"""An HTTP server on 127.0.0.1 whose pages never end, for the tests of bounded page reads.

  /flood...    "200 OK", then 64 KiB pieces of HTML as fast as the client takes them, for ever
  /trickle...  "200 OK", then one byte every 50 ms, for ever
  /drip        "200 OK", then one byte every 5 s, for ever
  /drip/N      "200 OK", then one byte every 5 s for N seconds, then nothing while the client stays
  /chain/N     a 15.5 MB page whose one frame is /chain/N+1, for ever down
  /gallery     a page of 1000 images /picture/1 ... /picture/1000
  /picture/N   15.5 MB of image bytes
  /tags        a 15.4 MB HTML page of 1,400,000 "<frame src " pieces and one ">" at its end: its one frame link
               is the word after each "src", the next tag's "<frame", which comes back as a small page
  /late/N      nothing for N seconds, then "200 OK" and a short page holding "late page"
  /late-body/N "200 OK" and its header at once, its short body holding "late body" N seconds later
  /stall       "200 OK" with a Content-Length of 100 and the body's first 16 bytes, then nothing while the client
               stays
  /stall-chunked  "200 OK" in chunks (HTTP/1.1), a first chunk of 16 bytes, then nothing while the client stays
  /comments    a page of two images, /img/shown.gif and /img/hidden.gif; the hidden one stands in a comment
               that only the removal of the comment before it forms
  /img/shown.gif   a small image; any other /img/... is "404 Not Found"
  /refused-trickle  "404 Not Found" with a Content-Length of 100, then its body a byte every 0.5 s
  /refused-stall    "404 Not Found" with a Content-Length of 100 and 10 bytes of it, then nothing for 40 s; then
               it closes
  /trailers    "200 OK" in chunks (HTTP/1.1): a short page, its last chunk, then "X-T: y" trailer lines without end
  /extension   "200 OK" in chunks (HTTP/1.1): a chunk of size 1 whose extension "x=eeee..." never ends
  /long-line   "200 OK" whose header holds one line "X-Long: aaaa..." of 200 KB, then a short page
  /endless-line  "200 OK" and a header line "X-Endless: aaaa..." that never ends
  /endless-trailer  "200 OK" in chunks (HTTP/1.1): a short page, its last chunk, then a trailer line "X-T: tttt..."
               that never ends
  /trailers, /extension, /endless-line and /endless-trailer stop by themselves (after 20 s, or 128 MiB, 2 GiB,
  128 MiB and 128 MiB) unless the client goes first; then "sent PATH BYTES" is appended to the log.

The first three send no Content-Length, so only the client can end a transfer. The port it listens on is written to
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
        if self.path.startswith(("/chain/", "/gallery", "/picture/", "/tags", "/comments", "/img/shown.gif")) \
                or self.tag_frame():
            self.send_sized()
            return
        if self.path.startswith("/late/"):
            time.sleep(float(self.path[6:]))
            self.send_sized()
            return
        if self.path.startswith("/refused-"):
            self.send_refused(self.path == "/refused-trickle")
            return
        if self.path in ("/trailers", "/extension", "/endless-line", "/endless-trailer"):
            self.send_beside_page(self.path)
            return
        if self.path == "/long-line":
            body = b"<html>a page</html>"
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("X-Long", "a" * (200 * 1024 - len("X-Long: \r\n")))
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            try:
                self.wfile.write(body)
            except OSError:
                pass
            return
        if self.path.startswith("/stall"):
            self.send_stall(self.path.startswith("/stall-chunked"))
            return
        if self.path.startswith("/late-body/"):
            self.send_late_body(float(self.path[11:]))
            return
        if self.path.startswith("/img/") and self.path != "/img/shown.gif":
            self.send_error(404)
            return
        if self.path.startswith("/drip"):
            self.send_drip(float(self.path[6:]) if self.path.startswith("/drip/") else None)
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
        elif self.path.startswith("/comments"):
            body = (b"<html><body><<!-- the comment before -->!-- <img src=/img/hidden.gif> -->"
                    b"<img src=/img/shown.gif></body></html>")
        elif self.path.startswith("/img/"):
            body = b"GIF89a" + b"\x07" * 64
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

    def send_late_body(self, seconds):
        body = b"<html>late body</html>"
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        try:
            self.wfile.flush()
            time.sleep(seconds)
            self.wfile.write(body)
        except OSError:
            pass

    def send_stall(self, chunked):
        part = b"<html>first part"
        if chunked:
            self.protocol_version = "HTTP/1.1"
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        if chunked:
            self.send_header("Transfer-Encoding", "chunked")
        else:
            self.send_header("Content-Length", "100")
        self.end_headers()
        try:
            self.wfile.write(b"%x\r\n%s\r\n" % (len(part), part) if chunked else part)
            self.wfile.flush()
            # Silent from now on; the connection stays until the client closes it.
            self.connection.recv(1)
        except OSError:
            pass
        self.close_connection = True

    def send_refused(self, trickle):
        self.send_response(404)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", "100")
        self.end_headers()
        try:
            self.wfile.flush()
            if trickle:
                for _ in range(100):
                    self.wfile.write(b"n")
                    self.wfile.flush()
                    time.sleep(0.5)
            else:
                self.wfile.write(b"<html>not ")
                self.wfile.flush()
                time.sleep(40)
        except OSError:
            pass
        self.close_connection = True

    def send_beside_page(self, path):
        self.protocol_version = "HTTP/1.1"
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        if path != "/endless-line":
            self.send_header("Transfer-Encoding", "chunked")
        if path in ("/trailers", "/endless-trailer"):
            self.send_header("Trailer", "X-T")
        if path == "/endless-line":
            self.flush_headers()  # the status line and the lines so far, no blank line after them
            self.wfile.write(b"X-Endless: ")
        else:
            self.end_headers()
        page = b"<html>a page</html>"
        sent = 0
        try:
            if path == "/endless-line":
                piece, most = b"a" * 65536, 128 << 20
            elif path == "/extension":
                self.wfile.write(b"1;x=")
                piece, most = b"e" * 65536, 2 << 30
            else:
                self.wfile.write(b"%x\r\n%s\r\n0\r\n" % (len(page), page))
                if path == "/trailers":
                    piece, most = b"X-T: y\r\n" * 8192, 128 << 20
                else:
                    self.wfile.write(b"X-T: ")
                    piece, most = b"t" * 65536, 128 << 20
            self.wfile.flush()
            end = time.monotonic() + 20
            while sent < most and time.monotonic() < end:
                self.connection.sendall(piece)
                sent += len(piece)
        except OSError:
            pass  # the client went away
        with open(sys.argv[1] + ".log", "a") as log:
            log.write("sent %s %d\n" % (self.path, sent))
        self.close_connection = True

    def send_drip(self, seconds):
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.end_headers()
        start = time.monotonic()
        try:
            self.wfile.write(b"<html>")
            self.wfile.flush()
            while seconds is None or time.monotonic() - start < seconds:
                time.sleep(5)
                self.wfile.write(b"x")
                self.wfile.flush()
            # Silent from now on; the connection stays until the client closes it.
            self.connection.recv(1)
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
