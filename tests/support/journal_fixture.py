#!/usr/bin/env python3
"""Journal files for the event-log tests.

  journal_fixture.py write OUT.journal      entries as JSON lines on stdin; appends when OUT exists
  journal_fixture.py match OUT.journal      the entries an event-log test reports, from journalctl's JSON

write: each line is an object with t (microseconds since 1970), host, and optionally ident, source,
prio, id, type, uid, transport, msg. They are written in the journal export format and turned into a
journal file by systemd-journal-remote (fixed boot id, monotonic time growing with t).

match: stdin is one JSON object {"rec": {...}, "after": cursor or null}; prints the MESSAGE of every
entry newer than the cursor that the test's checks accept, oldest first, one per line. Written from the
rules of the check, independently of the C++ code: source (EVENT_SOURCE, else SYSLOG_IDENTIFIER) equal
ignoring case; computer and id lists as CR LF lines; description lines; type by EVENT_TYPE or PRIORITY.
"""
import json
import subprocess
import sys

REMOTE = "/lib/systemd/systemd-journal-remote"
BOOT = "0123456789abcdef0123456789abcdef"


def field(name, value):
    value = str(value).encode()
    if b"\n" in value:  # binary form: name, LF, 64-bit little-endian length, bytes, LF
        return name.encode() + b"\n" + len(value).to_bytes(8, "little") + value + b"\n"
    return name.encode() + b"=" + value + b"\n"


def write(out):
    export = b""
    for line in sys.stdin:
        if not line.strip():
            continue
        e = json.loads(line)
        export += field("__REALTIME_TIMESTAMP", e["t"])
        export += field("__MONOTONIC_TIMESTAMP", e.get("mono", e["t"] // 1000))
        export += field("_BOOT_ID", BOOT)
        export += field("_HOSTNAME", e.get("host", "alpha"))
        for key, name in (("ident", "SYSLOG_IDENTIFIER"), ("source", "EVENT_SOURCE"), ("prio", "PRIORITY"),
                          ("id", "EVENT_ID"), ("type", "EVENT_TYPE"), ("uid", "_UID"),
                          ("transport", "_TRANSPORT")):
            if key in e:
                export += field(name, e[key])
        export += field("MESSAGE", e.get("msg", ""))
        export += b"\n"
    subprocess.run([REMOTE, "--output=" + out, "-"], input=export, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def event_type(e):
    if "EVENT_TYPE" in e and str(e["EVENT_TYPE"]).isdigit():
        return int(e["EVENT_TYPE"])
    if e.get("_TRANSPORT") == "audit":
        return 16 if "res=failed" in e.get("MESSAGE", "") else 8
    p = int(e["PRIORITY"]) if str(e.get("PRIORITY", "")).isdigit() else 6
    return 1 if p <= 3 else 2 if p == 4 else 4


def lines(text):
    return [x for x in text.split("\r\n") if x]


def accepted(rec, e):
    source = e.get("EVENT_SOURCE", e.get("SYSLOG_IDENTIFIER", ""))
    if rec.get("Source") and rec["Source"].lower() != source.lower():
        return False
    comp = e.get("_HOSTNAME", "").lower()
    comps = [x.lower() for x in rec.get("CompList", "").split("\r\n")]
    if rec.get("CheckComp") == 1 and comp not in comps:
        return False
    if rec.get("CheckComp") == 2 and comp in comps:
        return False
    eid = str(int(e["EVENT_ID"]) % 65536) if str(e.get("EVENT_ID", "")).isdigit() else "0"
    ids = rec.get("IDList", "").split("\r\n")
    if rec.get("CheckID") == 1 and eid not in ids:
        return False
    if rec.get("CheckID") == 2 and eid in ids:
        return False
    descr = lines(rec.get("DescrList", ""))
    found = [x for x in descr if x in e.get("MESSAGE", "")]
    mode = rec.get("CheckDescr", 0)
    if (mode == 1 and not found) or (mode == 2 and found) or (mode == 3 and len(found) != len(descr)):
        return False
    if rec.get("CheckType") == 1:
        index = {1: 0, 2: 1, 4: 2, 8: 3, 16: 4}.get(event_type(e))
        if index is None or not (rec.get("TypeSet", 0) >> index) & 1:
            return False
    return True


def match(out):
    query = json.load(sys.stdin)
    cmd = ["journalctl", "--file", out, "-o", "json", "--no-pager"]
    if query.get("after"):
        cmd += ["--after-cursor", query["after"]]
    printed = subprocess.run(cmd, check=True, capture_output=True, text=True).stdout
    for line in printed.splitlines():
        e = json.loads(line)
        if accepted(query["rec"], e):
            print(e.get("MESSAGE", ""))


if __name__ == "__main__":
    {"write": write, "match": match}[sys.argv[1]](sys.argv[2])
