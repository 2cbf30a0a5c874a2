#pragma once
// Builds list files with Python's struct, independently of our writers: the keyed string and the frame
// as the file formats define them, and the key strings copied from the key table.
#include <map>
#include <sstream>
#include <string>

#include "tests/support/run_tool.h"

namespace nvtest {

inline const char* kListFilePrelude = R"(
import struct, sys
KEYS = {
    "agents": b"GItZ10fVgDt5fmYJnqV7t0HF8fjPhD2U2Nad5ndyuWCye76rLlqzCfX79",
    "holidays": b"41okS11cGm4IDhTaDDyu7N9AOeyuRVLSo9PUiwzyG2CwnyzN7KvYE3ONT144T92gY9TBn",
    "proxies": b"pvdoZJRDDKtDVOhzCwMdCH4SM8F4WyUfjbbyy8rKCBx6397iLVqDGVBYzc",
    "users": b"j1ex1n46gGOewQN2jV9HIjL7FdA53Vsyh1a0qjPVMXqyEsVwb0bx7cVkX",
    "mails": b"K4Kag8yTApVega1mTbAjBRxRbUjnpA2GQVsDRkl0otxMNvGt5gmUPWokz",
    "palettes": b"Von1RUo1xnSRnozSkZ3AUQihZWabBGSKJS5vvQkM7KA7kK169YCAZfyCQ",
    "reports": b"clEq2cG2jgX9CAUxfeuJsIkkWmk0xWuzHtFNSEDEOlc9HnzXBJWIPyxVQr",
    "udv": b"Ys8EquslnKmpd4k3wo0i6V5duu1W9N7aUBoGsLoc8seGik7vwJFeM7eGy54qAl2itHQOCeO2OKYMVcIAOIzZJ3",
}
def ks(text, key=b""):
    b = text.encode() if isinstance(text, str) else bytes(text)
    out = bytes(c ^ key[(i + 1) % len(key)] for i, c in enumerate(b)) if key else b
    return struct.pack("<i", len(b)) + out
def frame(sig, version, count, lastid=None):
    d = ks(sig) + struct.pack("<Hi", version, count)
    if lastid is not None:
        d += struct.pack("<i", lastid)
    return d
def emit(data, name="-"):
    sys.stdout.write(name + " " + data.hex() + "\n")
)";

inline std::string FromHex(const std::string& hex) {
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// Runs the prelude followed by code that calls emit(bytes, name) for each file it builds; returns the
// files by name. Python starts slowly, so a test file builds all its fixtures in one run.
inline std::map<std::string, std::string> PythonFiles(const std::string& code) {
    const std::string out = RunPython(std::string(kListFilePrelude) + code);
    std::map<std::string, std::string> files;
    std::istringstream lines(out);
    std::string name, hex;
    while (lines >> name) {
        std::getline(lines, hex);
        if (!hex.empty() && hex[0] == ' ') hex.erase(0, 1);
        files[name] = FromHex(hex);
    }
    return files;
}

// The file emitted without a name by code that builds one.
inline std::string PythonBytes(const std::string& code) { return PythonFiles(code)["-"]; }

}  // namespace nvtest
