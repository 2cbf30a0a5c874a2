# A modem with an alphanumeric paging terminal behind it (TAP 1.8), on the master side of a pty pair.
#   tap_peer.py <device file> <record file> [options as JSON]
# It writes the path of the pty's slave side to the device file, then serves one call after another. Every
# command line, log-on, block and page goes to the record file as one JSON object per line, so a test sees
# what came over the line. Each block's checksum is checked here, from the bytes as they came.
# Options: "busy": answer BUSY to that many dials; "nak_once": ask for the first block again once; "rs":
# refuse the first block with RS; "silent": answer nothing at all; "password": the log-on password the
# terminal wants; "ack_delay": seconds to wait before each ACK of a block.
import json, os, sys, termios, time, tty

STX, ETX, EOT, ACK, NAK, SUB, ESC, RS, US, CR = 0x02, 0x03, 0x04, 0x06, 0x15, 0x1A, 0x1B, 0x1E, 0x1F, 0x0D

device_file, record_file = sys.argv[1], sys.argv[2]
opts = json.loads(sys.argv[3]) if len(sys.argv) > 3 else {}
busy_left = int(opts.get('busy', 0))
nak_left = 1 if opts.get('nak_once') else 0
rs = bool(opts.get('rs'))
silent = bool(opts.get('silent'))
password = opts.get('password')
ack_delay = float(opts.get('ack_delay', 0))

master, slave = os.openpty()
tty.setraw(slave)
record = open(record_file, 'a', buffering=1)


def note(**kv):
    kv['t'] = time.time()
    record.write(json.dumps(kv) + '\n')


def send(data):
    if not silent:
        os.write(master, data)


def checksum(data):
    s = sum(data) & 0xFFF
    return bytes([0x30 + ((s >> 8) & 0xF), 0x30 + ((s >> 4) & 0xF), 0x30 + (s & 0xF)])


def unescape(data):
    out, i = bytearray(), 0
    while i < len(data):
        if data[i] == SUB and i + 1 < len(data):
            out.append(data[i + 1] - 0x40)
            i += 2
        else:
            out.append(data[i])
            i += 1
    return bytes(out)


# The bytes that come in, one at a time.
pending = bytearray()


def byte():
    global pending
    while not pending:
        chunk = os.read(master, 4096)
        if not chunk:
            sys.exit(0)
        pending += chunk
    b = pending[0]
    del pending[0]
    return b


echo = True


class Reset(Exception):
    """ATZ in the middle of a call: the caller gave up on it and starts over."""


tail = bytearray()


def tap_byte():
    b = byte()
    tail.append(b)
    del tail[:-4]
    if tail == b'ATZ\r':
        raise Reset()
    return b


def command_line():
    line = bytearray()
    while True:
        b = byte()
        if echo:
            send(bytes([b]))
        if b == CR:
            return line.decode('latin-1')
        if b != 0x0A:
            line.append(b)


def serve_terminal():
    """One TAP session after CONNECT; returns when the call ends."""
    # The caller sends CR until it hears ID=.
    while tap_byte() != CR:
        pass
    send(b'ID=')
    # ESC PG1 <password> CR
    data = bytearray()
    while True:
        b = tap_byte()
        if b == CR:
            if data:
                break
            continue
        data.append(b)
    if data[:4] != bytes([ESC]) + b'PG1':
        note(error='bad log-on', raw=data.hex())
        send(b'\r\x1b\x04\r')
        return
    given = data[4:].decode('latin-1')
    note(logon='PG1', password=given)
    if password is not None and given != password:
        send(b'\r\x1b\x04\r')
        return
    send(b'110 1.8\r\r\x06\r\x1b[p\r')
    global nak_left
    fields, chunks, first = bytearray(), [], True
    while True:
        b = tap_byte()
        if b == EOT:
            tap_byte()  # its CR
            parts = [unescape(p) for p in bytes(fields).split(b'\r')]
            note(page={'id': parts[0].decode('latin-1'),
                       'message': (parts[1] if len(parts) > 1 else b'').decode('latin-1'),
                       'chunks': chunks})
            send(b'115 Messages accepted\r\x1b\x04\r')
            return
        if b != STX:
            continue
        block = bytearray([STX])
        while block[-1] not in (ETX, US):
            block.append(byte())
        given_sum = bytes([byte(), byte(), byte()])
        byte()  # CR
        ok = checksum(block) == given_sum
        # Fields end at a bare CR; a CR inside the text travels as SUB M.
        raw = bytes(block[1:-1])
        text = raw.split(b'\r', 1)[1] if first and b'\r' in raw else (b'' if first else raw)
        if block[-1] == ETX and text.endswith(b'\r'):
            text = text[:-1]
        body_text = unescape(text)
        note(block=body_text.decode('latin-1'), end='ETX' if block[-1] == ETX else 'US', checksum_ok=ok)
        if not ok:
            send(b'\r\x15\r')
            continue
        if nak_left:
            nak_left -= 1
            note(nak=len(chunks) + 1)
            send(b'\r\x15\r')
            continue
        if rs:
            note(rs=len(chunks) + 1)
            send(b'\r\x1e\r')
            continue
        if ack_delay:
            time.sleep(ack_delay)
        fields += raw
        chunks.append(len(body_text))
        first = False
        send(b'211 Page accepted\r\x06\r')


with open(device_file + '.tmp', 'w') as f:
    f.write(os.ttyname(slave))
os.rename(device_file + '.tmp', device_file)

while True:
    line = command_line()
    upper = line.upper()
    if not upper.startswith('AT'):
        continue
    # How the caller set the port up: its speed, and whether it strips the eighth bit (seven data bits).
    attrs = termios.tcgetattr(slave)
    speeds = {getattr(termios, 'B%d' % n): n for n in (300, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200)}
    note(cmd=line, speed=speeds.get(attrs[5], 0), seven_bits=bool(attrs[0] & termios.ISTRIP))
    if upper == 'ATZ':
        echo = True
        send(b'\r\nOK\r\n')
    elif 'E0' in upper and not upper.startswith('ATD'):
        echo = False
        send(b'\r\nOK\r\n')
    elif upper.startswith('ATD'):
        if busy_left:
            busy_left -= 1
            send(b'\r\nBUSY\r\n')
        elif line.endswith(';'):
            send(b'\r\nOK\r\n')
        else:
            send(b'\r\nCONNECT 2400\r\n')
            if not silent:
                try:
                    serve_terminal()
                except Reset:
                    note(cmd='ATZ')
                    echo = True
                    send(b'\r\nOK\r\n')
    else:
        send(b'\r\nOK\r\n')
