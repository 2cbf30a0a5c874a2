// TEMPORARY STAND-IN until the string helpers land on main.
#include "core/yq_str.h"

#include "core/exceptions.h"

namespace nv {
namespace {
// Both functions pick entries by (position + 1) % 11. Changing an entry or the count makes texts
// scrambled earlier unreadable.
const unsigned char kTable[11] = {0x17, 0x5A, 0x33, 0x81, 0x09, 0xC4, 0x6E, 0x2B, 0x90, 0x4D, 0xF1};
}

// Writes two upper-case digits per byte, last byte first: for "AB" the first pair comes from 'B'
// with entry 2, the second from 'A' with entry 1.
std::string ScrambleToHex(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (size_t i = text.size(); i-- > 0;) {
        const unsigned char b = static_cast<unsigned char>(text[i]) ^ kTable[(i + 1) % 11];
        out.push_back(hex[b >> 4]);
        out.push_back(hex[b & 15]);
    }
    return out;
}

// Accepts digits in either case; an odd length or any other character throws.
std::string UnscrambleFromHex(const std::string& text) {
    if (text.size() % 2) throw EConvertError("'" + text + "' is not a valid hexadecimal text");
    auto nib = [&](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        throw EConvertError("'" + text + "' is not a valid hexadecimal text");
    };
    const size_t n = text.size() / 2;
    std::string out(n, '\0');
    for (size_t k = 0; k < n; ++k) {
        // Pair k belongs to position n - 1 - k, which undoes the reversed order.
        const size_t i = n - 1 - k;
        const int b = nib(text[2 * k]) * 16 + nib(text[2 * k + 1]);
        out[i] = static_cast<char>(b ^ kTable[(i + 1) % 11]);
    }
    return out;
}

}  // namespace nv
