#!/usr/bin/env python3
"""A stand-in database server speaking the login part of the TDS protocol, for tests only (no server of
either kind exists in Debian). Written from the public protocol documents: it answers the 7.x
pre-login and LOGIN7 records and the 5.0 login record with a login acknowledgement or an error, and a
"use" batch with a database change or an error. It decodes the password itself and records what came,
one JSON line per event, into the record file.

usage: tds_standin.py PORTFILE RECORDFILE PASSWORD DATABASES [HOLD_SECONDS]
"""
import json
import socket
import struct
import sys
import threading
import time

port_file, record_file, good_password, databases = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4].split(",")
hold = float(sys.argv[5]) if len(sys.argv) > 5 else 0.0
lock = threading.Lock()


def record(**event):
    event["t"] = time.monotonic()
    with lock, open(record_file, "a") as f:
        f.write(json.dumps(event) + "\n")


def read_exact(conn, n):
    data = b""
    while len(data) < n:
        chunk = conn.recv(n - len(data))
        if not chunk:
            raise EOFError
        data += chunk
    return data


def read_message(conn):
    """One message: the packets up to the end-of-message flag; returns (type, payload)."""
    payload, kind = b"", None
    while True:
        header = read_exact(conn, 8)
        kind, status, length = header[0], header[1], struct.unpack(">H", header[2:4])[0]
        payload += read_exact(conn, length - 8)
        if status & 1:
            return kind, payload


def send_message(conn, kind, payload):
    conn.sendall(struct.pack(">BBHHBB", kind, 1, len(payload) + 8, 0, 1, 0) + payload)


def ucs2(text):
    return text.encode("utf-16-le")


def b_varchar_ucs2(text):
    return bytes([len(text)]) + ucs2(text)


def done(error, tds7=True):
    status = 0x0002 if error else 0x0000
    return b"\xfd" + struct.pack("<HH", status, 0) + (struct.pack("<Q", 0) if tds7 else struct.pack("<I", 0))


# ---- 7.x -------------------------------------------------------------------------------------------

def prelogin_reply():
    # VERSION (6 bytes) and ENCRYPTION "not supported", then the terminator.
    options = [(0, b"\x0f\x00\x07\xd0\x00\x00"), (1, b"\x02")]
    offset = len(options) * 5 + 1
    head, body = b"", b""
    for token, data in options:
        head += struct.pack(">BHH", token, offset + len(body), len(data))
        body += data
    return head + b"\xff" + body


def login7_fields(p):
    def field(pos):
        off, cch = struct.unpack("<HH", p[pos:pos + 4])
        return p[off:off + 2 * cch]
    raw_password = field(44)
    password = bytes((((b ^ 0xA5) << 4) & 0xF0) | (((b ^ 0xA5) >> 4) & 0x0F) for b in raw_password)
    return {
        "tds_version": "%08x" % struct.unpack("<I", p[4:8])[0],
        "host": field(36).decode("utf-16-le"),
        "user": field(40).decode("utf-16-le"),
        "password": password.decode("utf-16-le"),
        "app": field(48).decode("utf-16-le"),
        "server": field(52).decode("utf-16-le"),
        "database": field(68).decode("utf-16-le"),
    }


def error7(number, text):
    body = struct.pack("<IBB", number, 1, 14) + struct.pack("<H", len(text)) + ucs2(text)
    body += b_varchar_ucs2("standin") + b_varchar_ucs2("") + struct.pack("<I", 1)
    return b"\xaa" + struct.pack("<H", len(body)) + body


def loginack7():
    body = b"\x01" + b"\x74\x00\x00\x04" + b_varchar_ucs2("standin") + b"\x01\x00\x00\x00"
    return b"\xad" + struct.pack("<H", len(body)) + body


def envchange_database7(name):
    body = b"\x01" + b_varchar_ucs2(name) + b_varchar_ucs2("master")
    return b"\xe3" + struct.pack("<H", len(body)) + body


def use_target(sql):
    sql = sql.strip()
    if not sql.lower().startswith("use "):
        return None
    name = sql[4:].strip()
    if name.startswith("[") and name.endswith("]"):
        name = name[1:-1].replace("]]", "]")
    return name


def serve7(conn, first_payload):
    send_message(conn, 0x04, prelogin_reply())
    kind, payload = read_message(conn)
    if kind != 0x10:
        record(kind="unexpected", type=kind)
        return
    fields = login7_fields(payload)
    record(kind="login7", **fields)
    time.sleep(hold)
    if fields["password"] != good_password:
        send_message(conn, 0x04, error7(18456, "Login failed for user '%s'." % fields["user"]) + done(True))
        return
    send_message(conn, 0x04, loginack7() + done(False))
    while True:
        kind, payload = read_message(conn)
        if kind != 0x01:
            continue
        total = struct.unpack("<I", payload[:4])[0]
        sql = payload[total:].decode("utf-16-le")
        record(kind="sql", text=sql)
        name = use_target(sql)
        if name is not None and name in databases:
            send_message(conn, 0x04, envchange_database7(name) + done(False))
        else:
            send_message(conn, 0x04, error7(911, "Database '%s' does not exist." % name) + done(True))


# ---- 5.0 -------------------------------------------------------------------------------------------

def field50(p, pos, width):
    n = p[pos + width]
    return p[pos:pos + min(n, width)].decode("latin-1")


def eed50(number, text):
    body = struct.pack("<IBB", number, 1, 14) + b"\x00" + b"\x00" + struct.pack("<H", 0)
    body += struct.pack("<H", len(text)) + text.encode() + b"\x07standin" + b"\x00" + struct.pack("<H", 1)
    return b"\xe5" + struct.pack("<H", len(body)) + body


def loginack50(ok):
    body = (b"\x05" if ok else b"\x06") + b"\x05\x00\x00\x00" + b"\x07standin" + b"\x01\x00\x00\x00"
    return b"\xad" + struct.pack("<H", len(body)) + body


def serve50(conn, payload):
    # Host name, user name and password: 30 bytes and a length byte each, at the start of the record.
    fields = {"host": field50(payload, 0, 30), "user": field50(payload, 31, 30), "password": field50(payload, 62, 30)}
    record(kind="login50", **fields)
    time.sleep(hold)
    if fields["password"] != good_password:
        send_message(conn, 0x04, eed50(4002, "Login failed.") + loginack50(False) + done(True, False))
        return
    send_message(conn, 0x04, loginack50(True) + done(False, False))
    while True:
        kind, payload = read_message(conn)
        sql = None
        if kind == 0x01:
            sql = payload.decode("latin-1")
        elif kind == 0x0F and payload[:1] == b"\x21":
            sql = payload[6:].decode("latin-1")
        if sql is None:
            continue
        record(kind="sql", text=sql)
        name = use_target(sql)
        if name is not None and name in databases:
            body = b"\x01" + bytes([len(name)]) + name.encode() + b"\x06master"
            send_message(conn, 0x04, b"\xe3" + struct.pack("<H", len(body)) + body + done(False, False))
        else:
            send_message(conn, 0x04, eed50(911, "Attempt to locate entry in sysdatabases for database '%s' by name failed." % name) + done(True, False))


def serve(conn):
    record(kind="open")
    try:
        kind, payload = read_message(conn)
        if kind == 0x12:
            serve7(conn, payload)
        elif kind == 0x02:
            serve50(conn, payload)
        else:
            record(kind="unexpected", type=kind)
    except (EOFError, OSError):
        pass
    finally:
        record(kind="close")
        conn.close()


def main():
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("127.0.0.1", 0))
    s.listen(16)
    with open(port_file + ".tmp", "w") as f:
        f.write(str(s.getsockname()[1]))
    import os
    os.rename(port_file + ".tmp", port_file)
    while True:
        conn, _ = s.accept()
        threading.Thread(target=serve, args=(conn,), daemon=True).start()


main()
