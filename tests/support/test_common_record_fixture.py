#!/usr/bin/env python3
# Builds the common part of a test's record in the test-list file with struct, for list versions
# 8, 7, 6 and 5, followed by a ping parameter record and a sentinel.
# Usage: <key> <version> [checking|overfull|damaged]
import struct
import sys

KEY = sys.argv[1].encode()
VERSION = int(sys.argv[2])
CHECKING = len(sys.argv) > 3 and sys.argv[3] == "checking"
# More master entries and history entries than a test holds (damaged or foreign files).
OVERFULL = len(sys.argv) > 3 and sys.argv[3] == "overfull"
# Dates no calendar holds (huge, NaN, infinite) and the lowest agent id (damaged files).
DAMAGED = len(sys.argv) > 3 and sys.argv[3] == "damaged"
NAN = float("nan")
INF = float("inf")


def keyed(b):
    out = bytearray(b)
    if KEY:
        k = 1 % len(KEY)
        for i in range(len(out)):
            out[i] ^= KEY[k]
            k = (k + 1) % len(KEY)
    return bytes(out)


def s(text):
    b = text.encode("utf-8")
    return struct.pack("<i", len(b)) + keyed(b)


r = b""
r += s("Web server") + s("first\r\nsecond") + s("Workdays") + s("Mail admin")
r += s("http://intra/wiki") + s("/var/log/web-%ddmmyyyy%.txt")
r += struct.pack("<B", 2)                       # PrivLogMode
r += struct.pack("<dd", 0.0125, 0.5)            # Interval, SavedInterval
r += struct.pack("<ii", 4, 6)                   # ScheduleId, AlertProfileId
r += struct.pack("<B", 0)                       # Disabled
r += struct.pack("<H", 5)                       # ReportExclusion
r += struct.pack("<ii", 42, 7)                  # TestId, FolderId
r += struct.pack("<dd", *((1e103, NAN) if DAMAGED else (45000.5, 45001.25)))  # CreatedTime, ModifiedTime
r += struct.pack("<BB", 1, 0)                   # UnknownIsBad, ReverseAlert
r += struct.pack("<i", 25 if OVERFULL else 2)   # MasterCount
masters = [(11, 1), (12, 3)] + [(0, 0)] * 18
for mid, cond in masters:
    r += struct.pack("<iB3x", mid, cond)
r += struct.pack("<BBBBBBB", 1, 0, 1, 1, 0, 0, 0)  # SyncCounters .. MonthlyMode
r += struct.pack("<ii", 3, 14)                  # ScheduleDayWeek, ScheduleDayMonth
r += struct.pack("<dd", 0.25, 0.75)             # ScheduleTimeWeek, ScheduleTimeMonth
r += bytes((i * 5 + 3) % 256 for i in range(52))  # Reserved
AGENT = -2147483648 if DAMAGED else 9
if VERSION >= 7:
    r += struct.pack("<B", 3) + struct.pack("<d", 40100.5) + struct.pack("<i", AGENT)
else:
    r += struct.pack("<i", AGENT) + struct.pack("<B", 3) + struct.pack("<d", -INF if DAMAGED else 40100.5)
r += struct.pack("<B", 5 if CHECKING else 8)    # Status
r += s("checking" if CHECKING else "No route") + s("15 ms")
r += struct.pack("<i", 4)                       # Recurrences
r += struct.pack("<B", 1)                       # LastStatus
r += struct.pack("<dd", *((INF, -1e20) if DAMAGED else (45002.5, 45000.75)))  # LastTestTime, FirstTestTime
r += struct.pack("<idiii", 100, 1.5, 10, 85, 5)  # TestsCount, TotalTime, Failed, Passed, Unknown
r += struct.pack("<dddd", 1.25, 0.125, 0.0625, 3e6 if DAMAGED else 45002.25)  # Alive, Dead, Unknown, StatusChangedTime
r += struct.pack("<iid", 6, 80, 17.5)           # StatusChanges, RepliesCount, AverageReply
if VERSION <= 5:
    r += struct.pack("<ii", -3, 300000)
else:
    r += struct.pack("<qq", -3, 5000000000)
if VERSION >= 7:
    r += struct.pack("<B", 1) + s("%t1% and %t2%") + s("Bad")
    r += struct.pack("<dd", 1.5, -2.5)          # Reserved2, Reserved3
    entries = [(45002.5, 8, "No route"), (45002.4, 1, "15 ms")]
    if OVERFULL:
        entries = [(45002.0 - i, 1, "entry %d" % i) for i in range(12)]
    if DAMAGED:
        entries = [(1e103, 8, "No route"), (45002.4, 1, "15 ms")]
    r += struct.pack("<B", len(entries))
    for when, status, reply in entries:
        r += struct.pack("<dB", when, status) + s(reply)
# ping record and a sentinel
r += s("gate") + struct.pack("<iH", 750, 2) + b"\x01" + struct.pack("<iBH", 30, 1, 64) + bytes(range(1, 16))
r += struct.pack("<i", 0x5EA7)
print(r.hex())
