# Types keys into a program that shows its windows through Qt's VNC platform: a minimal RFB client
# (no authentication) that sends key presses and releases. Arguments: port, then keys ("Return",
# "Escape", "Tab", "Alt+s"), pauses ("wait:0.5"), "window" (waits until a window is drawn) and pictures
# of the screen ("shot:<file>.png").
import socket
import struct
import sys
import time

KEYSYMS = {"Return": 0xFF0D, "Escape": 0xFF1B, "Tab": 0xFF09, "Alt": 0xFFE9, "space": 0x20}


def recv(sock, n):
    data = b""
    while len(data) < n:
        chunk = sock.recv(n - len(data))
        if not chunk:
            raise SystemExit("the server closed the connection")
        data += chunk
    return data


def screen(sock, width, height):
    # The whole screen in raw encoding, 32 bits a pixel as set at the start.
    sock.sendall(struct.pack(">BBHHHH", 3, 0, 0, 0, width, height))
    pixels = bytearray(width * height * 4)
    while True:
        kind = recv(sock, 1)[0]
        if kind != 0:
            raise SystemExit("unexpected server message %d" % kind)
        recv(sock, 1)
        (rects,) = struct.unpack(">H", recv(sock, 2))
        for _ in range(rects):
            x, y, w, h, encoding = struct.unpack(">HHHHi", recv(sock, 12))
            if encoding != 0:
                raise SystemExit("unexpected encoding %d" % encoding)
            data = recv(sock, w * h * 4)
            for row in range(h):
                start = ((y + row) * width + x) * 4
                pixels[start:start + w * 4] = data[row * w * 4:(row + 1) * w * 4]
        return bytes(pixels)


def shot(sock, width, height, path):
    from PIL import Image
    Image.frombytes("RGB", (width, height), screen(sock, width, height), "raw", "BGRX").save(path)


def wait_for_window(sock, width, height):
    # The screen is black until the program has drawn its window; keys typed before then would be lost.
    end = time.time() + 30
    while time.time() < end:
        colours = bytearray(screen(sock, width, height))
        colours[3::4] = bytes(len(colours) // 4)  # the padding byte is no colour
        if colours.strip(b"\0"):
            time.sleep(0.3)
            return
        time.sleep(0.2)
    raise SystemExit("no window was drawn")


def main():
    port = int(sys.argv[1])
    sock = socket.create_connection(("127.0.0.1", port), timeout=10)
    version = recv(sock, 12)
    sock.sendall(version)
    if version >= b"RFB 003.007":
        count = recv(sock, 1)[0]
        recv(sock, count)
        sock.sendall(bytes([1]))  # no authentication
        if version >= b"RFB 003.008":
            recv(sock, 4)
    else:
        recv(sock, 4)
    sock.sendall(bytes([1]))  # shared
    width, height = struct.unpack(">HH", recv(sock, 4))
    recv(sock, 16)
    (name_length,) = struct.unpack(">I", recv(sock, 4))
    recv(sock, name_length)
    # 32 bits a pixel, little-endian true colour, and raw rectangles only.
    sock.sendall(struct.pack(">BxxxBBBBHHHBBBxxx", 0, 32, 24, 0, 1, 255, 255, 255, 16, 8, 0))
    sock.sendall(struct.pack(">BxHi", 2, 1, 0))
    for key in sys.argv[2:]:
        if key.startswith("wait:"):
            time.sleep(float(key[5:]))
            continue
        if key == "window":
            wait_for_window(sock, width, height)
            continue
        if key.startswith("shot:"):
            shot(sock, width, height, key[5:])
            continue
        parts = [KEYSYMS.get(p, ord(p[0]) if len(p) == 1 else None) for p in key.split("+")]
        if None in parts:
            raise SystemExit("unknown key " + key)
        for p in parts:
            sock.sendall(struct.pack(">BBxxI", 4, 1, p))
        for p in reversed(parts):
            sock.sendall(struct.pack(">BBxxI", 4, 0, p))
        time.sleep(0.2)
    sock.close()


main()
