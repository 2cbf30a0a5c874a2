#pragma once
// List files with a record over the length bound, built by Python with struct as the formats define
// them: what the loaders must read in part and the saves must keep beside the file.
#include <map>
#include <string>

#include "tests/support/list_file_py.h"

namespace nvtest {

// "users": eight operators "admin", "local", "op3".."op8" with every right from 127.0.0.1 and the
// passwords "pw1".."pw8", the fifth named with 100,000 bytes; "users_saved", what a save of the four
// before it writes; "users_read", where the fifth begins; "users_short", a file that ends cleanly after
// the first three though its header announces eight.
// "reports": three report profiles, the first named with 100,000 characters; "reports_saved", the file
// without profiles.
inline const std::map<std::string, std::string>& OversizedRecordLists() {
    static const std::map<std::string, std::string> files = nvtest::PythonFiles(R"(
K = KEYS["users"]
def user(uid, name):
    d = struct.pack("<iB", uid, 1)
    d += b"".join(ks(t, K) for t in [name, "Full " + name, "pw" + str(uid), "", "", "", "127.0.0.1", "1"])
    d += struct.pack("<H", 0x1FFF)
    d += b"".join(ks(t, K) for t in [""] * 6)
    return d + bytes(65)
recs = [user(i + 1, ["admin", "local"][i] if i < 2 else "op%d" % (i + 1)) for i in range(8)]
recs[4] = user(5, "n" * 100000)
head = frame("YqNvUser", 7, 8, 8)
emit(head + b"".join(recs), "users")
emit(frame("YqNvUser", 7, 4, 8) + b"".join(recs[:4]), "users_saved")
emit(str(len(head) + sum(len(r) for r in recs[:4])).encode(), "users_read")
emit(head + b"".join(recs[:3]), "users_short")

R = KEYS["reports"]
def report(name, rid):
    d = ks(name, R) + struct.pack("<iBBB", rid, 0, 1, 0) + ks("", R) + ks("", R)
    d += bytes(32) + bytes(48 * 12)
    d += struct.pack("<BhhhBh", 2, 15, 24, 120, 1, 300)
    d += struct.pack("<B", 0) + b"".join(ks("", R) for t in range(11))
    d += ks("", R) + ks("", R) + ks("", R) + bytes(19) + struct.pack("<i", 0)
    return d
emit(frame("YqNvReport", 7, 3, 3) + report("r" * 100000, 1) + report("Daily", 2) + report("Weekly", 3), "reports")
emit(frame("YqNvReport", 7, 0, 3), "reports_saved")
)");
    return files;
}

}  // namespace nvtest
