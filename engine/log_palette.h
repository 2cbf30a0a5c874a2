#pragma once
// The colours HTML logs are drawn with: a palette of text and background colour pairs, fetched once per
// record from the palette source the program installs (the palette [Interface] DefaultLogPaletteID names,
// or "<Default>" when no palette has that id).
#include <array>
#include <functional>
#include <string>

#include "core/color.h"

namespace nv {

constexpr int kLogPaletteEntries = 26;

struct TLogColorPair {
    TColor Text = 0x000000;
    TColor Background = 0xFFFFFF;
};

struct TLogPalette {
    std::array<TLogColorPair, kLogPaletteEntries> Colors{};
    // "#RRGGBB" of an entry's text colour, or its background colour; black on white outside the palette.
    std::string Color(int entry, bool background) const;
};

using TLogPaletteSource = std::function<TLogPalette()>;
// Installed at start-up once the palettes are loaded; an empty source restores black on white.
void SetLogPaletteSource(TLogPaletteSource source);
TLogPalette CurrentLogPalette();

// The colour text of an entry of the current log palette.
std::string LogPaletteColor(int entry, bool background);

}  // namespace nv
