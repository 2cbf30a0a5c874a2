// A list file read only in part: the load says what was read and what was not, and the first save over
// it keeps the damaged bytes beside it, names the copy in the system log and writes nothing when the
// copy cannot be made. The damaged files are built by Python with a record over the length bound.
#include "core/files/damaged_list_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/base/atomic_file.h"
#include "core/lists/holiday_list.h"
#include "core/lists/mail_list.h"
#include "core/lists/report_list.h"
#include "core/lists/user_list.h"
#include "core/lists/user_variables_list.h"
#include "tests/support/list_file_py.h"
#include "tests/support/oversized_record_lists.h"
#include "tests/support/temp_home.h"

using namespace nv;

namespace {

const std::string& F(const std::string& name) { return nvtest::OversizedRecordLists().at(name); }

template <class List>
std::string LoadError(List& list, const std::string& path) {
    try {
        list.LoadFromFile(path);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

std::string NotRead() { return ". Not read: the rest of the file; the next save keeps its bytes beside it."; }

// The lines the saves named their copies with.
class DamagedListTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetDamagedListLog([this](const std::string& line) { logged.push_back(line); });
    }
    void TearDown() override { SetDamagedListLog({}); }
    // The line after the first save of the four operators read from users.lst.
    std::string UsersSavedLine(const std::string& file, const std::string& copy) const {
        return "The damaged list file \"" + file + "\" was saved with the 4 records read; its former bytes are kept in \"" +
               copy + "\"";
    }
    nvtest::TempHome home;
    std::vector<std::string> logged;
};

}  // namespace

// The operators before the damaged record are read and the load says so; the first save keeps the whole
// damaged file in users.damaged.~nv and names it once with what it wrote; the file then holds the four
// operators as Python wrote them; a second save makes no other copy.
TEST_F(DamagedListTest, OperatorsReadInPartKeepTheirFileBesideTheFirstSave) {
    const std::string path = home.File("users.lst");
    WriteFileAtomic(path, F("users"));
    TUsersList users;
    EXPECT_EQ(LoadError(users, path), "String is too long. File may be corrupt.\r\nRead: 4 of 8 records, the first " +
                                          F("users_read") + " of " + std::to_string(F("users").size()) + " bytes" +
                                          NotRead());
    ASSERT_EQ(users.Count(), 4);
    EXPECT_TRUE(ListReadInPart(path));

    users.SaveToFile(path);
    const std::string copy = home.File("users.damaged.~nv");
    EXPECT_EQ(ReadWholeFile(copy), F("users"));
    EXPECT_EQ(std::filesystem::status(copy).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(ReadWholeFile(path), F("users_saved"));
    EXPECT_EQ(logged, std::vector<std::string>{UsersSavedLine(path, copy)});
    EXPECT_FALSE(ListReadInPart(path));

    users.SaveToFile(path);
    EXPECT_EQ(logged.size(), 1u);
    EXPECT_EQ(ReadWholeFile(copy), F("users"));
    EXPECT_FALSE(std::filesystem::exists(home.File("users.~nv")));
    EXPECT_FALSE(std::filesystem::exists(home.File("users.damaged-2.~nv")));
}

// The line names what the save wrote: the records read, or how many were written when the list changed
// after the load (one operator deleted, two added), so it never says "whole" of a part.
TEST_F(DamagedListTest, TheSavedLineNamesWhatWasWritten) {
    const std::string path = home.File("users.lst");
    const std::string copy = home.File("users.damaged.~nv");
    const struct {
        const char* name;
        int removed, added;
        const char* what;
    } cases[] = {
        {"as read", 0, 0, "with the 4 records read"},
        {"one fewer", 1, 0, "with 3 records (4 read from it)"},
        {"one more", 0, 1, "with 5 records (4 read from it)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(copy);
        logged.clear();
        WriteFileAtomic(path, F("users"));
        TUsersList users;
        LoadError(users, path);
        for (int i = 0; i < c.removed; ++i) users.Delete(0);
        for (int i = 0; i < c.added; ++i) {
            TUserRec u;
            u.Name = "added" + std::to_string(i);
            users.Add(u, false);
        }
        users.SaveToFile(path);
        EXPECT_EQ(logged, std::vector<std::string>{"The damaged list file \"" + path + "\" was saved " + c.what +
                                                   "; its former bytes are kept in \"" + copy + "\""});
    }
}

// A file that ends cleanly after three records though its header announces eight: the load says how
// many it held of how many it announced, and that all its bytes were read (there is no rest to name).
TEST_F(DamagedListTest, AFileThatEndsBeforeItsCountSaysHowManyRecordsItHeld) {
    const std::string path = home.File("users.lst");
    WriteFileAtomic(path, F("users_short"));
    TUsersList users;
    const std::string error = LoadError(users, path);
    const size_t at = error.find("\r\nRead: ");
    ASSERT_NE(at, std::string::npos) << error;
    EXPECT_EQ(error.substr(at), "\r\nRead: all " + std::to_string(F("users_short").size()) +
                                    " bytes of the file, which hold 3 of the 8 records it announces. The next save "
                                    "keeps its bytes beside it.");
    EXPECT_EQ(users.Count(), 3);
    EXPECT_TRUE(ListReadInPart(path));
}

// A first record over the bound: nothing is read, the save writes a list without profiles (the 24
// bytes of its frame) and the three profiles stay in RepPList.damaged.~nv.
TEST_F(DamagedListTest, ReportProfilesWithTheFirstOverTheBound) {
    const std::string path = home.File("RepPList.lst");
    WriteFileAtomic(path, F("reports"));
    TReportsList reports;
    EXPECT_EQ(LoadError(reports, path), "String is too long. File may be corrupt.\r\nRead: no record of the file's " +
                                            std::to_string(F("reports").size()) + " bytes" + NotRead());
    EXPECT_EQ(reports.Count(), 0);
    reports.SaveToFile(path);
    EXPECT_EQ(ReadWholeFile(path), F("reports_saved"));
    EXPECT_EQ(F("reports_saved").size(), 24u);
    EXPECT_EQ(ReadWholeFile(home.File("RepPList.damaged.~nv")), F("reports"));
    EXPECT_EQ(logged, std::vector<std::string>{"The damaged list file \"" + path +
                                               "\" was saved with no records, as none was read; its former bytes are "
                                               "kept in \"" +
                                               home.File("RepPList.damaged.~nv") + "\""});
}

// Where the copy goes: never over another file, and never under the backup's name "users.~nv", which a
// backup writes over. A copy that cannot be written stops the save, the file stays as it was, and the
// next save tries again.
TEST_F(DamagedListTest, TheCopyNeverGoesOverAnotherFileAndWithoutItNothingIsSaved) {
    const std::string path = home.File("users.lst");
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, std::string>> present;  // "*": the damaged bytes
        const char* copy;                                           // empty: the save is refused
    } cases[] = {
        {"no backup", {}, "users.damaged.~nv"},
        {"the same bytes in the backup", {{"users.~nv", "*"}}, "users.damaged.~nv"},
        {"an older backup of the operator's", {{"users.~nv", "older"}}, "users.damaged.~nv"},
        {"an earlier copy of the same bytes", {{"users.damaged.~nv", "*"}}, "users.damaged.~nv"},
        {"that name taken by another file", {{"users.~nv", "older"}, {"users.damaged.~nv", "other"}},
         "users.damaged-2.~nv"},
        {"a folder where the copy would go", {{"users.damaged.~nv", "/"}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* n : {"users.~nv", "users.damaged.~nv", "users.damaged-2.~nv"})
            std::filesystem::remove_all(home.File(n));
        logged.clear();
        WriteFileAtomic(path, F("users"));
        for (const auto& [name, bytes] : c.present) {
            if (bytes == "/")
                std::filesystem::create_directory(home.File(name));
            else
                WriteFileAtomic(home.File(name), bytes == "*" ? F("users") : bytes);
        }
        TUsersList users;
        LoadError(users, path);
        if (*c.copy == '\0') {
            EXPECT_ANY_THROW(users.SaveToFile(path));
            EXPECT_EQ(ReadWholeFile(path), F("users"));
            EXPECT_TRUE(logged.empty());
            EXPECT_TRUE(ListReadInPart(path));
            continue;
        }
        users.SaveToFile(path);
        EXPECT_EQ(ReadWholeFile(home.File(c.copy)), F("users"));
        for (const auto& [name, bytes] : c.present)
            EXPECT_EQ(ReadWholeFile(home.File(name)), bytes == "*" ? F("users") : bytes) << name;
        EXPECT_EQ(logged, std::vector<std::string>{UsersSavedLine(path, home.File(c.copy))});
    }
}

// A file read whole again (put back by the operator) is no longer damaged: its save makes no copy.
TEST_F(DamagedListTest, AFileReadWholeAgainIsSavedWithoutACopy) {
    const std::string path = home.File("users.lst");
    WriteFileAtomic(path, F("users"));
    TUsersList users;
    LoadError(users, path);
    WriteFileAtomic(path, F("users_saved"));
    EXPECT_EQ(LoadError(users, path), "");
    users.SaveToFile(path);
    EXPECT_FALSE(std::filesystem::exists(home.File("users.damaged.~nv")));
    EXPECT_TRUE(logged.empty());
}

// Loads that left out records the file holds (Python's struct): holidays 45000, 45001, 45000; mail
// templates "Weekly", "Daily", "WEEKLY"; the same holidays with bytes after them; variables counting four
// pairs and holding three, one of them with a blank name. What each load says names the records left out
// and why, and counts them among the records the file holds.
TEST_F(DamagedListTest, RecordsLeftOutAreSaidSoAndCountedAmongThoseTheFileHolds) {
    auto files = nvtest::PythonFiles(R"(
days = frame("YqNvDList", 5, 3) + struct.pack("<iii", 45000, 45001, 45000)
emit(days, "holidays")
emit(days + b"\x07\x00\x00\x00tail", "holidays_tail")
M = KEYS["mails"]
def mail(name, mid):
    return ks(name, M) + struct.pack("<i", mid) + ks("utf-8", M) + ks("Hello", M) + b"\0" + ks("", M) * 3 + bytes(33)
emit(frame("YqNvMail", 7, 3, 3) + mail("Weekly", 1) + mail("Daily", 2) + mail("WEEKLY", 3), "mails")
U = KEYS["udv"]
emit(frame("YqNvUdv", 5, 4) + ks("udv_a", U) + ks("1", U) + ks("  ", U) + ks("2", U) + ks("udv_c", U) + ks("3", U), "udv")
)");
    const std::string repeat = "; 1 of them was left out: its name or id repeats another record's";
    const auto write = [&](const std::string& name) {
        const std::string path = home.File(name + ".lst");
        WriteFileAtomic(path, files.at(name));
        return path;
    };
    const auto size = [&](const std::string& name) { return std::to_string(files.at(name).size()); };

    TDayList days;
    const std::string holidays = write("holidays");
    EXPECT_EQ(LoadError(days, holidays), "");
    EXPECT_EQ(days.Count(), 2);
    ASSERT_EQ(size("holidays"), "31");
    EXPECT_EQ(ReadInPartNote(holidays), "\r\nRead: all 31 bytes of the file, which hold the 3 records it announces" + repeat +
                                            ". The next save keeps its bytes beside it.");
    // Bytes after the records are read without an error (every record announced is there).
    const std::string tail = write("holidays_tail");
    EXPECT_EQ(LoadError(days, tail), "");
    EXPECT_EQ(ReadInPartNote(tail), "\r\nRead: 3 of 3 records, the first 31 of " + size("holidays_tail") + " bytes" + repeat +
                                        NotRead());
    EXPECT_EQ(days.Count(), 2);

    TMailsList mails;
    const std::string mailFile = write("mails");
    EXPECT_EQ(LoadError(mails, mailFile), "");
    ASSERT_EQ(mails.Count(), 2);
    EXPECT_EQ(mails.Item(1)->Name, "Daily");
    EXPECT_EQ(ReadInPartNote(mailFile), "\r\nRead: all " + size("mails") + " bytes of the file, which hold the 3 records it announces" +
                                            repeat + ". The next save keeps its bytes beside it.");

    TUDVList variables;
    const std::string udv = write("udv");
    EXPECT_EQ(LoadError(variables, udv), "Cannot read UDV list. File may be corrupt\r\nRead: all " + size("udv") +
                                             " bytes of the file, which hold 3 of the 4 records it announces; 1 of them "
                                             "was left out: its name is blank. The next save keeps its bytes beside it.");
    EXPECT_EQ(variables.ExpandVariables("%udv_a% %udv_c%"), "1 3");
}
