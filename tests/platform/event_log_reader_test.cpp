// Reading the event log from the journal: the event fields of journal entries, cursors, and the reader
// over journal files written by systemd-journal-remote (the fields our event-log writer sends included).
#include <gtest/gtest.h>
#include <syslog.h>

#include <string_view>
#include <vector>

#include "platform/event_log.h"
#include "platform/event_log_reader.h"
#include "platform/fake_event_log_reader.h"
#include "platform/journal_event_fields.h"
#include "tests/support/journal_fixture.h"
#include "tests/support/temp_home.h"

using namespace nv;

namespace {

EventLogEntry FieldsOf(std::vector<std::string_view> fields) {
    EventLogEntry e;
    JournalEventFields(fields, [](uint32_t uid) { return uid == 1000 ? std::string("ann") : std::string(); }, e);
    return e;
}

std::vector<EventLogEntry> WalkAll(EventLogReader& log) {
    std::vector<EventLogEntry> out;
    if (!log.Newest()) return out;
    do out.push_back(log.Entry());
    while (log.Older());
    return out;
}

}  // namespace

TEST(JournalEventFields, SourceTypeIdUserAndText) {
    struct Case {
        std::vector<std::string_view> fields;
        const char* source;
        uint32_t type;
        uint32_t id;
        const char* user;
    } cases[] = {
        {{"SYSLOG_IDENTIFIER=cron", "PRIORITY=3"}, "cron", 1, 0, "n/a"},
        {{"SYSLOG_IDENTIFIER=cron", "EVENT_SOURCE=Norvan", "PRIORITY=4"}, "Norvan", 2, 0, "n/a"},
        {{"PRIORITY=0"}, "", 1, 0, "n/a"},
        {{"PRIORITY=5", "_UID=1000"}, "", 4, 0, "ann"},
        {{"PRIORITY=7", "_UID=4242"}, "", 4, 0, "n/a"},       // an account the system does not know
        {{"PRIORITY=x", "_UID=-1"}, "", 4, 0, "n/a"},         // neither is a number
        {{}, "", 4, 0, "n/a"},                                  // no priority: information
        {{"EVENT_TYPE=16", "PRIORITY=6", "EVENT_ID=70001"}, "", 16, 70001, "n/a"},
        {{"EVENT_TYPE=0", "EVENT_ID=12a"}, "", 0, 0, "n/a"},   // an id that is no number counts as none
        {{"EVENT_TYPE=", "PRIORITY=4"}, "", 2, 0, "n/a"},      // an empty type: by priority
        {{"_TRANSPORT=audit", "MESSAGE=op=login res=success", "PRIORITY=3"}, "", 8, 0, "n/a"},
        {{"_TRANSPORT=audit", "MESSAGE=op=login res=failed"}, "", 16, 0, "n/a"},
        {{"_TRANSPORT=journal", "MESSAGE=res=failed", "PRIORITY=6"}, "", 4, 0, "n/a"},
        {{"EVENT_ID=99999999999999999999"}, "", 4, 0, "n/a"},  // beyond 32 bits
    };
    for (const auto& c : cases) {
        const EventLogEntry e = FieldsOf(c.fields);
        SCOPED_TRACE(testing::Message() << (c.fields.empty() ? std::string_view("(none)") : c.fields[0]));
        EXPECT_EQ(e.Source, c.source);
        EXPECT_EQ(e.Type, c.type);
        EXPECT_EQ(e.EventId, c.id);
        EXPECT_EQ(e.User, c.user);
    }
    const EventLogEntry e = FieldsOf({"MESSAGE=first", "_HOSTNAME=alpha", "MESSAGE=second", "MESSAGE"});
    EXPECT_EQ(e.Description, "first");
    EXPECT_EQ(e.Computer, "alpha");
}

TEST(JournalEventFields, CursorParts) {
    std::string s;
    uint64_t i = 0;
    EXPECT_TRUE(ParseJournalCursor("s=abc;i=1f;b=00;m=3e8;t=60a;x=69", s, i));
    EXPECT_EQ(s, "abc");
    EXPECT_EQ(i, 0x1fu);
    EXPECT_FALSE(ParseJournalCursor("s=abc;b=00", s, i));
    EXPECT_FALSE(ParseJournalCursor("s=abc;i=zz", s, i));
    EXPECT_FALSE(ParseJournalCursor("", s, i));
    EXPECT_FALSE(ParseJournalCursor("i=", s, i));
    EXPECT_TRUE(ParseJournalCursor("i=ffffffffffffffff", s, i));
    EXPECT_EQ(i, UINT64_MAX);
}

class JournalFiles : public ::testing::Test {
protected:
    nvtest::TempHome home;
    std::string file = home.File("events.journal");
    static constexpr int64_t kT0 = 1700000000000000;
};

TEST_F(JournalFiles, WalksBackFromTheNewestWithEveryField) {
    // What the program's own event-log writer sends for an event, as the journal stores it.
    nvtest::JournalEntrySpec own;
    own.t = kT0 + 2000000;
    own.host = "beta";
    own.ident = "norvan";
    own.source = "NorvanService";
    own.prio = EventPriority(EVENTLOG_AUDIT_FAILURE);
    own.type = EVENTLOG_AUDIT_FAILURE;
    own.id = kNorvanEventId;
    own.msg = "Monitor started";
    nvtest::AppendJournal(file, {{.t = kT0, .msg = "disk failed", .ident = "kernel", .prio = 2, .uid = 0},
                                 {.t = kT0 + 1000000, .host = "beta", .msg = "low space", .ident = "df", .prio = 4},
                                 own});
    auto log = OpenJournalLog("", file);
    const auto all = WalkAll(*log);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].Description, "Monitor started");
    EXPECT_EQ(all[0].Source, "NorvanService");
    EXPECT_EQ(all[0].Type, uint32_t(EVENTLOG_AUDIT_FAILURE));
    EXPECT_EQ(all[0].EventId, kNorvanEventId);
    EXPECT_EQ(all[0].Computer, "beta");
    EXPECT_EQ(all[0].RealtimeUsec, kT0 + 2000000);
    EXPECT_EQ(all[1].Type, 2u);
    EXPECT_EQ(all[1].Source, "df");
    EXPECT_EQ(all[2].Type, 1u);
    EXPECT_EQ(all[2].User, "root");
    EXPECT_EQ(all[2].Sequence + 2, all[0].Sequence);
    EXPECT_EQ(all[2].SeqnumId, all[0].SeqnumId);

    // The cursor names its entry and no other.
    ASSERT_TRUE(log->Newest());
    EXPECT_TRUE(log->IsAt(all[0].Cursor));
    EXPECT_FALSE(log->IsAt(all[1].Cursor));
    EXPECT_FALSE(log->IsAt(""));
    ASSERT_TRUE(log->Older());
    EXPECT_TRUE(log->IsAt(all[1].Cursor));

    // Appending keeps the sequence going.
    nvtest::AppendJournal(file, {{.t = kT0 + 3000000, .msg = "later"}});
    auto again = OpenJournalLog("", file);
    ASSERT_TRUE(again->Newest());
    EXPECT_EQ(again->Entry().Description, "later");
    EXPECT_EQ(again->Entry().Sequence, all[0].Sequence + 1);
}

TEST_F(JournalFiles, SecurityLogAndAnotherComputer) {
    nvtest::AppendJournal(file, {{.t = kT0, .host = "alpha", .msg = "op=login res=failed", .transport = "audit"},
                                 {.t = kT0 + 1, .host = "beta", .msg = "plain", .prio = 6},
                                 {.t = kT0 + 2, .host = "beta", .msg = "op=sudo res=success", .transport = "audit"},
                                 {.t = kT0 + 3, .host = "Beta2", .msg = "other host"}});
    // Another computer: the collected journals in the remote folder, that computer's entries only.
    auto beta = WalkAll(*OpenJournalLog("beta", "", home.Path()));
    ASSERT_EQ(beta.size(), 2u);
    EXPECT_EQ(beta[0].Description, "op=sudo res=success");
    EXPECT_EQ(beta[1].Description, "plain");
    // Its security log: audits only, typed by their result.
    auto betaAudits = WalkAll(*OpenJournalLog("\\beta", "Security", home.Path()));
    ASSERT_EQ(betaAudits.size(), 1u);
    EXPECT_EQ(betaAudits[0].Type, 8u);
    // A named file with another computer's name: that file, limited to the computer.
    auto alpha = WalkAll(*OpenJournalLog("alpha", file));
    ASSERT_EQ(alpha.size(), 1u);
    EXPECT_EQ(alpha[0].Type, 16u);
    // A computer with no entries: an empty log, not a failure.
    EXPECT_TRUE(WalkAll(*OpenJournalLog("gamma", "System", home.Path())).empty());
}

TEST_F(JournalFiles, NothingToOpenFails) {
    EXPECT_THROW(OpenJournalLog("", home.File("missing.journal")), EEventLogReadError);
    EXPECT_THROW(OpenJournalLog("far-away-host", "", home.File("no-remote-folder")), EEventLogReadError);
}

TEST(FakeEventLog, WalksItsEntriesAndFailsWhenTold) {
    FakeEventLog log;
    EventLogEntry a;
    a.Description = "a";
    log.Add(a);
    a.Description = "b";
    log.Add(a);
    auto r = log.Open();
    const auto all = WalkAll(*r);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].Description, "b");
    EXPECT_EQ(all[0].Sequence, 2u);
    EXPECT_TRUE(r->IsAt(all[1].Cursor));
    log.FailOpen("gone");
    EXPECT_THROW(log.Open(), EEventLogReadError);
}
