#!/usr/bin/env python3
# Builds whole test-list files with struct, independently of the C++ writer: signature, version,
# folder block and test block for versions 5, 6, 7 and 8, or legacy fixed records.
# Usage: test_list_fixture.py <out file> <version 5..8 | legacy | bare> [cut after n tests | -] [damage]
# With a cut the file ends after the n-th test record while its count still announces all of them,
# as a copy broken off part way leaves it. A damage of versions 5..8 changes the whole file: "lower"
# stores the test count one below the tests written, "-1" and "0x80000000" store that count instead,
# "append" puts bytes after the last test, "orphan" gives the folder "Mail" a parent that is not there,
# "rootparent" stores the root's parent id -1 with its first byte 00 (00 FF FF FF), "nofolders" stores a
# folder count of 0 and no folder record (the tests as always), "dupzero" stores the folder "Servers" with
# the root's id 0 (its parent the root, so it names itself), "rootmax" stores the root's id as 0x7FFFFFFF.
# "bare" is a small list of version 8 as the program saves one it made (four folders and six ping tests,
# every field not set zero or empty); its damage "rootname" stores the root name's length with its second
# byte 01 (4 becomes 260: the name takes the next 256 bytes, and the folders after it are read from there).
# Writes the file and prints what a reader must find, one value per line:
#   L <name> <value>                       list values (counts, last ids)
#   D <folder> <name> <kind> <value>       folder fields
#   T <test> <name> <kind> <value>         common test fields as loaded
#   P <test> <field> <kind> <value>        parameter record fields
# kinds: s text as hex, i integer, d float.
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_records_fixture as recs  # noqa: E402

KEY = b"ALgbVivHN8amEpLAErXIDljqhbnKyUEGZXWQs65m3hngapyNcJnEGyqP5"
recs.KEY = KEY
OUT = sys.argv[1]
MODE = sys.argv[2]
CUT = int(sys.argv[3]) if len(sys.argv) > 3 and sys.argv[3] != "-" else None
DAMAGE = sys.argv[4] if len(sys.argv) > 4 else None

lines = []


def emit(*parts):
    lines.append(" ".join(str(p) for p in parts))


def s(text):
    return recs.string(text)


def hx(text):
    return text.encode("utf-8").hex()


# ---------------------------------------------------------------- folders

def default_column(pos):
    width = 120 if pos == 37 else 80
    visible = 1 if pos <= 32 else 0
    centred = 0 if pos in (0, 4, 8, 9, 10, 11, 12, 13, 14, 29, 31, 32, 33, 34, 35, 36, 37) else 1
    return pos, width, visible, centred


def bare_folder(name, fid, parent):
    """A folder of version 8 as the program saves one it made: the root inheriting columns, colours and
    reports, any other folder nothing; every other field zero or empty."""
    inherit = 1 if parent == -1 else 0
    b = s(name) + s("") * 3 + struct.pack("<ii", fid, parent) + bytes(17) + bytes([inherit] * 3) + bytes(576)
    b += bytes(4 + 20 + 4 + 1 + 4) + (bytes(5) + s("")) * 6 + bytes(1 + 4 + 1 + 15 + 65 + 22 + 5)
    return b


def bare_ping(title, tid, folder_id):
    """A ping test of version 8 as the program saves a new one: its title, host, interval and time-out,
    every other field zero or empty."""
    b = struct.pack("<i", 0) + s(title) + s("") * 5 + struct.pack("<Bddii", 0, 60 / 86400.0, 0.0, 0, 0)
    b += struct.pack("<BHiidd", 0, 0, tid, folder_id, 0.0, 0.0) + bytes(2 + 4 + 160 + 7 + 8 + 16 + 52)
    b += struct.pack("<Bdi", 0, 0.0, 0) + struct.pack("<B", 0) + s("") + s("")
    b += bytes(4 + 1 + 16 + 4 + 8 + 12 + 32 + 8 + 8 + 16) + struct.pack("<B", 0) + s("") + s("") + bytes(16 + 1)
    b += s("127.0.0.1") + struct.pack("<iHBiBH", 1000, 0, 0, 0, 0, 0) + bytes(15)
    return b


def bare_nvl():
    """A list of version 8 as the program saves the one it made: Root > Servers > Web, Root > Desktops,
    six ping tests."""
    folders = [("Root", 0, -1), ("Servers", 1, 0), ("Web", 2, 1), ("Desktops", 3, 0)]
    out = s("YQNVL") + struct.pack("<Hii", 8, len(folders), 3)
    for name, fid, parent in folders:
        out += bare_folder(name, fid, parent)
    tests = [("gateway", 0), ("web1", 1), ("db1", 1), ("web1", 2), ("web2", 2), ("pc1", 3)]
    out += struct.pack("<ii", len(tests), len(tests))
    for tid, (title, folder_id) in enumerate(tests, 1):
        out += bare_ping(title, tid, folder_id)
    emit("L", "FolderCount", len(folders))
    emit("L", "TestCount", len(tests))
    return out


def folder(version, index, name, fid, parent, stored_parent=None, stored_id=None):
    b = s(name) + s("comment of %s\r\nline 2" % name) + s("res-a %d" % fid) + s("res-b %d" % fid)
    b += struct.pack("<ii", fid if stored_id is None else stored_id, parent if stored_parent is None else stored_parent)
    b += struct.pack("<B", 40 + fid)                       # reserved byte
    b += bytes((fid * 3 + i) % 256 for i in range(16))     # reserved
    inh_cols, inh_colors, inh_reports = (fid % 2, (fid + 1) % 2, 1 if parent != -1 else 0)
    b += struct.pack("<BBB", inh_cols, inh_colors, inh_reports)
    cols = []
    for pos in range(48):
        if pos == 5 and version < 8:
            cols.append((9, -1, 1, 1))                     # not set: defaults of the position
        else:
            cols.append(((pos * 5) % 38, 30 + pos + fid, pos % 2, (pos + 1) % 2))
        fid_, width, vis, cen = cols[-1]
        b += struct.pack("<B3siBB2s", fid_, bytes([pos, 0, fid]), width, vis, cen, bytes([7, pos]))
    b += struct.pack("<i", 3)                              # SortKeyCount
    for k in range(10):
        b += struct.pack("<BB", (k * 4 + fid) % 38, k % 2)
    b += struct.pack("<i", 100 + fid)                      # PaletteId
    b += struct.pack("<Bi", 1, 15 + fid)                   # AutoCreate, Interval
    for slot in range(6):
        b += struct.pack("<Bi", slot % 2, 200 + slot) + s("rep%d-%%ddmm%%.htm" % slot)
    b += struct.pack("<B", 1)                              # RunActions
    if version >= 7:
        b += struct.pack("<i", 300 + fid)
    else:
        b += s("old action profile name")
    b += struct.pack("<B", 1)                              # ResetRunActions
    b += bytes((fid + i * 11) % 256 for i in range(15))
    b += bytes((fid + i * 13) % 256 for i in range(65))
    reset_dow = 3 if fid != 2 else 0                       # folder 2: "day of week 0"
    if version >= 6:
        # A folder whose day of week is 0 inherits the statistics settings when it has a parent,
        # whatever its flag says; the current version's file stores the flag it will get back.
        inh_stat = 1 if (reset_dow == 0 and version >= 8) else 0
        b += struct.pack("<BBdHHd", inh_stat, 2, 0.375, reset_dow, 17, 46000.25)
    if version >= 7:
        b += struct.pack("<iB", 400 + fid, 0)

    d = lambda n, k, v: emit("D", index, n, k, v)  # noqa: E731
    d("Name", "s", hx(name))
    d("Comment", "s", hx("comment of %s\r\nline 2" % name))
    d("ReservedStr1", "s", hx("res-a %d" % fid))
    d("Id", "i", fid)
    d("ParentId", "i", parent)
    d("Reserved1", "i", 40 + fid)
    d("InheritColumns", "i", inh_cols)
    d("InheritColors", "i", inh_colors)
    d("InheritReports", "i", inh_reports)
    for pos in (0, 5, 37, 47):
        fid_, width, vis, cen = cols[pos]
        if pos == 5 and version < 8:
            fid_, width, vis, cen = default_column(pos)
        d("Column%d" % pos, "s", struct.pack("<iiBB", fid_, width, vis, cen).hex())
    d("SortKeyCount", "i", 3)
    d("SortKey9", "i", ((9 * 4 + fid) % 38) * 2 + 1)
    d("PaletteId", "i", 100 + fid)
    d("Interval", "i", 15 + fid)
    d("Report3File", "s", hx("rep3-%ddmm%.htm"))
    d("Report5Profile", "i", 205)
    d("RunActions", "i", 1 if version >= 7 else 0)
    d("ActionProfileId", "i", 300 + fid if version >= 7 else -1)
    d("ResetRunActions", "i", 1 if version >= 7 else 0)
    d("ResetMode", "i", 2 if version >= 6 else 0)
    d("ResetDayOfWeek", "i", reset_dow if version >= 6 else 0)
    d("ResetTime", "d", 0.375 if version >= 6 else 0.0)
    d("LastResetTime", "d", 46000.25 if version >= 6 else 0.0)
    d("ResetActionProfileId", "i", 400 + fid if version >= 7 else -1)
    d("InheritComment", "i", 0 if version >= 7 else 1)
    stat_read = version >= 6 and reset_dow != 0
    d("InheritStatistics", "i", 0 if stat_read else (1 if parent != -1 else 0))
    d("Reserved4Last", "i", (fid + 64 * 13) % 256)
    return b


# ---------------------------------------------------------------- tests

def layout_for(version, method):
    if method == 1 and version < 7:
        return "S Host; W Port; I Timeout; R13"
    return recs.LAYOUTS[method]


def common(version, index, method, tid, folder_id):
    t = lambda n, k, v: emit("T", index, n, k, v)  # noqa: E731
    title = "Test %d of method %d" % (index, method)
    b = s(title) + s("line one\r\nline two %d" % index) + s("schedule name") + s("alert name")
    b += s("http://wiki/%d" % index) + s("/var/log/p%d.txt" % index)
    b += struct.pack("<B", index % 3)
    interval, saved = (index + 1) / 1440.0, 0.0
    b += struct.pack("<dd", interval, saved)
    b += struct.pack("<ii", 10 + index, 20 + index)
    b += struct.pack("<B", 0)                              # not disabled
    b += struct.pack("<H", 300 + index)
    b += struct.pack("<ii", tid, folder_id)
    b += struct.pack("<dd", 45000.5 + index, 45100.25 + index)
    b += struct.pack("<BB", 1, index % 2)
    b += struct.pack("<i", 1)
    for m in range(20):
        b += struct.pack("<iB3x", (tid + 1 if m == 0 else 0), (m == 0) * 2)
    b += struct.pack("<BBBBBBB", 1, 0, 1, index % 2, 2, 1, 0)
    b += struct.pack("<iidd", 4, 15, 0.25, 0.5)
    reserved = bytes((index * 7 + i) % 256 for i in range(52))
    b += reserved
    prev = 45500.125 + index
    if version >= 7:
        b += struct.pack("<Bdi", 2, prev, index % 4)
    else:
        b += struct.pack("<iBd", index % 4, 2, prev)
    status = [1, 2, 3, 7, 8, 0][index % 6]
    b += struct.pack("<B", status) + s("%d ms" % index) + s("%d ms" % (index + 1))
    b += struct.pack("<iB", index * 3, 7)                  # Recurrences, LastStatus
    b += struct.pack("<dd", 46000.5, 45000.75)
    b += struct.pack("<idiii", 100 + index, 1.5, 10, 85, 5)
    b += struct.pack("<dddd", 1.25, 0.125, 0.0625, 46000.25)
    b += struct.pack("<iid", 6, 80, 17.5)
    minr, maxr = -3, (5000000000 if version >= 6 else 300000) + index
    if version <= 5:
        b += struct.pack("<ii", minr, maxr)
    else:
        b += struct.pack("<qq", minr, maxr)
    if version >= 7:
        b += struct.pack("<B", 1) + s("%%t%d%%" % index) + s("Bad") + struct.pack("<dd", 1.5, -2.5)
        b += struct.pack("<B", 2)
        b += struct.pack("<dB", 46000.5, 8) + s("newest") + struct.pack("<dB", 46000.4, 1) + s("older")

    t("Title", "s", hx(title))
    t("Comment", "s", hx("line one\r\nline two %d" % index))
    t("RelatedURL", "s", hx("http://wiki/%d" % index))
    t("PrivateLog", "s", hx("/var/log/p%d.txt" % index))
    t("PrivLogMode", "i", index % 3)
    t("Interval", "d", repr(interval))
    t("ScheduleId", "i", 10 + index)
    t("AlertProfileId", "i", 20 + index)
    t("ReportExclusion", "i", 300 + index)
    t("TestId", "i", tid)
    t("FolderId", "i", folder_id)
    t("CreatedTime", "d", repr(45000.5 + index))
    t("ModifiedTime", "d", repr(45100.25 + index))
    t("UnknownIsBad", "i", 1)
    t("ReverseAlert", "i", index % 2)
    t("MasterCount", "i", 1)
    t("Master0", "i", tid + 1)
    t("Condition0", "i", 2)
    t("UsePrivateLog", "i", index % 2)
    t("ScheduleMode", "i", 2)
    t("WeeklyMode", "i", 1)
    t("ScheduleDayMonth", "i", 15)
    t("ScheduleTimeMonth", "d", "0.5")
    t("Reserved", "s", reserved.hex())
    t("CommLogMode", "i", 2)
    t("PrevStatusChangedTime", "d", repr(prev))
    t("AgentId", "i", index % 4 - 1)
    t("Status", "i", status)
    t("Reply", "s", hx("%d ms" % index))
    t("LastReply", "s", hx("%d ms" % (index + 1)))
    t("Recurrences", "i", index * 3)
    t("LastStatus", "i", 7)
    t("LastTestTime", "d", "46000.5")
    t("FirstTestTime", "d", "45000.75")
    t("TestsCount", "i", 100 + index)
    t("TotalTime", "d", "1.5")
    t("FailedCount", "i", 10)
    t("PassedCount", "i", 85)
    t("UnknownCount", "i", 5)
    t("AliveTime", "d", "1.25")
    t("UnknownTime", "d", "0.0625")
    t("StatusChangedTime", "d", "46000.25")
    t("StatusChanges", "i", 6)
    t("RepliesCount", "i", 80)
    t("AverageReply", "d", "17.5")
    t("MinReply", "i", minr)
    t("MaxReply", "i", maxr)
    t("DependsOn", "i", 1 if version >= 7 else 0)
    t("DpExpression", "s", hx("%%t%d%%" % index) if version >= 7 else "")
    t("Reserved3", "d", "-2.5" if version >= 7 else "0.0")
    t("HistoryCount", "i", 2 if version >= 7 else 0)
    t("History1Reply", "s", hx("older") if version >= 7 else "")
    return b


def nvl(version):
    out = s("YQNVL") + struct.pack("<H", version)
    folders = [("Root", 0, -1), ("Servers", 1, 0), ("Web", 2, 1), ("Mail", 5, 7 if DAMAGE == "orphan" else 0)]
    out += struct.pack("<i", 0 if DAMAGE == "nofolders" else len(folders))
    if version >= 8:
        out += struct.pack("<i", 9)
    stored_ids = {"dupzero": {"Servers": 0}, "rootmax": {"Root": 0x7FFFFFFF}}.get(DAMAGE, {})
    for i, (name, fid, parent) in enumerate(folders):
        record = folder(version, i, name, fid, parent,
                        struct.unpack("<i", b"\x00\xff\xff\xff")[0] if DAMAGE == "rootparent" and parent == -1 else None,
                        stored_ids.get(name))
        if DAMAGE != "nofolders":
            out += record
    emit("L", "FolderCount", len(folders))
    emit("L", "FolderLastId", 9 if version >= 8 else 5)

    methods = [m for m in range(38) if not (m == 19 and version < 6)]
    stored = {"lower": len(methods) - 1, "-1": -1, "0x80000000": -0x80000000}.get(DAMAGE, len(methods))
    out += struct.pack("<i", stored)
    if version >= 8:
        out += struct.pack("<i", 500)
    for index, method in enumerate(methods):
        if CUT is not None and index >= CUT:
            break
        tid = 3 + index * 2
        out += struct.pack("<i", method)
        out += common(version, index, method, tid, [0, 1, 2, 5][index % 4])
        rec, fields = recs.record(method, layout_for(version, method))
        out += rec
        emit("T", index, "Method", "i", method)
        for name, kind, value in fields:
            if name:
                emit("P", index, name, kind, value)
    emit("L", "TestCount", len(methods) if CUT is None else min(CUT, len(methods)))
    emit("L", "TestLastId", 500 if version >= 8 else 3 + (len(methods) - 1) * 2)
    if DAMAGE == "append":
        out += b"\x07after the last test"
    return out


# ---------------------------------------------------------------- legacy records

LEGACY = {
    0: [(1138, "S", "Host"), (1260, "W", "Timeout"), (1262, "W", "Retries")],
    1: [(1138, "S", "Host"), (1260, "W", "Port")],
    2: [(1138, "S", "URL"), (1394, "B", "CheckCRC"), (1400, "L", "CRC"), (1498, "B", "is302ok"),
        (1499, "B", "CheckContents"), (1500, "B", "ContentsMode"), (1501, "B", "CaseSensitive"),
        (1502, "B", "WholeWordsOnly"), (1503, "S", "Expression"), (1631, "B", "UseTimeout"),
        (1632, "I", "Timeout"), (1636, "B", "UseFrames"), (1637, "B", "UseImages")],
    3: [(1138, "S", "Drive"), (1396, "I", "MinFreeSpace")],
    4: [(1138, "S", "File"), (1394, "B", "SubFolders"), (1404, "B", "UseMacros")],
    5: [(1138, "S", "File"), (1394, "B", "OkIfExists"), (1404, "B", "UseMacros"), (1405, "B", "UseMinAge"),
        (1408, "I", "MinAge"), (1412, "B", "UseMaxAge"), (1416, "I", "MaxAge")],
    6: [(1138, "S", "CommandLine"), (1394, "B", "Condition"), (1396, "I", "ErrorLevel"),
        (1400, "B", "UseKillAfter"), (1404, "I", "KillAfter")],
    7: [(1138, "S", "DLLFile")],
    8: [(1138, "S", "File"), (1400, "L", "CRC")],
    9: [(1138, "S", "Server"), (1266, "S", "User"), (1394, "S", "Password")],
    10: [(1138, "S", "UNC"), (1394, "B", "TestMode"), (1396, "I", "MinFreeSpace"), (1400, "B", "InPercent")],
    11: [(1138, "S", "Server"), (1319, "S", "Database"), (1500, "S", "User"), (1565, "S", "Password"),
         (1632, "I", "Protocol")],
    16: [(1138, "W", "MinCount"), (1140, "S", "Computer"), (1268, "S", "Process"), (1396, "B", "UseUser"),
         (1397, "S", "Username"), (1462, "S", "Password"), (1527, "B", "UseMinCount"),
         (1528, "B", "UseMaxCount"), (1530, "W", "MaxCount")],
    17: [(1138, "S", "Computer"), (1266, "S", "Service"), (1394, "B", "UseUser"), (1395, "S", "Username"),
         (1460, "S", "Password")],
    18: [(1138, "S", "Agent"), (1266, "S", "Community"), (1396, "I", "Timeout"), (1400, "I", "Retries"),
         (1404, "S", "OID"), (1472, "I", "Condition"), (1476, "S", "Value")],
    19: [(1138, "S", "Computer"), (1266, "S", "Source"), (1394, "S", "Log"), (1601, "S", "Username"),
         (1666, "S", "Password")],
    20: [(1138, "S", "Computer"), (1266, "S", "Username"), (1331, "S", "Password"), (1396, "B", "OS"),
         (1397, "B", "UseUser"), (1400, "I", "MaxCPUUsage")],
    21: [(1138, "S", "File1"), (1394, "S", "File2"), (1652, "I", "AlertMode"), (1656, "B", "MissingCheck"),
         (1657, "B", "CheckTime"), (1658, "B", "CheckSize"), (1660, "B", "CheckContent"),
         (1661, "B", "CaseSensitive"), (1662, "B", "WholeWords"), (1663, "B", "UseMacros1"),
         (1664, "B", "UseMacros2")],
}
for m in (12, 13, 14, 15):
    LEGACY[m] = LEGACY[11][:4] + [(1632, "I", "Port")]


def legacy_record(index, method, kind, disabled=0, overrides=(), big_size=None):
    r = bytearray(1752)
    r[0] = kind

    def short(at, text):
        b = text.encode("utf-8")
        r[at] = len(b)
        r[at + 1:at + 1 + len(b)] = b

    title = "Old %d/%d" % (index, method)
    short(1, title)
    short(257, "old comment %d" % index)
    struct.pack_into("<H", r, 514, 60 + index)
    short(518, "Nights")
    short(774, "Page me")
    r[1036] = disabled
    struct.pack_into("<H", r, 1132, 9 + index)
    struct.pack_into("<H", r, 1136, method)
    values = {}
    for n, (at, k, name) in enumerate(LEGACY.get(method, [])):
        if k == "S":
            v = "%s-%d" % (name.lower(), method)
            short(at, v)
            values[name] = ("s", v.encode().hex())
        elif k == "B":
            v = 1 + (n + method) % 2
            r[at] = v
            values[name] = ("i", v)
        elif k == "W":
            v = 1000 + n * 17 + method
            struct.pack_into("<H", r, at, v)
            values[name] = ("i", v)
        elif k == "I":
            v = -(70000 + n * 13 + method)
            struct.pack_into("<i", r, at, v)
            values[name] = ("i", v)
        elif k == "L":
            v = 9 * 10**15 + n + method
            struct.pack_into("<q", r, at, v)
            values[name] = ("i", v)
    for at, data, name, expected in overrides:
        r[at:at + len(data)] = data
        if name:
            values[name] = expected
    if method == 0:
        values["MaxLostRatio"] = ("i", 100)
        values["DisplayMode"] = ("i", 1)
    if method == 4:
        struct.pack_into("<i", r, 1396, 123456)            # small size, used while the int64 at 1408 is zero
        values["MaxSize"] = ("i", 123456)
        if big_size:
            struct.pack_into("<q", r, 1408, big_size)
            values["MaxSize"] = ("i", big_size)
    if method == 6:
        values["WindowMode"] = ("i", 1)
    if method == 19:
        # type flag, id flag, description flag, type value, event id, description, UseUser
        r[1459], r[1460], r[1461] = 1, 1, 1
        struct.pack_into("<ii", r, 1464, 4, 4625)
        short(1472, "logon failed")
        r[1600] = 1
        values["CheckType"] = ("i", 1)
        values["TypeSet"] = ("i", 4)
        values["CheckID"] = ("i", 1)
        values["IDList"] = ("s", b"\r\n4625\r\n".hex())
        values["CheckDescr"] = ("i", 1)
        values["DescrList"] = ("s", b"\r\nlogon failed\r\n".hex())
        values["UseUser"] = ("i", 1)

    t = lambda n, k, v: emit("T", index, n, k, v)  # noqa: E731
    t("Method", "i", method)
    t("Title", "s", hx(title))
    t("Comment", "s", hx("old comment %d" % index))
    t("Interval", "d", repr((60 + index) / 86400.0))
    t("ReportExclusion", "i", 9 + index)
    t("TestId", "i", index + 1)
    t("FolderId", "i", 0)
    t("UnknownIsBad", "i", 1)
    t("Status", "i", 9 if disabled else 0)
    t("ScheduleId", "i", 4)
    t("AlertProfileId", "i", -1)
    for name, (k, v) in values.items():
        emit("P", index, name, k, v)
    return bytes(r)


def legacy():
    out = b""
    index = 0
    for method in range(22):
        out += legacy_record(index, method, 3)
        index += 1
    # A URL record of kind 1: the contents check and the CRC were undefined then and read as zero.
    ov = [(1499, b"\x01\x02\x01\x01\x05", "CheckContents", ("i", 0)), (1400, b"\xff" * 8, "CRC", ("i", 0)),
          (1636, b"\x01\x01", "UseFrames", ("i", 0)), (1502, b"\x01", "WholeWordsOnly", ("i", 0)),
          (1503, b"\x05", "Expression", ("s", "")), (1637, b"\x01", "UseImages", ("i", 0)),
          (1500, b"\x02", "ContentsMode", ("i", 0)), (1501, b"\x01", "CaseSensitive", ("i", 0))]
    out += legacy_record(index, 2, 1, disabled=1, overrides=ov)
    index += 1
    # A process record with neither count limit used: the minimum count is switched on.
    ov = [(1527, b"\x00\x00", "UseMinCount", ("i", 1)), (1528, b"\x00", "UseMaxCount", ("i", 0))]
    out += legacy_record(index, 16, 2, overrides=ov)
    index += 1
    # A folder-size record with a 64-bit size.
    out += legacy_record(index, 4, 3, big_size=7 * 10**12)
    index += 1
    emit("L", "FolderCount", 1)
    emit("L", "TestCount", index)
    emit("L", "TestLastId", index)
    return out


data = legacy() if MODE == "legacy" else bare_nvl() if MODE == "bare" else nvl(int(MODE))
if DAMAGE == "rootname" and MODE == "bare":
    data = data[:20] + b"\x01" + data[21:]                # the second byte of the root name's length
with open(OUT, "wb") as f:
    f.write(data)
print("\n".join(lines))
