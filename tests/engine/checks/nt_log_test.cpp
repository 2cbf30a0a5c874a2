// The event-log test: its entry checks as a table, and whole runs through the monitor on journal files
// written by systemd-journal-remote, with the entries to report found independently by a Python oracle
// over journalctl's JSON output; the agent form against the fake agent.
#include <gtest/gtest.h>

#include "core/model/test_classes.h"
#include "core/text/test_macros.h"
#include "engine/agent/agent_protocol.h"
#include "engine/checks/nt_log_test_thread.h"
#include "engine/cycle/test_thread_classes.h"
#include "platform/event_log_reader.h"
#include "tests/engine/monitor_fixture.h"
#include "tests/support/fake_agent.h"
#include "tests/support/frame_runner.h"
#include "tests/support/journal_fixture.h"
#include "tests/support/temp_home.h"

using namespace nv;

namespace {

// Time, user and cursor keep their defaults, so no row of the table can come to depend on them.
EventLogEntry Entry(const std::string& source, const std::string& computer, uint32_t id, uint32_t type,
                    const std::string& text) {
    EventLogEntry e;
    e.Source = source;
    e.Computer = computer;
    e.EventId = id;
    e.Type = type;
    e.Description = text;
    return e;
}

// A bit of TypeSet has the same value as the entry type it admits: bit 1 is type 2 and bit 4 is
// type 16.
constexpr uint8_t kWarningOnly = 1 << 1;

// ShowNTEventDescr on while the object lives.
struct ShowDescriptions {
    std::shared_ptr<const TSettings> saved = Settings();
    ShowDescriptions() {
        TSettings s = *saved;
        s.Misc.ShowNTEventDescr = true;
        PublishSettings(std::move(s));
    }
    ~ShowDescriptions() { PublishSettings(*saved); }
};

}  // namespace

TEST(EventMatches, EveryCheckOfTheTest) {
    struct Case {
        const char* what;
        TNTLogRec rec;
        EventLogEntry entry;
        bool match;
    };
    // A record starts value-initialised and the edit touches just the fields of its row, so a
    // check the row does not name stays off.
    auto rec = [](auto edit) {
        TNTLogRec r{};
        edit(r);
        return r;
    };
    // Mode 1 accepts the listed computers, mode 2 those not listed. A name has to equal a whole
    // line of the list without regard to case: "Beta" matches "beta", while "alph" does not match
    // "alpha".
    const auto comp = [&](int mode, const char* list) {
        return rec([=](TNTLogRec& r) { r.CheckComp = static_cast<uint8_t>(mode); r.CompList = list; });
    };
    // The lines are compared as whole numbers with the low 16 bits of the entry's id. 65636
    // matches 100, since 65636 - 65536 = 100, and 20 does not match 200 although its digits are
    // part of it.
    const auto ids = [&](int mode, const char* list) {
        return rec([=](TNTLogRec& r) { r.CheckID = static_cast<uint8_t>(mode); r.IDList = list; });
    };
    // The blank lines at the start, middle and end of the list have to be ignored. An empty string
    // is part of any text, so a blank line taken as a pattern would make mode 1 accept "all well"
    // and mode 2 reject it. Mode 3 asks for both words at once.
    const auto descr = [&](int mode) {
        return rec([=](TNTLogRec& r) { r.CheckDescr = static_cast<uint8_t>(mode); r.DescrList = "\r\ndisk\r\n\r\nfull\r\n"; });
    };
    // An entry of type 0 has no bit to find, so it fails a type check even with all five bits set,
    // and passes when the check is off.
    const auto types = [&](int mode, uint8_t set) {
        return rec([=](TNTLogRec& r) { r.CheckType = static_cast<uint8_t>(mode); r.TypeSet = set; });
    };
    const char* kComps = "alpha\r\nbeta\r\ngamma";
    const Case cases[] = {
        {"any source", rec([](TNTLogRec&) {}), Entry("x", "h", 1, 1, ""), true},
        {"source ignores case", rec([](TNTLogRec& r) { r.Source = "Norvan"; }), Entry("NORVAN", "h", 1, 1, ""), true},
        {"other source", rec([](TNTLogRec& r) { r.Source = "Norvan"; }), Entry("Norvan2", "h", 1, 1, ""), false},
        {"comp first", comp(1, kComps), Entry("s", "alpha", 1, 1, ""), true},
        {"comp middle", comp(1, kComps), Entry("s", "Beta", 1, 1, ""), true},
        {"comp last", comp(1, kComps), Entry("s", "gamma", 1, 1, ""), true},
        {"comp part of a name", comp(1, kComps), Entry("s", "alph", 1, 1, ""), false},
        {"comp not listed", comp(1, kComps), Entry("s", "delta", 1, 1, ""), false},
        {"comp one-name list", comp(1, "alpha"), Entry("s", "alpha", 1, 1, ""), true},
        {"comp except first", comp(2, kComps), Entry("s", "alpha", 1, 1, ""), false},
        {"comp except last", comp(2, kComps), Entry("s", "gamma", 1, 1, ""), false},
        {"comp except other", comp(2, kComps), Entry("s", "delta", 1, 1, ""), true},
        {"id first", ids(1, "100\r\n200\r\n300"), Entry("s", "h", 100, 1, ""), true},
        {"id middle", ids(1, "100\r\n200\r\n300"), Entry("s", "h", 200, 1, ""), true},
        {"id last", ids(1, "100\r\n200\r\n300"), Entry("s", "h", 300, 1, ""), true},
        {"id part", ids(1, "100\r\n200\r\n300"), Entry("s", "h", 20, 1, ""), false},
        {"id above 65535: low 16 bits", ids(1, "100\r\n200\r\n300"), Entry("s", "h", 65536 + 100, 1, ""), true},
        {"id one-name list", ids(1, "7"), Entry("s", "h", 7, 1, ""), true},
        {"id except listed", ids(2, "100\r\n200\r\n300"), Entry("s", "h", 300, 1, ""), false},
        {"id except other", ids(2, "100\r\n200\r\n300"), Entry("s", "h", 400, 1, ""), true},
        {"descr any: one line", descr(1), Entry("s", "h", 1, 1, "disk failed"), true},
        {"descr any: none", descr(1), Entry("s", "h", 1, 1, "all well"), false},
        {"descr any: case-sensitive", descr(1), Entry("s", "h", 1, 1, "DISK FULL"), false},
        {"descr except: one line", descr(2), Entry("s", "h", 1, 1, "volume full"), false},
        {"descr except: none", descr(2), Entry("s", "h", 1, 1, "all well"), true},
        {"descr all: every line", descr(3), Entry("s", "h", 1, 1, "disk is full"), true},
        {"descr all: one missing", descr(3), Entry("s", "h", 1, 1, "disk failed"), false},
        {"warning only: error", types(1, kWarningOnly), Entry("s", "h", 1, 1, ""), false},
        {"warning only: warning", types(1, kWarningOnly), Entry("s", "h", 1, 2, ""), true},
        {"failure audit", types(1, 1 << 4), Entry("s", "h", 1, 16, ""), true},
        {"type 0 under a type check", types(1, 0x1f), Entry("s", "h", 1, 0, ""), false},
        {"type 0 without a type check", types(0, 0), Entry("s", "h", 1, 0, ""), true},
        {"other check value checks no type", types(2, kWarningOnly), Entry("s", "h", 1, 1, ""), true},
    };
    for (const auto& c : cases) EXPECT_EQ(TNtLogTestThread::EventMatches(c.rec, c.entry), c.match) << c.what;
}

// Drives the monitor by ticks and a test clock over a journal file of its own. A case adds a test,
// lets one run set the bookmark, appends entries, moves the clock on and compares what the next
// runs report.
class NtLogRuns : public nvtest::MonitorFixture {
protected:
    nvtest::TempHome home;
    // Depends on home being declared above it, since members are initialised in the order of
    // declaration.
    std::string file = home.File("app.journal");
    int runs = 0;
    // Microseconds since the Unix epoch, the unit of the journal's realtime stamps.
    static constexpr int64_t kT = 1700000000000000;

    void SetUp() override {
        MonitorFixture::SetUp();
        // The count goes up when a thread is created, and the real factory then makes it, so runs
        // counts starts without changing the run itself.
        monitor->SetThreadFactory([this](TCustomTest& t) {
            ++runs;
            return CreateTestThread(t);
        });
        SetSettings([](TSettings& s) { s.Misc.ShowNTEventDescr = true; });
        // Both entries match the source of the tests, so a first run that reported old entries
        // instead of marking the end would show at once.
        nvtest::AppendJournal(file, {{.t = kT, .msg = "old one", .ident = "app", .prio = 3},
                                     {.t = kT + 1000, .msg = "old two", .ident = "app", .prio = 3}});
    }
    TNTLogTest& AddTest(int reportMode) {
        // The cast is unchecked and holds because 19 makes Add create an event-log test. The
        // source is set in capitals while the entries say "app" or "App", so these runs need the
        // comparison without case too.
        auto& t = static_cast<TNTLogTest&>(tests.Add("events", 19));
        t.Rec.Log = file;
        t.Rec.Source = "APP";
        t.Rec.ReportMode = static_cast<uint8_t>(reportMode);
        return t;
    }
    // One tick and the runs it started.
    int TickAndWait() {
        const int before = runs;
        Tick();
        EXPECT_TRUE(Drain());
        return runs - before;
    }
    // Three of the four entries match. The one from cron lies between them, so a run has to step
    // over it, and the different priorities do not matter as no type check is set.
    void AppendNew(int64_t t) {
        nvtest::AppendJournal(file, {{.t = t, .msg = "new one", .ident = "app", .prio = 3},
                                     {.t = t + 10, .msg = "noise", .ident = "cron", .prio = 3},
                                     {.t = t + 20, .msg = "new two", .ident = "App", .prio = 4},
                                     {.t = t + 30, .msg = "new three", .ident = "app", .prio = 6}});
    }
    // The source filter is repeated here and has to stay in step with the one in AddTest, or the
    // two sides would look for different entries.
    std::vector<std::string> Oracle(const std::string& afterCursor) {
        return nvtest::OracleMatches(file, R"({"Source": "APP"})", afterCursor);
    }
};

TEST_F(NtLogRuns, AllEventsReportsEachNewMatchOnItsOwnRunOldestFirst) {
    TNTLogTest& t = AddTest(1);
    ASSERT_EQ(TickAndWait(), 1);
    EXPECT_EQ(t.GetStatus(), 7);  // the first run only marks the end
    EXPECT_NE(t.Reply.find(" ms"), std::string::npos);
    // A copy, taken before later runs move the bookmark on. The oracle has to start from the same
    // point as the next run.
    const std::string bookmark = t.RunTime.Bookmark.Cursor;
    ASSERT_FALSE(bookmark.empty());

    AppendNew(kT + 5000);
    clock.AddSeconds(61);  // due again
    const auto expected = Oracle(bookmark);
    ASSERT_EQ(expected, (std::vector<std::string>{"new one", "new two", "new three"}));
    std::vector<std::string> reported;
    // A run reports one entry and sets RefreshNow while more wait, so the next tick starts it
    // again although the clock stands still. With three entries the flag is true, true and then
    // false.
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(TickAndWait(), 1) << "run " << i;  // started by the merged repeat request
        EXPECT_EQ(t.GetStatus(), 8);
        reported.push_back(t.Reply);
        EXPECT_EQ(t.RefreshNow, i + 1 < expected.size());
    }
    EXPECT_EQ(reported, expected);
    EXPECT_EQ(TickAndWait(), 0);  // nothing waits: the test is not due yet
    clock.AddSeconds(61);
    ASSERT_EQ(TickAndWait(), 1);
    EXPECT_EQ(t.GetStatus(), 7);
}

TEST_F(NtLogRuns, LastEventReportsTheNewestOnce) {
    TNTLogTest& t = AddTest(0);
    ASSERT_EQ(TickAndWait(), 1);
    AppendNew(kT + 5000);
    // New entries alone start nothing: until the clock reaches the next due time, the tick leaves
    // the test at rest.
    ASSERT_EQ(TickAndWait(), 0);
    clock.AddSeconds(61);
    ASSERT_EQ(TickAndWait(), 1);
    EXPECT_EQ(t.GetStatus(), 8);
    EXPECT_EQ(t.Reply, "new three");
    EXPECT_FALSE(t.RefreshNow);
    // The run above moved the bookmark past "new one" and "new two" as well, so the next due run
    // finds nothing and gives 7. The two earlier entries are never reported in this mode.
    clock.AddSeconds(61);
    ASSERT_EQ(TickAndWait(), 1);
    EXPECT_EQ(t.GetStatus(), 7);
}

TEST_F(NtLogRuns, EntriesOfTheBookmarksMicrosecondOnBothSides) {
    // Four entries share one microsecond, two before the bookmark and two after it, so the time
    // cannot separate them. Going on with later times would lose "after one", and going on with
    // the same time would report "before" and "at" again. The cursor has to decide.
    nvtest::AppendJournal(file, {{.t = kT + 9000, .msg = "before", .ident = "app"},
                                 {.t = kT + 9000, .msg = "at", .ident = "app"}});
    TNTLogTest& t = AddTest(1);
    ASSERT_EQ(TickAndWait(), 1);
    EXPECT_EQ(t.RunTime.Bookmark.RealtimeUsec, kT + 9000);
    nvtest::AppendJournal(file, {{.t = kT + 9000, .msg = "after one", .ident = "app"},
                                 {.t = kT + 9000, .msg = "after two", .ident = "app"}});
    EXPECT_EQ(Oracle(t.RunTime.Bookmark.Cursor), (std::vector<std::string>{"after one", "after two"}));
    clock.AddSeconds(61);
    ASSERT_EQ(TickAndWait(), 1);
    EXPECT_EQ(t.Reply, "after one");
    ASSERT_EQ(TickAndWait(), 1);
    EXPECT_EQ(t.Reply, "after two");
    clock.AddSeconds(61);
    ASSERT_EQ(TickAndWait(), 1);
    EXPECT_EQ(t.GetStatus(), 7);
}

TEST_F(NtLogRuns, BookmarkSurvivesAnEditAndMacrosShowTheLastEvent) {
    TNTLogTest& t = AddTest(0);
    ASSERT_EQ(TickAndWait(), 1);
    const TEventLogBookmark mark = t.RunTime.Bookmark;
    // Follows the path of an edit: a clone is changed and assigned back onto the live test. If the
    // assignment took the bookmark away, the next run would mark the end again and miss the entry
    // appended below.
    auto edited = t.Clone(true);
    static_cast<TNTLogTest&>(*edited).Rec.CheckID = 1;
    static_cast<TNTLogTest&>(*edited).Rec.IDList = "4465";
    edited->AssignTo(t);
    EXPECT_EQ(t.RunTime.Bookmark.Cursor, mark.Cursor);

    // The id 70001 passes the filter by its low 16 bits, 70001 - 65536 = 4465. The later entry
    // with id 5 does not, so the last event is the older of the two.
    nvtest::AppendJournal(file, {{.t = kT + 7000, .host = "beta", .msg = "quota hit", .ident = "app", .prio = 4,
                                  .id = 70001, .uid = 0},
                                 {.t = kT + 7001, .msg = "other id", .ident = "app", .id = 5}});
    clock.AddSeconds(61);
    ASSERT_EQ(TickAndWait(), 1);
    EXPECT_EQ(t.GetStatus(), 8);
    EXPECT_EQ(t.Reply, "quota hit");
    // The type 2 comes from priority 4, the user name from uid 0, and the id is shown in its
    // 16-bit form.
    EXPECT_EQ(ExpandTestMacros(t, "%NTEVENTSOURCE%|%NTEVENTCOMP%|%NTEVENTTYPE%|%NTEVENTID%|%NTEVENTUSER%|%NTEVENTTEXT%"),
              "app|beta|2|4465|root|quota hit");
    EventLogEntry written;
    // The expected time goes through the same conversion as the test's own, so the time zone of
    // the machine does not matter.
    written.RealtimeUsec = kT + 7000;
    EXPECT_EQ(ExpandTestMacros(t, "%NTEVENTTIME%"), DateTimeToStr(TNtLogTestThread::EntryTime(written)));

    // Without ShowNTEventDescr the reply is the response time.
    SetSettings([](TSettings& s) { s.Misc.ShowNTEventDescr = false; });
    nvtest::AppendJournal(file, {{.t = kT + 8000, .msg = "quota again", .ident = "app", .id = 4465}});
    clock.AddSeconds(61);
    ASSERT_EQ(TickAndWait(), 1);
    EXPECT_EQ(t.GetStatus(), 8);
    EXPECT_EQ(t.Reply.substr(t.Reply.size() - 3), " ms");
    // The setting changes the reply alone; the text is still kept for the macros.
    EXPECT_EQ(t.RunTime.Text, "quota again");
}

TEST_F(NtLogRuns, ALogThatCannotBeOpenedIsUnknownWithEmptyReply) {
    TNTLogTest& t = AddTest(1);
    t.Rec.Log = home.File("missing.journal");
    ASSERT_EQ(TickAndWait(), 1);
    EXPECT_EQ(t.GetStatus(), 3);
    EXPECT_EQ(t.Reply, "");
}

TEST(NtLogAgent, RequestLinesAndReplies) {
    nvtest::FakeAgent agent("pw");
    TNTLogTest t;
    t.TestId = 1;
    // The id picks the record from the map below, which sends the run to the fake agent with its
    // port and password.
    t.AgentId = 3;
    t.Rec.Computer = "srv";
    t.Rec.Log = "System";
    t.Rec.Source = "app";
    t.Rec.ReportMode = 1;
    t.Rec.CheckComp = 1;
    t.Rec.CompList = "a\r\nb";
    t.Rec.CheckID = 2;
    t.Rec.IDList = "7";
    t.Rec.CheckDescr = 3;
    t.Rec.DescrList = "x\r\ny";
    t.Rec.CheckType = 1;
    // Bits 0, 2 and 4 are set, and the request carries them as five separate values at its end: 1,
    // 0, 1, 0, 1.
    t.Rec.TypeSet = 0b10101;
    t.RunTime.Bookmark.Time = EncodeDate(2026, 3, 2) + EncodeTime(9, 5, 7);
    // Goes out as "5", the low 32 bits.
    t.RunTime.Bookmark.Sequence = 0x100000005ULL;  // the agent's index is 32 bits
    const std::map<int32_t, TAgentRecord> agents{{3, TAgentRecord{"127.0.0.1", agent.Port(), 3000, "pw"}}};
    const ShowDescriptions show;

    // The values are the number of matches, the new index and time for the bookmark, and then the
    // entry to report. The index is above the largest signed 32-bit number, and the bookmark has
    // to take the time 09:10:00, not the entry's own 09:09:01.
    agent.SetReply("TEST-NTLog", AgentRequestText("200 Ok", {"2", "4000000000", "02032026091000", "02032026090901",
                                                             "app", "srv", "ann", "2", "70001", "line1%0D%0Aline2"},
                                                  false));
    auto r = nvtest::RunThroughFrame(t, agents);
    ASSERT_EQ(agent.Requests().size(), 1u);
    const auto q = agent.Requests()[0];
    EXPECT_EQ(q.Command, "TEST-NTLog");
    EXPECT_EQ(q.Params, (std::vector<std::string>{"srv", "System", "app", "", "", "0", "02032026090507", "5", "1",
                                                  "a%0D%0Ab", "2", "7", "3", "x%0D%0Ay", "1", "1", "0", "1", "0",
                                                  "1"}));
    EXPECT_EQ(q.Text.back(), '\r');
    EXPECT_EQ(r.Status, 8);
    EXPECT_EQ(r.Reply, "line1\r\nline2");
    EXPECT_TRUE(t.RefreshNow);  // two matches: the next one waits
    EXPECT_EQ(t.RunTime.Bookmark.Sequence, 4000000000u);
    EXPECT_EQ(t.RunTime.Bookmark.Time, EncodeDate(2026, 3, 2) + EncodeTime(9, 10, 0));
    EXPECT_EQ(t.RunTime.Id, 4465);
    EXPECT_EQ(t.RunTime.User, "ann");
    EXPECT_EQ(t.RunTime.Type, "2");

    // LastEvent with a connection: "1" and the credentials; no match: 7 and the response time.
    t.Rec.ReportMode = 0;
    t.Rec.UseUser = true;
    t.Rec.Username = "u";
    t.Rec.Password = "p";
    agent.SetReply("TEST-NTLog", AgentRequestText("200 Ok", {"0", "4000000001", "02032026091100"}, false));
    r = nvtest::RunThroughFrame(t, agents);
    const auto q2 = agent.Requests()[1];
    // These five are the user, the password, the flag for the last event, and the time and index
    // that the first reply left in the bookmark, which shows that one run goes on where the other
    // stopped.
    EXPECT_EQ(std::vector<std::string>(q2.Params.begin() + 3, q2.Params.begin() + 8),
              (std::vector<std::string>{"u", "p", "1", "02032026091000", "4000000000"}));
    EXPECT_EQ(r.Status, 7);
    EXPECT_EQ(r.Reply.substr(r.Reply.size() - 3), " ms");
    // The first run left this flag true, so a run without a waiting match has to clear it.
    EXPECT_FALSE(t.RefreshNow);

    // A line that is no number: 3 with the conversion message.
    agent.SetReply("TEST-NTLog", AgentRequestText("200 Ok", {"two", "1", "02032026091100"}, false));
    r = nvtest::RunThroughFrame(t, agents);
    EXPECT_EQ(r.Status, 3);
    EXPECT_EQ(r.Reply, "'two' is not a valid integer value");
}
