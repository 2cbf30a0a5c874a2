#!/usr/bin/env python3
"""A fake X server with no screen, for the tests: no real X server can be started without one.

Listens on the UNIX socket given and answers every client's connection setup with a well-formed
success reply (protocol 11.0, one pixmap format, a vendor name) whose list of screens is empty, in the
byte order the client asked for. It then keeps the connection open, reading and ignoring what comes,
until the client leaves; it ends on SIGTERM.

    fake_x_server_no_screen.py SOCKET_PATH
"""
import socket
import struct
import sys
import threading

VENDOR = b"Norvane test fake, no screen"


def padded(n):
    return (n + 3) & ~3


def read_exact(conn, n):
    got = b""
    while len(got) < n:
        chunk = conn.recv(n - len(got))
        if not chunk:
            return None
        got += chunk
    return got


def setup_reply(order):
    formats = [(24, 32, 32)]  # depth, bits per pixel, scanline pad
    body = struct.pack(
        order + "IIIIHHBBBBBBBB4x",
        1,  # release number
        0x00200000,  # resource id base
        0x001FFFFF,  # resource id mask
        0,  # motion buffer size
        len(VENDOR),
        0xFFFF,  # maximum request length
        0,  # screens: none
        len(formats),
        0,  # image byte order: LSB first
        0,  # bitmap bit order: least significant first
        32,  # bitmap scanline unit
        32,  # bitmap scanline pad
        8,  # min keycode
        255,  # max keycode
    )
    body += VENDOR + b"\0" * (padded(len(VENDOR)) - len(VENDOR))
    for depth, bpp, pad in formats:
        body += struct.pack(order + "BBB5x", depth, bpp, pad)
    return struct.pack(order + "BxHHH", 1, 11, 0, len(body) // 4) + body


def serve(conn):
    with conn:
        head = read_exact(conn, 12)
        if head is None:
            return
        order = {ord("l"): "<", ord("B"): ">"}.get(head[0])
        if order is None:
            return
        name_len, data_len = struct.unpack(order + "HH", head[6:10])
        if read_exact(conn, padded(name_len) + padded(data_len)) is None:
            return
        conn.sendall(setup_reply(order))
        while conn.recv(4096):
            pass


def main():
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(sys.argv[1])
    listener.listen(64)
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn,), daemon=True).start()


if __name__ == "__main__":
    main()
