#include "core/lists/palette_list.h"

#include "core/files/list_keys.h"

namespace nv {

TPalettesList* PalettesList = nullptr;

namespace {
// New palette ids come from one counter shared by every palette list (the editor works on copies), so
// an id is never handed out twice in a run, not even after all palettes were deleted.
int32_t gPaletteIdCounter = 1;

constexpr TColor Rgb(uint32_t hex) {
    return static_cast<TColor>(((hex >> 16) & 0xFF) | (hex & 0xFF00) | ((hex & 0xFF) << 16));
}
}  // namespace

const TPaletteColors DefaultPaletteColors = [] {
    TPaletteColors c;
    // Elements without a colour of their own in logs and reports: black on white.
    for (TColorPair& p : c) p = {Rgb(0x000000), Rgb(0xFFFFFF)};
    const std::pair<int, TColorPair> table[] = {
        {0, {Rgb(0x430054), Rgb(0xFFFFFF)}},  {1, {Rgb(0x000000), Rgb(0xFFFFFF)}},
        {2, {Rgb(0x000000), Rgb(0xFFFFFF)}},  {3, {Rgb(0xFFFFFF), Rgb(0xFF0000)}},
        {4, {Rgb(0xFF8040), Rgb(0xFFFFFF)}},  {5, {Rgb(0x000000), Rgb(0xFFFFFF)}},
        {6, {Rgb(0x000000), Rgb(0xC0C0C0)}},  {8, {Rgb(0x800040), Rgb(0xE4E4E4)}},
        {9, {Rgb(0x800040), Rgb(0xE4E4E4)}},  {10, {Rgb(0x000000), Rgb(0xFFFFFF)}},
        {11, {Rgb(0x000000), Rgb(0xFFFFFF)}}, {12, {Rgb(0xFFFFFF), Rgb(0x0000FF)}},
        {13, {Rgb(0x0000FF), Rgb(0xFFFFFF)}}, {14, {Rgb(0x0000FF), Rgb(0xFFFFFF)}},
        {15, {Rgb(0x0000FF), Rgb(0xFFFFFF)}}, {16, {Rgb(0x000000), Rgb(0x00FF00)}},
    };
    for (const auto& [n, pair] : table) c[static_cast<size_t>(n)] = pair;
    return c;
}();

TPaletteRec DefaultPalette() {
    TPaletteRec p;
    p.Name = kDefaultPaletteName;
    p.ID = 0;
    p.Colors = DefaultPaletteColors;
    return p;
}

TListFileFormat PalettesFileFormat() {
    TListFileFormat f;
    f.signature = "YqNvPalette";
    f.currentVersion = 5;
    f.lowestVersion = 5;
    f.lastIdFromVersion = 0;
    f.key = kPalettesListKey;
    f.wrongSignatureText = "File Palettes.lst is corrupt, or is not a palette file";
    f.tooFewRecordsText = "Cannot read list of palettes. File may be damaged";
    return f;
}

int32_t& TPalettesList::IdCounter() { return gPaletteIdCounter; }

TPaletteRec* TPalettesList::PaletteByID(int32_t id, bool fallback) const {
    if (TPaletteRec* p = FindByID(id)) return p;
    return fallback ? FindByID(0) : nullptr;
}

void TPalettesList::EnsureDefaultPalette() {
    if (IndexOfID(0) >= 0) return;
    // A stored palette that took the built-in name under another id would keep "<Default>" out and
    // leave the writers without a palette: it keeps its id and colours under a name of its own.
    if (TPaletteRec* clash = FindByName(kDefaultPaletteName)) {
        std::string name = clash->Name + " (" + std::to_string(clash->ID) + ")";
        while (FindByName(name)) name += "'";
        clash->Name = name;
    }
    Insert(0, DefaultPalette(), true);
}

void TPalettesList::LoadFromFile(const std::string& fileName) {
    try {
        TProfileList::LoadFromFile(fileName);
    } catch (...) {
        EnsureDefaultPalette();
        throw;
    }
    EnsureDefaultPalette();
}

void TPalettesList::ReadRecord(TFileStreamEx& s, TPaletteRec& r, uint16_t) {
    r.Name = s.ReadString();
    r.ID = s.ReadInt32();
    for (TColorPair& c : r.Colors) {
        c.Text = s.ReadInt32();
        c.Background = s.ReadInt32();
    }
    for (std::string& t : r.SpareTexts) t = s.ReadString();
    s.ReadBuffer(r.SpareBytes.data(), r.SpareBytes.size());
}

void TPalettesList::WriteRecord(TFileStreamEx& s, const TPaletteRec& r) const {
    s.WriteString(r.Name);
    s.WriteInt32(r.ID);
    for (const TColorPair& c : r.Colors) {
        s.WriteInt32(c.Text);
        s.WriteInt32(c.Background);
    }
    for (const std::string& t : r.SpareTexts) s.WriteString(t);
    s.WriteBuffer(r.SpareBytes.data(), r.SpareBytes.size());
}

}  // namespace nv
