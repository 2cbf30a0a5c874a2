# An independent reader of the monitor's three log kinds, for the log store's tests. It prints the
# store's content as one line per item: "S" TAB date TAB message for a system message, "T" TAB name TAB
# method when a test appears for the first time (tests in order of appearance, then their results), and
# "R" TAB index TAB date TAB status TAB reply for each result. Dates come out as dd/mm/yyyy hh:nn:ss.
import re, sys

kind, path = sys.argv[1], sys.argv[2]
systems, tests, results = [], {}, []


def add(date, name, status, reply, method):
    key = (name, method)
    if key not in tests:
        tests[key] = len(tests)
    results.append((tests[key], date, status, reply))


def stamp_text(stamp):
    return "%s/%s/%s %s:%s:%s" % (stamp[0:2], stamp[2:4], stamp[4:8], stamp[8:10], stamp[10:12], stamp[12:14])


if kind == "txt":
    for raw in open(path, "rb").read().decode("utf-8").split("\n"):
        line = raw[:-1] if raw.endswith("\r") else raw
        if not line.startswith("["):
            continue
        date, rest = line[1:].split("]", 1)
        if "\tSys\t" in rest:
            systems.append((date, rest.split("\tSys\t", 1)[1]))
            continue
        if "\t   \t" not in rest:
            continue
        fields = (rest.split("\t   \t", 1)[1].split("\t") + ["", "", "", ""])[:4]
        name, status, reply, method = (f.strip(" ") for f in fields)
        add(date, name, status, reply, method)
elif kind == "htm":
    fields, marker = [], None
    for raw in open(path, "rb").read().decode("utf-8").split("\n"):
        m = re.search(r"<!--(YQIM|YQSM)-->(.*?)(?:<!--\1-->|$)", raw)
        if not m:
            fields, marker = [], None
            continue
        marker = m.group(1)
        value = m.group(2).strip("\r").replace("&lt", "<").replace("&gt", ">").strip(" ")
        if not fields:
            s = re.match(r"<!--YQFD-(\d{14})-->", value)
            value = stamp_text(s.group(1)) if s else value
        fields.append(value)
        if marker == "YQSM" and len(fields) == 2:
            systems.append(tuple(fields))
        if marker == "YQIM" and len(fields) == 5:
            add(fields[0], fields[1], fields[2], fields[3], fields[4])
elif kind == "dbf":
    import dbf
    t = dbf.Table(path)
    t.open(dbf.READ_ONLY)
    names = [n.lower() for n in t.field_names]
    for r in t:
        d = r["date"]
        tm = r["time"].strip()
        date = "%02d/%02d/%04d %s:%s:%s" % (d.day, d.month, d.year, tm[0:2], tm[2:4], tm[4:6])
        if r["sysmsg"]:
            systems.append((date, r["host"].strip()))
            continue
        if "reply" in names:
            reply = r["reply"].strip()
        else:
            rt, ds, code, st = r["replytime"], r["diskspace"], r["status_cod"], r["status_str"].strip()
            if rt:
                reply = str(int(rt)) if rt == int(rt) else str(rt)
            elif ds:
                reply = str(int(ds)) if ds == int(ds) else str(ds)
            elif code in (7, 8, 10) or (code == 1 and st):
                reply = "0"
            else:
                reply = ""
        add(date, r["host"].strip(), r["status_str"].strip(), reply, r["testmethod"].strip())

for date, message in systems:
    print("S\t%s\t%s" % (date, message))
for (name, method), index in sorted(tests.items(), key=lambda kv: kv[1]):
    print("T\t%s\t%s" % (name, method))
for index, date, status, reply in sorted(results, key=lambda r: r[0]):
    print("R\t%d\t%s\t%s\t%s" % (index, date, status, reply))
