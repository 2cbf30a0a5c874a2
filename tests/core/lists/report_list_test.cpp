/*
 * Checks that report lists load from files of versions 5, 6 and 7 and are saved back as version 7,
 * and that bad files give the expected message. A Python script builds both the input files and
 * the expected saved ones, so the C++ writer is compared with bytes it did not make. Each file
 * test writes a fixture to a path in a temporary home, loads it through Load, then looks at the
 * records, the saved bytes or the error text. Loading also depends on the published settings,
 * which one test changes and then resets.
 */
#include "core/lists/report_list.h"

#include <gtest/gtest.h>

#include "core/base/atomic_file.h"
#include "core/settings/settings.h"
#include "tests/support/load_error_text.h"
#include "tests/support/list_file_py.h"
#include "tests/support/temp_home.h"
#include "tests/support/truncation.h"

using namespace nv;

namespace {

// The script runs on the first call only, and the static map keeps the returned references valid
// for later calls. An unknown name throws std::out_of_range. In the script the version decides the
// layout: the templates flag and the eleven templates are written from version 6 on, the last id
// from version 7 on.
const std::string& F(const std::string& name) {
    static const std::map<std::string, std::string> files = nvtest::PythonFiles(R"(
K = KEYS["reports"]
def column(code, width, include, align, spare1=b"\0\0\0", spare2=b"\0\0"):
    return struct.pack("<B", code) + spare1 + struct.pack("<iBB", width, include, align) + spare2
def set_columns():
    return [column(i, 60 + i, 1, i % 2, bytes([i, 1, 2]), bytes([3, i])) for i in range(38)] + \
           [column(0, -1, 0, 0) for i in range(38, 48)]
def never_set_late_columns(fixed):
    cols = set_columns()
    for i in range(33, 38):
        cols[i] = column(i, (120 if i == 37 else 80) if fixed else -1, 0 if fixed else 1, 0)
    cols[35] = column(12, -1, 1, 1)   # another column standing there is not touched
    cols[10] = column(34, -1, 1, 0)   # nor a late column standing elsewhere
    return cols
TEMPLATES = ["<h1>%Title%</h1>", "</body>", "<h2>%Folder%</h2>", "<hr>",
             "good %Name%", "bad %Name%", "unknown", "wait", "out", "not tested", "disabled"]
def report(version, name, rid, columns=None, kind=4, tset=1, tmpl=TEMPLATES, pal=3, ff=b"\xff"):
    cols = set_columns() if columns is None else columns
    d = ks(name, K) + struct.pack("<iBBB", rid, kind, 1, 0) + ks("head.htm", K) + ks("", K)
    d += struct.pack("<B", 0x55) + ff * 15 + bytes([0x81, 0, 0x10, 0, 0x20]) + ff * 11
    d += b"".join(cols)
    d += struct.pack("<BhhhBh", 2, 15, 24, 120, 1, 300)
    if version > 5:
        d += struct.pack("<B", tset) + b"".join(ks(t, K) for t in tmpl)
    d += ks("summary %Count%", K) + ks("r1", K) + ks("", K) + bytes(range(19)) + struct.pack("<i", pal)
    return d
def reports(version, recs, lastid, count=None, sig="YqNvReport"):
    return frame(sig, version, len(recs) if count is None else count, lastid if version >= 7 else None) + b"".join(recs)
emit(reports(7, [report(7, "Daily", 3), report(7, "Weekly", 9, kind=5), report(7, "DAILY", 12)], 9), "v7")
emit(reports(7, [report(7, "Daily", 3), report(7, "Weekly", 9, kind=5)], 9), "v7_saved")
emit(reports(6, [report(6, "Daily", 3)], 0), "v6")
emit(reports(5, [report(5, "Old", 3, never_set_late_columns(False), ff=b"\0"), report(5, "Older", 9)], 0), "v5")
emit(reports(7, [report(7, "Old", 3, never_set_late_columns(True), tset=0, tmpl=[""] * 11),
                 report(7, "Older", 9, tset=0, tmpl=[""] * 11)], 9), "v5_saved")
emit(reports(4, [], 0), "v4")
emit(reports(8, [], 0), "v8")
emit(reports(7, [], 0, sig="YqNvReports"), "wrong_sig")
emit(reports(7, [report(7, "Daily", 3)], 3, count=2), "short")
)");
    return files.at(name);
}

// An empty result means the load succeeded. Only EInOutError becomes text; another exception type
// escapes and fails the calling test. The caller's list keeps the records read before an error, so
// they can still be counted.
std::string Load(TReportsList& list, const std::string& path) {
    try {
        list.LoadFromFile(path);
    } catch (const EInOutError& e) {
        return nvtest::FixedLoadText(e.what());
    }
    return "";
}

}  // namespace

TEST(ReportsFile, LoadsPythonFilesAndSavesThemBack) {
    nvtest::TempHome home;
    const std::string path = home.File("RepPList.lst");
    WriteFileAtomic(path, F("v7"));
    TReportsList list;
    EXPECT_EQ(Load(list, path), "");
    ASSERT_EQ(list.Count(), 2);  // the second "Daily" is dropped
    // The header's 9 stands: the dropped record's id 12 does not raise it.
    EXPECT_EQ(list.LastID, 9);
    const TReportProfile* daily = list.FindByID(3);
    EXPECT_EQ(daily->Kind, rkCompactHTML);
    EXPECT_EQ(daily->UseExtHeader, 1);
    EXPECT_EQ(daily->ExtHeaderFile, "head.htm");
    EXPECT_EQ(daily->StatusFlags, 0x55);
    // Method n is bit n % 8 of byte n / 8, lowest bit first. The bytes 81 00 10 00 20 (hex) thus
    // set 0, 7, 20 and 37. The 0xFF bytes around them make a read shifted by one byte fail here.
    EXPECT_TRUE(daily->TakesMethod(0));
    EXPECT_TRUE(daily->TakesMethod(7));
    EXPECT_FALSE(daily->TakesMethod(8));
    EXPECT_TRUE(daily->TakesMethod(20));
    EXPECT_TRUE(daily->TakesMethod(37));
    // The script gives column i the code i, width 60 + i and alignment i % 2, so column 5 has 65
    // and 1.
    EXPECT_EQ(daily->Columns[5].Code, 5);
    EXPECT_EQ(daily->Columns[5].Width, 65);
    EXPECT_EQ(daily->Columns[5].Alignment, 1);
    EXPECT_EQ(daily->CompactLayout, 2);
    EXPECT_EQ(CompactLayoutNames[daily->CompactLayout], std::string("All tests in one block"));
    EXPECT_EQ(daily->DisplayField, 15);
    EXPECT_EQ(daily->ItemHeight, 24);
    EXPECT_EQ(daily->ItemWidth, 120);
    EXPECT_EQ(daily->RefreshPeriod, 300);
    EXPECT_EQ(daily->TemplatesSet, 1);
    EXPECT_EQ(daily->HeaderTemplate, "<h1>%Title%</h1>");
    // Item templates start at position 4 of the eleven, so the last one, at position 10, has index
    // 6.
    EXPECT_EQ(daily->ItemTemplates[6], "disabled");
    EXPECT_EQ(daily->FolderSummaryTemplate, "summary %Count%");
    EXPECT_EQ(daily->ReservedTexts[0], "r1");
    EXPECT_EQ(daily->ReservedBytes[18], 18);
    EXPECT_EQ(daily->PaletteID, 3);
    list.SaveToFile(path);
    // Comparing whole files also covers bytes not checked above, such as the spare bytes the
    // script puts in each column.
    EXPECT_EQ(ReadWholeFile(path), F("v7_saved"));

    TReportProfile added;
    added.Name = "New";
    // Add returns an index, not an id. The new id is LastID + 1, here 9 + 1.
    EXPECT_EQ(list.Item(list.Add(added, false))->ID, 10);
}

TEST(ReportsFile, OlderVersionsAreReadAndSavedAsVersionSeven) {
    nvtest::TempHome home;
    const std::string path = home.File("RepPList.lst");
    WriteFileAtomic(path, F("v6"));
    TReportsList v6;
    EXPECT_EQ(Load(v6, path), "");
    EXPECT_EQ(v6.Item(0)->GapTemplate, "<hr>");
    // Version 6 stores no last id, so the value comes from the record's own id.
    EXPECT_EQ(v6.LastID, 3);

    WriteFileAtomic(path, F("v5"));
    TReportsList list;
    EXPECT_EQ(Load(list, path), "");
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.LastID, 9);
    const TReportProfile* old = list.FindByName("old");
    EXPECT_EQ(old->TemplatesSet, 0);
    EXPECT_EQ(old->HeaderTemplate, "");
    EXPECT_EQ(old->FolderSummaryTemplate, "summary %Count%");
    // These columns were stored with width -1 and Include 1, and loading version 5 gives them a
    // width and switches them off. Position 35 is skipped because the fixture puts code 12 there.
    for (int i : {33, 34, 36, 37}) {
        EXPECT_EQ(old->Columns[static_cast<size_t>(i)].Include, 0) << i;
        EXPECT_EQ(old->Columns[static_cast<size_t>(i)].Width, i == 37 ? 120 : 80) << i;
    }
    EXPECT_EQ(old->Columns[35].Width, -1);
    EXPECT_EQ(old->Columns[10].Width, -1);
    list.SaveToFile(path);
    // "Old" was stored with zero bytes around its five method bytes, but the expected file has
    // 0xFF there. "Older" has real widths in its late columns, and these must be saved unchanged.
    EXPECT_EQ(ReadWholeFile(path), F("v5_saved"));

    // The widths come from the program's column layout as the settings hold it.
    TSettings changed;
    for (TColumnEntry& e : changed.MonitorColumns.Layout)
        if (e.FieldId == 34) e.Width = 222;
    PublishSettings(changed);
    WriteFileAtomic(path, F("v5"));
    TReportsList again;
    EXPECT_EQ(Load(again, path), "");
    // The defaults go back right after the load so that later loads do not see the changed width.
    // The checks below still find 222 because the load already stored it in the list.
    PublishSettings(TSettings());
    EXPECT_EQ(again.FindByName("old")->Columns[34].Width, 222);
    EXPECT_EQ(again.FindByName("old")->Columns[33].Width, 80);
}

TEST(ReportsFile, Failures) {
    nvtest::TempHome home;
    const std::string path = home.File("RepPList.lst");
    const std::string version = "Unsupported file version, please the download latest version of Norvane";
    struct Case {
        const char* file;
        std::string message;
        // Records left in the list after the load, which need not be 0 on failure: "short"
        // announces two records and holds one, and that one stays.
        int loaded;
    } cases[] = {
        {"v4", version, 0},
        {"v8", version, 0},
        {"wrong_sig", "File is corrupt, or is not a report profile file", 0},
        {"short", "Cannot read list of report profiles. File may be corrupt", 1},
    };
    for (const auto& c : cases) {
        WriteFileAtomic(path, F(c.file));
        // A new list for each case keeps records of an earlier case out of the count.
        TReportsList list;
        EXPECT_EQ(Load(list, path), c.message) << c.file;
        EXPECT_EQ(list.Count(), c.loaded) << c.file;
    }
}

// Both layouts are run because version 5 lacks the last id and the templates, so its cuts fall in
// other fields than those of version 7.
TEST(ReportsListTruncation, EveryPrefixFailsCleanly) {
    nvtest::LoadEveryPrefix<TReportsList>(F("v7"));
    nvtest::LoadEveryPrefix<TReportsList>(F("v5"));
}
