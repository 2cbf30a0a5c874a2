#!/usr/bin/env python3
# Builds actions.lst files with struct, independently of the C++ reader and writer.
#   argv: key mode; mode is v5, v6, v7 (profiles holding every action kind, every stored field set to
#   a distinct non-zero value, reserved bytes and strings included), dups (a version 7 file whose
#   later profiles repeat a name or an id), top (a version 7 file whose LastID and one profile's id are
#   0x7FFFFFFF), v3 or v4 (the oldest layout: bit-mask records with
#   separators, strings without a key), edit (a version 7 file like v7 whose every field holds a value
#   its control in the action editor can show: existing template, folder and schedule ids, list indexes
#   in range, flags 0 or 1, full file names), or read (argv[3] a folder: each *.lst file in it read back,
#   printed as "FILE <name>" followed by its P, A and F lines), or json (argv: key json 0 path; a version
#   7 file printed back as JSON).
# Prints "FILE <hex>", "LASTID <n>", then per expected profile "P <id> <name hex> <bad> <good>" and per
# action "A <b|g> <kind>" followed by "F <field> <kind> <value>" lines (s text hex, i integer,
# d float, r bytes hex).
import struct
import sys

KEY = sys.argv[1].encode()
MODE = sys.argv[2]

COMMON = ("S Name; RS ReservedText; B BadList; I StartAfter; I RepeatCount; I ScheduleId; B UseSchedule; "
          "I PairedBadAction; B ConditionMode; S Expression; R7 CommonReserved")
SERVICE = "S Computer; S Service; S Parameters; S Username; S Password; B UseUser; R16 Reserved"
KINDS = {
    0: "R16 Reserved",
    1: "S SoundFile; W WakeUp; R16 Reserved",
    2: "RS ReservedStr1; B ContainingFolder; B RecursionMode; I FolderId; R16 Reserved",
    3: "S CommandLine; I ShowWindow; R16 Reserved",
    4: "S From; S To; S Subject; RS ReservedStr1; S AttachFile; I MailTemplateId; B AttachMode; T16 Reserved",
    5: "S AccessNumber; S Password; S PagerId; RS ReservedStr1; I BlockSize; I Parity; I MailTemplateId; R16 Reserved",
    6: ("S Server; S Username; S Password; S PagerId; RS ReservedStr1; RS ReservedStr2; RS ReservedStr3; W Port; "
        "B Login; I MailTemplateId; I Level; I Alert; R24 Reserved"),
    7: "S PagerNumber; S Message; S Termination; I Delay; R16 Reserved",
    8: SERVICE,
    9: SERVICE,
    10: SERVICE,
    11: "S Computer; S Message; I Seconds; B Method; B Force; R16 Reserved",
    12: "B Method; B Force; R16 Reserved",
    13: "S ScriptFile; R16 Reserved",
    14: ("S Connection; S Username; S Password; RS ReservedStr1; RS ReservedStr2; R1 Reserved1; B SavePassword; "
         "B ShowWindow; I Retries; R16 Reserved2"),
    15: "S Server; S Message; RS ReservedStr1; RS ReservedStr2; W Port; B Facility; B Severity; R16 Reserved",
    16: "S Datasource; S Login; S Password; S SQLQuery; RS ReservedStr1; RS ReservedStr2; I Timeout; R16 Reserved",
    17: ("S Server; S InitPacket; S FinalPacket; RS ReservedStr1; RS ReservedStr2; W Port; B Protocol; I Wait; "
         "R16 Reserved"),
    18: "R9 Reserved",
    19: "B Mode; D NewInterval; I Percentage; R16 Reserved",
    20: ("S Agent; S Community; S OID; S Value; RS ReservedStr1; RS ReservedStr2; I Timeout; I Retries; "
         "R16 Reserved"),
    21: ("S SenderName; S SenderEmail; S Subject; S ICQNumber; RS ReservedStr1; RS ReservedStr2; "
         "I MailTemplateId; R16 Reserved"),
    22: "S Connection; RS ReservedStr1; RS ReservedStr2; R16 Reserved",
    23: ("S Destination; S Agent; S Community; S Enterprise; S VariableOID; S Value; RS ReservedStr1; "
         "RS ReservedStr2; R4 Reserved1; I GenericTrap; I SpecificTrap; I ValueType; R16 Reserved2"),
    24: ("S Computer; S LogName; S Source; RS ReservedStr1; S Description; S Username; S Password; "
         "RS ReservedStr2; RS ReservedStr3; I EventType; I EventId; R4 Reserved1; B UseUser; R16 Reserved2"),
}

OUT = []


def keyed(b, key):
    if not key:
        return b
    out = bytearray(b)
    k = 1 % len(key)
    for i in range(len(out)):
        out[i] ^= key[k]
        k = (k + 1) % len(key)
    return bytes(out)


def string(text, key=KEY):
    b = text.encode("utf-8") if isinstance(text, str) else text
    return struct.pack("<i", len(b)) + keyed(b, key)


SEED = [0]


def fill(layout, overrides, fields):
    """The record of a layout with every field set to a new value; overrides name fixed values."""
    rec = b""
    for item in [x.strip() for x in layout.split(";")]:
        kind, name = item.split()
        SEED[0] += 1
        n = SEED[0]
        v = overrides.get(name)
        if v is None and EDIT is not None:
            v = EDIT(CURRENT_KIND[0], name, n, kind)
        if kind in ("S", "RS"):
            v = v if v is not None else "%s %d \u00e4\u20ac" % (name, n)
            rec += string(v)
            fields.append((name, "s", v.encode().hex()))
        elif kind[0] in "RT":
            w = int(kind[1:])
            v = bytes(((n * 29 + i * 11) % 255) + 1 for i in range(w))
            rec += v * (2 if kind[0] == "T" else 1)
            fields.append((name, "r", v.hex()))
        elif kind == "B":
            v = v if v is not None else (n * 37) % 254 + 2
            rec += struct.pack("<B", v)
            fields.append((name, "i", str(v)))
        elif kind == "W":
            v = v if v is not None else (n * 613) % 65000 + 2
            rec += struct.pack("<H", v)
            fields.append((name, "i", str(v)))
        elif kind == "I":
            v = v if v is not None else -(n * 100019) if n % 2 else n * 7919
            rec += struct.pack("<i", v)
            fields.append((name, "i", str(v)))
        elif kind == "D":
            v = n / 1440.0
            rec += struct.pack("<d", v)
            fields.append((name, "d", repr(v)))
        else:
            raise SystemExit("bad layout item " + item)
    return rec


EDIT = None
CURRENT_KIND = [None]


def action(kind, bad):
    fields = []
    CURRENT_KIND[0] = "common-bad" if bad else "common-good"
    rec = struct.pack("<B", kind) + fill(COMMON, {"BadList": 1 if bad else 0}, fields)
    CURRENT_KIND[0] = kind
    rec += fill(KINDS[kind], {}, fields)
    OUT.append("A %s %d" % ("b" if bad else "g", kind))
    OUT.extend("F %s %s %s" % f for f in fields)
    return rec


def profile(name, pid, bad_kinds, good_kinds, expected=True):
    global OUT
    saved = OUT
    if not expected:
        OUT = []
    reserved = bytes((100 + pid + i) % 256 for i in range(16))
    OUT.append("P %d %s %d %d" % (pid, name.encode().hex(), len(bad_kinds), len(good_kinds)))
    rec = string(name) + struct.pack("<i", pid) + reserved
    rec += struct.pack("<ii", len(bad_kinds), len(good_kinds))
    for k in bad_kinds:
        rec += action(k, True)
    for k in good_kinds:
        rec += action(k, False)
    OUT = saved
    return rec


def current(version):
    profiles = [
        profile("Alpha \u00e9", 5, list(range(0, 13)), list(range(13, 25))),
        profile("Beta", 9, list(range(24, 11, -1)), list(range(11, -1, -1))),
        profile("Empty", 3, [], []),
    ]
    head = struct.pack("<HH", version, len(profiles))
    last_id = 9
    if version >= 7:
        last_id = 12
        head += struct.pack("<i", last_id)
    return head + b"".join(profiles), last_id


def dups():
    profiles = [
        profile("Alpha", 5, [4], [1]),
        profile("aLPHA", 6, [0], [], expected=False),   # the name again, other letter case
        profile("Gamma", 5, [2], [], expected=False),   # the id again
        profile("Delta", 7, [], [18]),
    ]
    return struct.pack("<HHi", 7, len(profiles), 2) + b"".join(profiles), 7


def top():
    profiles = [
        profile("Low", 1, [4], []),
        profile("Top", 0x7FFFFFFF, [], [1]),
        profile("Three", 3, [], []),
    ]
    return struct.pack("<HHi", 7, len(profiles), 0x7FFFFFFF) + b"".join(profiles), 0x7FFFFFFF


# --- the oldest layout -------------------------------------------------------------------------

LEGACY_NAMES = ["Show popup window", "Play sound", "Generate reports", "Execute external program",
                "Send e-mail", "Send message to pager", "Send message to pager",
                "Send message to numeric pager", "Send message to numeric pager", "Restart service",
                "Remote reboot", "Reboot", "Execute script"]
LEGACY_KINDS = [0, 1, 2, 3, 4, 5, 5, 7, 7, 10, 11, 12, 13]
MAIL_TEMPLATE = int(sys.argv[3]) if len(sys.argv) > 3 and MODE != "read" else 0


def legacy_record(name, bad, good, tag, ends=None):
    """Fields 1..48 each followed by a separator; ends=43 or 45 stops there with separator 1."""
    f = {}
    parts = []
    seps = [13, 1, 0, 255]  # any value but at the two marked places is ignored

    def put(no, kind, value):
        f[no] = value
        if kind == "s":
            parts.append(string(value, b""))
        elif kind == "i":
            parts.append(struct.pack("<i", value))
        elif kind == "w":
            parts.append(struct.pack("<H", value))
        else:
            parts.append(struct.pack("<B", value))
        if no in (43, 45):
            sep = 1 if ends == no else 7
        else:
            sep = seps[no % len(seps)]
        parts.append(struct.pack("<B", sep))

    put(1, "s", name)
    put(2, "i", bad)
    put(3, "i", good)
    put(4, "s", tag + " bad.wav")
    put(5, "s", tag + " good.wav")
    put(6, "w", 1)
    put(7, "s", tag + " prog bad")
    put(8, "s", tag + " prog good")
    put(9, "s", tag + "@from")
    put(10, "s", tag + "@to")
    put(11, "s", tag + " subject")
    put(12, "b", 2)
    put(13, "s", tag + " attach.txt")
    for base in (14, 24):
        put(base, "s", "%s access %d" % (tag, base))
        put(base + 1, "s", "%s pw %d" % (tag, base))
        put(base + 2, "i", 40 + base)
        put(base + 3, "i", 1)
        put(base + 4, "s", "%s pager %d" % (tag, base))
        put(base + 5, "s", "%s number %d" % (tag, base))
        put(base + 6, "s", "%s bad msg %d" % (tag, base))
        put(base + 7, "s", "%s good msg %d" % (tag, base))
        put(base + 8, "s", "%s term %d" % (tag, base))
        put(base + 9, "i", base + 3)
    put(34, "b", 2)
    put(35, "b", 1)
    put(36, "s", tag + " remote")
    put(37, "s", tag + " remote message")
    put(38, "i", 3600)
    put(39, "b", 1)
    put(40, "b", 1)
    put(41, "s", tag + " svc computer")
    put(42, "s", tag + " svc name")
    put(43, "s", tag + " svc params")
    if ends != 43:
        put(44, "s", tag + " bad.nvs")
        put(45, "s", tag + " good.nvs")
        if ends != 45:
            put(46, "b", 1)
            put(47, "s", tag + " user")
            put(48, "s", tag + " secret")
    return b"".join(parts), f


def legacy_fields(bit, bad, f):
    g = lambda no, default: f.get(no, default)
    if bit == 1:
        return [("SoundFile", "s", g(4 if bad else 5, "")), ("WakeUp", "i", g(6, 0) if bad else 0)]
    if bit == 3:
        return [("CommandLine", "s", g(7 if bad else 8, "")), ("ShowWindow", "i", 1)]
    if bit == 4:
        return [("From", "s", g(9, "")), ("To", "s", g(10, "")), ("Subject", "s", g(11, "")),
                ("AttachMode", "i", g(12, 0)), ("AttachFile", "s", g(13, "")),
                ("MailTemplateId", "i", MAIL_TEMPLATE)]
    if bit in (5, 6):
        b = 14 if bit == 5 else 24
        return [("AccessNumber", "s", g(b, "")), ("Password", "s", g(b + 1, "")), ("BlockSize", "i", g(b + 2, 0)),
                ("Parity", "i", g(b + 3, 0)), ("PagerId", "s", g(b + 4, "")), ("MailTemplateId", "i", -1)]
    if bit in (7, 8):
        b = 19 if bit == 7 else 29
        return [("PagerNumber", "s", g(b, "")), ("Message", "s", g(b + 1 if bad else b + 2, "")),
                ("Termination", "s", g(b + 3, "")), ("Delay", "i", g(b + 4, 0))]
    if bit == 9:
        return [("Computer", "s", g(41, "")), ("Service", "s", g(42, "")), ("Parameters", "s", g(43, "")),
                ("UseUser", "i", g(46, 0)), ("Username", "s", g(47, "")), ("Password", "s", g(48, ""))]
    if bit == 10:
        return [("Computer", "s", g(36, "")), ("Message", "s", g(37, "")), ("Seconds", "i", g(38, 0)),
                ("Method", "i", g(39, 0)), ("Force", "i", g(40, 0))]
    if bit == 11:
        return [("Method", "i", g(34, 0)), ("Force", "i", g(35, 0))]
    if bit == 12:
        return [("ScriptFile", "s", g(44 if bad else 45, ""))]
    if bit == 2:
        return [("FolderId", "i", 0), ("RecursionMode", "i", 0), ("ContainingFolder", "i", 0)]
    return []


def expect_legacy(pid, name, bad, good, f):
    actions = []
    for bit in range(13):
        for is_bad, mask in ((True, bad), (False, good)):
            if mask & (1 << bit):
                actions.append((is_bad, bit))
    nbad = sum(1 for a in actions if a[0])
    OUT.append("P %d %s %d %d" % (pid, name.encode().hex(), nbad, len(actions) - nbad))
    for is_bad in (True, False):
        for a_bad, bit in actions:
            if a_bad != is_bad:
                continue
            OUT.append("A %s %d" % ("b" if is_bad else "g", LEGACY_KINDS[bit]))
            common = [("Name", "s", LEGACY_NAMES[bit]), ("BadList", "i", 1 if is_bad else 0),
                      ("StartAfter", "i", 1), ("RepeatCount", "i", 1), ("ScheduleId", "i", -1),
                      ("UseSchedule", "i", 0), ("PairedBadAction", "i", 0), ("ConditionMode", "i", 0),
                      ("Expression", "s", "")]
            for fname, kind, value in common + legacy_fields(bit, is_bad, f):
                if kind == "s":
                    value = value.encode().hex()
                OUT.append("F %s %s %s" % (fname, kind, value))


def legacy(version):
    body = b""
    records = [("Edge", 2, 17, "e", None), ("Full \u00fc", 0x1FFF, 0x1FFF, "f", None),
               ("Short43", 0x1200, 0x1200, "s", 43), ("Short45", 0x1200, 0x1000, "t", 45),
               ("EDGE", 1, 1, "x", None)]  # the name again: dropped
    pid = 0
    for name, bad, good, tag, ends in records:
        rec, f = legacy_record(name, bad, good, tag, ends)
        body += rec
        if name != "EDGE":
            pid += 1
            expect_legacy(pid, name, bad, good, f)
    return struct.pack("<HH", version, 77) + body, pid


# --- values the action editor can show -----------------------------------------------------------
# The editor test provides mail templates 1..3, folders 0..3, schedules 1..3 and, for a good action,
# bad actions 0..2 to depend on.
EDIT_INTS = {
    "StartAfter": lambda n: 2 + n % 200, "RepeatCount": lambda n: -1 if n % 3 == 0 else 2 + n % 200,
    "ScheduleId": lambda n: 1 + n % 3, "UseSchedule": lambda n: n % 2, "ConditionMode": lambda n: n % 3,
    "WakeUp": lambda n: 1, "ContainingFolder": lambda n: n % 2, "RecursionMode": lambda n: n % 3,
    "FolderId": lambda n: 1 + n % 3, "ShowWindow": lambda n: [0, 3, 2, 7, 4][n % 5],
    "MailTemplateId": lambda n: 1 + n % 3, "AttachMode": lambda n: 2, "BlockSize": lambda n: 5 + n % 4000,
    "Parity": lambda n: n % 2, "Port": lambda n: 1 + n % 65000, "Login": lambda n: n % 2,
    "Level": lambda n: n % 12, "Alert": lambda n: n % 2, "Delay": lambda n: 2 + n % 290,
    "UseUser": lambda n: n % 2, "Seconds": lambda n: n * 7 % 360000, "Method": lambda n: n % 2,
    "Force": lambda n: 1 - n % 2, "SavePassword": lambda n: n % 2, "Retries": lambda n: 2 + n % 14,
    "Facility": lambda n: n % 256, "Severity": lambda n: n % 8, "Timeout": lambda n: 2 + n % 290,
    "Protocol": lambda n: n % 2, "Mode": lambda n: n % 3, "Percentage": lambda n: 1 + n * 13 % 9999,
    "GenericTrap": lambda n: 6, "ValueType": lambda n: 2, "EventType": lambda n: n % 3,
    "EventId": lambda n: n * 11 % 65536,
}


def edit_value(kind, name, n, layout_kind):
    if layout_kind[0] in "RT":
        return None
    if kind in ("common-bad", "common-good"):
        if name == "PairedBadAction":
            return 0 if kind == "common-bad" else 1 + n % 3
        if name == "BadList":
            return None
    if kind == 12 and name == "Method":
        return n % 4
    if kind == 5 and name == "Timeout":
        return None
    if kind == 14 and name == "ShowWindow":
        return n % 2
    if kind == 20 and name == "Timeout":
        return 1 + n % 60000
    if kind == 20 and name == "Retries":
        return 1 + n % 16
    if kind == 24 and name == "Username":
        return "User %d" % n
    if name in ("SoundFile", "AttachFile", "ScriptFile"):
        return "/srv/norvane/%s %d \u00e4.bin" % (name, n)
    f = EDIT_INTS.get(name)
    return f(n) if f and layout_kind not in ("S", "RS") else None


def read_string(data, pos):
    n = struct.unpack_from("<i", data, pos)[0]
    return keyed(data[pos + 4:pos + 4 + n], KEY).decode("utf-8"), pos + 4 + n


def read_layout(layout, data, pos):
    for item in [x.strip() for x in layout.split(";")]:
        kind, name = item.split()
        if kind in ("S", "RS"):
            v, pos = read_string(data, pos)
            OUT.append("F %s s %s" % (name, v.encode().hex()))
        elif kind[0] in "RT":
            w = int(kind[1:])
            OUT.append("F %s r %s" % (name, data[pos:pos + w].hex()))
            pos += w * (2 if kind[0] == "T" else 1)
        elif kind == "B":
            OUT.append("F %s i %d" % (name, data[pos]))
            pos += 1
        elif kind == "W":
            OUT.append("F %s i %d" % (name, struct.unpack_from("<H", data, pos)[0]))
            pos += 2
        elif kind == "I":
            OUT.append("F %s i %d" % (name, struct.unpack_from("<i", data, pos)[0]))
            pos += 4
        elif kind == "D":
            OUT.append("F %s d %r" % (name, struct.unpack_from("<d", data, pos)[0]))
            pos += 8
    return pos


def read_file(data):
    version, count = struct.unpack_from("<HH", data, 0)
    pos = 4
    if version >= 7:
        pos += 4
    for _ in range(count):
        name, pos = read_string(data, pos)
        pid = struct.unpack_from("<i", data, pos)[0]
        pos += 4 + 16
        nbad, ngood = struct.unpack_from("<ii", data, pos)
        pos += 8
        OUT.append("P %d %s %d %d" % (pid, name.encode().hex(), nbad, ngood))
        for i in range(nbad + ngood):
            kind = data[pos]
            pos += 1
            OUT.append("A %s %d" % ("b" if i < nbad else "g", kind))
            pos = read_layout(COMMON, data, pos)
            pos = read_layout(KINDS[kind], data, pos)
    if pos != len(data):
        raise SystemExit("trailing bytes")


def read_json(path):
    """Reads a version 7 actions.lst back with the same layouts (the editors' tests read what they wrote)."""
    data = open(path, "rb").read()
    pos = [0]

    def take(n):
        if pos[0] + n > len(data):
            raise SystemExit("file ends early")
        b = data[pos[0]:pos[0] + n]
        pos[0] += n
        return b

    def num(fmt):
        return struct.unpack("<" + fmt, take(struct.calcsize("<" + fmt)))[0]

    def text():
        return keyed(take(num("i")), KEY).decode("utf-8")

    def record(layout, out):
        for item in [x.strip() for x in layout.split(";")]:
            kind, name = item.split()
            if kind in ("S", "RS"):
                out[name] = text()
            elif kind[0] in "RT":
                w = int(kind[1:])
                out[name] = take(w).hex()
                if kind[0] == "T":
                    take(w)
            elif kind == "B":
                out[name] = num("B")
            elif kind == "W":
                out[name] = num("H")
            elif kind == "I":
                out[name] = num("i")
            elif kind == "D":
                out[name] = num("d")

    version, count = num("H"), num("H")
    last_id = num("i")
    profiles = []
    for _ in range(count):
        p = {"name": text(), "id": num("i"), "reserved": take(16).hex(), "bad": [], "good": []}
        nbad, ngood = num("i"), num("i")
        for lst, n in (("bad", nbad), ("good", ngood)):
            for _ in range(n):
                a = {"kind": num("B")}
                record(COMMON, a)
                record(KINDS[a["kind"]], a)
                p[lst].append(a)
        profiles.append(p)
    return {"version": version, "lastid": last_id, "profiles": profiles, "rest": len(data) - pos[0]}


if MODE == "json":
    import json
    print(json.dumps(read_json(sys.argv[4]), sort_keys=True))
    sys.exit(0)

if MODE == "read":
    import os
    for fname in sorted(os.listdir(sys.argv[3])):
        if fname.endswith(".lst"):
            OUT.append("FILE " + fname)
            with open(os.path.join(sys.argv[3], fname), "rb") as fh:
                read_file(fh.read())
    print("\n".join(OUT))
    sys.exit(0)

if MODE == "edit":
    EDIT = edit_value
    data, last = current(7)
elif MODE in ("v5", "v6", "v7"):
    data, last = current(int(MODE[1]))
elif MODE == "dups":
    data, last = dups()
elif MODE == "top":
    data, last = top()
elif MODE in ("v3", "v4"):
    data, last = legacy(int(MODE[1]))
else:
    raise SystemExit("unknown mode " + MODE)
print("FILE " + data.hex())
print("LASTID %d" % last)
print("\n".join(OUT))
