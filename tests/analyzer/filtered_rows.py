# An independent reading of a text log written by the monitor (dates "dd/mm/yyyy hh:nn:ss"), for the
# tests of tessaly's date filter: one line per test (name and method), in the order of names and then
# methods byte by byte, "name|method|period|average|min|max|alive|dead" over the records of one day (the
# second argument, yyyy-mm-dd): the period the day's records span (empty for fewer than two), the reply
# figures (each reply's first word times 1024 after "Mb" and 1048576 after "Gb"; empty without one),
# and the shares of the intervals that end on that day, each by the status that begins it (empty when
# neither alive nor dead time passes 0.00001 days).
import datetime
import sys

day = datetime.date.fromisoformat(sys.argv[2])
tests = {}
for line in open(sys.argv[1], encoding="utf-8"):
    date, rest = line.rstrip("\r\n").split("\t   \t")
    name, status, reply, method = [f.strip() for f in rest.split("\t")]
    when = datetime.datetime.strptime(date.strip("[]"), "%d/%m/%Y %H:%M:%S")
    words = reply.split()
    value = int(words[0]) * {"Mb": 1024, "Gb": 1048576}.get(words[-1], 1) if words else None
    tests.setdefault((name, method), []).append((when, status, value))


def period(seconds):
    days, rest = divmod(seconds, 86400)
    hours, rest = divmod(rest, 3600)
    minutes, secs = divmod(rest, 60)
    unit = lambda n, w: "%d%s%s" % (n, w, " " if n == 1 else "s ") if n else ""
    text = unit(days, " day")
    if days:
        return text + "%02d:%02d" % (hours, minutes)
    text += unit(hours, " hour") + ("%d min" % minutes if minutes else "")
    return text or ("%d sec" % secs if secs else "")


for name, method in sorted(tests, key=lambda k: (k[0].encode(), k[1].encode())):
    lines = tests[(name, method)]
    inside = [l for l in lines if l[0].date() == day]
    span = period(int((inside[-1][0] - inside[0][0]).total_seconds())) if len(inside) > 1 else ""
    values = [v for _, _, v in inside if v is not None]
    figures = ["%d" % (sum(values) // len(values)), "%d" % min(values), "%d" % max(values)] if values else ["", "", ""]
    alive = dead = total = 0.0
    for (t0, s0, _), (t1, _, _) in zip(lines, lines[1:]):
        if t1.date() != day:
            continue
        d = (t1 - t0).total_seconds() / 86400
        total += d
        if s0 in ("Host is alive", "Ok"):
            alive += d
        if s0 in ("No answer", "Bad", "Bad contents"):
            dead += d
    shares = ["%.2f%%" % (alive * 100 / total), "%.2f%%" % (dead * 100 / total)] if alive > 0.00001 or dead > 0.00001 else ["", ""]
    print("|".join([name, method, span.strip()] + figures + shares))
