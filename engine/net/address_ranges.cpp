/*
 * Parses dotted addresses in two ways and checks an address against a list. ParseIpAddress is the
 * lenient reader, which trims blanks and yields separate octets; ParseAgentAddress accepts the
 * bare form alone and yields one number in network order. IsAddressInList reduces its list to
 * digits, dots and separators, then has NextAddressRange consume that copy entry by entry until
 * one matches, a fault turns up or nothing is left.
 */
#include "engine/net/address_ranges.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>

namespace nv {

namespace {

std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// The whole part must be a number: from_chars stops at the first foreign character, so "12a" fails
// the end check. It takes no plus sign itself, hence the skip.
bool ToInt(const std::string& part, long& out) {
    const char* first = part.data();
    const char* last = part.data() + part.size();
    if (first != last && *first == '+') ++first;
    if (first == last) return false;
    const auto r = std::from_chars(first, last, out);
    return r.ec == std::errc() && r.ptr == last;
}

}  // namespace

bool ParseIpAddress(const std::string& text, uint16_t& A, uint16_t& B, uint16_t& C, uint16_t& D) {
    const std::string t = Trim(text).substr(0, 20);
    std::string parts[4];
    int dots = 0;
    for (char c : t) {
        if (c == '.') {
            if (++dots > 3) break;
        } else if (dots <= 3) {
            parts[dots] += c;
        }
    }
    uint16_t* out[4] = {&A, &B, &C, &D};
    bool ok = dots == 3;
    // The parts are stored even after a fault: an unreadable one gives 0, while "300" is stored as
    // 300 and only makes the answer false.
    for (int i = 0; i < 4; ++i) {
        long v = 0;
        if (!ToInt(parts[i], v)) {
            ok = false;
            v = 0;
        }
        *out[i] = static_cast<uint16_t>(v);
        if (v < 0 || v > 255) ok = false;
    }
    return ok;
}

void IncIpAddress(uint16_t& A, uint16_t& B, uint16_t& C, uint16_t& D) {
    if (++D >= 256) { D = 1; ++C; }
    if (C >= 256) { D = 1; C = 1; ++B; }
    if (B >= 256) { D = 1; C = 1; B = 1; ++A; }
    if (A >= 256) { A = B = C = D = 1; }
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool ParseAgentAddress(const std::string& text, uint32_t& address) {
    address = 0;
    uint32_t host = 0;
    size_t pos = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (pos >= text.size() || text[pos] != '.') return false;
            ++pos;
        }
        const size_t start = pos;
        unsigned value = 0;
        while (pos < text.size() && IsDigit(text[pos]) && pos - start < 3) value = value * 10 + (text[pos++] - '0');
        // At most three digits are read above, so a digit still waiting here means a part such as
        // "1234", which is refused.
        if (pos == start || value > 255 || (pos < text.size() && IsDigit(text[pos]))) return false;
        host = host << 8 | value;
    }
    if (pos != text.size() || host == 0xFFFFFFFFu) return false;
    address = htonl(host);
    return true;
}

bool NextAddressRange(std::string& list, uint32_t& from, uint32_t& to, std::string& error) {
    from = to = 0;
    const size_t first = std::find_if(list.begin(), list.end(), IsDigit) - list.begin();
    if (first == list.size()) {
        list.clear();
        return false;
    }
    list.erase(0, first);
    size_t end = list.find_first_of(",-");
    const std::string one = list.substr(0, end);
    if (!ParseAgentAddress(one, from)) {
        error = "Invalid IP address (" + one + ") specified";
        from = 0;
    } else if (end != std::string::npos && list[end] == '-' && end + 1 < list.size()) {
        const size_t second = end + 1;
        end = list.find_first_of(",-", second);
        const std::string two = list.substr(second, end == std::string::npos ? std::string::npos : end - second);
        if (!ParseAgentAddress(two, to)) {
            error = "Invalid IP address (" + two + ") specified";
            to = 0;
        }
    }
    list.erase(0, end == std::string::npos ? list.size() : end + 1);
    return true;
}

bool IsAddressInList(uint32_t address, const std::string& list, std::string& error) {
    error.clear();
    // Ranges are compared in host order, where numbers sort as the dotted addresses do; network
    // order would not on a little-endian machine.
    const uint32_t wanted = ntohl(address);
    std::string scan;
    for (char c : list)
        if (IsDigit(c) || c == '.' || c == ',' || c == '-') scan += c;
    bool found = false;
    uint32_t from = 0, to = 0;
    while (!found && NextAddressRange(scan, from, to, error)) {
        if (from == 0 && !error.empty()) break;
        const uint32_t a = ntohl(from);
        if (to == 0) {
            found = a == wanted;
        } else {
            const uint32_t b = ntohl(to);
            found = std::min(a, b) <= wanted && wanted <= std::max(a, b);
        }
        // An entry with a rejected second address still counted as one address; what follows it is not
        // looked at, as after a rejected first address.
        if (!error.empty()) break;
    }
    if (error.empty())
        for (char c : list)
            if (!(c == ' ' || c == ',' || c == '-' || c == '.' || IsDigit(c))) {
                error = std::string("Illegal character (") + c + ") specified";
                break;
            }
    return found;
}

}  // namespace nv
