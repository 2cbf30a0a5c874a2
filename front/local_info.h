#pragma once
// What the "Local Info" window shows about this computer: the system's version, the processors, the
// memory and swap, the sockets layer, the default route and the Internet connection, as named lines in
// sections, under names that say what they are on Linux.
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
    std::string Title;  // " CPU  ", " Memory Status  ", " Sockets  ", ...
    std::vector<TInfoLine> Lines;
};

struct TLocalInfo {
    std::string OsVersion;  // the whole first line: "OS Version: ..."
    std::vector<TInfoSection> Sections;
    // The message to show when the sockets layer could not start; empty when it did.
    std::string SocketMessage;
};

TLocalInfo CollectLocalInfo();

// The processor's model as /proc/cpuinfo names it ("model name", else "Model", else "Hardware", else
// "cpu"), blanks trimmed; empty when the text names none.
std::string ProcessorModelName(const std::string& cpuinfo);
// A default route as a line of text: "via <gateway> dev <interface>", or "dev <interface>" for a route
// straight onto the link.
std::string DefaultRouteText(const std::string& device, const std::string& gateway);
// Megabytes, rounded to the nearest: bytes / 1024 / 1024 + " Mb".
std::string MegabytesText(uint64_t bytes);
// The "Name: value kB" lines of /proc/meminfo as bytes; lines of another shape are skipped.
std::map<std::string, uint64_t> ParseMemInfo(const std::string& text);
// "Yes" or "No".
const char* YesNo(bool on);

}  // namespace nv
