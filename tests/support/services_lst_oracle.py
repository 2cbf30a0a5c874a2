#!/usr/bin/env python3
"""The port list of the program folder (services.lst) as it must be made from a services file: an
independent writer the tests hold the program's own one against.

Each line: "<port>/<protocol>", blanks, the service name and its aliases, and from character position
35 on (counting from 1) the description, which is the comment of the services line. Names that would
reach the description column lose their last aliases; the service name itself is always kept whole
and, when it alone is too long, the description is left out rather than moved.

Usage: services_lst_oracle.py <services file> <output file>
"""
import sys

DESCRIPTION_COLUMN = 34  # 0-based: the description starts at character position 35


def lines_of(services):
    out = []
    for raw in services.splitlines():
        text, _, comment = raw.partition("#")
        fields = text.split()
        if len(fields) < 2 or "/" not in fields[1]:
            continue
        port, _, proto = fields[1].partition("/")
        if not port.isdigit():
            continue
        head = f"{port}/{proto}"
        names = [fields[0]] + fields[2:]
        line = head + " " * max(1, 11 - len(head)) + names[0]
        for alias in names[1:]:
            if len(line) + 1 + len(alias) >= DESCRIPTION_COLUMN:
                break
            line += " " + alias
        description = " ".join(comment.split())
        if description and len(line) < DESCRIPTION_COLUMN:
            line = line.ljust(DESCRIPTION_COLUMN) + description
        out.append(line)
    return out


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="utf-8", errors="replace") as f:
        lines = lines_of(f.read())
    with open(sys.argv[2], "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
