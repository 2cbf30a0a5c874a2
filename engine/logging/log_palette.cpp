/*
 * Looks up the configured log palette and turns its entries into HTML colour text, keeping the
 * default colours when the list or the palette is missing.
 */
#include "engine/logging/log_palette.h"

#include "core/base/product_basics.h"
#include "core/settings/settings.h"

namespace nv {

std::string TLogPalette::Color(int entry, bool background) const {
    // The range is tested before the cast, so -1 gives black on white instead of a huge index.
    const TColorPair pair =
        entry >= 0 && entry < kPaletteElements ? Colors[size_t(entry)] : TColorPair{0x000000, 0xFFFFFF};
    return ColorToHTML(background ? pair.Background : pair.Text);
}

TLogPalette CurrentLogPalette() {
    TLogPalette p;
    if (PalettesList)
        if (const TPaletteRec* rec = PalettesList->PaletteByID(Settings()->Interface.DefaultLogPaletteID, true))
            p.Colors = rec->Colors;
    return p;
}

std::string LogPaletteColor(int entry, bool background) { return CurrentLogPalette().Color(entry, background); }

}  // namespace nv
