/*
 * Turns settings colours and test statuses into what the views draw with: a Qt colour, a palette,
 * an element number or a selection tint.
 */
#include "front/ui/ui_colors.h"

#include <cmath>

#include "core/model/custom_test.h"

namespace nv::ui {

QColor ToQColor(TColor color) {
    const auto rgb = static_cast<uint32_t>(ColorToRGB(color));
    // The lowest byte is red and the third is blue.
    return QColor(static_cast<int>(rgb & 0xFF), static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>((rgb >> 16) & 0xFF));
}

TPaletteRec PaletteOrDefault(int32_t paletteId) {
    if (PalettesList)
        if (const TPaletteRec* p = PalettesList->PaletteByID(paletteId, true)) return *p;
    return DefaultPalette();
}

int StatusElement(uint8_t status) {
    // Statuses outside the known range draw as good, as the status image list has no picture for them.
    return status > 12 ? 2 : StatusColorGroup(status);
}

TColor SelectedNodeColor(TColor color) {
    const auto c = static_cast<uint32_t>(color);
    // Kept apart from the arithmetic and put back at the end.
    const uint32_t high = c & 0x02000000u;
    uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    if (r == 0 && g == 0 && b == 0) return static_cast<TColor>(high | 0x707070u);
    const auto scale = [](uint32_t v, double add, double factor) {
        const long x = std::lround((static_cast<double>(v) + add) * factor);
        return static_cast<uint32_t>(x > 255 ? 255 : x);
    };
    // One component of 128 or more decides for all three: 200, 100, 0 becomes 160, 80, 0, while
    // 100, 0, 0 becomes 185, 45, 45.
    if (r >= 128 || g >= 128 || b >= 128) {
        r = scale(r, 0, 0.8), g = scale(g, 0, 0.8), b = scale(b, 0, 0.8);
    } else {
        r = scale(r, 32, 1.4), g = scale(g, 32, 1.4), b = scale(b, 32, 1.4);
    }
    return static_cast<TColor>(high | (b << 16) | (g << 8) | r);
}

}  // namespace nv::ui
