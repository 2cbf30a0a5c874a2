#pragma once
// Failures travel as exceptions that carry the message text shown to the operator or written to a log.
#include <stdexcept>
#include <string>

namespace nv {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

// A text that does not convert to a number, date or hexadecimal value.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A file that cannot be read or written, or whose contents are not what its kind requires.
class EInOutError : public Exception {
public:
    using Exception::Exception;
};

}  // namespace nv
