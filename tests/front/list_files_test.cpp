// Loading the profile list files at start-up: each file by itself, failures reported with their fixed
// texts, the rest loaded and start-up going on.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <type_traits>

#include "core/base/atomic_file.h"
#include "core/files/damaged_list_file.h"
#include "core/lists/holiday_list.h"
#include "core/lists/global_lists.h"
#include "core/lists/mail_list.h"
#include "core/lists/agent_list.h"
#include "core/lists/palette_list.h"
#include "core/lists/proxy_list.h"
#include "core/lists/report_list.h"
#include "core/lists/schedule_list.h"
#include "core/settings/settings_helpers.h"
#include "core/lists/user_variables_list.h"
#include "core/lists/user_list.h"
#include "engine/actions/actions_list.h"
#include "front/custom_menus.h"
#include "front/list_files.h"
#include "front/startup_error.h"
#include "tests/engine/actions_fixture.h"
#include "tests/front/front_fixture.h"
#include "tests/support/list_file_py.h"

namespace nv::testing {
namespace {

template <class Rec, class List>
void AddNamed(List* list, const std::string& name) {
    Rec r;
    r.Name = name;
    list->Add(r, false);
}

class ListFiles : public FrontTest {
protected:
    void SetUp() override {
        FrontTest::SetUp();
        TStartupProbes p = DefaultStartupProbes();
        p.IcmpStatus = [] { return 0; };
        p.InternetConnected = [] { return true; };
        oldProbes = SetStartupProbes(p);
        CreateGlobalLists();
        HolidaysList->Add(EncodeDate(2026, 12, 25));
        SchedulesList->AddNew("Weekdays");
        AddNamed<TPaletteRec>(PalettesList, "Night");
        AddNamed<TMailRec>(MailsList, "Short");
        AddNamed<TReportProfile>(ReportsList, "Daily");
        AddNamed<TProxyRec>(ProxiesList, "Office");
        AddNamed<TUserRec>(UsersList, "alice");
        AddNamed<TOXARec>(AgentsList, "db-host");
        const std::string f = ProgramFolder();
        HolidaysList->SaveToFile(f + "holidays.lst");
        SchedulesList->SaveToFile(f + "schedule.lst");
        PalettesList->SaveToFile(f + "Palettes.lst");
        MailsList->SaveToFile(f + "MailList.lst");
        ReportsList->SaveToFile(f + "RepPList.lst");
        ProxiesList->SaveToFile(f + "proxies.lst");
        UsersList->SaveToFile(f + "users.lst");
        AgentsList->SaveToFile(f + "agents.lst");
        {
            TActionsList actions;
            actions.AddNew("Page the admin");
            actions.SaveActionsFile(f + "actions.lst");
        }
        UDVList.SetValue("site", "north");
        UDVList.SaveToFile(f + "udvmacro.lst");
        UDVList.Clear();
        WriteFileAtomic(f + "prbypass.lst", "10.*\r\nintranet\r\n");
        // Fresh, empty lists as at start-up.
        DestroyGlobalLists();
        CreateGlobalLists();
        CreateActionsList();
        SetProxyBypassList({});
    }
    void TearDown() override {
        DestroyActionsList();
        DestroyGlobalLists();
        UDVList.Clear();
        SetStartupProbes(oldProbes);
        FrontTest::TearDown();
    }
    // What the loader of a file says about it.
    static std::string LoadError(const std::function<void()>& load) {
        try {
            load();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "(loaded)";
    }
    void ExpectOthersLoaded() const {
        EXPECT_EQ(HolidaysList->Count(), 1);
        EXPECT_GE(SchedulesList->IndexOfName("Weekdays"), 0);
        EXPECT_GE(PalettesList->IndexOfName("Night"), 0);
        EXPECT_GE(ReportsList->IndexOfName("Daily"), 0);
        EXPECT_GE(ProxiesList->IndexOfName("Office"), 0);
        EXPECT_GE(AgentsList->IndexOfName("db-host"), 0);
        EXPECT_EQ(UDVList.ExpandVariables("%udv_site%"), "north");
        EXPECT_GE(ActionsList->IndexOfName("Page the admin"), 0);
        EXPECT_EQ(*ProxyBypassList(), (std::vector<std::string>{"10.*", "intranet"}));
    }

    TStartupProbes oldProbes;
};

TEST_F(ListFiles, CorruptAndMissingFilesAreReportedInServiceModeAndTheRestLoads) {
    const std::string f = ProgramFolder();
    WriteFileAtomic(f + "MailList.lst", "this is no list file");
    std::filesystem::remove(f + "users.lst");
    TMailsList probeMails;
    TUsersList probeUsers;
    const std::string mailError = LoadError([&] { probeMails.LoadFromFile(f + "MailList.lst"); });
    const std::string userError = LoadError([&] { probeUsers.LoadFromFile(f + "users.lst"); });
    ASSERT_NE(mailError, "(loaded)");
    ASSERT_NE(userError, "(loaded)");

    ServiceMode = true;
    LoadListFiles();

    ASSERT_EQ(events.records.size(), 2u) << ::testing::PrintToString(events.Texts());
    EXPECT_EQ(events.records[0].text, "Error: Cannot load mail templates\r\n" + mailError);
    EXPECT_EQ(events.records[1].text, "Error: Cannot load user list\r\n" + userError);
    for (const auto& r : events.records) {
        EXPECT_EQ(r.type, EVENTLOG_ERROR_TYPE);
        EXPECT_EQ(r.eventId, 1002u);
        EXPECT_EQ(r.category, 0);
        EXPECT_EQ(r.source, "NorvanService");
    }
    EXPECT_TRUE(prompt.asked.empty());
    ExpectOthersLoaded();
    EXPECT_EQ(MailsList->Count(), 0);
    EXPECT_EQ(UsersList->Count(), 0);
}

TEST_F(ListFiles, InApplicationModeTheSameTextsAreShownInOneBox) {
    const std::string f = ProgramFolder();
    std::filesystem::remove(f + "holidays.lst");
    std::filesystem::remove(f + "prbypass.lst");
    WriteFileAtomic(f + "agents.lst", std::string(3, '\x01'));
    Edit([](TSettings& s) { s.Norvan.CheckInternetConnection = false; });
    LoadListFiles();
    const auto asked = AskedTexts();
    ASSERT_EQ(asked.size(), 1u) << ::testing::PrintToString(asked);
    const std::string& box = asked[0];
    const size_t holidays = box.find("Error: Cannot load list of holidays\r\n");
    const size_t bypass = box.find("Error: Cannot load file \"prbypass.lst\"\r\n");
    const size_t agents = box.find("Error: Cannot load OXA list\r\n");
    EXPECT_EQ(holidays, 0u);
    EXPECT_LT(holidays, bypass);
    EXPECT_LT(bypass, agents);
    EXPECT_NE(agents, std::string::npos);
    // Each text keeps its reason.
    EXPECT_GT(bypass - holidays, std::string("Error: Cannot load list of holidays\r\n").size());
    EXPECT_TRUE(events.records.empty());
    EXPECT_GE(UsersList->IndexOfName("alice"), 0);
    EXPECT_GE(MailsList->IndexOfName("Short"), 0);
}

// A program folder without any list file: one box with every text in table order on a desktop, one
// journal entry per file as a service; no list file is created.
TEST_F(ListFiles, AFreshFolderGivesOneBoxOrOneEntryPerFile) {
    const std::string f = ProgramFolder();
    for (const auto& e : ListFileTable()) std::filesystem::remove(f + e.fileName);
    Edit([](TSettings& s) { s.Norvan.CheckInternetConnection = false; });
    std::vector<std::string> texts;
    for (const auto& e : ListFileTable())
        if (!e.errorText.empty()) texts.push_back(e.errorText);
    ASSERT_EQ(texts.size(), 11u);

    LoadListFiles();
    const auto asked = AskedTexts();
    ASSERT_EQ(asked.size(), 1u) << ::testing::PrintToString(asked);
    size_t at = 0;
    for (const std::string& t : texts) {
        const size_t found = asked[0].find(t, at);
        ASSERT_NE(found, std::string::npos) << t;
        at = found + t.size();
    }
    EXPECT_TRUE(events.records.empty());
    for (const auto& e : ListFileTable()) EXPECT_FALSE(std::filesystem::exists(f + e.fileName)) << e.fileName;

    prompt.asked.clear();
    ServiceMode = true;
    LoadListFiles();
    ASSERT_EQ(events.records.size(), 11u) << ::testing::PrintToString(events.Texts());
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(events.records[i].text.rfind(texts[i], 0), 0u) << i;
    EXPECT_TRUE(prompt.asked.empty());
}

TEST_F(ListFiles, TheTableKeepsItsOrderAndTexts) {
    const auto& t = ListFileTable();
    const char* const names[] = {"holidays.lst", "schedule.lst", "Palettes.lst", "MailList.lst",
                                 "RepPList.lst", "prbypass.lst", "proxies.lst",  "actions.lst",
                                 "users.lst",    "udvmacro.lst", "agents.lst",   "custmenu.lst"};
    ASSERT_EQ(t.size(), 12u);
    for (size_t i = 0; i < t.size(); ++i) EXPECT_EQ(t[i].fileName, names[i]);
    EXPECT_EQ(t[7].errorText, "Error: Cannot load action profiles\r\n");
    EXPECT_EQ(t[9].errorText, "Error: Cannot load user defined variables\r\n");
    EXPECT_EQ(t[11].errorText, "");  // the custom menus fail silently
}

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

// Loads the file, whatever its load says, then saves the list back over it, as each list's own
// loader and saver do.
template <class List>
void LoadThenSave(const std::string& path) {
    List l;
    try {
        if constexpr (std::is_same_v<List, TSchedulesList>)
            l.LoadFromFile(path, false);  // with no one to ask
        else if constexpr (std::is_same_v<List, TActionsList>)
            l.LoadActionsFile(path, false);
        else
            l.LoadFromFile(path);
    } catch (const std::exception&) {
    }
    if constexpr (std::is_same_v<List, TActionsList>)
        l.SaveActionsFile(path);
    else
        l.SaveToFile(path);
}

// Lists of two records written by the lists themselves, for the kinds whose records have no name to add.
void TwoHolidays(const std::string& p) {
    TDayList l;
    l.Add(46000.0);
    l.Add(46001.0);
    l.SaveToFile(p);
}

void TwoSchedules(const std::string& p) {
    TSchedulesList l;
    l.AddNew("one");
    l.AddNew("two");
    l.SaveToFile(p);
}

void TwoVariables(const std::string& p) {
    TUDVList l;
    l.SetValue("udv_one", std::string(40, '1'));
    l.SetValue("udv_two", std::string(40, '2'));
    l.SaveToFile(p);
}

void TwoActions(const std::string& p) {
    TActionsList l;
    l.AddNew("one");
    l.AddNew("two");
    l.SaveActionsFile(p);
}

class DamagedListFiles : public FrontTest {
protected:
    void SetUp() override {
        FrontTest::SetUp();
        SetDamagedListLog([this](const std::string& line) { logged.push_back(line); });
    }
    void TearDown() override {
        SetDamagedListLog({});
        FrontTest::TearDown();
    }
    std::vector<std::string> logged;
};

// Every list file but the operators' and the report profiles' (whose damaged files come from Python, in
// test_core's DamagedListTest): a file of two records written by the list itself, cut inside the
// second, is read in part (the schedules quietly, as they always did) and its cut bytes are kept by the
// next save, named in the log with what that save wrote.
TEST_F(DamagedListFiles, EveryListKindKeepsACutFileBesideItsNextSave) {
    const std::string one = "with the 1 record read";
    struct Kind {
        const char* file;
        std::function<void(const std::string&)> write;  // two records
        std::function<void(const std::string&)> loadSave;  // loads, then saves back to the same file
        std::string what;  // what the log says the save wrote
    };
    const Kind kinds[] = {
        {"holidays.lst",
         TwoHolidays,
         LoadThenSave<TDayList>, one},
        {"MailList.lst", TwoNamedRecords<TMailsList, TMailRec>(&TMailRec::Body, 'b'), LoadThenSave<TMailsList>, one},
        {"Palettes.lst",
         [](const std::string& p) {
             TPalettesList l;
             TPaletteRec r;
             r.Name = "second";
             l.Add(r, false);
             l.SaveToFile(p);
         },
         // The one palette written was cut: none read; the list always holds its default palette.
         LoadThenSave<TPalettesList>, "with 1 record (0 read from it)"},
        {"proxies.lst", TwoNamedRecords<TProxiesList, TProxyRec>(&TProxyRec::Address, 'a'),
         LoadThenSave<TProxiesList>, one},
        {"agents.lst", TwoNamedRecords<TOxaList, TOXARec>(&TOXARec::Comment, 'c'), LoadThenSave<TOxaList>, one},
        {"schedule.lst",
         TwoSchedules,
         // A schedule cut in its grid is kept with what was read of it.
         LoadThenSave<TSchedulesList>, "with the 2 records read"},
        {"udvmacro.lst",
         TwoVariables,
         LoadThenSave<TUDVList>, one},
        {"actions.lst",
         TwoActions,
         LoadThenSave<TActionsList>, one},
        {"custmenu.lst", TwoNamedRecords<TMenuList, TMenuRec>(&TMenuRec::CommandLine, 'm'), LoadThenSave<TMenuList>,
         one},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.file);
        logged.clear();
        const std::string path = Path(k.file);
        k.write(path);
        const std::string whole = ReadWholeFile(path);
        const std::string cut = whole.substr(0, whole.size() - 3);
        WriteFileAtomic(path, cut);
        k.loadSave(path);
        const std::string copy = ChangeFileExt(path, ".damaged.~nv");
        EXPECT_EQ(ReadWholeFile(copy), cut);
        EXPECT_FALSE(std::filesystem::exists(ChangeFileExt(path, ".~nv")));
        EXPECT_EQ(logged, std::vector<std::string>{"The damaged list file \"" + path + "\" was saved " + k.what +
                                                   "; its former bytes are kept in \"" + copy + "\""});
        EXPECT_FALSE(ListReadInPart(path));
    }
}

// Loads the file into a list of its own: what the load said (empty when it raised nothing) and the
// records the list holds afterwards.
template <class List>
std::pair<std::string, int> LoadSays(const std::string& path) {
    List l;
    std::string said;
    try {
        if constexpr (std::is_same_v<List, TSchedulesList>)
            l.LoadFromFile(path, false);
        else if constexpr (std::is_same_v<List, TActionsList>)
            l.LoadActionsFile(path, false);
        else
            l.LoadFromFile(path);
    } catch (const std::exception& e) {
        said = e.what();
    }
    return {said, l.Count()};
}

// Writes a list of the two records "one" and "two".
template <class List, class Rec>
void TwoNames(const std::string& p) {
    List l;
    for (const char* n : {"one", "two"}) AddNamed<Rec>(&l, n);
    l.SaveToFile(p);
}

std::string Replaced(std::string text, const std::string& what, const std::string& with) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// A file whose header and bytes disagree, for every list kind the start-up loads: a list of records
// written by the list, then its count changed by hand (one below the records, one above, -1,
// 0x80000000; a count that is a 16-bit word gets 0xFFFF and 0x8000), bytes put after the last record, or
// the last record cut short. Only records the count announces that the file does not give (one above;
// the word counts of -1 and 0x80000000 announce 65535 and 32768; a cut record) fail the load, with the
// list's text (the action profiles': "Unexpected end of file."), or the cut record's own error, and what
// was read; the schedules never complain. A count below the
// records, -1 or 0x80000000, or bytes after the records, load what they read without an error, the
// load's note saying what was read. Either way the records read are kept, and the first save keeps the
// file's former bytes beside it byte for byte and names them in the log with the records it wrote.
TEST_F(DamagedListFiles, EveryListKindWhoseCountDisagreesWithItsBytesIsReadInPart) {
    struct Kind {
        const char* file;
        std::function<void(const std::string&)> write;
        std::function<std::pair<std::string, int>(const std::string&)> load;
        std::function<void(const std::string&)> loadSave;  // loads, then saves back to the same file
        bool wordCount = false;                             // the count is a 16-bit word at offset 2
    };
    const Kind kinds[] = {
        {"holidays.lst",
         TwoHolidays,
         LoadSays<TDayList>, LoadThenSave<TDayList>},
        {"MailList.lst", TwoNames<TMailsList, TMailRec>, LoadSays<TMailsList>, LoadThenSave<TMailsList>},
        {"Palettes.lst", TwoNames<TPalettesList, TPaletteRec>, LoadSays<TPalettesList>, LoadThenSave<TPalettesList>},
        {"proxies.lst", TwoNames<TProxiesList, TProxyRec>, LoadSays<TProxiesList>, LoadThenSave<TProxiesList>},
        {"agents.lst", TwoNames<TOxaList, TOXARec>, LoadSays<TOxaList>, LoadThenSave<TOxaList>},
        {"users.lst", TwoNames<TUsersList, TUserRec>, LoadSays<TUsersList>, LoadThenSave<TUsersList>},
        {"RepPList.lst", TwoNames<TReportsList, TReportProfile>, LoadSays<TReportsList>, LoadThenSave<TReportsList>},
        {"schedule.lst",
         TwoSchedules,
         LoadSays<TSchedulesList>, LoadThenSave<TSchedulesList>},
        {"udvmacro.lst",
         TwoVariables,
         LoadSays<TUDVList>, LoadThenSave<TUDVList>},
        {"actions.lst",
         TwoActions,
         LoadSays<TActionsList>, LoadThenSave<TActionsList>, true},
        {"custmenu.lst", TwoNamedRecords<TMenuList, TMenuRec>(&TMenuRec::CommandLine, 'm'), LoadSays<TMenuList>,
         LoadThenSave<TMenuList>},
    };
    // {K}: the records written; {N}: the file's size.
    const std::string missingNote =
        "\r\nRead: all {N} bytes of the file, which hold {K} of the {A} records it announces. The next save keeps its "
        "bytes beside it.";
    const struct {
        const char* damage;
        int64_t count;  // stored instead of the header's count (1: one below, 2: one above); 0: bytes after the
                        // last record instead; 3: the last record cut short by 3 bytes instead
        int64_t wordCount;
        int fewer;         // the records the load keeps are those written less these
        bool missing;      // records announced are missing: the load raises (but for the schedules)
        bool wordMissing;  // the same for a 16-bit count
        std::string note;  // what the load says was read, for a 32-bit count
        std::string wordNote;  // the same for a 16-bit count, when it differs
        std::string scheduleNote = {};  // the same for the schedules, when it differs
    } damages[] = {
        {"one below", 1, 1, 1, false, false, "\r\nRead: {K} of {K} records, the first ", {}},
        {"one above", 2, 2, 0, true, true, missingNote, {}},
        {"-1", -1, 0xFFFF, 0, false, true,
         "\r\nRead: {K} records of a file whose header announces -1 records, all {N} bytes of it. The next save "
         "keeps its bytes beside it.",
         missingNote},
        {"0x80000000", -0x80000000LL, 0x8000, 0, false, true,
         "\r\nRead: {K} records of a file whose header announces -2147483648 records, all {N} bytes of it. The "
         "next save keeps its bytes beside it.",
         missingNote},
        {"bytes after the records", 0, 0, 0, false, false, "\r\nRead: {K} of {K} records, the first ", {}},
        // A record that cannot be read is one missing; a schedule cut in its intervals is kept as far as read.
        {"the last record cut", 3, 3, 1, true, true, "\r\nRead: {K} of {W} records, the first ", {},
         "\r\nRead: all {N} bytes of the file, which hold the {K} records it announces"},
    };
    for (const Kind& k : kinds) {
        for (const auto& d : damages) {
            SCOPED_TRACE(std::string(k.file) + ", " + d.damage);
            logged.clear();
            const std::string path = Path(k.file);
            const std::string copy = ChangeFileExt(path, ".damaged.~nv");
            std::filesystem::remove(copy);
            k.write(path);
            const int whole = k.load(path).second;  // read whole: what the list holds of the file
            std::string bytes = ReadWholeFile(path);
            // The signature's length, the signature and the version word come before a 32-bit count.
            uint32_t sig = 0;
            std::memcpy(&sig, bytes.data(), 4);
            const size_t at = k.wordCount ? 2 : 4 + sig + 2;
            int32_t written = 0;
            if (k.wordCount)
                written = static_cast<uint8_t>(bytes[2]) | static_cast<uint8_t>(bytes[3]) << 8;
            else
                std::memcpy(&written, bytes.data() + at, 4);
            const int64_t stored = d.count == 1   ? written - 1
                                   : d.count == 2 ? written + 1
                                   : d.count == 3 ? written
                                   : k.wordCount  ? d.wordCount
                                                  : d.count;
            if (d.count == 0) {
                bytes += std::string("\x07\x00\x00\x00tail", 8);
            } else if (d.count == 3) {
                bytes.resize(bytes.size() - 3);
            } else if (k.wordCount) {
                bytes[2] = static_cast<char>(stored & 0xFF);
                bytes[3] = static_cast<char>((stored >> 8) & 0xFF);
            } else {
                const auto value = static_cast<uint32_t>(stored);
                std::memcpy(bytes.data() + at, &value, 4);
            }
            WriteFileAtomic(path, bytes);

            const bool schedules = std::string(k.file) == "schedule.lst";
            const int kept = written - (schedules && d.count == 3 ? 0 : d.fewer);
            const bool missing = !schedules && (k.wordCount ? d.wordMissing : d.missing);
            const auto [said, count] = k.load(path);
            EXPECT_TRUE(ListReadInPart(path));
            EXPECT_EQ(count, kept + (whole - written));
            std::string note = schedules && !d.scheduleNote.empty()  ? d.scheduleNote
                               : k.wordCount && !d.wordNote.empty() ? d.wordNote
                                                                    : d.note;
            note = Replaced(note, "{K}", std::to_string(kept));
            note = Replaced(note, "{W}", std::to_string(written));
            note = Replaced(note, "{A}", std::to_string(stored));
            note = Replaced(note, "{N}", std::to_string(bytes.size()));
            if (missing) {
                EXPECT_NE(said.find(note), std::string::npos) << said;
                // The action profiles' file that ends before the profiles it announces is cut short; a cut
                // record raises its own error ("Unexpected end of file.", or the list's text when the list
                // stops quietly inside a cut record, as the custom menus do).
                if (d.count != 3) {
                    EXPECT_EQ(said.rfind(k.wordCount ? "Unexpected end of file.\r\n" : "Cannot read ", 0), 0u) << said;
                    EXPECT_NE(said.find(k.wordCount ? "Unexpected end of file." : "File may be"), std::string::npos) << said;
                }
            } else {
                EXPECT_EQ(said, "");
                EXPECT_EQ(ReadInPartNote(path).rfind(note, 0), 0u) << ReadInPartNote(path);
            }

            k.loadSave(path);
            EXPECT_EQ(ReadWholeFile(copy), bytes);
            // The palettes' "<Default>", which the list always holds, is saved though not read from the file.
            const int saved = kept + (whole - written);
            const std::string what = saved != kept ? "with " + std::to_string(saved) + " records (" +
                                                         std::to_string(kept) + " read from it)"
                                     : kept == 1 ? "with the 1 record read"
                                                 : "with the " + std::to_string(kept) + " records read";
            EXPECT_EQ(logged, std::vector<std::string>{"The damaged list file \"" + path + "\" was saved " + what +
                                                       "; its former bytes are kept in \"" + copy + "\""});
            EXPECT_FALSE(ListReadInPart(path));
        }
    }
}

// Writes a list of three records with the ids 1 to 3 (given: the palettes hand out ids shared by all
// their lists), the third named third.
template <class List, class Rec>
void ThreeNames(const std::string& p, const std::string& third) {
    List l;
    int32_t id = 0;
    for (const std::string& n : {std::string("one"), std::string("two"), third}) {
        Rec r;
        r.Name = n;
        r.ID = ++id;
        l.Add(r, true);
    }
    l.SaveToFile(p);
}

// A list file holding a record whose name or id repeats another's, for every list kind that drops such a
// record at its load: a file of three records written by the list, the third then changed by hand into a
// repeat of the first (its name in other letter case; its day or id where the kind has no names). The
// load keeps the other two and says that the file holds the records it announces and why one was left
// out, never that it holds fewer than it announces; the first save keeps the former bytes beside it.
TEST_F(DamagedListFiles, ARecordLeftOutAsARepeatIsSaidSo) {
    const auto days = [](int32_t third) {
        return [third](const std::string& p) {
            TDayList l;
            for (const int32_t day : {45000, 45001, third}) l.Add(static_cast<double>(day));
            l.SaveToFile(p);
        };
    };
    const auto le32 = [](int32_t v) {
        std::string b(4, '\0');
        std::memcpy(b.data(), &v, 4);
        return b;
    };
    struct Kind {
        const char* file;
        // Writes the file with the third record's field as given.
        std::function<void(const std::string&, const std::string&)> write;
        std::function<std::pair<std::string, int>(const std::string&)> load;
        std::function<void(const std::string&)> loadSave;
        std::string third, other, repeat;  // the third record's field as written, another value, the repeat
        bool wordCount = false;            // the count is a 16-bit word at offset 2
    };
    const auto named = [&](const char* file, auto write, auto load, auto loadSave) {
        return Kind{file, write, load, loadSave, "zzz", "yyy", "ONE"};
    };
    const Kind kinds[] = {
        {"holidays.lst",
         [&](const std::string& p, const std::string& day) {
             int32_t third = 0;
             std::memcpy(&third, day.data(), 4);
             days(third)(p);
         },
         LoadSays<TDayList>, LoadThenSave<TDayList>, le32(45002), le32(45003), le32(45000)},
        named("MailList.lst", ThreeNames<TMailsList, TMailRec>, LoadSays<TMailsList>, LoadThenSave<TMailsList>),
        named("Palettes.lst", ThreeNames<TPalettesList, TPaletteRec>, LoadSays<TPalettesList>,
              LoadThenSave<TPalettesList>),
        named("proxies.lst", ThreeNames<TProxiesList, TProxyRec>, LoadSays<TProxiesList>, LoadThenSave<TProxiesList>),
        named("agents.lst", ThreeNames<TOxaList, TOXARec>, LoadSays<TOxaList>, LoadThenSave<TOxaList>),
        named("users.lst", ThreeNames<TUsersList, TUserRec>, LoadSays<TUsersList>, LoadThenSave<TUsersList>),
        named("RepPList.lst", ThreeNames<TReportsList, TReportProfile>, LoadSays<TReportsList>,
              LoadThenSave<TReportsList>),
        named("schedule.lst",
              [](const std::string& p, const std::string& third) {
                  TSchedulesList l;
                  for (const std::string& n : {std::string("one"), std::string("two"), third}) l.AddNew(n);
                  l.SaveToFile(p);
              },
              LoadSays<TSchedulesList>, LoadThenSave<TSchedulesList>),
        {"actions.lst",
         [](const std::string& p, const std::string& third) {
             TActionsList l;
             for (const std::string& n : {std::string("one"), std::string("two"), third}) l.AddNew(n);
             l.SaveActionsFile(p);
         },
         LoadSays<TActionsList>, LoadThenSave<TActionsList>, "zzz", "yyy", "ONE", true},
        // Custom menu items are told apart by their ids.
        {"custmenu.lst",
         [&](const std::string& p, const std::string& id) {
             TMenuList l;
             int32_t ids[] = {1, 2, 0};
             std::memcpy(&ids[2], id.data(), 4);
             for (int i = 0; i < 3; ++i) {
                 TMenuRec r;
                 r.ID = ids[i];
                 r.Name = "item" + std::to_string(i);
                 l.Add(r, true);
             }
             l.LastID = 40;
             l.SaveToFile(p);
         },
         LoadSays<TMenuList>, LoadThenSave<TMenuList>, le32(3), le32(4), le32(1)},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.file);
        logged.clear();
        const std::string path = Path(k.file);
        const std::string copy = ChangeFileExt(path, ".damaged.~nv");
        std::filesystem::remove(copy);
        // Where the third record's field lies: the first byte in which two files differing only there differ.
        k.write(path, k.other);
        const std::string other = ReadWholeFile(path);
        k.write(path, k.third);
        const int whole = k.load(path).second;
        std::string bytes = ReadWholeFile(path);
        ASSERT_EQ(bytes.size(), other.size());
        size_t at = 0;
        while (at < bytes.size() && bytes[at] == other[at]) ++at;
        ASSERT_LE(at + k.third.size(), bytes.size());
        // The stored bytes of a keyed text are the text's bytes XORed with the key's: changing the text
        // changes them by the same XOR.
        for (size_t i = 0; i < k.third.size(); ++i) bytes[at + i] = static_cast<char>(bytes[at + i] ^ k.third[i] ^ k.repeat[i]);
        WriteFileAtomic(path, bytes);
        uint32_t sig = 0;
        std::memcpy(&sig, bytes.data(), 4);
        int32_t announced = 0;
        if (k.wordCount)
            announced = static_cast<uint8_t>(bytes[2]) | static_cast<uint8_t>(bytes[3]) << 8;
        else
            std::memcpy(&announced, bytes.data() + 4 + sig + 2, 4);

        const auto [said, count] = k.load(path);
        EXPECT_EQ(said, "");
        EXPECT_EQ(count, whole - 1);
        EXPECT_TRUE(ListReadInPart(path));
        EXPECT_EQ(ReadInPartNote(path), "\r\nRead: all " + std::to_string(bytes.size()) + " bytes of the file, which hold the " +
                                            std::to_string(announced) +
                                            " records it announces; 1 of them was left out: its name or id repeats another "
                                            "record's. The next save keeps its bytes beside it.");
        k.loadSave(path);
        EXPECT_EQ(ReadWholeFile(copy), bytes);
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_NE(logged[0].find("\" was saved with "), std::string::npos) << logged[0];
    }
}

// Records whether a box was asked for whole (the program's own lines, every one of them in its details)
// or bounded as outside text is.
class BoxKindPrompt : public ScriptedPrompt {
public:
    std::vector<bool> whole;
    int MessageDlg(const std::string& text, TMsgDlgType type, int buttons) override {
        whole.push_back(false);
        return ScriptedPrompt::MessageDlg(text, type, buttons);
    }
    int MessageDlgWhole(const std::string& text, TMsgDlgType type, int buttons) override {
        whole.push_back(true);
        return ScriptedPrompt::MessageDlg(text, type, buttons);
    }
};

class ListFilesReadInPart : public ListFiles {
protected:
    void SetUp() override {
        ListFiles::SetUp();
        SetPrompt(&boxes);
        SetDamagedListLog([this](const std::string& line) { logged.push_back(line); });
        Edit([](TSettings& s) { s.Norvan.CheckInternetConnection = false; });
    }
    void TearDown() override {
        SetDamagedListLog({});
        ListFiles::TearDown();
    }
    // The line that names a list whose load kept what it read without raising.
    static std::string ReadInPartHead(const std::string& path) {
        return "Warning: The list file \"" + path + "\" was read in part";
    }
    // Splits what the start-up said into the part of each file, in table order: from its error text
    // (its load raised) or the line naming its path, to the next file's. Fails on a file not named or
    // named out of order.
    std::map<std::string, std::string> PartsOf(const std::string& said, const std::vector<std::string>& files) const {
        std::vector<size_t> at;
        for (const std::string& file : files) {
            const TListFileEntry& e = Entry(file);
            size_t found = e.errorText.empty() ? std::string::npos : said.find(e.errorText);
            if (found == std::string::npos) found = said.find(ReadInPartHead(ProgramFolder() + file));
            EXPECT_NE(found, std::string::npos) << file << " is not named in:\n" << said;
            if (found == std::string::npos) return {};
            if (!at.empty()) {
                EXPECT_GT(found, at.back()) << file << " is named out of order";
            }
            at.push_back(found);
        }
        std::map<std::string, std::string> parts;
        for (size_t i = 0; i < files.size(); ++i)
            parts[files[i]] = said.substr(at[i], i + 1 < at.size() ? at[i + 1] - at[i] : std::string::npos);
        return parts;
    }
    static const TListFileEntry& Entry(const std::string& file) {
        for (const TListFileEntry& e : ListFileTable())
            if (e.fileName == file) return e;
        throw Exception("no such list file: " + file);
    }

    BoxKindPrompt boxes;
    std::vector<std::string> logged;
};

// Every list file damaged at once, bytes put after the last record of each (the schedules' count set to
// -1 instead): every record announced is there, so no load fails; each file is named as read in part by
// its path with what was read of it, in table order, never under its list's error text. On a desktop it
// is one warning box asked for whole, however many lines; a service writes the same texts, one warning
// journal entry each. None of it goes to the system log, where a line would come before the test list is
// loaded.
TEST_F(ListFilesReadInPart, EveryListDamagedAtOnceIsNamedWithWhatWasReadInTheBoxNotTheSystemLog) {
    const std::string f = ProgramFolder();
    TwoNamedRecords<TMenuList, TMenuRec>(&TMenuRec::CommandLine, 'm')(f + "custmenu.lst");
    const std::string tail("\x07\x00\x00\x00tail", 8);
    TSchedulesList probe;
    probe.LoadFromFile(f + "schedule.lst", false);
    const std::string schedules = probe.Count() == 1 ? "1 record" : std::to_string(probe.Count()) + " records";
    std::vector<std::string> files;
    std::map<std::string, size_t> sizes;
    for (const TListFileEntry& e : ListFileTable()) {
        if (e.fileName == "prbypass.lst") continue;  // plain lines: nothing in it can be read in part
        std::string bytes = ReadWholeFile(f + e.fileName);
        sizes[e.fileName] = bytes.size();
        files.push_back(e.fileName);
        if (e.fileName == "schedule.lst") {
            const uint32_t minus1 = 0xFFFFFFFFu;
            uint32_t sig = 0;
            std::memcpy(&sig, bytes.data(), 4);
            std::memcpy(bytes.data() + 4 + sig + 2, &minus1, 4);
        } else {
            bytes += tail;
        }
        WriteFileAtomic(f + e.fileName, bytes);
    }
    ASSERT_EQ(files.size(), 11u);
    // What each file's part says was read: the records' bytes, then the damage.
    const auto expectWhatWasRead = [&](const std::map<std::string, std::string>& parts) {
        for (const auto& [file, part] : parts) {
            SCOPED_TRACE(file);
            EXPECT_EQ(part.rfind(ReadInPartHead(f + file) + "\r\nRead: ", 0), 0u) << part;
            EXPECT_EQ(part.find("Error: "), std::string::npos) << part;
            if (file == "schedule.lst") {
                EXPECT_EQ(part.substr(0, part.find_last_not_of("\r\n") + 1),
                          ReadInPartHead(f + file) + "\r\nRead: " + schedules +
                              " of a file whose header announces -1 records, all " + std::to_string(sizes[file]) +
                              " bytes of it. The next save keeps its bytes beside it.");
            } else {
                EXPECT_NE(part.find("the first " + std::to_string(sizes[file]) + " of " +
                                    std::to_string(sizes[file] + tail.size()) + " bytes. Not read: the rest"),
                          std::string::npos)
                    << part;
            }
        }
        EXPECT_EQ(parts.at("custmenu.lst").rfind(ReadInPartHead(f + "custmenu.lst"), 0), 0u);
    };

    LoadListFiles();
    ASSERT_EQ(boxes.asked.size(), 1u) << ::testing::PrintToString(AskedTexts());
    EXPECT_EQ(boxes.whole, std::vector<bool>{true});
    EXPECT_EQ(boxes.asked[0].type, TMsgDlgType::mtWarning);
    const std::string box = boxes.asked[0].text;
    expectWhatWasRead(PartsOf(box, files));
    EXPECT_TRUE(events.records.empty());
    EXPECT_TRUE(logged.empty()) << ::testing::PrintToString(logged);
    // What was read is used.
    ExpectOthersLoaded();
    EXPECT_EQ(MailsList->IndexOfName("Short"), 0);
    EXPECT_EQ(UsersList->IndexOfName("alice"), 0);
    EXPECT_EQ(MenuList().Count(), 2);

    boxes.asked.clear();
    ServiceMode = true;
    LoadListFiles();
    EXPECT_TRUE(boxes.asked.empty());
    EXPECT_TRUE(logged.empty()) << ::testing::PrintToString(logged);
    ASSERT_EQ(events.records.size(), files.size()) << ::testing::PrintToString(events.Texts());
    std::string said;
    for (size_t i = 0; i < files.size(); ++i) {
        const EventRecord& r = events.records[i];
        EXPECT_EQ(r.eventId, 1002u);
        EXPECT_EQ(r.text.rfind(ReadInPartHead(f + files[i]), 0), 0u) << r.text;
        EXPECT_EQ(r.type, EVENTLOG_WARNING_TYPE) << r.text;
        said += r.text + "\r\n";
    }
    expectWhatWasRead(PartsOf(said, files));
    // The service's entries are the desktop box's lines, one each.
    EXPECT_EQ(said, box + "\r\n");
}

// A schedule.lst of the old version 5 that holds fewer schedules than it counts (Python's struct) is
// converted at start with the schedules it holds; the save that converts it keeps its former bytes and
// names their copy where the start-up's texts go (the journal of a service), not in the system log.
TEST_F(ListFilesReadInPart, AConversionAtStartNamesTheDamagedFilesCopyWithTheStartUpsTexts) {
    const std::string f = ProgramFolder();
    const std::string path = f + "schedule.lst";
    const std::string old = nvtest::PythonBytes(R"(
g = b"1" * 192
emit(frame("YqNvSched", 5, 3) + ks("Office") + struct.pack("<i", 40) + g + ks("Sunday") + struct.pack("<i", 41) + g)
)");
    WriteFileAtomic(path, old);
    ServiceMode = true;
    LoadListFiles();
    EXPECT_TRUE(logged.empty()) << ::testing::PrintToString(logged);
    const std::string copy = f + "schedule.damaged.~nv";
    const std::string line = "The damaged list file \"" + path + "\" was saved with the 2 records read; its former bytes are kept in \"" +
                             copy + "\"";
    bool said = false;
    for (const EventRecord& r : events.records) said = said || (r.text == line && r.type == EVENTLOG_WARNING_TYPE);
    EXPECT_TRUE(said) << ::testing::PrintToString(events.Texts());
    EXPECT_EQ(ReadWholeFile(copy), old);
    EXPECT_EQ(ReadWholeFile(f + "schedule.~ls"), old);
    EXPECT_GE(SchedulesList->IndexOfName("Sunday"), 0);
    // Once the start-up is done, the lines go to the system log again.
    WriteDamagedListLog("after the start");
    EXPECT_EQ(logged, std::vector<std::string>{"after the start"});
}

// Older list files whose conversion copies cannot be made: schedule.lst of version 5 and actions.lst of
// version 4 (Python's struct), on a desktop copied where the operator chooses a folder that does not
// exist, in a service beside them where a folder stands under each copy's name. The start-up uses what
// they hold, unconverted, leaves both byte for byte and names each in a warning that says the copy could
// not be made, never as an error or as read in part; the first save over each keeps its bytes beside it
// and says it was saved in the current format.
TEST_F(ListFilesReadInPart, OlderListsWhoseCopyCannotBeMadeAreUsedUnconvertedWithAWarning) {
    const std::string f = ProgramFolder();
    const std::string schedules = f + "schedule.lst";
    const std::string actions = f + "actions.lst";
    const std::string oldSchedules = nvtest::PythonBytes(R"(
g = b"1" * 192
emit(frame("YqNvSched", 5, 2) + ks("Office") + struct.pack("<i", 40) + g + ks("Sunday") + struct.pack("<i", 41) + g)
)");
    const auto fx = nvtest::RunActionsFixture("v4");
    ASSERT_FALSE(fx.Profiles.empty());
    WriteFileAtomic(schedules, oldSchedules);
    WriteFileAtomic(actions, fx.File);
    std::filesystem::create_directory(f + "schedule.~ls");
    std::filesystem::create_directory(f + "actions.~ls");
    const auto warning = [](const std::string& path) {
        return "Warning: The file \"" + path + "\" was not converted: no backup copy of it could be kept (";
    };
    const std::string used = ")\r\nThe list is used as the file holds it; the next save keeps its bytes beside it.";
    const auto expectUsedUnconverted = [&] {
        EXPECT_EQ(ReadWholeFile(schedules), oldSchedules);
        EXPECT_EQ(ReadWholeFile(actions), fx.File);
        ASSERT_EQ(SchedulesList->Count(), 2);
        EXPECT_EQ(SchedulesList->Item(0)->Name, "Office");
        EXPECT_EQ(SchedulesList->Item(1)->Name, "Sunday");
        ASSERT_EQ(ActionsList->Count(), static_cast<int>(fx.Profiles.size()));
        for (size_t i = 0; i < fx.Profiles.size(); ++i) EXPECT_EQ(ActionsList->Item(static_cast<int>(i))->Name, fx.Profiles[i].Name);
    };

    // On a desktop the operator is asked for each copy and chooses a place where none can be written.
    boxes.answers = {mrYes, mrYes};
    boxes.saveAnswers = {f + "no such folder/schedule.~ls", f + "no such folder/actions.~ls"};
    LoadListFiles();
    ASSERT_EQ(boxes.asked.size(), 3u) << ::testing::PrintToString(AskedTexts());
    EXPECT_EQ(boxes.asked[0].text, "File " + schedules + " will be converted into the new format.\r\nDo you want to create a backup copy?");
    EXPECT_EQ(boxes.asked[1].text, "File " + actions + " will be converted into the new format.\r\nDo you want to create a backup copy?");
    EXPECT_EQ(boxes.asked[2].type, TMsgDlgType::mtWarning);
    const std::string box = boxes.asked[2].text;
    EXPECT_EQ(box.rfind(warning(schedules), 0), 0u) << box;
    EXPECT_NE(box.find(used + "\r\n" + warning(actions)), std::string::npos) << box;
    EXPECT_EQ(box.substr(box.size() - used.size()), used) << box;
    EXPECT_EQ(box.find("Error: "), std::string::npos) << box;
    EXPECT_EQ(box.find("was read in part"), std::string::npos) << box;
    expectUsedUnconverted();

    boxes.asked.clear();
    ServiceMode = true;
    LoadListFiles();
    EXPECT_TRUE(boxes.asked.empty());
    ASSERT_EQ(events.records.size(), 2u) << ::testing::PrintToString(events.Texts());
    for (const auto& [record, path] : {std::pair{events.records[0], schedules}, std::pair{events.records[1], actions}}) {
        EXPECT_EQ(record.type, EVENTLOG_WARNING_TYPE);
        EXPECT_EQ(record.text.rfind(warning(path), 0), 0u) << record.text;
        EXPECT_EQ(record.text.substr(record.text.size() - used.size()), used) << record.text;
    }
    EXPECT_TRUE(logged.empty()) << ::testing::PrintToString(logged);
    expectUsedUnconverted();

    SchedulesList->SaveToFile(schedules);
    ActionsList->SaveActionsFile(actions);
    const auto savedLine = [](const std::string& path, const std::string& copy) {
        return "The list file \"" + path + "\" was saved in the current format; its former bytes are kept in \"" + copy + "\"";
    };
    EXPECT_EQ(logged, (std::vector<std::string>{savedLine(schedules, f + "schedule.damaged.~nv"),
                                                savedLine(actions, f + "actions.damaged.~nv")}));
    EXPECT_EQ(ReadWholeFile(f + "schedule.damaged.~nv"), oldSchedules);
    EXPECT_EQ(ReadWholeFile(f + "actions.damaged.~nv"), fx.File);
    // Saved in the current format, both are read whole at the next start: nothing is said.
    events.records.clear();
    LoadListFiles();
    EXPECT_TRUE(events.records.empty()) << ::testing::PrintToString(events.Texts());
    EXPECT_EQ(SchedulesList->Count(), 2);
    EXPECT_EQ(ActionsList->Count(), static_cast<int>(fx.Profiles.size()));
}

// A list read whole, or one that is missing, is not named as read in part; a list read in part alone
// gives a warning box, not an error; custom menus that yield nothing stay unsaid, as their failures do.
TEST_F(ListFilesReadInPart, OnlyAListReadInPartIsNamedAndAloneItIsAWarning) {
    const std::string f = ProgramFolder();
    WriteFileAtomic(f + "custmenu.lst", "no menu");
    std::string bytes = ReadWholeFile(f + "schedule.lst");
    TSchedulesList probe;
    probe.LoadFromFile(f + "schedule.lst", false);
    const std::string n = std::to_string(probe.Count());
    WriteFileAtomic(f + "schedule.lst", bytes + std::string(25, '\0'));
    LoadListFiles();
    ASSERT_EQ(boxes.asked.size(), 1u) << ::testing::PrintToString(AskedTexts());
    EXPECT_EQ(boxes.asked[0].type, TMsgDlgType::mtWarning);
    EXPECT_EQ(boxes.asked[0].text.rfind(ReadInPartHead(f + "schedule.lst") + "\r\nRead: " + n + " of " + n + " records, the first " +
                                            std::to_string(bytes.size()) + " of " + std::to_string(bytes.size() + 25) +
                                            " bytes. Not read: the rest of the file",
                                        0),
              0u)
        << boxes.asked[0].text;
    EXPECT_TRUE(logged.empty()) << ::testing::PrintToString(logged);
    ExpectOthersLoaded();

    // Saved, the schedules are read whole at the next start: nothing is said.
    SchedulesList->SaveToFile(f + "schedule.lst");
    boxes.asked.clear();
    logged.clear();
    LoadListFiles();
    EXPECT_TRUE(boxes.asked.empty()) << ::testing::PrintToString(AskedTexts());
    ASSERT_EQ(logged.size(), 0u) << ::testing::PrintToString(logged);
}

}  // namespace
}  // namespace nv::testing
