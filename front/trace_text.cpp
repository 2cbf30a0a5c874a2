/*
 * Text helpers for a route trace: finding a host's description, formatting a hop and recognising
 * addresses. They keep no state between calls.
 */
#include "front/trace_text.h"

#include <arpa/inet.h>

#include "core/base/strings.h"

namespace nv {
namespace {

std::string UpperAscii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

}  // namespace

std::string DescribeHost(const std::vector<std::string>& domains, const std::string& rawName) {
    if (domains.empty()) return {};
    std::string name = UpperAscii(Trim(rawName));
    if (!name.empty() && name.back() == '.') name.pop_back();
    while (true) {
        const size_t first = name.find_first_not_of('.');
        if (first == std::string::npos) return {};
        name.erase(0, first);
        for (const std::string& line : domains)
            if (UpperAscii(line).rfind(name, 0) == 0) return line;
        const size_t dot = name.find('.');
        if (dot == std::string::npos) return {};
        name.erase(0, dot);  // the dot goes in the next pass
    }
}

std::string HopLine(int hop, const std::string& address, int roundTimeMs) {
    return "Hop " + std::to_string(hop) + "   IP " + PadRight(address, 16) + "  Time: " +
           PadRight(std::to_string(roundTimeMs), 5);
}

bool LineNamesAddress(const std::string& line, const std::string& address) {
    if (address.empty()) return false;
    const auto bounded = [](char c) { return !(c == '.' || (c >= '0' && c <= '9')); };
    for (size_t at = line.find(address); at != std::string::npos; at = line.find(address, at + 1)) {
        const size_t end = at + address.size();
        if ((at == 0 || bounded(line[at - 1])) && (end == line.size() || bounded(line[end]))) return true;
    }
    return false;
}

bool TraceErrorStops(bool stopTrace, int currentHop, int hops) { return stopTrace || currentHop > hops; }

bool IsDottedAddress(const std::string& text) {
    in_addr a{};
    return ::inet_pton(AF_INET, text.c_str(), &a) == 1;
}

}  // namespace nv
