# A text log as the monitor writes it: "[date time]" TAB three blanks TAB the name padded with blanks
# to 20 characters TAB status TAB reply TAB method CR LF, the date and time in the C locale's formats
# (mm/dd/yy hh:mm:ss). Arguments: the file, the number of records, and the number of tests they are of
# (by default as many: each test logged once).
import sys

path, count = sys.argv[1], int(sys.argv[2])
tests = int(sys.argv[3]) if len(sys.argv) > 3 else count
statuses = ("Ok", "Host is alive", "No answer", "Bad")
replies = ("15 ms", "231 Gb", "", "Ok")
methods = ("Ping", "HTTP", "Drive", "TCP")
with open(path, "wb") as out:
    chunk = []
    for i in range(count):
        seconds = i // 33
        stamp = "03/02/26 %02d:%02d:%02d" % (10 + seconds // 3600 % 14, seconds // 60 % 60, seconds % 60)
        name = ("server-%07d" % (i % tests)).ljust(20)
        k = i % tests % 4
        chunk.append("[%s]\t   \t%s\t%s\t%s\t%s\r\n" % (stamp, name, statuses[k], replies[k], methods[k]))
        if len(chunk) == 65536:
            out.write("".join(chunk).encode())
            chunk = []
    out.write("".join(chunk).encode())
