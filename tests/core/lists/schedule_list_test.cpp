#include "core/lists/schedule_list.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>

#include "core/base/atomic_file.h"
#include "core/base/datetime.h"
#include "core/lists/holiday_list.h"
#include "core/base/prompt.h"
#include "tests/support/load_error_text.h"
#include "tests/support/list_file_py.h"
#include "tests/support/temp_home.h"

using namespace nv;

namespace {

using Intervals = std::vector<TInterval>;

// Python helpers for schedule.lst in each format the loader reads.
const char* kSchedulePy = R"(
def iv_bytes(ivs):
    return struct.pack("<i", len(ivs)) + b"".join(struct.pack("<BHH", d, s, e) + bytes(16) for (d, s, e) in ivs)
def v67(version, scheds, lastid=None, count=None):
    n = len(scheds) if count is None else count
    d = frame("YqNvSched", version, n, lastid if version >= 7 else None)
    for (name, sid, reserved, ivs) in scheds:
        d += ks(name) + struct.pack("<i", sid) + reserved + iv_bytes(ivs)
    return d
def grid(cells):
    g = bytearray(b"0" * 192)
    for (day, hour) in cells:
        g[hour * 8 + day - 1] = ord("1")
    return bytes(g)
def hours(day, first, last):
    return [(day, h) for h in range(first, last + 1)]
)";

const char* kFixturesPy = R"(
emit(v67(7, [("Work hours", 4, bytes(range(16)), [(1, 540, 1079), (2, 540, 1079), (8, 0, 1439)]),
             ("Nights", 9, bytes(16), [(3, 1320, 1439)]),
             ("WORK HOURS", 12, bytes(16), [])], lastid=15), "v7_dup")
emit(v67(7, [("Work hours", 4, bytes(range(16)), [(1, 540, 1079), (2, 540, 1079), (8, 0, 1439)]),
             ("Nights", 9, bytes(16), [(3, 1320, 1439)])], lastid=15), "v7")
emit(v67(6, [("A", 3, bytes(16), [(5, 0, 59)]), ("B", 8, bytes(16), [])]), "v6")
emit(frame("YqNvSched", 8, 0, 0), "v8")
emit(frame("YqNvSched", 4, 0), "v4")
emit(v67(7, [("A", 1, bytes(16), []), ("B", 2, bytes(16), [(1, 0, 1)])], lastid=2, count=5), "count5_holds2")
emit(v67(7, [("A", 1, bytes(16), []), ("B", 2, bytes(16), [(1, 0, 1), (2, 3, 4)])], lastid=2)[:-10], "cut_intervals")
emit(v67(7, [("A", 1, bytes(16), []), ("Bravo", 2, bytes(16), [])], lastid=2)[:-26], "cut_name")
emit(frame("YqNvSched", 7, 1, 1) + ks("A") + struct.pack("<i", 1) + bytes(16) + struct.pack("<i", -2**31), "intervals_min")
emit(frame("YqNvSched", 7, 1, 1) + ks("A") + struct.pack("<i", 1) + bytes(16) + struct.pack("<i", -1), "intervals_neg")
def sched(name, sid, ivs, count=None):
    n = len(ivs) if count is None else count
    return ks(name) + struct.pack("<i", sid) + bytes(16) + struct.pack("<i", n) + \
        b"".join(struct.pack("<BHH", d, s, e) + bytes(16) for (d, s, e) in ivs)
# The second schedule's interval count is -1 and no interval follows it.
for version in (6, 7):
    emit(frame("YqNvSched", version, 3, 12 if version >= 7 else None) + sched("Mornings", 5, [(1, 480, 719), (2, 480, 719)]) +
         sched("Broken", 7, [], count=-1) + sched("Sundays", 12, [(7, 0, 1439)]), "negative_second_v%d" % version)
emit(frame("YqNvSched", 7, 3, 12) + sched("Mornings", 5, [(1, 480, 719), (2, 480, 719)]) + sched("Broken", 7, []) +
     sched("Sundays", 12, [(7, 0, 1439)]), "negative_second_saved")
emit(frame("YqNvSched", 5, -2**31), "v5_count_min")
g1 = grid(hours(1, 9, 17) + hours(1, 20, 20) + hours(8, 0, 23))
g2 = grid(hours(7, 0, 0))
emit(frame("YqNvSched", 5, 2) + ks("Office") + struct.pack("<i", 40) + g1 + ks("Sunday") + struct.pack("<i", 41) + g2, "v5")
emit(frame("YqNvSched", 5, -1) + ks("Office") + struct.pack("<i", 40) + g1 + ks("Sunday") + struct.pack("<i", 41) + g2, "v5_minus1")
emit(v67(7, [("Office", 1, bytes(16), [(1, 540, 1079), (1, 1200, 1259), (8, 0, 1439)]),
             ("Sunday", 2, bytes(16), [(7, 0, 59)])], lastid=2), "v5_converted")
def rec(name, g):
    n = name.encode()
    return bytes([len(n)]) + n.ljust(255, b"\0") + g
oldest = rec("Weekend", grid(hours(6, 0, 23) + hours(7, 0, 23))) + rec("x" * 200, grid(hours(3, 10, 10)))
emit(oldest, "oldest")
emit(rec("Nights", grid(hours(1, 22, 23))), "oldest_other")
# Whole records of the oldest format with bytes after them, fewer than a record: the records are converted.
emit(oldest + b"trailing", "oldest_trailing")
emit(oldest[:-1], "oldest_cut")
emit(oldest + bytes(range(100)), "oldest_tail100")
# Files that only look like the oldest format, or are signed ones with damage: none of them is converted.
emit(oldest + rec("Bad", grid([]).replace(b"0", b"4", 1)) + b"tail", "oldest_bad_second")
g = bytearray(grid(hours(2, 8, 9)))
g[191] = 0
emit(rec("Weekend", g), "oldest_bad_cell")
emit(rec("Weekend", grid([]).replace(b"0", b"4", 1)), "oldest_cell_4")
v7 = bytearray(v67(7, [("Work hours", 4, bytes(16), [(1, 540, 1079)])], lastid=4))
v7[4] = ord("X")
emit(bytes(v7), "sig_x")
v7 = bytearray(v67(7, [("Nights", 9, bytes(16), [(3, 1320, 1439)]), ("Days", 10, bytes(16), [])], lastid=10))
v7[12] = ord("t")
emit(bytes(v7), "sig_t")
)";

// All fixtures in one Python run.
const std::string& F(const std::string& name) {
    static const std::map<std::string, std::string> files =
        nvtest::PythonFiles(std::string(kSchedulePy) + kFixturesPy);
    return files.at(name);
}

Intervals Of(const TSchedule& s) { return s.Intervals(); }

TSchedule Make(const Intervals& ivs) {
    TSchedule s;
    for (const auto& v : ivs) s.AddInterval(v);
    return s;
}

std::string LoadError(TSchedulesList& list, const std::string& path, bool interactive = false) {
    try {
        list.LoadFromFile(path, interactive);
    } catch (const EInOutError& e) {
        return nvtest::FixedLoadText(e.what());
    }
    return "";
}

}  // namespace

TEST(SchedulesFile, ReadsVersionsSixAndSevenBuiltByPython) {
    nvtest::TempHome home;
    const std::string path = home.File("schedule.lst");
    const std::string v7 = F("v7_dup");
    WriteFileAtomic(path, v7);
    TSchedulesList list;
    EXPECT_EQ(LoadError(list, path), "");
    ASSERT_EQ(list.Count(), 2);  // a name differing only in case is dropped
    EXPECT_EQ(list.LastID, 15);
    const TSchedule* work = list.FindByName("work hours");
    ASSERT_NE(work, nullptr);
    EXPECT_EQ(work->ID, 4);
    EXPECT_EQ(Of(*work), (Intervals{{1, 540, 1079}, {2, 540, 1079}, {8, 0, 1439}}));
    EXPECT_EQ(work->Reserved[15], 15);
    // Our writer gives back the independent bytes (the dropped duplicate aside).
    const std::string v7two = F("v7");
    list.SaveToFile(path);
    EXPECT_EQ(ReadWholeFile(path), v7two);

    WriteFileAtomic(path, F("v6"));
    EXPECT_EQ(LoadError(list, path), "");
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.LastID, 8);  // no last id in version 6: the highest id read
    EXPECT_EQ(list.FindByID(8)->Name, "B");
}

TEST(SchedulesFile, FailuresAndShortFiles) {
    nvtest::TempHome home;
    const std::string path = home.File("schedule.lst");
    const std::string version = "Unsupported file version, please download the latest version of Norvane";
    struct Case {
        std::string bytes;
        std::string message;
        int loaded;
    } cases[] = {
        {"", "File is empty", 0},
        {F("v8"), version, 0},
        {F("v4"), version, 0},
        // announced 5, holding 2: no error, the two stay
        {F("count5_holds2"), "", 2},
        // cut inside the second schedule's interval list: it keeps the whole intervals read
        {F("cut_intervals"), "", 2},
        // cut inside the second schedule's name
        {F("cut_name"), "", 1},
        // interval counts below zero announce no interval: the schedule is kept with none
        {F("intervals_min"), "", 1},
        {F("intervals_neg"), "", 1},
        // a version-5 count below zero announces none: the schedules the bytes hold are converted
        {F("v5_count_min"), "", 0},
        {F("v5_minus1"), "", 2},
        // the signature's length and a file that ends inside the signature: a damaged list
        {std::string("\x09\x00\x00\x00YqNv", 8), "Unexpected end of file.", 0},
    };
    for (const auto& c : cases) {
        WriteFileAtomic(path, c.bytes);
        TSchedulesList list;
        EXPECT_EQ(LoadError(list, path), c.message) << c.message;
        EXPECT_EQ(list.Count(), c.loaded) << c.message;
    }
    // The cut interval list kept the complete interval only.
    WriteFileAtomic(path, cases[4].bytes);  // cut_intervals
    TSchedulesList list;
    LoadError(list, path);
    EXPECT_EQ(Of(*list.FindByID(2)), (Intervals{{1, 0, 1}}));
}

// A schedule whose interval count is below 0 (Python's struct) is read with no interval, and the schedules
// after it load with theirs; the load says what it read and notes the file, so that the first save keeps
// the former bytes beside it before it writes the schedules as they are now.
TEST(SchedulesFile, ANegativeIntervalCountGivesNoIntervalsAndTheLoadReadsOn) {
    nvtest::TempHome home;
    const std::string path = home.File("schedule.lst");
    std::vector<std::string> logged;
    SetDamagedListLog([&logged](const std::string& line) { logged.push_back(line); });
    for (const char* file : {"negative_second_v6", "negative_second_v7"}) {
        SCOPED_TRACE(file);
        logged.clear();
        std::filesystem::remove(home.File("schedule.damaged.~nv"));
        const std::string bytes = F(file);
        WriteFileAtomic(path, bytes);
        TSchedulesList list;
        EXPECT_EQ(LoadError(list, path), "");
        ASSERT_EQ(list.Count(), 3);
        EXPECT_EQ(list.Item(0)->Name, "Mornings");
        EXPECT_EQ(Of(*list.Item(0)), (Intervals{{1, 480, 719}, {2, 480, 719}}));
        EXPECT_EQ(list.Item(1)->Name, "Broken");
        EXPECT_EQ(list.Item(1)->ID, 7);
        EXPECT_EQ(list.Item(1)->Count(), 0);
        EXPECT_EQ(list.Item(2)->Name, "Sundays");
        EXPECT_EQ(list.Item(2)->ID, 12);
        EXPECT_EQ(Of(*list.Item(2)), (Intervals{{7, 0, 1439}}));
        EXPECT_EQ(list.LastID, 12);

        EXPECT_TRUE(ListDamaged(path));
        EXPECT_EQ(RecordsReadInPart(path), 3);
        EXPECT_EQ(ReadInPartNote(path), "\r\nRead: all " + std::to_string(bytes.size()) +
                                            " bytes of the file, which hold the 3 records it announces. The next save "
                                            "keeps its bytes beside it.");
        EXPECT_EQ(ReadWholeFile(path), bytes);  // loading writes nothing

        list.SaveToFile(path);
        EXPECT_EQ(ReadWholeFile(home.File("schedule.damaged.~nv")), bytes);
        EXPECT_EQ(ReadWholeFile(path), F("negative_second_saved"));
        EXPECT_EQ(logged, std::vector<std::string>{"The damaged list file \"" + path +
                                                   "\" was saved with the 3 records read; its former bytes are kept in \"" +
                                                   home.File("schedule.damaged.~nv") + "\""});
        EXPECT_FALSE(ListReadInPart(path));
        TSchedulesList reread;
        EXPECT_EQ(LoadError(reread, path), "");
        EXPECT_EQ(reread.Count(), 3);
        EXPECT_FALSE(ListReadInPart(path));
    }
    SetDamagedListLog({});
}

TEST(SchedulesFile, VersionFiveIsConvertedWithABackup) {
    nvtest::TempHome home;
    const std::string path = home.File("schedule.lst");
    const std::string v5 = F("v5");
    WriteFileAtomic(path, v5);
    TSchedulesList list;
    EXPECT_EQ(LoadError(list, path, false), "");  // service mode: a silent backup
    EXPECT_EQ(ReadWholeFile(home.File("schedule.~ls")), v5);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Item(0)->ID, 1);  // new ids; the stored 40 and 41 are not kept
    EXPECT_EQ(list.Item(1)->ID, 2);
    EXPECT_EQ(Of(*list.Item(0)), (Intervals{{1, 540, 1079}, {1, 1200, 1259}, {8, 0, 1439}}));
    EXPECT_EQ(Of(*list.Item(1)), (Intervals{{7, 0, 59}}));
    // The file was rewritten as version 7, as Python would write it.
    EXPECT_EQ(ReadWholeFile(path), F("v5_converted"));

    // Interactive: the operator is asked and chooses where the copy goes.
    WriteFileAtomic(path, v5);
    ScriptedPrompt prompt;
    prompt.answers = {mrYes};
    prompt.saveAnswers = {home.File("mine.bak")};
    SetPrompt(&prompt);
    const std::string message = LoadError(list, path, true);
    SetPrompt(nullptr);
    EXPECT_EQ(message, "");
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(ReadWholeFile(home.File("mine.bak")), v5);
    EXPECT_EQ(list.Count(), 2);
}

TEST(SchedulesFile, OldestFormatIsConvertedWithABackup) {
    nvtest::TempHome home;
    const std::string path = home.File("schedule.lst");
    const std::string old = F("oldest");
    ASSERT_EQ(old.size(), 2 * 448u);
    WriteFileAtomic(path, old);
    TSchedulesList list;
    EXPECT_EQ(LoadError(list, path), "");
    EXPECT_EQ(ReadWholeFile(home.File("schedule.~ls")), old);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Item(0)->Name, "Weekend");
    EXPECT_EQ(Of(*list.Item(0)), (Intervals{{6, 0, 1439}, {7, 0, 1439}}));
    EXPECT_EQ(list.Item(1)->Name, std::string(200, 'x'));
    EXPECT_EQ(Of(*list.Item(1)), (Intervals{{3, 600, 659}}));
    TSchedulesList reread;
    EXPECT_EQ(LoadError(reread, path), "");  // now the current format
    EXPECT_EQ(reread.Count(), 2);
    EXPECT_EQ(reread.LastID, 2);
    EXPECT_FALSE(ListReadInPart(path));
}

// Old files converted in turn in one folder: each keeps its bytes, the first under the backup's name, a
// later one with other bytes under the next free name; a file whose bytes are kept already gets no
// second copy. With every name taken the file is not converted: its schedules are used as it holds them,
// the file left as it was, the load's note saying why; the first save keeps its bytes beside it and its
// line says it was saved in the current format (it is not damaged).
TEST(SchedulesFile, EachConvertedFileKeepsItsBytesAndNoneIsConvertedWithoutACopy) {
    nvtest::TempHome home;
    const std::string path = home.File("schedule.lst");
    const struct {
        const char* file;
        const char* copy;
    } steps[] = {{"oldest", "schedule.~ls"}, {"oldest_other", "schedule-2.~ls"}, {"oldest", "schedule.~ls"},
                 {"v5", "schedule-3.~ls"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.file);
        WriteFileAtomic(path, F(step.file));
        TSchedulesList list;
        EXPECT_EQ(LoadError(list, path), "");
        EXPECT_EQ(ReadWholeFile(home.File(step.copy)), F(step.file));
        EXPECT_EQ(ReadWholeFile(path).substr(4, 9), "YqNvSched");
    }
    EXPECT_EQ(ReadWholeFile(home.File("schedule.~ls")), F("oldest"));
    EXPECT_EQ(ReadWholeFile(home.File("schedule-2.~ls")), F("oldest_other"));
    EXPECT_FALSE(FileExists(home.File("schedule-4.~ls")));

    for (int n = 4; n <= 99; ++n) WriteFileAtomic(home.File("schedule-" + std::to_string(n) + ".~ls"), "taken");
    std::vector<std::string> logged;
    SetDamagedListLog([&logged](const std::string& line) { logged.push_back(line); });
    const struct {
        const char* file;
        std::vector<std::string> names;
        const char* copy;
    } unconverted[] = {{"oldest_other", {"Nights"}, "schedule.damaged.~nv"},
                       {"v5", {"Office", "Sunday"}, "schedule.damaged-2.~nv"}};
    for (const auto& c : unconverted) {
        SCOPED_TRACE(c.file);
        logged.clear();
        std::string changed = F(c.file);
        changed[changed.size() - 1] = '1';  // other bytes than the copies hold
        WriteFileAtomic(path, changed);
        TSchedulesList list;
        list.AddNew("in use");
        EXPECT_EQ(LoadError(list, path), "");
        std::vector<std::string> names;
        for (int i = 0; i < list.Count(); ++i) names.push_back(list.Item(i)->Name);
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(UnconvertedNote(path), "The file \"" + path + "\" was not converted: no backup copy of it could be kept (the names " +
                                             home.File("schedule.~ls") + " to " + home.File("schedule-99.~ls") +
                                             " are taken)\r\nThe list is used as the file holds it; the next save keeps its bytes beside it.");
        EXPECT_EQ(ReadWholeFile(path), changed);
        EXPECT_FALSE(FileExists(home.File("schedule-100.~ls")));
        // Whoever saves over it next keeps its bytes first.
        EXPECT_TRUE(ListReadInPart(path));
        EXPECT_FALSE(ListDamaged(path));
        EXPECT_EQ(RecordsReadInPart(path), static_cast<int>(c.names.size()));
        list.SaveToFile(path);
        EXPECT_EQ(ReadWholeFile(home.File(c.copy)), changed);
        EXPECT_EQ(logged, std::vector<std::string>{"The list file \"" + path + "\" was saved in the current format; its former bytes are kept in \"" +
                                                   home.File(c.copy) + "\""});
        EXPECT_FALSE(ListReadInPart(path));
        TSchedulesList reread;
        EXPECT_EQ(LoadError(reread, path), "");
        EXPECT_EQ(reread.Count(), static_cast<int>(c.names.size()));
    }
    SetDamagedListLog({});
}

// Whole records of the oldest format with fewer bytes than a record after the last (Python's struct): the
// whole records are converted, the tail left out, and the conversion's copy keeps the former bytes, the
// tail among them. A signature-less file of fewer bytes than one record is the oldest format's empty
// file: the load says so, converts nothing and leaves the bytes as they are; the first save over it keeps
// them beside it.
TEST(SchedulesFile, OldestFormatWithATailConvertsItsWholeRecordsAndShortFilesAreEmpty) {
    nvtest::TempHome home;
    const std::string path = home.File("schedule.lst");
    const struct {
        const char* file;
        std::vector<std::string> names;
    } tails[] = {
        {"oldest_tail100", {"Weekend", std::string(200, 'x')}},
        {"oldest_trailing", {"Weekend", std::string(200, 'x')}},
        {"oldest_cut", {"Weekend"}},  // the second record lacks its last byte
    };
    for (const auto& c : tails) {
        SCOPED_TRACE(c.file);
        std::filesystem::remove(home.File("schedule.~ls"));
        const std::string bytes = F(c.file);
        WriteFileAtomic(path, bytes);
        TSchedulesList list;
        EXPECT_EQ(LoadError(list, path), "");
        std::vector<std::string> names;
        for (int i = 0; i < list.Count(); ++i) names.push_back(list.Item(i)->Name);
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(Of(*list.Item(0)), (Intervals{{6, 0, 1439}, {7, 0, 1439}}));
        EXPECT_EQ(ReadWholeFile(home.File("schedule.~ls")), bytes);
        EXPECT_FALSE(ListReadInPart(path));
        // The file now holds the converted schedules in the current format, read whole.
        TSchedulesList reread;
        EXPECT_EQ(LoadError(reread, path), "");
        EXPECT_EQ(reread.Count(), static_cast<int>(c.names.size()));
        EXPECT_EQ(ReadWholeFile(path).substr(4, 9), "YqNvSched");
    }

    std::filesystem::remove(home.File("schedule.~ls"));
    for (const std::string& bytes : {std::string(100, '\x5a'), std::string("\x09\x00", 2), F("oldest").substr(0, 447)}) {
        SCOPED_TRACE(bytes.size());
        WriteFileAtomic(path, bytes);
        TSchedulesList list;
        list.AddNew("before");
        EXPECT_EQ(LoadError(list, path), "File \"" + path + "\" is empty");
        EXPECT_EQ(list.Count(), 0);
        EXPECT_EQ(ReadWholeFile(path), bytes);
        EXPECT_FALSE(FileExists(home.File("schedule.~ls")));
        EXPECT_TRUE(ListReadInPart(path));
        list.AddNew("new");
        list.SaveToFile(path);
        EXPECT_EQ(ReadWholeFile(home.File("schedule.damaged.~nv")), bytes);
        std::filesystem::remove(home.File("schedule.damaged.~nv"));
    }
}

// Files that are neither signed nor records of the oldest format (Python's struct) are damaged lists:
// the load says why, converts nothing and writes nothing; the first save over each keeps its bytes beside
// it. Two such files in turn under one name keep each its own bytes.
TEST(SchedulesFile, DamagedFilesAreNotTakenForTheOldestFormat) {
    nvtest::TempHome home;
    const std::string path = home.File("schedule.lst");
    const std::string wrongSignature = "File is corrupt, or is not a schedule file";
    const std::string tooLong = "String is too long. File may be corrupt.";
    const struct {
        const char* file;
        std::string message;
    } cases[] = {
        {"sig_x", wrongSignature},
        {"sig_t", wrongSignature},
        {"oldest_bad_second", tooLong},  // "\x07Wee" read as a string's length
        {"oldest_bad_cell", tooLong},
        {"oldest_cell_4", tooLong},
    };
    int copies = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string bytes = F(c.file);
        WriteFileAtomic(path, bytes);
        TSchedulesList list;
        list.AddNew("before");
        std::string message;
        try {
            list.LoadFromFile(path, false);
        } catch (const EInOutError& e) {
            message = e.what();
        }
        EXPECT_EQ(nvtest::FixedLoadText(message), c.message);
        EXPECT_NE(message.find("\r\nRead: no record of the file's " + std::to_string(bytes.size()) + " bytes"), std::string::npos)
            << message;
        EXPECT_EQ(list.Count(), 0);
        EXPECT_EQ(ReadWholeFile(path), bytes);
        EXPECT_FALSE(FileExists(home.File("schedule.~ls")));
        EXPECT_TRUE(ListReadInPart(path));

        // The operator's first save keeps the damaged bytes, each file's under a name of its own.
        list.AddNew("new");
        list.SaveToFile(path);
        ++copies;
        const std::string copy = copies == 1 ? "schedule.damaged.~nv" : "schedule.damaged-" + std::to_string(copies) + ".~nv";
        EXPECT_EQ(ReadWholeFile(home.File(copy)), bytes);
        TSchedulesList reread;
        EXPECT_EQ(LoadError(reread, path), "");
        EXPECT_EQ(reread.Count(), 1);
    }
    EXPECT_EQ(ReadWholeFile(home.File("schedule.damaged.~nv")), F("sig_x"));
    EXPECT_EQ(ReadWholeFile(home.File("schedule.damaged-2.~nv")), F("sig_t"));
}

TEST(Schedule, IsActiveNowWithAFixedClock) {
    TDayList holidays;
    TDayList* saved = HolidaysList;
    HolidaysList = &holidays;
    const TDateTime wed = EncodeDate(2024, 1, 3);  // a Wednesday
    const TDateTime sun = EncodeDate(2024, 1, 7);
    const TDateTime mon = EncodeDate(2024, 1, 1);
    Intervals weekdays;
    for (uint8_t d = 1; d <= 7; ++d) weekdays.push_back({d, 0, 1439});
    struct Case {
        const char* what;
        Intervals ivs;
        TDateTime at;
        bool holiday;
        bool active;
    } cases[] = {
        {"10:00 inside", {{3, 600, 659}}, wed + EncodeTime(10, 0, 0), false, true},
        {"10:59:59 inside", {{3, 600, 659}}, wed + EncodeTime(10, 59, 59), false, true},
        {"11:00 outside", {{3, 600, 659}}, wed + EncodeTime(11, 0, 0), false, false},
        {"another weekday", {{2, 600, 659}}, wed + EncodeTime(10, 30, 0), false, false},
        {"Sunday is day 7", {{7, 0, 0}}, sun, false, true},
        {"Monday is day 1", {{1, 1439, 1439}}, mon + EncodeTime(23, 59, 0), false, true},
        {"holiday ignores weekdays", weekdays, wed + EncodeTime(12, 0, 0), true, false},
        {"holiday uses day 8", {{8, 0, 1439}}, wed + EncodeTime(12, 0, 0), true, true},
        {"day 8 only on holidays", {{8, 0, 1439}}, wed + EncodeTime(12, 0, 0), false, false},
        {"placeholder never matches", {{3, 1500, 1439}}, wed + EncodeTime(12, 0, 0), false, false},
        {"empty schedule", {}, wed, false, false},
    };
    for (const auto& c : cases) {
        FixedClock clock(c.at);
        SetClock(&clock);
        holidays.Clear();
        if (c.holiday) holidays.Add(c.at);
        EXPECT_EQ(Make(c.ivs).IsActiveNow(), c.active) << c.what;
        SetClock(nullptr);
    }
    EXPECT_TRUE(IsActiveNow(nullptr));
    HolidaysList = saved;
}

TEST(Schedule, IsScheduleActiveLooksTheIdUp) {
    TSchedulesList list;
    TSchedulesList* saved = SchedulesList;
    SchedulesList = &list;
    FixedClock clock(EncodeDate(2024, 1, 3) + EncodeTime(8, 0, 0));
    SetClock(&clock);
    TSchedule never;
    never.Name = "never";
    list.Add(never, false);
    EXPECT_FALSE(IsScheduleActive(1));
    EXPECT_TRUE(IsScheduleActive(77));  // an id no schedule has blocks nothing
    list.AddNew("always");
    EXPECT_TRUE(IsScheduleActive(2));
    SetClock(nullptr);
    SchedulesList = saved;
}

TEST(Schedule, NormalizeTable) {
    struct Case {
        Intervals in, out;
    } cases[] = {
        {{{1, 600, 700}, {1, 650, 680}, {1, 701, 800}}, {{1, 600, 800}}},
        {{{1, 600, 659}, {1, 660, 719}}, {{1, 600, 719}}},
        {{{1, 600, 659}, {1, 661, 719}}, {{1, 600, 659}, {1, 661, 719}}},
        {{{2, 1500, 1439}, {1, 0, 10}, {3, 1500, 1439}}, {{1, 0, 10}}},
        {{{2, 1500, 1439}}, {}},
        {{{3, 0, 10}, {1, 5, 6}, {2, 0, 1}}, {{1, 5, 6}, {2, 0, 1}, {3, 0, 10}}},
        {{{2, 0, 100}, {1, 0, 100}}, {{1, 0, 100}, {2, 0, 100}}},  // equal minutes of other days stay apart
        {{{1, 0, 1000}, {1, 10, 20}, {1, 30, 40}, {1, 1001, 1100}}, {{1, 0, 1100}}},
        {{{8, 100, 200}, {8, 0, 99}, {8, 150, 300}}, {{8, 0, 300}}},
        {{{1, 0, 0}, {1, 1, 1}, {1, 2, 2}}, {{1, 0, 2}}},
    };
    for (const auto& c : cases) {
        TSchedule s = Make(c.in);
        s.Normalize();
        EXPECT_EQ(Of(s), c.out);
    }
}

TEST(Schedule, GridConversionsAndClicks) {
    std::string grid;
    Make({{2, 570, 620}}).ToGrid(grid);
    ASSERT_EQ(grid.size(), 192u);
    EXPECT_EQ(grid[9 * 8 + 1], '2');
    EXPECT_EQ(grid[10 * 8 + 1], '3');
    EXPECT_EQ(std::count(grid.begin(), grid.end(), '0'), 190);

    TSchedulesList list;
    const int i = list.AddNew("all");
    EXPECT_EQ(list.AddNew("ALL"), -1);
    list.Item(i)->ToGrid(grid);
    EXPECT_EQ(grid, std::string(192, '1'));

    struct Click {
        Intervals in;
        int day, hour;
        char ch;
        Intervals out;
    } clicks[] = {
        {{{2, 540, 719}}, 2, 10, '0', {{2, 660, 719}, {2, 540, 599}}},
        {{{2, 540, 719}}, 2, 9, '0', {{2, 600, 719}}},
        {{{2, 0, 59}}, 2, 0, '0', {}},
        {{{2, 570, 620}}, 2, 9, '1', {{2, 540, 620}}},
        {{{2, 570, 620}}, 2, 10, '1', {{2, 570, 659}}},
        {{{2, 540, 599}}, 2, 11, '1', {{2, 540, 599}, {2, 660, 719}}},
        {{{2, 540, 599}}, 2, 10, '1', {{2, 540, 659}}},  // adjacent hours merge
        {{{2, 540, 599}}, 2, 10, '2', {{2, 540, 599}}},
        {{{2, 1500, 1439}, {3, 0, 59}}, 3, 0, '3', {{3, 0, 59}}},
    };
    for (const auto& c : clicks) {
        TSchedule s = Make(c.in);
        s.SetGridCell(c.day, c.hour, c.ch);
        EXPECT_EQ(Of(s), c.out) << c.day << " " << c.hour << " " << c.ch;
    }

    // Only '1' cells make intervals; runs end at the grid's last hour.
    std::string g(192, '0');
    for (int h = 20; h < 24; ++h) g[static_cast<size_t>(h * 8 + 4)] = '1';
    g[3 * 8 + 4] = '2';
    TSchedule s;
    s.FromGrid(g);
    EXPECT_EQ(Of(s), (Intervals{{5, 1200, 1439}}));
}

TEST(Schedule, IntervalIndexErrors) {
    TSchedule s;
    EXPECT_THROW(s.InsertInterval(0, {1, 0, 1}), ERangeError);
    s.AddInterval({1, 0, 1});
    s.InsertInterval(0, {2, 0, 1});
    EXPECT_EQ(s.Intervals()[0].day, 2);
    try {
        s.DeleteInterval(2);
        FAIL();
    } catch (const ERangeError& e) {
        EXPECT_STREQ(e.what(), "interval index out of range");
    }
    EXPECT_THROW(s.DeleteInterval(-1), ERangeError);
}

TEST(SchedulesFile, EveryPrefixFailsCleanly) {
    nvtest::TempHome home;
    const std::string path = home.File("schedule.lst");
    for (const char* name : {"v7", "v5", "oldest"}) {
        const std::string& bytes = F(name);
        // The converted formats rewrite the file at each load: every byte of the current format, a
        // sample of the others (the oldest format's fields are fixed-size, its only edges are records).
        const size_t step = std::string(name) == "v7" ? 1 : std::string(name) == "v5" ? 3 : 37;
        for (size_t n = 0; n <= bytes.size(); n += step) {
            // A cut file converted keeps its bytes beside it; each prefix is another file.
            for (const auto& e : std::filesystem::directory_iterator(home.File("")))
                if (e.path().filename().string().rfind("schedule.damaged", 0) == 0) std::filesystem::remove(e.path());
            WriteFileAtomic(path, bytes.substr(0, n));
            TSchedulesList list;
            try {
                list.LoadFromFile(path, false);
            } catch (const EInOutError&) {
            } catch (const std::exception& e) {
                ADD_FAILURE() << name << " prefix " << n << ": " << e.what();
            }
        }
    }
}
