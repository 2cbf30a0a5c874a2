/*
 * Decodes users, variable pairs, palettes, reports, mails and schedules from binary list files
 * into JSON that a test can compare. A Python cursor class moves through the bytes, a shared step
 * takes the frame, and a function per file kind then reads as many records as the frame's count
 * says. Whatever follows the last record is reported as "rest", so 0 means the layout used up the
 * file exactly. The C++ function joins prelude, readers and one call into a single script.
 */
#pragma once
// Reads list files back with Python's struct, independently of our readers: the frame and keys of
// list_file_py.h, the records as the file formats define them. Each reader prints one JSON document.
#include <string>

#include "tests/support/list_file_py.h"

namespace nvtest {

// Reads consume bytes in the order they are written here, so moving one shifts every later field.
// A read past the end stops the script instead of returning short data. Numbers are little-endian
// without padding. Keyed text starts at the key's second byte: with a three-byte key, text bytes
// 0, 1, 2, 3 use key bytes 1, 2, 0, 1. The frame's last id is read from version 7 on, so version 6
// gives null; passing 0 skips it for every version. A report column takes 1+3+4+1+1+2 = 12 bytes,
// hence 576 for the 48 columns.
inline const char* kListFileReaders = R"(
import json
class Reader:
    def __init__(self, data):
        self.d, self.p = data, 0
    def take(self, n):
        if self.p + n > len(self.d):
            raise SystemExit("file ends early")
        b = self.d[self.p:self.p + n]; self.p += n
        return b
    def num(self, fmt):
        v, = struct.unpack("<" + fmt, self.take(struct.calcsize("<" + fmt)))
        return v
    def text(self, key=b""):
        n = self.num("i")
        b = self.take(n)
        if key:
            b = bytes(c ^ key[(i + 1) % len(key)] for i, c in enumerate(b))
        return b.decode("utf-8")
def read_frame(r, lastid_from):
    sig = r.text()
    version = r.num("H")
    count = r.num("i")
    lastid = r.num("i") if lastid_from and version >= lastid_from else None
    return sig, version, count, lastid
def read_users(path):
    r = Reader(open(path, "rb").read())
    K = KEYS["users"]
    sig, version, count, lastid = read_frame(r, 7)
    users = []
    for _ in range(count):
        u = {"id": r.num("i"), "status": r.num("B")}
        for f in ["name", "fullname", "password", "email", "pager", "icq", "addresses", "marks"]:
            u[f] = r.text(K)
        u["rights"] = r.num("H")
        u["reserved"] = [r.text(K) for _ in range(6)]
        u["reserved_bytes"] = r.take(65).hex()
        users.append(u)
    return {"signature": sig, "version": version, "lastid": lastid, "users": users, "rest": len(r.d) - r.p}
def read_udv(path):
    r = Reader(open(path, "rb").read())
    K = KEYS["udv"]
    sig, version, count, _ = read_frame(r, 0)
    pairs = [[r.text(K), r.text(K)] for _ in range(count)]
    return {"signature": sig, "version": version, "pairs": pairs, "rest": len(r.d) - r.p}
def read_palettes(path):
    r = Reader(open(path, "rb").read())
    K = KEYS["palettes"]
    sig, version, count, _ = read_frame(r, 0)
    palettes = []
    for _ in range(count):
        p = {"name": r.text(K), "id": r.num("i")}
        p["colors"] = [[r.num("i"), r.num("i")] for _ in range(26)]
        p["spare"] = [r.text(K) for _ in range(2)]
        p["spare_bytes"] = r.take(17).hex()
        palettes.append(p)
    return {"signature": sig, "version": version, "palettes": palettes, "rest": len(r.d) - r.p}
def read_reports(path):
    r = Reader(open(path, "rb").read())
    K = KEYS["reports"]
    sig, version, count, lastid = read_frame(r, 7)
    reports = []
    for _ in range(count):
        p = {"name": r.text(K), "id": r.num("i"), "kind": r.num("B"), "use_header": r.num("B"),
             "use_footer": r.num("B"), "header": r.text(K), "footer": r.text(K), "status": r.num("B")}
        r.take(15)
        p["types"] = r.take(5).hex()
        r.take(11)
        p["columns"] = []
        for _ in range(48):
            code = r.num("B"); r.take(3)
            width = r.num("i"); include = r.num("B"); align = r.num("B"); r.take(2)
            p["columns"].append([code, width, include, align])
        p["layout"] = r.num("B"); p["field"] = r.num("h"); p["height"] = r.num("h"); p["width"] = r.num("h")
        p["autorefresh"] = r.num("B"); p["refresh"] = r.num("h"); p["templates_set"] = r.num("B")
        p["templates"] = [r.text(K) for _ in range(11)]
        p["summary"] = r.text(K)
        r.text(K); r.text(K); r.take(19)
        p["palette"] = r.num("i")
        reports.append(p)
    return {"signature": sig, "version": version, "lastid": lastid, "reports": reports, "rest": len(r.d) - r.p}
def read_mails(path):
    r = Reader(open(path, "rb").read())
    K = KEYS["mails"]
    sig, version, count, lastid = read_frame(r, 7)
    mails = []
    for _ in range(count):
        m = {"name": r.text(K), "id": r.num("i"), "charset": r.text(K), "body": r.text(K), "reserved": r.num("B")}
        m["reserved_texts"] = [r.text(K) for _ in range(3)]
        m["reserved_bytes"] = r.take(33).hex()
        mails.append(m)
    return {"signature": sig, "version": version, "lastid": lastid, "mails": mails, "rest": len(r.d) - r.p}
def read_schedules(path):
    r = Reader(open(path, "rb").read())
    sig, version, count, lastid = read_frame(r, 7)
    schedules = []
    for _ in range(count):
        s = {"name": r.text(), "id": r.num("i"), "reserved": r.take(16).hex(), "intervals": []}
        for _ in range(r.num("i")):
            s["intervals"].append([r.num("B"), r.num("H"), r.num("H")])
            r.take(16)
        schedules.append(s)
    return {"signature": sig, "version": version, "lastid": lastid, "schedules": schedules, "rest": len(r.d) - r.p}
)";

// The JSON of reader ("read_users", "read_udv", "read_palettes", "read_mails", "read_reports",
// "read_schedules") on the file at path.
inline std::string ReadListFileJson(const std::string& reader, const std::string& path) {
    // The prelude must come first, since the readers use its struct import and KEYS. The reader
    // name is pasted in as code and has to match a function above, while the path travels as an
    // argument and needs no quoting. For "read_users" the script ends in
    // print(json.dumps(read_users(sys.argv[1]), sort_keys=True)). Sorted keys make the text
    // independent of the order in which a reader fills its fields, so "lastid" comes before "rest"
    // and "signature".
    return RunPython(std::string(kListFilePrelude) + kListFileReaders + "print(json.dumps(" + reader +
                         "(sys.argv[1]), sort_keys=True))",
                     {path});
}

}  // namespace nvtest
