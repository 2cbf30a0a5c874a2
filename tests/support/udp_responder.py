#!/usr/bin/env python3
"""A UDP server on 127.0.0.1 for the tests, in one process: every datagram is answered at once with
"pong " and the datagram's first line, or (with "silent") never answered.

usage: udp_responder.py PORT [silent]
"""
import socket
import sys


def main():
    port = int(sys.argv[1])
    silent = len(sys.argv) > 2 and sys.argv[2] == "silent"
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind(("127.0.0.1", port))
    while True:
        data, peer = sock.recvfrom(65535)
        if not silent:
            sock.sendto(b"pong " + data.split(b"\n")[0] + b"\n", peer)


if __name__ == "__main__":
    main()
