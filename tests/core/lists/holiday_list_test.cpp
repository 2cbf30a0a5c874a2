/*
 * Checks that TDayList reads and writes its file of whole day numbers as Python packs it, and that
 * dates with a time part are rounded to such a day before they are stored, looked up or removed. F
 * supplies the files, Load turns a load error into text, and the file tests work in a temporary
 * home.
 */
#include "core/lists/holiday_list.h"

#include <gtest/gtest.h>

#include "core/base/atomic_file.h"
#include "tests/support/load_error_text.h"
#include "tests/support/list_file_py.h"
#include "tests/support/temp_home.h"
#include "tests/support/truncation.h"

using namespace nv;

namespace {

const std::string& F(const std::string& name) {
    // Each day is a 4-byte little-endian integer after the frame. The wrong signature differs only
    // in letter case, so the comparison has to be exact.
    static const std::map<std::string, std::string> files = nvtest::PythonFiles(R"(
def days(version, ds, count=None, sig="YqNvDList"):
    return frame(sig, version, len(ds) if count is None else count) + b"".join(struct.pack("<i", d) for d in ds)
emit(days(5, [45000, 45292, 45000, 36526]), "v5")
emit(days(5, [45000, 45292, 36526]), "v5_unique")
emit(days(4, [1]), "v4")
emit(days(6, [1]), "v6")
emit(days(5, [1], sig="YqNvDLisT"), "wrong_sig")
emit(days(5, [1, 2, 3], count=7), "short")
emit(days(5, [1, 2, 3])[:-2], "cut")
)");
    return files.at(name);
}

std::string Load(TDayList& list, const std::string& path) {
    try {
        list.LoadFromFile(path);
    } catch (const EInOutError& e) {
        return nvtest::FixedLoadText(e.what());
    }
    return "";
}

}  // namespace

TEST(HolidaysFile, LoadsPythonFileAndSavesItBack) {
    nvtest::TempHome home;
    const std::string path = home.File("holidays.lst");
    WriteFileAtomic(path, F("v5"));
    TDayList list;
    EXPECT_EQ(Load(list, path), "");
    ASSERT_EQ(list.Count(), 3);  // the repeated day collapses
    EXPECT_EQ(list.Day(0), 45000);
    EXPECT_EQ(list.Day(2), 36526);  // the order of adding, not sorted
    // 45292.25 rounds down to the stored 45292, while 45292.75 becomes 45293, which is absent.
    EXPECT_TRUE(list.Contains(45292.25));
    EXPECT_FALSE(list.Contains(45292.75));  // rounds to the next day
    list.SaveToFile(path);
    EXPECT_EQ(ReadWholeFile(path), F("v5_unique"));
}

TEST(HolidaysFile, Failures) {
    nvtest::TempHome home;
    const std::string path = home.File("holidays.lst");
    const std::string version = "Unsupported file version, please download the latest version of Norvane";
    struct Case {
        const char* file;
        std::string message;
        int loaded;
    } cases[] = {
        {"v4", version, 0},
        {"v6", version, 0},
        {"wrong_sig", "File is corrupt, or is not a DayList file", 0},
        {"short", "Cannot read DayList. File may be corrupt", 3},
        {"cut", "Unexpected end of file.", 2},
    };
    // "short" ends between records, so its three days load before the announced seven are missed.
    // "cut" lacks two bytes of its third day, which leaves two whole days and a different message.
    for (const auto& c : cases) {
        WriteFileAtomic(path, F(c.file));
        TDayList list;
        EXPECT_EQ(Load(list, path), c.message) << c.file;
        EXPECT_EQ(list.Count(), c.loaded) << c.file;
    }
}

TEST(Holidays, DayNumbersRoundHalvesToEven) {
    struct Case {
        double date;
        int32_t day;
    } cases[] = {{45000.0, 45000}, {45000.49, 45000}, {45000.5, 45000}, {45001.5, 45002}, {45000.51, 45001},
                 {-0.5, 0}, {-1.5, -2}};
    // A half goes to the even neighbour: 45000.5 gives 45000, but 45001.5 gives 45002.
    for (const auto& c : cases) EXPECT_EQ(TDayList::DayNumber(c.date), c.day) << c.date;
    TDayList list;
    list.Add(45001.2);
    list.Add(45000.9);  // the same day
    EXPECT_EQ(list.Count(), 1);
    // 45000.6 rounds to 45001, the day that both Add calls stored.
    list.Remove(45000.6);
    EXPECT_EQ(list.Count(), 0);
    list.Remove(45000.6);  // absent: nothing
    EXPECT_FALSE(list.Contains(45001));
}

// The prefixes come from the file with the repeated day, so some cuts fall after a day that was
// collapsed.
TEST(DayListTruncation, EveryPrefixFailsCleanly) {
    nvtest::LoadEveryPrefix<TDayList>(F("v5"));
}
