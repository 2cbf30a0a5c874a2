/*
 * Turns a password into six-digit groups and back; each number carries the character's position,
 * so decoding must derive that position before it can divide.
 */
#include "core/settings/settings_registry.h"

#include <cstdio>

namespace nv {

// "AB" gives "000264000130": 2 x 2 x 66 for B, then 2 x 1 x 65 for A.
std::string EncodeServicePassword(const std::string& password) {
    std::string out;
    for (size_t i = password.size(); i >= 1; --i) {
        const unsigned code = static_cast<unsigned char>(password[i - 1]);
        char group[32];
        std::snprintf(group, sizeof group, "%06lu", static_cast<unsigned long>(2 * i * code));
        out += group;
    }
    return out;
}

std::string DecodeServicePassword(const std::string& encoded) {
    const size_t groups = encoded.size() / 6;
    std::string out(groups, '\0');
    for (size_t k = 1; k <= groups; ++k) {
        unsigned long number = 0;
        for (size_t j = 0; j < 6; ++j) {
            const char c = encoded[(k - 1) * 6 + j];
            if (c < '0' || c > '9') return {};
            number = number * 10 + static_cast<unsigned long>(c - '0');
        }
        // The first of two groups belongs to position 2, so 264 / 2 / 2 gives back 66, "B".
        const size_t pos = groups - k + 1;
        const unsigned long code = (number / 2) / pos;
        if (code > 255) return {};
        out[pos - 1] = static_cast<char>(code);
    }
    return out;
}

}  // namespace nv
