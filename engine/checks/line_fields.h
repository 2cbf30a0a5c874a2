#pragma once
// Test fields that a check writes into protocol lines (user names, passwords, mailboxes, addresses) come
// from list files, imports and the RCI. A CR, LF or NUL in one would end the line early and let the rest
// reach the server as a command of its own, so such a field stops the run before anything is sent.
#include <string>

namespace nv {

inline bool HoldsLineBreak(const std::string& field) {
    return field.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

// The reply of a run stopped by such a field (status 3).
inline std::string InvalidCharacterText(const std::string& fieldName) {
    return "Invalid character in " + fieldName;
}

}  // namespace nv
