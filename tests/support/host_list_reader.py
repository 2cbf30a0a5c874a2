#!/usr/bin/env python3
"""Independent reader of the host lists of the older product Lintora ("nvmonitor.lst").

Reads the file named by argv[1] and prints one line per host line read before the first bad one:
"host<TAB>interval seconds<TAB>timeout ms<TAB>retries<TAB>comment", then "STOP<TAB>line number" when a
line stopped the import, or "END" when every line was read. Words are runs of anything but blanks and
tabs; words 2 to 4 are decimal integers, the interval below 86,400 seconds; the comment is the line from
word 5 to its end, cut before the first ">RUN<" and then trimmed. A CR before the line end is dropped and
lines of blanks alone are skipped.
"""
import re
import sys


def main():
    data = open(sys.argv[1], "rb").read()
    lines = data.split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    for number, line in enumerate(lines, 1):
        if line.endswith(b"\r"):
            line = line[:-1]
        if line.strip(b" \t") == b"":
            continue
        words = [(m.start(), m.group()) for m in re.finditer(rb"[^ \t]+", line)]
        word = lambda n: words[n - 1][1] if len(words) >= n else b""
        try:
            nums = []
            for n in (2, 3, 4):
                if not re.fullmatch(rb"[+-]?[0-9]+", word(n)):
                    raise ValueError
                nums.append(int(word(n)))
            if any(not -2**31 <= v < 2**31 for v in nums) or not -2**31 <= nums[1] * 1000 < 2**31:
                raise ValueError
            if nums[0] < 0 or nums[0] >= 86400:
                raise ValueError
        except ValueError:
            print("STOP\t%d" % number)
            return
        comment = line[words[4][0]:] if len(words) >= 5 else b""
        if b">RUN<" in comment:
            comment = comment[:comment.index(b">RUN<")].strip(b" \t")
        print("\t".join([word(1).decode("latin-1"), str(nums[0]), str(nums[1] * 1000), str(nums[2] & 0xFFFF),
                         comment.decode("latin-1")]))
    print("END")


if __name__ == "__main__":
    main()
