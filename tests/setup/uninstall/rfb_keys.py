# Types keys into a program that shows its windows through Qt's VNC platform: a minimal RFB client
# (no authentication) that sends key presses and releases. Arguments: port, then keys ("Return",
# "Escape", "Tab", "Alt+s") and pauses ("wait:0.5").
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
    recv(sock, 4 + 16)
    (name_length,) = struct.unpack(">I", recv(sock, 4))
    recv(sock, name_length)
    for key in sys.argv[2:]:
        if key.startswith("wait:"):
            time.sleep(float(key[5:]))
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
