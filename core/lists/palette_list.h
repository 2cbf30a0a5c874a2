#pragma once
// Colour palettes (colour profiles): the text and background colour of every element of the HTML
// output and the status display, stored in Palettes.lst. The built-in "<Default>" with id 0 is
// always in the list.
#include <array>
#include <cstdint>
#include <string>

#include "core/base/color.h"
#include "core/lists/profile_list.h"

namespace nv {

constexpr int kPaletteElements = 26;

struct TColorPair {
    TColor Text = 0;
    TColor Background = 0;
};

using TPaletteColors = std::array<TColorPair, kPaletteElements>;

struct TPaletteRec {
    std::string Name;
    int32_t ID = 0;
    TPaletteColors Colors{};
    std::array<std::string, 2> SpareTexts;
    std::array<uint8_t, 17> SpareBytes{};
};

constexpr char kDefaultPaletteName[] = "<Default>";
extern const TPaletteColors DefaultPaletteColors;
// The built-in palette: "<Default>", id 0, DefaultPaletteColors.
TPaletteRec DefaultPalette();

TListFileFormat PalettesFileFormat();

class TPalettesList : public TProfileList<TPaletteRec> {
public:
    TPalettesList() : TProfileList(PalettesFileFormat()) {}

    // The first palette with that id; without one, with fallback, the palette with id 0.
    TPaletteRec* PaletteByID(int32_t id, bool fallback) const;
    // Loads the file; afterwards, whether it loaded, failed or was missing, "<Default>" is in the list.
    void LoadFromFile(const std::string& fileName);
    // Puts the built-in palette first when no palette has id 0.
    void EnsureDefaultPalette();

protected:
    int32_t& IdCounter() override;
    void ReadRecord(TFileStreamEx& s, TPaletteRec& rec, uint16_t version) override;
    void WriteRecord(TFileStreamEx& s, const TPaletteRec& rec) const override;
};

extern TPalettesList* PalettesList;

}  // namespace nv
