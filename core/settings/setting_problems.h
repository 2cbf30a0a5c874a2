#pragma once
// What the programs say about a value of their settings file they cannot take: the file, the key and
// the value as written, what it should be and what is used instead. One wording for every program.
#include <string>

namespace nv {

// A decimal integer from low to high (a sign allowed, nothing else); false for anything else.
bool ParseIntInRange(const std::string& text, int low, int high, int& value);

// "<file>: [<section>] <key>=<value> is not " with the value cut to a readable length.
std::string BadSettingText(const std::string& path, const std::string& section, const std::string& key,
                           const std::string& value);

// BadSettingText + "a number from <low> to <high>; <used> is used."
std::string OutOfRangeSettingText(const std::string& path, const std::string& section, const std::string& key,
                                  const std::string& value, int low, int high, int used);

}  // namespace nv
