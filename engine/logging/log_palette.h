#pragma once
// The colours HTML logs are drawn with, fetched once per record: the palette [Interface]
// DefaultLogPaletteID names in the palettes list, "<Default>" when no palette has that id or before the
// list exists.
#include <string>

#include "core/lists/palette_list.h"

namespace nv {

struct TLogPalette {
    TPaletteColors Colors = DefaultPaletteColors;
    // "#RRGGBB" of an entry's text colour, or its background colour; black on white outside the palette.
    std::string Color(int entry, bool background) const;
};

TLogPalette CurrentLogPalette();

// The colour text of an entry of the current log palette.
std::string LogPaletteColor(int entry, bool background);

}  // namespace nv
