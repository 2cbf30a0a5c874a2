#pragma once
// The fixed text of a list load's error: a load that read a file only in part adds what it read and
// what it did not after a line break ("\r\nRead: ..."), which the tests of that rule check on their own.
#include <string>

namespace nvtest {

inline std::string FixedLoadText(const std::string& message) {
    const size_t at = message.find("\r\nRead: ");
    return at == std::string::npos ? message : message.substr(0, at);
}

}  // namespace nvtest
