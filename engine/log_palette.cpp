/*
 * Turns palette entries into HTML colour text, taking the palette from one shared, replaceable
 * function that is called again for each LogPaletteColor lookup.
 */
#include "engine/log_palette.h"

#include "core/nv_basic.h"

namespace nv {

namespace {
TLogPaletteSource& Source() {
    // Built on first use, so it exists even if a static initialiser elsewhere installs a source.
    static TLogPaletteSource source;
    return source;
}
}  // namespace

std::string TLogPalette::Color(int entry, bool background) const {
    const TLogColorPair pair = entry >= 0 && entry < kLogPaletteEntries ? Colors[size_t(entry)] : TLogColorPair{};
    return ColorToHTML(background ? pair.Background : pair.Text);
}

void SetLogPaletteSource(TLogPaletteSource source) { Source() = std::move(source); }

TLogPalette CurrentLogPalette() { return Source() ? Source()() : TLogPalette{}; }

std::string LogPaletteColor(int entry, bool background) { return CurrentLogPalette().Color(entry, background); }

}  // namespace nv
