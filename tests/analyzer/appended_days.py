# Text logs of a monitor, one a day of March 2026, as its writer leaves them: "[dd/mm/yyyy hh:nn:ss]"
# TAB three blanks TAB the name padded to 20 characters TAB status TAB reply TAB method CR LF, and the
# system messages "Monitoring started" at the day's first second and "Monitoring stopped" at its last
# ("Sys" in place of the three blanks). A day named with a "b" (3b) is that day again at the same times
# with other statuses and replies.
# Then all.txt: the records of the days in the order given (the order they are appended in), sorted by
# their date and time as a stable sort does, so records of one second keep that order; joined.txt: the
# days one after another in the order given, as logs joined by hand; shuffled.txt: the records in a
# random order of a fixed seed, but those of one second in the order given (as in all.txt).
# Arguments: the folder, the days in order separated by commas (a day may come more than once), the
# number of tests. Each day is written as day<N>.txt.
import random
import sys

folder, order, tests = sys.argv[1], sys.argv[2].split(","), int(sys.argv[3])
statuses = ("Host is alive", "Ok", "No answer", "Bad", "Unknown", "Bad contents", "Out of schedule", "Checking..")
replies = ("15 ms", "1234 Kb", "3 Mb", "2 Gb", "", "Ok", "250", "7 ms")
methods = ("Ping", "HTTP", "Drive", "TCP")


def records(name):
    day = int(name.rstrip("b"))
    shift = 3 if name.endswith("b") else 0
    out = [((day, 0, 0, 0), "[%02d/03/2026 00:00:00]\tSys\tMonitoring started\r\n" % day)]
    for hour in range(1, 23):
        for t in range(tests):
            if (t * 3 + hour + day) % 7 == 0:
                continue  # not every test every hour
            minute, second = (t * 7 + day) % 60, (t * 13 + hour) % 60
            k = t * 5 + hour * 3 + day + shift
            text = "[%02d/03/2026 %02d:%02d:%02d]\t   \t%s\t%s\t%s\t%s\r\n" % (
                day, hour, minute, second, ("host-%d" % t).ljust(20), statuses[k % len(statuses)],
                replies[(k // 2) % len(replies)], methods[t % len(methods)])
            out.append(((day, hour, minute, second), text))
    out.append(((day, 23, 59, 59), "[%02d/03/2026 23:59:59]\tSys\tMonitoring stopped\r\n" % day))
    # The writer's order: by time within the day.
    out.sort(key=lambda r: r[0])
    return out


appended = []
for name in order:
    day = records(name)
    with open("%s/day%s.txt" % (folder, name), "w", encoding="utf-8", newline="") as f:
        f.write("".join(text for _, text in day))
    appended.extend(day)
with open(folder + "/joined.txt", "w", encoding="utf-8", newline="") as f:
    f.write("".join(text for _, text in appended))
# Shuffled places; the records of each second then fill their second's places in the order given.
shuffled = list(appended)
random.Random(20260302).shuffle(shuffled)
of_second = {}
for key, text in appended:
    of_second.setdefault(key, []).append(text)
taken = {}
with open(folder + "/shuffled.txt", "w", encoding="utf-8", newline="") as f:
    for key, _ in shuffled:
        k = taken.get(key, 0)
        taken[key] = k + 1
        f.write(of_second[key][k])
appended.sort(key=lambda r: r[0])  # stable
with open(folder + "/all.txt", "w", encoding="utf-8", newline="") as f:
    f.write("".join(text for _, text in appended))
