// Loading the profile list files at start-up: each file by itself, failures reported with their fixed
// texts, the rest loaded and start-up going on.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "core/base/atomic_file.h"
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
#include "front/list_files.h"
#include "front/startup_error.h"
#include "tests/front/front_fixture.h"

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

}  // namespace
}  // namespace nv::testing
