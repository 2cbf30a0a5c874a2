/*
 * Tests the text of a numeric setting against its range and words the message for one that fails;
 * the settings loader uses the two in that order.
 */
#include "core/settings/setting_problems.h"

#include <charconv>

namespace nv {

bool ParseIntInRange(const std::string& text, int low, int high, int& value) {
    const char* b = text.data();
    const char* e = text.data() + text.size();
    if (b != e && *b == '+') ++b;
    // from_chars accepts no leading plus, hence the skip above. The wide type lets 3000000000
    // reach the range test instead of overflowing an int.
    long long v = 0;
    const auto [p, ec] = std::from_chars(b, e, v);
    // On failure value stays untouched, so a caller can pass a field holding its default and keep
    // it.
    if (ec != std::errc() || p != e || b == e || v < low || v > high) return false;
    value = static_cast<int>(v);
    return true;
}

std::string BadSettingText(const std::string& path, const std::string& section, const std::string& key,
                           const std::string& value) {
    const std::string shown = value.size() > 40 ? value.substr(0, 40) + "..." : value;
    return path + ": [" + section + "] " + key + "=" + shown + " is not ";
}

std::string OutOfRangeSettingText(const std::string& path, const std::string& section, const std::string& key,
                                  const std::string& value, int low, int high, int used) {
    return BadSettingText(path, section, key, value) + "a number from " + std::to_string(low) + " to " +
           std::to_string(high) + "; " + std::to_string(used) + " is used.";
}

}  // namespace nv
