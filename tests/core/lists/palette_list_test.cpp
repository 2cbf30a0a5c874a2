/*
 * Checks how TPalettesList loads and saves palettes, and above all how it keeps a default palette
 * with id 0 available whatever the file holds. F supplies list files built by a Python script, and
 * Load turns a load into its error text. The tests follow the default through a normal load, a
 * file with its own id 0, a stored palette that has taken the default's name, and failed loads.
 * They also check that ids given to new palettes are not used again after the list is emptied.
 */
#include "core/lists/palette_list.h"

#include <gtest/gtest.h>

#include "core/base/atomic_file.h"
#include "tests/support/load_error_text.h"
#include "tests/support/list_file_py.h"
#include "tests/support/temp_home.h"
#include "tests/support/truncation.h"

using namespace nv;

namespace {

const std::string& F(const std::string& name) {
    // Built once, on the first call. A colour is an integer with red in the low byte, so
    // rgb("#430054") gives 0x540043. The DEFAULTS table repeats the built-in colours independently
    // of the C++ code, so a change to those colours must be made here too. Elements 7 and 17 to 25
    // are not in the table and fall back to black on white.
    static const std::map<std::string, std::string> files = nvtest::PythonFiles(R"(
K = KEYS["palettes"]
def rgb(h):
    return int(h[1:3], 16) | int(h[3:5], 16) << 8 | int(h[5:7], 16) << 16
DEFAULTS = {0: ("#430054", "#FFFFFF"), 1: ("#000000", "#FFFFFF"), 2: ("#000000", "#FFFFFF"),
            3: ("#FFFFFF", "#FF0000"), 4: ("#FF8040", "#FFFFFF"), 5: ("#000000", "#FFFFFF"),
            6: ("#000000", "#C0C0C0"), 8: ("#800040", "#E4E4E4"), 9: ("#800040", "#E4E4E4"),
            10: ("#000000", "#FFFFFF"), 11: ("#000000", "#FFFFFF"), 12: ("#FFFFFF", "#0000FF"),
            13: ("#0000FF", "#FFFFFF"), 14: ("#0000FF", "#FFFFFF"), 15: ("#0000FF", "#FFFFFF"),
            16: ("#000000", "#00FF00")}
# elements without a colour of their own: black on white
default_colors = [tuple(rgb(c) for c in DEFAULTS.get(n, ("#000000", "#FFFFFF"))) for n in range(26)]
def palette(name, pid, colors, spare=("", ""), sbytes=bytes(17)):
    return (ks(name, K) + struct.pack("<i", pid) + b"".join(struct.pack("<ii", t, b) for (t, b) in colors) +
            b"".join(ks(t, K) for t in spare) + sbytes)
def palettes(version, recs, count=None, sig="YqNvPalette"):
    return frame(sig, version, len(recs) if count is None else count) + b"".join(recs)
dark = palette("Dark", 2, [(n, 0xFFFFFF - n) for n in range(26)], ("s1", "s2"), bytes(range(17)))
blue = palette("Blue", 7, [(0xFF0000, 0)] * 26)
emit(palettes(5, [dark, blue]), "no_default")
emit(palettes(5, [palette("<Default>", 0, default_colors), dark, blue]), "with_default")
emit(palettes(5, [palette("Mine", 0, [(1, 2)] * 26), dark]), "own_zero")
emit(palettes(5, [palette("<DEFAULT>", 5, [(1, 2)] * 26)]), "name_taken")
emit(palettes(4, [dark]), "v4")
emit(palettes(6, [dark]), "v6")
emit(palettes(5, [dark], sig="YqNvPalettes"), "wrong_sig")
emit(palettes(5, [dark], count=3), "short")
)");
    return files.at(name);
}

// Returns "" when no EInOutError is raised, and otherwise the fixed part of its message, so one
// comparison covers both success and failure.
std::string Load(TPalettesList& list, const std::string& path) {
    try {
        list.LoadFromFile(path);
    } catch (const EInOutError& e) {
        return nvtest::FixedLoadText(e.what());
    }
    return "";
}

}  // namespace

TEST(PalettesFile, DefaultIsPutFirstAndSavedLikeAnyOther) {
    nvtest::TempHome home;
    const std::string path = home.File("Palettes.lst");
    WriteFileAtomic(path, F("no_default"));
    TPalettesList list;
    EXPECT_EQ(Load(list, path), "");
    // The file holds two palettes; the third is the default that the load adds in front of them.
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Item(0)->Name, "<Default>");
    EXPECT_EQ(list.Item(0)->ID, 0);
    const TPaletteRec* dark = list.PaletteByID(2, false);
    // In "Dark" each element has its own pair of colours, n and 0xFFFFFF - n, so a shifted or
    // swapped element shows up; 25 is the last of the 26.
    EXPECT_EQ(dark->Colors[25].Background, 0xFFFFFF - 25);
    EXPECT_EQ(dark->SpareTexts[1], "s2");
    EXPECT_EQ(dark->SpareBytes[16], 16);
    list.SaveToFile(path);
    EXPECT_EQ(ReadWholeFile(path), F("with_default"));  // the built-in colours as the table gives them

    // With true, an unknown id falls back to the default palette; with false the caller gets
    // nullptr and must check for it.
    EXPECT_EQ(list.PaletteByID(99, true)->ID, 0);
    EXPECT_EQ(list.PaletteByID(99, false), nullptr);

    // A stored palette with id 0 stands in for the built-in one.
    WriteFileAtomic(path, F("own_zero"));
    EXPECT_EQ(Load(list, path), "");
    // Loading into a list already in use replaces its contents: 2 palettes, not 3 + 2. No default
    // is added, since "Mine" already holds id 0.
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.PaletteByID(0, false)->Name, "Mine");
}

TEST(PalettesFile, NewIdsComeFromACounterThatIsNeverReset) {
    nvtest::TempHome home;
    const std::string path = home.File("Palettes.lst");
    WriteFileAtomic(path, F("with_default"));
    TPalettesList list;
    EXPECT_EQ(Load(list, path), "");
    TPaletteRec p;
    p.Name = "New";
    // Add returns the index of the new palette, not its id, so the id has to be read from the
    // item.
    const int32_t first = list.Item(list.Add(p, false))->ID;
    EXPECT_GE(first, 8);  // above every id loaded (0, 2 and 7)
    while (list.Count() > 0) list.Delete(0);
    // The list is emptied by deleting and then cleared as well, so neither way may set the id
    // counter back. The name "New" is also free again for the second Add.
    list.Clear();
    const int32_t second = list.Item(list.Add(p, false))->ID;
    EXPECT_GT(second, first);
    TPaletteRec q;
    q.Name = "Inserted";
    EXPECT_EQ(list.Insert(0, q, false), 0);
    EXPECT_EQ(list.Insert(0, q, false), -1);  // the name exists
    EXPECT_EQ(list.Item(0)->Name, "Inserted");
}

TEST(PalettesFile, FailuresStillLeaveTheDefault) {
    nvtest::TempHome home;
    const std::string path = home.File("Palettes.lst");
    const std::string version = "Unsupported file version, please download the latest version of Norvane";
    // Just one version, 5, is accepted, so both its neighbours are refused. "short" announces 3
    // palettes and holds 1, which stays in the list beside the default, giving 2.
    struct Case {
        const char* file;
        std::string message;
        int loaded;  // the default included
    } cases[] = {
        {"v4", version, 1},
        {"v6", version, 1},
        {"wrong_sig", "File Palettes.lst is corrupt, or is not a palette file", 1},
        {"short", "Cannot read list of palettes. File may be damaged", 2},
    };
    for (const auto& c : cases) {
        WriteFileAtomic(path, F(c.file));
        TPalettesList list;
        EXPECT_EQ(Load(list, path), c.message) << c.file;
        EXPECT_EQ(list.Count(), c.loaded) << c.file;
        EXPECT_EQ(list.Item(0)->Name, "<Default>") << c.file;
    }
    TPalettesList missing;
    // Called directly rather than through Load, because only the type of the exception matters
    // here. The list must still be usable afterwards, with the default as its single item.
    EXPECT_THROW(missing.LoadFromFile(home.File("none.lst")), EInOutError);
    ASSERT_EQ(missing.Count(), 1);
    EXPECT_EQ(missing.PaletteByID(12, true)->Name, "<Default>");
}

TEST(PalettesFile, AStoredPaletteNamedDefaultDoesNotHideTheBuiltIn) {
    nvtest::TempHome home;
    const std::string path = home.File("Palettes.lst");
    WriteFileAtomic(path, F("name_taken"));
    TPalettesList list;
    EXPECT_EQ(Load(list, path), "");
    ASSERT_EQ(list.Count(), 2);
    // The default is recognised by id 0 and not by name, so the stored palette with id 5 does not
    // replace it.
    EXPECT_EQ(list.Item(0)->Name, "<Default>");
    EXPECT_EQ(list.Item(0)->ID, 0);
    EXPECT_EQ(list.Item(0)->Colors[3].Background, 0x0000FF);  // red, low byte first
    const TPaletteRec* stored = list.PaletteByID(5, false);
    // Names are compared without regard to case, so "<DEFAULT>" clashes with "<Default>". The
    // stored palette keeps its id and colours and gets its id added to the name.
    EXPECT_EQ(stored->Name, "<DEFAULT> (5)");
    EXPECT_EQ(stored->Colors[0].Text, 1);
    EXPECT_EQ(list.PaletteByID(77, true)->ID, 0);
}

TEST(PalettesListTruncation, EveryPrefixFailsCleanly) {
    // This file starts with a stored default palette, so that record is part of the truncated
    // input too.
    nvtest::LoadEveryPrefix<TPalettesList>(F("with_default"));
}
