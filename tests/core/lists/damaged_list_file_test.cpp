// A list file read only in part: the load says what was read and what was not, and the first save over
// it keeps the damaged bytes beside it, names the copy in the system log and writes nothing when the
// copy cannot be made. The damaged files are built by Python with a record over the length bound.
#include "core/files/damaged_list_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <type_traits>

#include "core/base/atomic_file.h"
#include "core/lists/agent_list.h"
#include "core/lists/holiday_list.h"
#include "core/lists/mail_list.h"
#include "core/lists/palette_list.h"
#include "core/lists/proxy_list.h"
#include "core/lists/report_list.h"
#include "core/lists/schedule_list.h"
#include "core/lists/user_list.h"
#include "core/lists/user_variables_list.h"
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
    std::string SavedLine(const std::string& file, const std::string& copy) const {
        return "The damaged list file \"" + file + "\" was saved whole; its former bytes are kept in \"" + copy + "\"";
    }
    nvtest::TempHome home;
    std::vector<std::string> logged;
};

}  // namespace

// The operators before the damaged record are read and the load says so; the first save keeps the whole
// damaged file in users.~nv and names it once; the file then holds the four operators as Python wrote
// them; a second save makes no other copy.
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
    EXPECT_EQ(ReadWholeFile(home.File("users.~nv")), F("users"));
    EXPECT_EQ(std::filesystem::status(home.File("users.~nv")).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(ReadWholeFile(path), F("users_saved"));
    EXPECT_EQ(logged, std::vector<std::string>{SavedLine(path, home.File("users.~nv"))});
    EXPECT_FALSE(ListReadInPart(path));

    users.SaveToFile(path);
    EXPECT_EQ(logged.size(), 1u);
    EXPECT_EQ(ReadWholeFile(home.File("users.~nv")), F("users"));
    EXPECT_FALSE(std::filesystem::exists(home.File("users.damaged.~nv")));
}

// A first record over the bound: nothing is read, the save writes a list without profiles (the 24
// bytes of its frame) and the three profiles stay in RepPList.~nv.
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
    EXPECT_EQ(ReadWholeFile(home.File("RepPList.~nv")), F("reports"));
    EXPECT_EQ(logged, std::vector<std::string>{SavedLine(path, home.File("RepPList.~nv"))});
}

// Where the copy goes: never over another file. A copy that cannot be written stops the save, the file
// stays as it was, and the next save tries again.
TEST_F(DamagedListTest, TheCopyNeverGoesOverAnotherFileAndWithoutItNothingIsSaved) {
    const std::string path = home.File("users.lst");
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, std::string>> present;  // "*": the damaged bytes
        const char* copy;                                           // empty: the save is refused
    } cases[] = {
        {"no backup yet", {}, "users.~nv"},
        {"the same bytes there already", {{"users.~nv", "*"}}, "users.~nv"},
        {"an older backup of the operator's", {{"users.~nv", "older"}}, "users.damaged.~nv"},
        {"that name taken too", {{"users.~nv", "older"}, {"users.damaged.~nv", "other"}}, "users.damaged-2.~nv"},
        {"a folder where the copy would go", {{"users.~nv", "/"}}, ""},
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
        for (const auto& [name, bytes] : c.present) {
            if (bytes != "*") {
                EXPECT_EQ(ReadWholeFile(home.File(name)), bytes) << name;
            }
        }
        EXPECT_EQ(logged, std::vector<std::string>{SavedLine(path, home.File(c.copy))});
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
    EXPECT_FALSE(std::filesystem::exists(home.File("users.~nv")));
    EXPECT_TRUE(logged.empty());
}

namespace {

// Writes a list of two records, "one" and "two", each with a 40-byte text in field.
template <class List, class Rec>
std::function<void(const std::string&)> TwoNamedRecords(std::string Rec::*field, char fill) {
    return [field, fill](const std::string& p) {
        List l;
        for (const char* n : {"one", "two"}) {
            Rec r;
            r.Name = n;
            r.*field = std::string(40, fill);
            l.Add(r, false);
        }
        l.SaveToFile(p);
    };
}

// Loads the file, whatever its load says, then saves the list back over it.
template <class List>
void LoadThenSave(const std::string& path) {
    List l;
    try {
        if constexpr (std::is_same_v<List, TSchedulesList>)
            l.LoadFromFile(path, false);  // with no one to ask
        else
            l.LoadFromFile(path);
    } catch (const std::exception&) {
    }
    l.SaveToFile(path);
}

}  // namespace

// Every other list file: a file of two records written by the list itself, cut inside the second, is
// read in part (the schedules quietly, as they always did) and its cut bytes are kept by the next save.
TEST_F(DamagedListTest, EveryListKindKeepsACutFileBesideItsNextSave) {
    struct Kind {
        const char* file;
        std::function<void(const std::string&)> write;  // two records
        std::function<void(const std::string&)> loadSave;  // loads, then saves back to the same file
    };
    const Kind kinds[] = {
        {"holidays.lst",
         [](const std::string& p) {
             TDayList l;
             l.Add(46000.0);
             l.Add(46001.0);
             l.SaveToFile(p);
         },
         LoadThenSave<TDayList>},
        {"MailList.lst", TwoNamedRecords<TMailsList, TMailRec>(&TMailRec::Body, 'b'), LoadThenSave<TMailsList>},
        {"Palettes.lst",
         [](const std::string& p) {
             TPalettesList l;
             TPaletteRec r;
             r.Name = "second";
             l.Add(r, false);
             l.SaveToFile(p);
         },
         LoadThenSave<TPalettesList>},
        {"proxies.lst", TwoNamedRecords<TProxiesList, TProxyRec>(&TProxyRec::Address, 'a'),
         LoadThenSave<TProxiesList>},
        {"agents.lst", TwoNamedRecords<TOxaList, TOXARec>(&TOXARec::Comment, 'c'), LoadThenSave<TOxaList>},
        {"schedule.lst",
         [](const std::string& p) {
             TSchedulesList l;
             l.AddNew("one");
             l.AddNew("two");
             l.SaveToFile(p);
         },
         LoadThenSave<TSchedulesList>},
        {"udvmacro.lst",
         [](const std::string& p) {
             TUDVList l;
             l.SetValue("udv_one", std::string(40, '1'));
             l.SetValue("udv_two", std::string(40, '2'));
             l.SaveToFile(p);
         },
         LoadThenSave<TUDVList>},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.file);
        logged.clear();
        const std::string path = home.File(k.file);
        k.write(path);
        const std::string whole = ReadWholeFile(path);
        const std::string cut = whole.substr(0, whole.size() - 3);
        WriteFileAtomic(path, cut);
        k.loadSave(path);
        const std::string copy = ChangeFileExt(path, ".~nv");
        EXPECT_EQ(ReadWholeFile(copy), cut);
        EXPECT_EQ(logged, std::vector<std::string>{SavedLine(path, copy)});
        EXPECT_FALSE(ListReadInPart(path));
    }
}
