#!/usr/bin/env python3
# Reads a test-list file (versions 5 to 8) with struct, independently of the C++ reader, and prints
# what it holds, one value per line, in the form test_list_fixture.py prints what a reader must find:
#   L <name> <value>                  list values (counts, last ids)
#   D <folder> <name> <kind> <value>  folder fields
#   T <test> <name> <kind> <value>    common test fields (Method included)
#   P <test> <field> <kind> <value>   parameter record fields (by the method's layout)
# kinds: s text as hex, i integer, d float. Values are the stored ones, without the rules a loader
# applies afterwards (statistics reset, defaults for older versions).
# Usage: nvl_reader.py <file>
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_records_fixture as recs  # noqa: E402

KEY = b"ALgbVivHN8amEpLAErXIDljqhbnKyUEGZXWQs65m3hngapyNcJnEGyqP5"


class Reader:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def take(self, n):
        if self.pos + n > len(self.data):
            raise SystemExit("truncated file at offset %d" % self.pos)
        b = self.data[self.pos:self.pos + n]
        self.pos += n
        return b

    def num(self, fmt):
        return struct.unpack("<" + fmt, self.take(struct.calcsize("<" + fmt)))[0]

    def text(self):
        n = self.num("i")
        if n < 0:
            raise SystemExit("negative string length at offset %d" % (self.pos - 4))
        b = bytearray(self.take(n))
        for i in range(len(b)):
            b[i] ^= KEY[(i + 1) % len(KEY)]
        return bytes(b)


out = []


def emit(*parts):
    out.append(" ".join(str(p) for p in parts))


def folder(r, version, index):
    d = lambda n, k, v: emit("D", index, n, k, v)  # noqa: E731
    for name in ("Name", "Comment", "ReservedStr1", "ReservedStr2"):
        d(name, "s", r.text().hex())
    d("Id", "i", r.num("i"))
    d("ParentId", "i", r.num("i"))
    d("Reserved1", "i", r.num("B"))
    d("Reserved2", "s", r.take(16).hex())
    for name in ("InheritColumns", "InheritColors", "InheritReports"):
        d(name, "i", r.num("B"))
    for pos in range(48):
        fid = r.num("B")
        r.take(3)
        width = r.num("i")
        vis, cen = r.num("B"), r.num("B")
        r.take(2)
        d("Column%d" % pos, "s", struct.pack("<iiBB", fid, width, vis, cen).hex())
    d("SortKeyCount", "i", r.num("i"))
    for k in range(10):
        key, desc = r.num("B"), r.num("B")
        d("SortKey%d" % k, "i", key * 2 + desc)
    d("PaletteId", "i", r.num("i"))
    d("AutoCreate", "i", r.num("B"))
    d("Interval", "i", r.num("i"))
    for slot in range(6):
        d("Report%dEnabled" % slot, "i", r.num("B"))
        d("Report%dProfile" % slot, "i", r.num("i"))
        d("Report%dFile" % slot, "s", r.text().hex())
    d("RunActions", "i", r.num("B"))
    if version >= 7:
        d("ActionProfileId", "i", r.num("i"))
    else:
        d("ActionProfileName", "s", r.text().hex())
    d("ResetRunActions", "i", r.num("B"))
    d("Reserved3", "s", r.take(15).hex())
    reserved4 = r.take(65)
    d("Reserved4", "s", reserved4.hex())
    d("Reserved4Last", "i", reserved4[-1])
    if version >= 6:
        d("InheritStatistics", "i", r.num("B"))
        d("ResetMode", "i", r.num("B"))
        d("ResetTime", "d", repr(r.num("d")))
        d("ResetDayOfWeek", "i", r.num("H"))
        d("ResetDayOfMonth", "i", r.num("H"))
        d("LastResetTime", "d", repr(r.num("d")))
    if version >= 7:
        d("ResetActionProfileId", "i", r.num("i"))
        d("InheritComment", "i", r.num("B"))


def common(r, version, index):
    t = lambda n, k, v: emit("T", index, n, k, v)  # noqa: E731
    for name in ("Title", "Comment", "ScheduleName", "AlertProfileName", "RelatedURL", "PrivateLog"):
        t(name, "s", r.text().hex())
    t("PrivLogMode", "i", r.num("B"))
    t("Interval", "d", repr(r.num("d")))
    t("SavedInterval", "d", repr(r.num("d")))
    t("ScheduleId", "i", r.num("i"))
    t("AlertProfileId", "i", r.num("i"))
    t("Disabled", "i", r.num("B"))
    t("ReportExclusion", "i", r.num("H"))
    t("TestId", "i", r.num("i"))
    t("FolderId", "i", r.num("i"))
    t("CreatedTime", "d", repr(r.num("d")))
    t("ModifiedTime", "d", repr(r.num("d")))
    t("UnknownIsBad", "i", r.num("B"))
    t("ReverseAlert", "i", r.num("B"))
    t("MasterCount", "i", r.num("i"))
    for m in range(20):
        t("Master%d" % m, "i", r.num("i"))
        t("Condition%d" % m, "i", r.num("B"))
        r.take(3)
    for name in ("SyncCounters", "SyncAlerts", "UseCommonLog", "UsePrivateLog", "ScheduleMode", "WeeklyMode",
                 "MonthlyMode"):
        t(name, "i", r.num("B"))
    t("ScheduleDayWeek", "i", r.num("i"))
    t("ScheduleDayMonth", "i", r.num("i"))
    t("ScheduleTimeWeek", "d", repr(r.num("d")))
    t("ScheduleTimeMonth", "d", repr(r.num("d")))
    t("Reserved", "s", r.take(52).hex())
    if version >= 7:
        t("CommLogMode", "i", r.num("B"))
        t("PrevStatusChangedTime", "d", repr(r.num("d")))
        t("AgentId", "i", r.num("i") - 1)  # stored plus one; 0 = no agent
    else:
        t("AgentId", "i", r.num("i") - 1)
        t("CommLogMode", "i", r.num("B"))
        t("PrevStatusChangedTime", "d", repr(r.num("d")))
    t("Status", "i", r.num("B"))
    t("Reply", "s", r.text().hex())
    t("LastReply", "s", r.text().hex())
    t("Recurrences", "i", r.num("i"))
    t("LastStatus", "i", r.num("B"))
    t("LastTestTime", "d", repr(r.num("d")))
    t("FirstTestTime", "d", repr(r.num("d")))
    t("TestsCount", "i", r.num("i"))
    t("TotalTime", "d", repr(r.num("d")))
    for name in ("FailedCount", "PassedCount", "UnknownCount"):
        t(name, "i", r.num("i"))
    for name in ("AliveTime", "DeadTime", "UnknownTime", "StatusChangedTime"):
        t(name, "d", repr(r.num("d")))
    t("StatusChanges", "i", r.num("i"))
    t("RepliesCount", "i", r.num("i"))
    t("AverageReply", "d", repr(r.num("d")))
    wide = "i" if version <= 5 else "q"
    t("MinReply", "i", r.num(wide))
    t("MaxReply", "i", r.num(wide))
    if version >= 7:
        t("DependsOn", "i", r.num("B"))
        t("DpExpression", "s", r.text().hex())
        t("DpOStatus", "s", r.text().hex())
        t("Reserved2", "d", repr(r.num("d")))
        t("Reserved3", "d", repr(r.num("d")))
        count = r.num("B")
        t("HistoryCount", "i", count)
        for h in range(count):
            t("History%dTime" % h, "d", repr(r.num("d")))
            t("History%dStatus" % h, "i", r.num("B"))
            t("History%dReply" % h, "s", r.text().hex())


def params(r, version, index, method):
    layout = recs.LAYOUTS[method]
    if method == 1 and version < 7:
        layout = "S Host; W Port; I Timeout; R13"
    for item in [x.strip() for x in layout.split(";")]:
        if item == "RS":
            r.text()
        elif item.startswith("R"):
            r.take(int(item[1:]))
        else:
            kind, name = item.split()
            if kind == "S":
                emit("P", index, name, "s", r.text().hex())
            elif kind == "D":
                emit("P", index, name, "d", repr(r.num("d")))
            else:
                emit("P", index, name, "i", r.num({"B": "B", "F": "B", "W": "H", "I": "i", "L": "q"}[kind]))


def main():
    with open(sys.argv[1], "rb") as f:
        r = Reader(f.read())
    if r.text() != b"YQNVL":
        raise SystemExit("not a test-list file")
    version = r.num("H")
    if not 5 <= version <= 8:
        raise SystemExit("unsupported version %d" % version)
    emit("L", "Version", version)
    folders = r.num("i")
    emit("L", "FolderCount", folders)
    if version >= 8:
        emit("L", "FolderLastId", r.num("i"))
    for i in range(folders):
        folder(r, version, i)
    tests = r.num("i")
    emit("L", "TestCount", tests)
    if version >= 8:
        emit("L", "TestLastId", r.num("i"))
    for i in range(tests):
        method = r.num("i")
        emit("T", i, "Method", "i", method)
        common(r, version, i)
        params(r, version, i, method)
    if r.pos != len(r.data):
        raise SystemExit("%d bytes after the last test" % (len(r.data) - r.pos))
    print("\n".join(out))


if __name__ == "__main__":
    main()
