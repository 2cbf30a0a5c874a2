#pragma once
// Colours as the settings and the log writers keep them: a 32-bit value 0x00BBGGRR, or a system colour
// code (high byte 0x80, the low byte naming the element) that resolves to a fixed RGB value.
#include <cstdint>

namespace nv {

using TColor = int32_t;

constexpr TColor kSystemColorBase = static_cast<TColor>(0x80000000u);

// The plain 0x00BBGGRR value of a colour; system colour codes (any negative value) resolve through a fixed table of
// typical desktop colours (unknown codes give black), other values are returned as they are.
TColor ColorToRGB(TColor color);

}  // namespace nv

namespace nv {

// The 16 standard colours by number 0-15 (black, maroon, green, olive, navy, purple, teal, silver, gray,
// red, lime, yellow, blue, fuchsia, aqua, white), as the system palette's entries 0-7 and 12-19; other
// numbers give black.
TColor StandardColor(int number);

}  // namespace nv
