#!/usr/bin/env python3
# A fake system bus that takes connections and then falls silent, for the tests of a stop that asks the
# bus whether the computer goes down. Usage: fake_mute_bus.py SOCKET MODE
#   silent     accepts each connection and never sends a byte
#   no-hello   answers the authentication (EXTERNAL, with unix fd passing agreed) and then never answers
#              a message, the bus's greeting (Hello) among them
# Each step it reaches is printed on its own line ("listening", "accepted", "authenticated",
# "message bytes N"), so a test can tell how far a client came.
import os
import socket
import sys
import threading

GUID = '0123456789abcdef0123456789abcdef'


def say(text):
    print(text, flush=True)


def serve(conn, mode):
    with conn:
        if mode == 'silent':
            while conn.recv(4096):
                pass
            return
        buf = b''
        while True:
            data = conn.recv(4096)
            if not data:
                return
            buf += data
            while b'\r\n' in buf:
                line, buf = buf.split(b'\r\n', 1)
                line = line.lstrip(b'\0')
                if line.startswith(b'AUTH EXTERNAL '):
                    conn.sendall(b'OK ' + GUID.encode() + b'\r\n')
                elif line == b'AUTH EXTERNAL':
                    conn.sendall(b'DATA\r\n')
                elif line.startswith(b'DATA'):
                    conn.sendall(b'OK ' + GUID.encode() + b'\r\n')
                elif line == b'NEGOTIATE_UNIX_FD':
                    conn.sendall(b'AGREE_UNIX_FD\r\n')
                elif line == b'BEGIN':
                    say('authenticated')
                    if buf:
                        say('message bytes %d' % len(buf))
                    while True:
                        data = conn.recv(4096)
                        if not data:
                            return
                        say('message bytes %d' % len(data))
                else:
                    conn.sendall(b'ERROR\r\n')


def main():
    path, mode = sys.argv[1], sys.argv[2]
    if os.path.exists(path):
        os.unlink(path)
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(path)
    server.listen(16)
    say('listening')
    while True:
        conn, _ = server.accept()
        say('accepted')
        threading.Thread(target=serve, args=(conn, mode), daemon=True).start()


if __name__ == '__main__':
    main()
