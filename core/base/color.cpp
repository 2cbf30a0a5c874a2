#include "core/base/color.h"

#include <array>

namespace nv {

namespace {

constexpr TColor Rgb(unsigned r, unsigned g, unsigned b) { return static_cast<TColor>(r | (g << 8) | (b << 16)); }

// Typical colours of the desktop elements, indexed by the low byte of a system colour code. There is
// no desktop theme to ask on a headless server, so these fixed values stand in for it.
constexpr std::array<TColor, 31> kSystemColors = {
    Rgb(0xC8, 0xC8, 0xC8),  //  0 scroll bar
    Rgb(0x00, 0x00, 0x00),  //  1 background (desktop)
    Rgb(0x99, 0xB4, 0xD1),  //  2 active caption
    Rgb(0xBF, 0xCD, 0xDB),  //  3 inactive caption
    Rgb(0xF0, 0xF0, 0xF0),  //  4 menu
    Rgb(0xFF, 0xFF, 0xFF),  //  5 window
    Rgb(0x64, 0x64, 0x64),  //  6 window frame
    Rgb(0x00, 0x00, 0x00),  //  7 menu text
    Rgb(0x00, 0x00, 0x00),  //  8 window text
    Rgb(0x00, 0x00, 0x00),  //  9 caption text
    Rgb(0xB4, 0xB4, 0xB4),  // 10 active border
    Rgb(0xF4, 0xF7, 0xFC),  // 11 inactive border
    Rgb(0xAB, 0xAB, 0xAB),  // 12 application workspace
    Rgb(0x33, 0x99, 0xFF),  // 13 highlight
    Rgb(0xFF, 0xFF, 0xFF),  // 14 highlight text
    Rgb(0xF0, 0xF0, 0xF0),  // 15 button face
    Rgb(0xA0, 0xA0, 0xA0),  // 16 button shadow
    Rgb(0x6D, 0x6D, 0x6D),  // 17 grey text
    Rgb(0x00, 0x00, 0x00),  // 18 button text
    Rgb(0x43, 0x4E, 0x54),  // 19 inactive caption text
    Rgb(0xFF, 0xFF, 0xFF),  // 20 button highlight
    Rgb(0x69, 0x69, 0x69),  // 21 3-D dark shadow
    Rgb(0xE3, 0xE3, 0xE3),  // 22 3-D light
    Rgb(0x00, 0x00, 0x00),  // 23 tooltip text
    Rgb(0xFF, 0xFF, 0xE1),  // 24 tooltip background
    Rgb(0x00, 0x00, 0x00),  // 25 (unused)
    Rgb(0x00, 0x66, 0xCC),  // 26 hot light
    Rgb(0xB9, 0xD1, 0xEA),  // 27 gradient active caption
    Rgb(0xD7, 0xE4, 0xF2),  // 28 gradient inactive caption
    Rgb(0x33, 0x99, 0xFF),  // 29 menu highlight
    Rgb(0xF0, 0xF0, 0xF0),  // 30 menu bar
};

}  // namespace

TColor ColorToRGB(TColor color) {
    if (color >= 0) return color;
    const uint32_t index = static_cast<uint32_t>(color) & 0xFFu;
    return index < kSystemColors.size() ? kSystemColors[index] : 0;
}

}  // namespace nv

namespace nv {

TColor StandardColor(int number) {
    static constexpr TColor kStandard[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                             0x808000, 0xC0C0C0, 0x808080, 0x0000FF, 0x00FF00, 0x00FFFF,
                                             0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
    return number >= 0 && number < 16 ? kStandard[number] : 0;
}

}  // namespace nv
