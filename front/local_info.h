#pragma once
// What the "Local Info" window shows about this computer: the system's version, the processors, the
// memory, the sockets layer and the Internet connection, as named lines in sections.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace nv {

struct TInfoLine {
    std::string Name;
    std::string Value;
};

struct TInfoSection {
    std::string Title;  // " CPU  ", " Memory Status  ", ...
    std::vector<TInfoLine> Lines;
};

struct TLocalInfo {
    std::string OsVersion;  // the whole first line: "OS Version: ..."
    std::vector<TInfoSection> Sections;
    // The message to show when the sockets layer could not start; empty when it did.
    std::string SocketMessage;
};

TLocalInfo CollectLocalInfo();

// The processor number in the system's own numbering where one exists (8664 for x86_64, 586 for i686),
// else -1.
int32_t ProcessorTypeOfMachine(const std::string& machine);
// 4000 "MIPS R4000", 21064 "ALPHA 21064", any other value as its number.
std::string ProcessorTypeText(int32_t type);
// Megabytes, rounded to the nearest: bytes / 1024 / 1024 + " Mb".
std::string MegabytesText(uint64_t bytes);
// The "Name: value kB" lines of /proc/meminfo as bytes; lines of another shape are skipped.
std::map<std::string, uint64_t> ParseMemInfo(const std::string& text);
// "Yes" or "No".
const char* YesNo(bool on);

}  // namespace nv
