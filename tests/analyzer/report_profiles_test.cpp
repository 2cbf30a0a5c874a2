// qlrep.lst against files Python builds with struct: versions 6 and 7 load, a save is byte for byte what
// Python writes, duplicates are dropped, a cut file keeps what was read.
#include "analyzer/report_profiles.h"

#include <gtest/gtest.h>

#include "core/files/damaged_list_file.h"
#include "core/files/list_file_stream.h"
#include "tests/analyzer/analyzer_fixture.h"
#include "tests/support/list_file_py.h"
#include "tests/support/load_error_text.h"

namespace {

using nv::tessaly::TReportProfile;
using nv::tessaly::TReportsList;

// Python's layout of a profile; the key is the file's own, from the key table.
const char* kProfilePy = R"PY(
QKEY = b"7xhpRUewsvZcRbYm1OEPE77vTaT460d9kHaAbkwpC2khgPHNaUgroPuUpW"
def profile(name, pid, sel=1, hdr=0, ftr=0, tbl=1, hfile="", ffile="", tfile="/t/row.htm", types=(1 << 38) - 1,
            cols=0xFF, excl="", kind=2, w=800, h=600, d3=1, target="/r/a.htm", part=1, ow=0, mac=0, r1="", r2=""):
    k = QKEY
    d = ks(name, k) + struct.pack("<i", pid) + bytes([sel, hdr, ftr, tbl])
    d += ks(hfile, k) + ks(ffile, k) + ks(tfile, k)
    d += types.to_bytes(5, "little") + bytes([cols]) + ks(excl, k) + bytes([kind])
    d += struct.pack("<ii", w, h) + bytes([d3]) + ks(target, k) + bytes([part, ow, mac])
    d += ks(r1, k) + ks(r2, k) + bytes(33) + bytes(4)
    return d
)PY";

class ReportProfilesTest : public nvtest::AnalyzerFixture {};

TEST_F(ReportProfilesTest, Version6And7FilesLoad) {
    auto files = nvtest::PythonFiles(std::string(kProfilePy) + R"PY(
emit(frame("YqNvQlReport", 6, 2) + profile("Daily", 3, excl="web\nHTTP\n") + profile("Weekly", 9, sel=0, kind=1), "v6")
emit(frame("YqNvQlReport", 7, 1, 12) + profile("Monthly", 4, w=640, h=480, r1="kept", mac=1), "v7")
)PY");
    TReportsList list;
    list.LoadFromFile(Write("v6.lst", files["v6"]));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.LastID, 9);  // the highest id found
    EXPECT_EQ(list.Item(0).Name, "Daily");
    EXPECT_EQ(list.Item(0).ExclusionList, "web\nHTTP\n");
    EXPECT_EQ(list.Item(0).TestTypes, (uint64_t{1} << 38) - 1);
    EXPECT_EQ(list.Item(1).ChartKind, 1);
    EXPECT_FALSE(list.Item(1).Selected);
    EXPECT_EQ(list.IndexOfName("WEEKLY"), 1);

    list.LoadFromFile(Write("v7.lst", files["v7"]));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.LastID, 12);
    const TReportProfile& p = list.Item(0);
    EXPECT_EQ(p.ChartWidth, 640);
    EXPECT_EQ(p.ChartHeight, 480);
    EXPECT_EQ(p.Reserved1, "kept");
    EXPECT_TRUE(p.ResolveMacros);
    EXPECT_EQ(p.TargetFile, "/r/a.htm");
}

TEST_F(ReportProfilesTest, SaveEqualsPythonsBytes) {
    auto files = nvtest::PythonFiles(std::string(kProfilePy) + R"PY(
emit(frame("YqNvQlReport", 7, 2, 5) + profile("Daily", 3, excl="a\nPing\n") + profile("Other", 5, sel=0, kind=0, types=5, cols=3), "want")
)PY");
    TReportsList list;
    TReportProfile a;
    a.Id = 3, a.Name = "Daily", a.Selected = true, a.TableTemplate = true, a.TableFile = "/t/row.htm";
    a.TestTypes = (uint64_t{1} << 38) - 1, a.Columns = 0xFF, a.ExclusionList = "a\nPing\n", a.ChartKind = 2;
    a.ChartWidth = 800, a.ChartHeight = 600, a.ThreeD = true, a.TargetFile = "/r/a.htm", a.ParticularFile = true;
    TReportProfile b = a;
    b.Id = 5, b.Name = "Other", b.Selected = false, b.ChartKind = 0, b.TestTypes = 5, b.Columns = 3, b.ExclusionList.clear();
    ASSERT_EQ(list.Add(a, true), 0);
    ASSERT_EQ(list.Add(b, true), 1);
    const std::string path = home.File("qlrep.lst");
    list.SaveToFile(path);
    EXPECT_EQ(nv::ReadWholeFile(path), files["want"]);
    // A new profile takes the next id.
    EXPECT_EQ(list.Add(TReportProfile::NewProfile("Third"), false), 2);
    EXPECT_EQ(list.Item(2).Id, 6);
    EXPECT_EQ(list.Add(TReportProfile::NewProfile("DAILY"), false), -1);
}

// qlrep.lst whose LastID is at the top of the id range (Python's struct): new profiles take the lowest
// ids no profile holds, never a negative one, and a save and a load keep every id.
TEST_F(ReportProfilesTest, NewProfilesPastTheTopOfTheIdsTakeTheLowestFreeIdsAndKeepThem) {
    auto files = nvtest::PythonFiles(std::string(kProfilePy) + R"PY(
emit(frame("YqNvQlReport", 7, 3, 0x7FFFFFFF) + profile("Low", 1) + profile("Top", 0x7FFFFFFF) + profile("Three", 3), "top")
)PY");
    const std::string path = Write("qlrep.lst", files["top"]);
    TReportsList list;
    EXPECT_EQ(list.LoadFromFile(path).Note, "");
    ASSERT_EQ(list.LastID, INT32_MAX);
    ASSERT_EQ(list.Add(TReportProfile::NewProfile("New 1"), false), 3);
    ASSERT_EQ(list.Add(TReportProfile::NewProfile("New 2"), false), 4);
    const std::vector<int32_t> ids = {1, INT32_MAX, 3, 2, 4};
    const auto idsOf = [](const TReportsList& l) {
        std::vector<int32_t> held;
        for (int i = 0; i < l.Count(); ++i) held.push_back(l.Item(i).Id);
        return held;
    };
    EXPECT_EQ(idsOf(list), ids);
    EXPECT_EQ(list.LastID, INT32_MAX);
    list.SaveToFile(path);
    TReportsList reread;
    EXPECT_EQ(reread.LoadFromFile(path).Note, "");
    EXPECT_EQ(idsOf(reread), ids);
    EXPECT_EQ(reread.LastID, INT32_MAX);
}

TEST_F(ReportProfilesTest, DuplicatesAreDroppedAndCutFilesKeepWhatWasRead) {
    auto files = nvtest::PythonFiles(std::string(kProfilePy) + R"PY(
emit(frame("YqNvQlReport", 7, 3, 3) + profile("Daily", 1) + profile("daily", 2) + profile("Other", 1), "dups")
emit(frame("YqNvQlReport", 7, 2, 3) + profile("Daily", 1) + profile("daily", 2) + b"\0", "dups_byte_after")
emit(frame("YqNvQlReport", 7, 3, 3) + profile("One", 1) + profile("Two", 2), "cut")
emit(frame("YqNvQlReport", 7, 2, 3) + profile("One", 1) + profile("Two", 2)[:20], "mid")
emit(frame("YqNvQlReportX", 7, 0, 0), "sig")
emit(frame("YqNvQlReport", 8, 0, 0), "ver")
)PY");
    TReportsList list;
    // The file holds the three profiles it counts: the load says why two of them were left out, and that
    // nothing else was amiss (the program drops repeats silently); the file is noted all the same.
    const std::string dups = Write("dups.lst", files["dups"]);
    const nv::tessaly::TReportsLoad load = list.LoadFromFile(dups);
    EXPECT_EQ(load.Note, "\r\nRead: all " + std::to_string(files["dups"].size()) +
                             " bytes of the file, which hold the 3 records it announces; 2 of them were left out: the "
                             "name or id of each repeats another record's. The next save keeps its bytes beside it.");
    EXPECT_TRUE(load.RepeatsOnly);
    EXPECT_TRUE(nv::ListReadInPart(dups));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Item(0).Name, "Daily");
    // A repeat in a file read in part for another reason too: not repeats only.
    const nv::tessaly::TReportsLoad both = list.LoadFromFile(Write("dups2.lst", files["dups_byte_after"]));
    EXPECT_NE(both.Note.find("1 of them was left out"), std::string::npos) << both.Note;
    EXPECT_FALSE(both.RepeatsOnly);
    EXPECT_EQ(list.Count(), 1);

    try {
        list.LoadFromFile(Write("cut.lst", files["cut"]));
        FAIL() << "a cut file loaded";
    } catch (const nv::EInOutError& e) {
        EXPECT_EQ(nvtest::FixedLoadText(e.what()), "Cannot read list of report profiles. File may be corrupt");
    }
    EXPECT_EQ(list.Count(), 2);
    // Cut inside a profile: the string reader's own error passes on, the first profile stays.
    EXPECT_THROW(list.LoadFromFile(Write("mid.lst", files["mid"])), nv::EStreamError);
    EXPECT_EQ(list.Count(), 1);
    const struct {
        const char* name;
        const char* message;
    } errors[] = {{"sig", "File is corrupt, or is not a report profile file"},
                  {"ver", "Unsupported file version, please the download latest version of Norvane"}};
    for (const auto& e : errors) {
        try {
            list.LoadFromFile(Write(std::string(e.name) + ".lst", files[e.name]));
            ADD_FAILURE() << e.name;
        } catch (const nv::EInOutError& x) {
            EXPECT_EQ(nvtest::FixedLoadText(x.what()), e.message);
        }
    }
}

// qlrep.lst whose second of three profiles is named with 100,000 characters: the first is read and the
// load says what was and was not; the first save keeps the damaged file in qlrep.damaged.~nv, names it
// once with what it wrote, and writes the profile read.
TEST_F(ReportProfilesTest, AFileReadInPartKeepsItsBytesBesideTheFirstSave) {
    auto files = nvtest::PythonFiles(std::string(kProfilePy) + R"PY(
head = frame("YqNvQlReport", 7, 3, 3) + profile("One", 1)
emit(head + profile("n" * 100000, 2) + profile("Three", 3), "damaged")
emit(str(len(head)).encode(), "read")
emit(frame("YqNvQlReport", 7, 1, 3) + profile("One", 1), "saved")
)PY");
    std::vector<std::string> logged;
    nv::SetDamagedListLog([&](const std::string& line) { logged.push_back(line); });
    const std::string path = Write("qlrep.lst", files["damaged"]);
    TReportsList list;
    try {
        list.LoadFromFile(path);
        ADD_FAILURE() << "a damaged file loaded whole";
    } catch (const nv::EStreamError& e) {
        EXPECT_EQ(std::string(e.what()), "String is too long. File may be corrupt.\r\nRead: 1 of 3 records, the first " +
                                             files["read"] + " of " + std::to_string(files["damaged"].size()) +
                                             " bytes. Not read: the rest of the file; the next save keeps its bytes "
                                             "beside it.");
    }
    ASSERT_EQ(list.Count(), 1);
    list.SaveToFile(path);
    list.SaveToFile(path);
    nv::SetDamagedListLog({});
    EXPECT_EQ(nv::ReadWholeFile(path), files["saved"]);
    EXPECT_EQ(nv::ReadWholeFile(home.File("qlrep.damaged.~nv")), files["damaged"]);
    EXPECT_EQ(logged, std::vector<std::string>{"The damaged list file \"" + path +
                                               "\" was saved with the 1 record read; its former bytes are kept in \"" +
                                               home.File("qlrep.damaged.~nv") + "\""});
}

// qlrep.lst whose header and bytes disagree but whose counted profiles are all there (Python's struct):
// the count one below the two profiles, -1, 0x80000000, bytes after the last profile. The load raises
// nothing, keeps the profiles read and says what was read; the first save keeps the file's former bytes
// byte for byte and names them.
TEST_F(ReportProfilesTest, AFileWhoseCountDisagreesWithItsBytesIsReadInPart) {
    auto files = nvtest::PythonFiles(std::string(kProfilePy) + R"PY(
two = profile("One", 1) + profile("Two", 2)
emit(frame("YqNvQlReport", 7, 1, 3) + two, "lower")
emit(frame("YqNvQlReport", 7, -1, 3) + two, "minus1")
emit(frame("YqNvQlReport", 7, -2**31, 3) + two, "lowest")
emit(frame("YqNvQlReport", 7, 2, 3) + two + b"\x07\x00\x00\x00tail", "append")
emit(str(len(frame("YqNvQlReport", 7, 1, 3) + profile("One", 1))).encode(), "one")
emit(str(len(frame("YqNvQlReport", 7, 1, 3) + two)).encode(), "two")
)PY");
    const std::string notRead = " bytes. Not read: the rest of the file; the next save keeps its bytes beside it.";
    const auto size = [&](const char* f) { return std::to_string(files[f].size()); };
    const struct {
        const char* file;
        int kept;
        std::string read;  // after "Read: "
    } cases[] = {
        {"lower", 1, "1 of 1 records, the first " + files["one"] + " of " + size("lower") + notRead},
        {"minus1", 2,
         "2 records of a file whose header announces -1 records, all " + size("minus1") +
             " bytes of it. The next save keeps its bytes beside it."},
        {"lowest", 2,
         "2 records of a file whose header announces -2147483648 records, all " + size("lowest") +
             " bytes of it. The next save keeps its bytes beside it."},
        {"append", 2, "2 of 2 records, the first " + files["two"] + " of " + size("append") + notRead},
    };
    std::vector<std::string> logged;
    nv::SetDamagedListLog([&](const std::string& line) { logged.push_back(line); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        logged.clear();
        const std::string path = Write(std::string(c.file) + ".lst", files[c.file]);
        TReportsList list;
        const nv::tessaly::TReportsLoad load = list.LoadFromFile(path);
        EXPECT_EQ(load.Note, "\r\nRead: " + c.read);
        EXPECT_FALSE(load.RepeatsOnly);
        EXPECT_TRUE(nv::ListReadInPart(path));
        ASSERT_EQ(list.Count(), c.kept);
        EXPECT_EQ(list.Item(c.kept - 1).Name, c.kept == 1 ? "One" : "Two");
        list.SaveToFile(path);
        const std::string copy = home.File(std::string(c.file) + ".damaged.~nv");
        EXPECT_EQ(nv::ReadWholeFile(copy), files[c.file]);
        EXPECT_EQ(logged, std::vector<std::string>{"The damaged list file \"" + path + "\" was saved with the " +
                                                   (c.kept == 1 ? std::string("1 record") : "2 records") +
                                                   " read; its former bytes are kept in \"" + copy + "\""});
    }
    nv::SetDamagedListLog({});
}

}  // namespace
