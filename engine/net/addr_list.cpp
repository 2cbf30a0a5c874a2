/*
 * Walks lines of hosts and address ranges one address at a time. First cleans and stores the lines
 * and stands on the first of them; Next then counts up inside the current range and moves to the
 * following line once the range is used up. RangeStart and RangeEnd cut the current line afresh at
 * each call, so the line index and the current address are the whole position.
 */
#include "engine/net/addr_list.h"

#include <cstdint>

#include "engine/net/address_ranges.h"

namespace nv {

namespace {

std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// The address as a host-order number, when the text is a dotted quad.
bool ToNumber(const std::string& text, uint32_t& out) {
    uint16_t a, b, c, d;
    if (!ParseIpAddress(text, a, b, c, d)) return false;
    out = (uint32_t(a) << 24) | (uint32_t(b) << 16) | (uint32_t(c) << 8) | d;
    return true;
}

std::string Dotted(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
    return std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c) + "." + std::to_string(d);
}

}  // namespace

std::string TAddrList::First(const std::vector<std::string>& lines) {
    FCurrent.clear();
    FIndex = 0;
    if (&lines != &FLines) FLines = lines;
    std::vector<std::string> kept;
    for (std::string line : FLines) {
        const auto semi = line.find(';');
        // A line that holds only a comment becomes empty here and is dropped below, so it takes no
        // turn in the walk.
        if (semi != std::string::npos) line = Trim(line.substr(0, semi));
        if (!line.empty()) kept.push_back(line);
    }
    FLines.swap(kept);
    if (!FLines.empty()) FCurrent = RangeStart();
    return FCurrent;
}

std::string TAddrList::RangeStart() const {
    if (FIndex < 0 || FIndex >= static_cast<int>(FLines.size())) return {};
    const std::string& line = FLines[FIndex];
    for (size_t pos = line.find('-'); pos != std::string::npos; pos = line.find('-', pos + 1)) {
        if (pos == 0) return {};
        const std::string before = Trim(line.substr(0, pos));
        uint16_t a, b, c, d;
        if (line[pos - 1] == ' ' || ParseIpAddress(before, a, b, c, d)) return before;
    }
    return Trim(line);
}

std::string TAddrList::RangeEnd() const {
    if (FIndex < 0 || FIndex >= static_cast<int>(FLines.size())) return {};
    const std::string& line = FLines[FIndex];
    const auto pos = line.find('-');
    if (pos == std::string::npos) return Trim(line);
    return Trim(line.substr(pos + 1, 200));
}

std::string TAddrList::NextLine() {
    ++FIndex;
    FCurrent = FIndex < static_cast<int>(FLines.size()) ? RangeStart() : std::string();
    return FCurrent;
}

std::string TAddrList::Next() {
    const std::string end = RangeEnd();
    uint32_t current = 0, last = 0;
    // Every address between the ends, as AddressCount counts them: across an octet boundary the
    // address with a 0 octet (192.168.2.0 after 192.168.1.255) is one of them too.
    if (FCurrent != end && ToNumber(FCurrent, current) && ToNumber(end, last) && current < last) {
        const uint32_t next = current + 1;
        FCurrent = Dotted(next >> 24, (next >> 16) & 0xFF, (next >> 8) & 0xFF, next & 0xFF);
        return FCurrent;
    }
    return NextLine();
}

int TAddrList::AddressCount() {
    // RangeStart and RangeEnd read the line at FIndex, so the count borrows it and puts the
    // position back for a walk in progress.
    const int savedIndex = FIndex;
    const std::string savedCurrent = FCurrent;
    int64_t count = 0;
    for (FIndex = 0; FIndex < static_cast<int>(FLines.size()); ++FIndex) {
        const std::string start = RangeStart();
        const std::string end = RangeEnd();
        if (start.empty() || end.empty()) continue;
        ++count;
        uint32_t s, e;
        // A range written backwards yields only its start, so it counts as one address.
        if (start != end && ToNumber(start, s) && ToNumber(end, e) && e > s) count += e - s;
    }
    FIndex = savedIndex;
    FCurrent = savedCurrent;
    return count > INT32_MAX ? INT32_MAX : static_cast<int>(count);
}

}  // namespace nv
