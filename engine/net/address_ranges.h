#pragma once
// Dotted-quad parsing and counting used for the address ranges of Ping and TCP tests.
#include <cstdint>
#include <string>

namespace nv {

// True when text (trimmed, first 20 characters) is four whole numbers 0..255 joined by three dots.
// A..D receive the parts even when the answer is false.
bool ParseIpAddress(const std::string& text, uint16_t& A, uint16_t& B, uint16_t& C, uint16_t& D);

// The next address of a range; an octet that wraps restarts at 1, not 0 (10.0.0.255 -> 10.0.1.1).
void IncIpAddress(uint16_t& A, uint16_t& B, uint16_t& C, uint16_t& D);

}  // namespace nv
