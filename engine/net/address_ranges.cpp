#include "engine/net/address_ranges.h"

#include <charconv>

namespace nv {

namespace {

std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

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

}  // namespace nv
