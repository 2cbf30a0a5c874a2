// The editors' browse lists: the agent way against the fake agent (request bytes as it received them,
// failures), the event-log memory over journal files written by systemd-journal-remote (sources checked
// against journalctl), and the drive selection rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "core/base/prompt.h"
#include "engine/agent/agent_browse_lists.h"
#include "engine/agent/agent_protocol.h"
#include "engine/agent/agent_request.h"
#include "platform/event_log_lists.h"
#include "platform/event_log_reader.h"
#include "tests/support/fake_agent.h"
#include "tests/support/journal_fixture.h"
#include "tests/support/run_tool.h"
#include "tests/support/silent_peer.h"
#include "tests/support/temp_home.h"

using namespace nv;

namespace {

// Registers its own ScriptedPrompt as the process-wide prompt, so messages are recorded in
// `asked`, and takes it away again on destruction. SetPrompt gets the address of a member, so the
// object must stay in place and outlive each call that may show a message.
struct PromptScope {
    ScriptedPrompt prompt;
    PromptScope() { SetPrompt(&prompt); }
    ~PromptScope() { SetPrompt(nullptr); }
    std::vector<std::string> Texts() const {
        std::vector<std::string> t;
        for (const auto& a : prompt.asked) t.push_back(a.text);
        return t;
    }
};

TOXARec AgentAt(const nvtest::FakeAgent& agent, const std::string& password) {
    TOXARec r;
    r.Address = "127.0.0.1";
    r.Port = agent.Port();
    r.Password = password;
    r.Timeout = 3000;
    return r;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream s(text);
    for (std::string line; std::getline(s, line);)
        if (!line.empty()) out.push_back(line);
    return out;
}

}  // namespace

TEST(AgentBrowseLists, RequestsGoOutAsTheAgentExpectsThemAndRepliesFillTheLists) {
    nvtest::FakeAgent agent("pw");
    const TOXARec rec = AgentAt(agent, "pw");
    // A list travels as one reply line after the status line, its items parted by the escaped text
    // %0D%0A, since a real LF would end the line.
    agent.SetReply("GetProcessesList", "200 Ok\ninit%0D%0Asshd%0D%0Abash\n");
    agent.SetReply("GetServicesList", "200 Ok\ncron%0D%0Assh\n");
    // Tabs part root, type and label. The list shows a tab as two spaces and cuts trailing blanks:
    // "FIXED" has four padding blanks, so with the tab's two there are six before "[sys]", while
    // the padded "CDROM" ends bare.
    agent.SetReply("GetDriveList", "200 Ok\nC:\\\tFIXED    \t[sys]%0D%0AE:\\\tCDROM    \n");
    agent.SetReply("TEST-FileCRC", "200 Ok\n-123456\n");
    agent.SetReply("TEST-PerfCounter", "200 Ok\n 12.5 \n");
    PromptScope p;

    TBrowseSource from{&rec, true, "joe", "secret"};
    std::vector<std::string> items;
    ASSERT_TRUE(FillProcessList(from, " <local computer> ", items));
    EXPECT_EQ(items, (std::vector<std::string>{"init", "sshd", "bash"}));
    // The flag decides whether the name and password are sent: both are filled in here, yet the
    // second request carries two empty lines for them.
    TBrowseSource noUser{&rec, false, "joe", "secret"};
    ASSERT_TRUE(FillServiceList(noUser, "\\\\srv", items));
    EXPECT_EQ(items, (std::vector<std::string>{"cron", "ssh"}));
    int selected = -1;
    ASSERT_TRUE(RefreshDriveList(&rec, "E:\\  CDROM", items, selected));
    EXPECT_EQ(items, (std::vector<std::string>{"C:\\  FIXED      [sys]", "E:\\  CDROM"}));
    EXPECT_EQ(selected, 1);
    // The path is both read and written: the surrounding quotes are removed in the caller's
    // string, and the bare path is what the agent receives.
    std::string file = "\"/tmp/a b.txt\"", crc;
    ASSERT_TRUE(GetFileCrcValue(&rec, file, crc));
    EXPECT_EQ(file, "/tmp/a b.txt");
    EXPECT_EQ(crc, "-123456");
    std::string value;
    ASSERT_TRUE(GetPerfCounterValue(from, "\\cpu\\total", value));
    EXPECT_EQ(value, "12.5");
    EXPECT_TRUE(p.prompt.asked.empty());

    const auto requests = agent.Requests();
    ASSERT_EQ(requests.size(), 5u);
    for (const auto& r : requests) EXPECT_TRUE(r.PasswordAccepted);
    // Each parameter ends with LF, an empty one included, and a single CR closes the request.
    // Dropping the empty line of the local computer would shift the name and password up into its
    // place.
    EXPECT_EQ(requests[0].Text, "GetProcessesList\n\njoe\nsecret\n\r");
    EXPECT_EQ(requests[1].Text, "GetServicesList\n\\\\srv\n\n\n\r");
    EXPECT_EQ(requests[2].Text, "GetDriveList\n1\n0\n1\n\r");
    EXPECT_EQ(requests[3].Text, "TEST-FileCRC\n/tmp/a b.txt\n\r");
    EXPECT_EQ(requests[4].Text, "TEST-PerfCounter\n\\cpu\\total\njoe\nsecret\n\r");
}

TEST(AgentBrowseLists, FailuresReportTheErrorAndKeepWhatTheControlHeld) {
    nvtest::FakeAgent agent("pw");
    const TOXARec rec = AgentAt(agent, "pw");
    agent.SetReply("GetDriveList", "500 no drives here\n");
    // The status is a success here; the failure comes from "lots" not being a number.
    agent.SetReply("TEST-PerfCounter", "200 Ok\nlots\n");
    PromptScope p;
    std::vector<std::string> items{"D:\\  FIXED"};
    int selected = 7;
    EXPECT_FALSE(RefreshDriveList(&rec, "D:\\  FIXED", items, selected));
    EXPECT_EQ(items, (std::vector<std::string>{"D:\\  FIXED"}));
    std::string value = "1";
    EXPECT_FALSE(GetPerfCounterValue(TBrowseSource{&rec, false, "", ""}, "c", value));
    EXPECT_EQ(value, "1");
    // Nobody listens on the port of a closed agent.
    TOXARec gone = rec;
    {
        nvtest::FakeAgent closed;
        gone.Port = closed.Port();
    }
    EXPECT_FALSE(FillProcessList(TBrowseSource{&gone, false, "", ""}, "", items));
    EXPECT_EQ(items, (std::vector<std::string>{"D:\\  FIXED"}));
    const auto texts = p.Texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "Error: 500 no drives here\n");
    EXPECT_NE(texts[1].find("lots"), std::string::npos);
    // Only the form is checked: rfind at position 0 finds the prefix at the very start, and a size
    // above its 7 characters means that some reason follows.
    EXPECT_EQ(texts[2].rfind("Error: ", 0), 0u);
    EXPECT_GT(texts[2].size(), 7u);
}

// Asked with a list for the messages (work beside the window), the counter value and the file CRC put
// their messages there, in the words they are shown in otherwise, and show none.
TEST(AgentBrowseLists, MessagesGoToTheCallersListWhenItGivesOne) {
    nvtest::FakeAgent agent("pw");
    const TOXARec rec = AgentAt(agent, "pw");
    agent.SetReply("TEST-PerfCounter", "200 Ok\nlots\n");
    agent.SetReply("TEST-FileCRC", "500 no such file\n");
    PromptScope p;
    std::vector<std::string> told;
    std::string value = "1";
    EXPECT_FALSE(GetPerfCounterValue(TBrowseSource{&rec, false, "", ""}, "c", value, &told));
    EXPECT_EQ(value, "1");
    std::string file = "\"/tmp/x\"", crc = "5";
    // The quotes go even though the request fails, so the path is cleaned regardless of the
    // outcome; the CRC keeps its old value.
    EXPECT_FALSE(GetFileCrcValue(&rec, file, crc, {}, &told));
    EXPECT_EQ(crc, "5");
    EXPECT_EQ(file, "/tmp/x");
    std::string missing = "/no/such/file", localCrc = "6";
    // A null record means the file is looked for on this computer, so no agent takes part. The
    // text is left open and only has to be there.
    EXPECT_FALSE(GetFileCrcValue(nullptr, missing, localCrc, {}, &told));
    EXPECT_TRUE(p.Texts().empty());
    ASSERT_EQ(told.size(), 3u);
    EXPECT_NE(told[0].find("lots"), std::string::npos) << told[0];
    EXPECT_EQ(told[1], "Error: 500 no such file\n");
    EXPECT_FALSE(told[2].empty());
    // The same failures without a list are shown, word for word.
    value = "1";
    EXPECT_FALSE(GetPerfCounterValue(TBrowseSource{&rec, false, "", ""}, "c", value));
    file = "\"/tmp/x\"";
    EXPECT_FALSE(GetFileCrcValue(&rec, file, crc));
    EXPECT_FALSE(GetFileCrcValue(nullptr, missing, localCrc));
    EXPECT_EQ(p.Texts(), told);
}

// A read beside the window that is dropped: the lists asked of an agent that never answers (its time-out
// two minutes) end soon after their stop, failed, with what the control held kept.
TEST(AgentBrowseLists, ADroppedReadEndsSoonAfterItsStop) {
    nvtest::SilentPeer silent;
    ASSERT_TRUE(silent.Ok());
    TOXARec rec;
    rec.Address = "127.0.0.1";
    rec.Port = silent.Port();
    rec.Password = "pw";
    // Far longer than the limit checked below, so a read that ends in time cannot have ended
    // through its own time-out.
    rec.Timeout = 120000;
    const TBrowseSource from{&rec, false, "", ""};
    using TRead = std::function<bool(std::vector<std::string>&, std::vector<std::string>*, const std::function<bool()>&)>;
    const std::pair<const char*, TRead> reads[] = {
        {"drives",
         [&rec](auto& items, auto* messages, const auto& stopped) {
             int selected = 0;
             return RefreshDriveList(&rec, "D:", items, selected, messages, stopped);
         }},
        {"processes",
         [&from](auto& items, auto* messages, const auto& stopped) {
             return FillProcessList(from, "", items, messages, stopped);
         }},
        {"services",
         [&from](auto& items, auto* messages, const auto& stopped) {
             return FillServiceList(from, "", items, messages, stopped);
         }},
    };
    for (const auto& [what, read] : reads) {
        SCOPED_TRACE(what);
        std::atomic<bool> dropped{false};
        std::atomic<long long> droppedAt{0};
        const auto nowMs = [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        };
        std::thread dropper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            // The time is stored before the flag, so once the read can see the stop, the moment it
            // is measured from is already set.
            droppedAt = nowMs();
            dropped = true;
        });
        std::vector<std::string> items{"kept"}, messages;
        const bool ok = read(items, &messages, [&dropped] { return dropped.load(); });
        // The thread uses locals of this loop by reference and must end before they do. Joining
        // also makes sure droppedAt holds a time if the read returned early.
        dropper.join();
        EXPECT_FALSE(ok);
        EXPECT_LT(nowMs() - droppedAt, 3000);
        EXPECT_EQ(items, std::vector<std::string>{"kept"});
        // This tells a stopped read from one that failed by itself, which could also end quickly
        // and keep the items, but for another reason.
        EXPECT_EQ(messages, std::vector<std::string>{"Error: " + std::string(kAgentRequestStopped)});
    }
}

TEST(AgentBrowseLists, DriveOfTheComboIsKeptOrAdded) {
    std::vector<std::string> items{"C:\\  FIXED", "d:\\  CDROM"};
    // Letters match without regard to case: "D" finds "d:\" at index 1 and adds nothing.
    EXPECT_EQ(SelectDriveLetter(items, "D"), 1);
    EXPECT_EQ(items.size(), 2u);
    EXPECT_EQ(SelectDriveLetter(items, "Q"), 2);
    EXPECT_EQ(items.back(), "Q:\\");
    EXPECT_EQ(DriveLetterOf(""), "C");  // no [Drives] section: C is "/"
    EXPECT_EQ(DriveLetterOf("D:\\  FIXED"), "D");

    nvtest::FakeAgent agent;
    const TOXARec rec = AgentAt(agent, "");
    agent.SetReply("GetDriveList", "200 Ok\nC:\\\tFIXED%0D%0AF:\\\tREMOTE\n");
    int selected = -1;
    // The drive of the current text is missing from the reply, so it is put back by its letter
    // alone, between C and F, without the old "FIXED". The index 1 is its place after that
    // insertion.
    ASSERT_TRUE(RefreshDriveList(&rec, "D:\\  FIXED", items, selected));
    EXPECT_EQ(items, (std::vector<std::string>{"C:\\  FIXED", "D:\\", "F:\\  REMOTE"}));
    EXPECT_EQ(selected, 1);
    // This computer: whatever DrivesInfoText lists, with the current drive selected.
    ASSERT_TRUE(RefreshDriveList(nullptr, "C:\\", items, selected));
    ASSERT_GE(selected, 0);
    EXPECT_EQ(items[selected][0], 'C');
    // A new test's empty drive: the default one of the list, nothing added ("A:\" is no drive here).
    ASSERT_TRUE(RefreshDriveList(nullptr, "", items, selected));
    ASSERT_GE(selected, 0);
    EXPECT_EQ(items[selected][0], 'C');
    for (const std::string& item : items) EXPECT_NE(item[0], 'A') << item;
    // An agent without a C drive: its first drive.
    agent.SetReply("GetDriveList", "200 Ok\nE:\\\tFIXED%0D%0AF:\\\tREMOTE\n");
    // The default C is not forced into the list: with an empty drive text nothing is added, and
    // index 0 is taken.
    ASSERT_TRUE(RefreshDriveList(&rec, "", items, selected));
    EXPECT_EQ(items, (std::vector<std::string>{"E:\\  FIXED", "F:\\  REMOTE"}));
    EXPECT_EQ(selected, 0);
}

// Gives each test fresh journal files for two other computers and points the event-log opener at
// them. The one entry of gamma falls between beta's third and fourth in time, so the two files
// interleave. gtest builds a new fixture object per test, so the temporary home is not shared.
class EventLogLists : public ::testing::Test {
protected:
    nvtest::TempHome home;
    static constexpr int64_t kT0 = 1700000000000000;
    // The "cron" entry also carries a source, which takes the place of its identifier in the
    // lists, and "kernel" occurs twice to show that names are merged: four entries give three
    // sources.
    std::vector<nvtest::JournalEntrySpec> beta{{.t = kT0, .host = "beta", .msg = "a", .ident = "kernel"},
                                               {.t = kT0 + 1, .host = "beta", .msg = "b", .ident = "cron", .source = "Scheduler"},
                                               {.t = kT0 + 2, .host = "beta", .msg = "c", .ident = "sshd"},
                                               {.t = kT0 + 4, .host = "beta", .msg = "e", .ident = "kernel"}};
    void SetUp() override {
        std::filesystem::create_directories(home.File("remote"));
        std::filesystem::create_directories(home.File("oracle"));
        nvtest::AppendJournal(home.File("remote/remote-beta.journal"), beta);
        nvtest::AppendJournal(home.File("remote/remote-gamma.journal"),
                              {{.t = kT0 + 3, .host = "gamma", .msg = "d", .ident = "nginx"}});
        // A second copy of beta alone, in its own folder, since journalctl -D reads the whole
        // directory and gamma's "nginx" would get in.
        nvtest::AppendJournal(home.File("oracle/beta.journal"), beta);
        // Captured by value below, because the opener is used after SetUp has returned.
        const std::string folder = home.File("remote");
        // The collected journal of the other computers is this folder; this computer's journal stays real.
        SetEventLogOpener([folder](const std::string& c, const std::string& l) { return OpenJournalLog(c, l, folder); });
    }
    // The opener is process-wide; left in place, it would send later tests to the folder of a
    // finished one.
    void TearDown() override { SetEventLogOpener({}); }
};

TEST_F(EventLogLists, LogsAndSourcesOfAnotherComputerComeFromItsJournalEntries) {
    std::vector<std::string> logs{"old"};
    ASSERT_TRUE(ListEventLogs("\\\\beta", logs));
    EXPECT_EQ(logs, (std::vector<std::string>{"Application", "Security", "System"}));
    std::vector<std::string> none{"old"};
    EXPECT_FALSE(ListEventLogs("delta", none));
    EXPECT_EQ(none, (std::vector<std::string>{"old"}));

    std::vector<std::string> sources;
    ASSERT_TRUE(ListEventLogSources("beta", "Application", sources));
    EXPECT_EQ(sources, (std::vector<std::string>{"Scheduler", "kernel", "sshd"}));
    // journalctl's view of the same file: every identifier of beta; the EVENT_SOURCE one replaces "cron".
    auto oracle = Lines(nvtest::RunTool("journalctl -D " + home.File("oracle") + " -F SYSLOG_IDENTIFIER"));
    std::replace(oracle.begin(), oracle.end(), std::string("cron"), std::string("Scheduler"));
    // Sorted after the rename, because the new name may belong elsewhere; the expected order is by
    // byte, capitals first.
    std::sort(oracle.begin(), oracle.end());
    EXPECT_EQ(sources, oracle);
}

TEST_F(EventLogLists, TheMemoryReadsOnceAndSharesTheComputer) {
    PromptScope p;
    TEventLogBrowse browse;
    std::vector<std::string> logs, sources;
    // The return value tells whether the list was filled now: the first drop reads beta, the
    // second finds the same computer remembered and reports nothing new.
    EXPECT_TRUE(browse.DropLogs({}, "beta", logs));
    EXPECT_FALSE(browse.DropLogs({}, "beta", logs));
    EXPECT_TRUE(browse.DropSources({}, "beta", "System", sources));
    EXPECT_EQ(sources.size(), 3u);
    EXPECT_FALSE(browse.DropSources({}, "beta", "System", sources));
    // A new computer read by the log list first: the sources of the same log are not read again.
    EXPECT_TRUE(browse.DropLogs({}, "gamma", logs));
    // Logs and sources share one remembered computer, and DropLogs has already moved it to gamma,
    // so with the log still "System" nothing looks new. The three names are still those of beta;
    // gamma has one source.
    EXPECT_FALSE(browse.DropSources({}, "gamma", "System", sources));
    EXPECT_EQ(sources.size(), 3u);
    EXPECT_TRUE(browse.DropSources({}, "gamma", "Application", sources));
    EXPECT_EQ(sources, (std::vector<std::string>{"nginx"}));
    // A computer with no entries: the message, then this computer's logs.
    logs.clear();
    // Still true, since the local list was filled in. The message names the computer just as it
    // was given, backslashes included.
    EXPECT_TRUE(browse.DropLogs({}, "\\\\delta", logs));
    EXPECT_EQ(logs, (std::vector<std::string>{"Application", "Security", "System"}));
    ASSERT_EQ(p.Texts().size(), 1u);
    EXPECT_EQ(p.Texts()[0], "Cannot retrieve list of Event Logs from \\\\delta\r\nWill be used local system list");
}

TEST_F(EventLogLists, AgentWayAndItsFallback) {
    nvtest::FakeAgent agent;
    const TOXARec rec = AgentAt(agent, "");
    // "Hardware" is not among the three logs the journal way lists, so its presence shows that the
    // agent's answer was used.
    agent.SetReply("GetEventLogFiles", "200 Ok\nApplication%0D%0ASystem%0D%0AHardware\n");
    PromptScope p;
    TEventLogBrowse browse;
    std::vector<std::string> logs, sources;
    ASSERT_TRUE(browse.DropLogs(TBrowseSource{&rec, false, "", ""}, "<local computer>", logs));
    EXPECT_EQ(logs, (std::vector<std::string>{"Application", "System", "Hardware"}));
    // No reply is set for GetEventLogSources, and the agent read fails; the call still returns
    // true after turning to the local list. The single message also shows that DropLogs raised
    // none.
    ASSERT_TRUE(browse.DropSources({&rec, true, "u", "p"}, "<local computer>", "Hardware", sources));
    ASSERT_EQ(p.Texts().size(), 1u);
    EXPECT_EQ(p.Texts()[0], "Cannot retrieve list of Event Log sources.\r\nWill be used local system list");
    const auto requests = agent.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Text, "GetEventLogFiles\n\n\n\n\r");
    EXPECT_EQ(requests[1].Text, "GetEventLogSources\n\nHardware\nu\np\n\r");
}

TEST(AgentBrowseLists, ThisComputersProcessesAgreeWithPs) {
    PromptScope p;
    std::vector<std::string> items{"stale"};
    ASSERT_TRUE(FillProcessList(TBrowseSource{}, "<local computer>", items));
    EXPECT_TRUE(p.prompt.asked.empty());
    // ps's command names of the processes that outlive both reads: ours and our parent's.
    const auto ps = Lines(nvtest::RunTool("ps -o comm= -p " + std::to_string(::getpid()) + "," +
                                          std::to_string(::getppid())));
    // "comm=" prints no header, so two lines mean that both processes were found and the loop
    // below compares real names.
    ASSERT_EQ(ps.size(), 2u);
    for (const auto& name : ps) EXPECT_NE(std::find(items.begin(), items.end(), name), items.end()) << name;
}
