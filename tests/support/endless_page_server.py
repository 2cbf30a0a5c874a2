#!/usr/bin/env python3
"""An HTTP server on 127.0.0.1 whose pages never end, for the tests of bounded page reads.

  /flood...    "200 OK", then 64 KiB pieces of HTML as fast as the client takes them, for ever
  /trickle...  "200 OK", then one byte every 50 ms, for ever

No Content-Length is sent, so only the client can end a transfer. The port it listens on is written to
PORT_FILE once it listens; each request's path is appended, one a line, to PORT_FILE + ".log".

usage: endless_page_server.py PORT_FILE
"""
import http.server
import os
import socketserver
import sys
import time


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def do_GET(self):
        with open(sys.argv[1] + ".log", "a") as log:
            log.write(self.path + "\n")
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
