#!/usr/bin/env python3
"""The home folder the tests run on, and the check that they left the user's own one alone.

  user_home_guard.py prepare TEST_HOME   makes TEST_HOME fresh (the HOME, XDG and system places every test
                                         is given) and notes the user's places below
  user_home_guard.py check TEST_HOME     fails, naming each entry, when one of those places changed since

Run by CTest before the first test and after the last one (a fixture that every test requires), in CTest's
own environment: HOME and XDG_CONFIG_HOME / XDG_DATA_HOME there are the user's. Watched are the places the
programs write into a home: the settings store (norvane/ below the configuration folder, recursively),
autostart and menu entries, Qt's own file-dialog settings, the desktop folder, the trash and the user's
ODBC data sources. Every entry
is compared by kind, size, modification time and inode, so a file rewritten in place or replaced by a
rename counts too. Nothing of the user's is changed or removed here, only read.
"""
import os
import shutil
import stat
import sys

SNAPSHOT = "user-home.before"


def base_folder(variable, under_home):
    value = os.environ.get(variable, "")
    if value.startswith("/"):
        return value
    return os.path.join(os.environ.get("HOME") or "/", under_home)


def desktop_folder(config):
    # The desktop as the user's xdg-user-dirs names it (a plain read of the one line, not the programs' own
    # reader), else the usual folder.
    home = os.environ.get("HOME") or "/"
    try:
        with open(os.path.join(config, "user-dirs.dirs"), encoding="utf-8", errors="replace") as f:
            for line in f:
                line = line.strip()
                if line.startswith("XDG_DESKTOP_DIR="):
                    value = line.split("=", 1)[1].strip().strip('"')
                    value = value.replace("$HOME", home)
                    if value.startswith("/") and os.path.realpath(value) != os.path.realpath(home):
                        return value
    except OSError:
        pass
    return os.path.join(home, "Desktop")


def watched():
    """(place, recursive) pairs: a whole tree where only the programs write, the top level where others do too."""
    config = base_folder("XDG_CONFIG_HOME", ".config")
    data = base_folder("XDG_DATA_HOME", ".local/share")
    return [
        (os.path.join(config, "norvane"), True),
        (os.path.join(config, "autostart"), True),
        (os.path.join(config, "QtProject.conf"), False),
        (os.path.join(data, "applications"), True),
        (os.path.join(data, "Trash", "files"), False),
        (os.path.join(data, "Trash", "info"), False),
        (desktop_folder(config), False),
        (os.path.join(os.environ.get("HOME") or "/", ".odbc.ini"), False),
    ]


def describe(path):
    st = os.lstat(path)
    kind = "d" if stat.S_ISDIR(st.st_mode) else "l" if stat.S_ISLNK(st.st_mode) else "f"
    return f"{kind} {st.st_size} {st.st_mtime_ns} {st.st_ino}"


def entries():
    found = {}
    for place, recursive in watched():
        if not os.path.lexists(place):
            continue
        found[place] = describe(place)
        if not os.path.isdir(place) or os.path.islink(place):
            continue
        if recursive:
            for root, dirs, files in os.walk(place):
                for name in dirs + files:
                    path = os.path.join(root, name)
                    found[path] = describe(path)
        else:
            for entry in os.scandir(place):
                found[entry.path] = describe(entry.path)
    return found


def save(found, file):
    with open(file, "w", encoding="utf-8", errors="surrogateescape") as f:
        for path in sorted(found):
            f.write(f"{found[path]}\t{path}\n")


def load(file):
    found = {}
    with open(file, encoding="utf-8", errors="surrogateescape") as f:
        for line in f:
            facts, path = line.rstrip("\n").split("\t", 1)
            found[path] = facts
    return found


def prepare(test_home):
    home = os.path.realpath(os.environ.get("HOME") or "/")
    if os.path.realpath(test_home) in (home, "/") or home.startswith(os.path.realpath(test_home) + "/"):
        sys.exit(f"refusing to empty {test_home}: it holds the user's home {home}")
    shutil.rmtree(test_home, ignore_errors=True)
    for folder in ("home/.config", "home/.local/share", "home/.local/state", "home/.cache", "etc", "units"):
        os.makedirs(os.path.join(test_home, folder), exist_ok=True)
    save(entries(), os.path.join(test_home, SNAPSHOT))
    places = ", ".join(place for place, _ in watched())
    print(f"tests run with HOME={test_home}/home; watching the user's {places}")


def check(test_home):
    snapshot = os.path.join(test_home, SNAPSHOT)
    if not os.path.exists(snapshot):
        sys.exit(f"no note of the user's home in {snapshot}: the tests' home was not prepared")
    before, now = load(snapshot), entries()
    changes = [f"written: {p}" for p in sorted(now) if p not in before]
    changes += [f"removed: {p}" for p in sorted(before) if p not in now]
    # A folder's own time moves with what is added or removed in it, which is named above.
    changes += [f"changed: {p}" for p in sorted(now)
                if p in before and now[p] != before[p] and not (now[p][0] == before[p][0] == "d")]
    if changes:
        print("The tests changed the user's own home folder (every test has its own HOME and XDG folders,",
              f"below {test_home}):", *changes, sep="\n  ")
        for p in sorted(now):
            if p not in before or (now[p] != before[p] and now[p].startswith("f ")):
                if now[p].startswith("f ") and int(now[p].split()[1]) <= 4096:
                    with open(p, encoding="utf-8", errors="replace") as f:
                        print(f"--- {p}\n{f.read().rstrip()}")
        sys.exit(1)
    print(f"the user's home is as it was: {len(now)} entries in the watched places")


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("prepare", "check"):
        sys.exit(__doc__)
    (prepare if sys.argv[1] == "prepare" else check)(sys.argv[2])
