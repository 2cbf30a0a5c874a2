/*
 * Turns text made of header and value lines into one map keyed "Group.Name". ReadProcNetSnmp loads
 * the whole file and passes it to ParseProcNetSnmp, which holds one pending header and matches it
 * by position with the next line of the same group.
 */
#include "platform/proc_net_snmp.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <vector>

namespace nv {

namespace {

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// A minus sign selects the signed parse, because from_chars takes none for an unsigned type: "-1"
// becomes 18446744073709551615. The whole word must be used up, so "12x" fails, though value may
// already hold 12 by then.
bool ParseNumber(const std::string& word, uint64_t& value) {
    const char* b = word.data();
    const char* e = b + word.size();
    if (b != e && *b == '-') {
        int64_t v = 0;
        auto r = std::from_chars(b, e, v);
        if (r.ec != std::errc() || r.ptr != e) return false;
        value = static_cast<uint64_t>(v);
        return true;
    }
    auto r = std::from_chars(b, e, value);
    return r.ec == std::errc() && r.ptr == e;
}

}  // namespace

TProcNetSnmp ParseProcNetSnmp(const std::string& text) {
    TProcNetSnmp counters;
    std::istringstream in(text);
    std::string header, headerGroup;
    for (std::string line; std::getline(in, line);) {
        const auto colon = line.find(':');
        if (colon == std::string::npos || colon == 0) {
            headerGroup.clear();
            continue;
        }
        const std::string group = line.substr(0, colon);
        const std::string rest = line.substr(colon + 1);
        // A group's first line names its counters, the next one with the same group holds the values.
        if (headerGroup.empty() || group != headerGroup) {
            // A line of another group replaces the pending header, so a header without values is
            // dropped and pairing starts again here.
            headerGroup = group;
            header = rest;
            continue;
        }
        const auto names = Words(header);
        const auto values = Words(rest);
        for (size_t i = 0; i < names.size() && i < values.size(); ++i) {
            uint64_t v = 0;
            if (ParseNumber(values[i], v)) counters[group + "." + names[i]] = v;
        }
        // Without this, a third line of the same group would be read as values of the old header.
        headerGroup.clear();
    }
    return counters;
}

bool ReadProcNetSnmp(TProcNetSnmp& counters, const std::string& path) {
    std::ifstream f(path);
    if (!f) return false;
    std::ostringstream text;
    text << f.rdbuf();
    if (f.bad()) return false;
    counters = ParseProcNetSnmp(text.str());
    return true;
}

}  // namespace nv
