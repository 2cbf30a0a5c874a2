// The text-log test: the scan of a growing log (position, partial lines, truncated and replaced logs),
// the reply filters, whole runs through the frame and the monitor with verdicts beside check_log on
// the same file and text, and the agent form against the fake agent.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/base/atomic_file.h"
#include "core/lists/user_variables_list.h"
#include "core/model/test_classes.h"
#include "engine/agent/agent_protocol.h"
#include "engine/checks/text_log_test_thread.h"
#include "engine/cycle/test_thread_classes.h"
#include "engine/probes/file_name_macros.h"
#include "engine/probes/text_log_search.h"
#include "tests/engine/monitor_fixture.h"
#include "tests/support/fake_agent.h"
#include "tests/support/frame_runner.h"
#include "tests/support/temp_home.h"
#include "tests/support/unopened_fifos.h"

using namespace nv;

namespace {

// Creates the file if it is missing, even for an empty text. The temporary stream closes at the
// end of the statement, so the bytes are in the file before the next scan, and binary mode keeps
// "\r\n" as written.
void Append(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::app) << text;
}

struct Scan {
    int64_t found = 0;
    std::string line, error;
    int64_t size = 0;
};

// The state is read and updated through the reference: calls that share it continue one scan, and
// a fresh one makes the next call a first call.
Scan Search(const std::string& path, TTextLogPosition& state, const std::string& text = "error", bool findAll = false) {
    Scan s;
    s.found = TextLogSearch(path, text, state, false, findAll, false, false, s.line, s.error, s.size);
    return s;
}

// check_log's verdict on the lines added since its previous call: its exit code (0 OK, 2 CRITICAL).
int CheckLog(const std::string& file, const std::string& old, const std::string& query) {
    // The shell sees each argument in single quotes, so neither the paths nor the query may
    // contain one.
    const std::string cmd = "/usr/lib/nagios/plugins/check_log -F '" + file + "' -O '" + old + "' -q '" + query +
                            "' >/dev/null 2>&1";
    // std::system returns a wait status, not an exit code. A command ended by a signal gives -1,
    // which matches none of the expected verdicts.
    const int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

}  // namespace

// Words and characters are counted from 1. Filter 1 takes a word from the start, 2 a word from the
// end, 3 a range of words with the blank after each, and 4 a start and a length. The line has 29
// characters, so 10 characters from the 28th give just "ow", and a start at 40 gives an empty
// reply.
TEST(TextLogLineReply, Filters) {
    const std::string line = "2026-03-02 disk sda1 full now";
    struct Case {
        int filter, r1, r2;
        const char* reply;
    } cases[] = {
        {0, 0, 0, "2026-03-02 disk sda1 full now"},
        {1, 2, 0, "disk"},
        {1, 9, 0, ""},
        {2, 1, 0, "now"},
        {2, 2, 0, "full"},
        {3, 2, 3, "disk sda1 "},
        {3, 3, 2, ""},  // reversed range
        {4, 5, 3, "-03"},
        {4, 1, 4, "2026"},
        {4, 28, 10, "ow"},
        {4, 40, 3, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextLogLineReply(line, c.filter, c.r1, c.r2), c.reply) << c.filter << " " << c.r1 << " " << c.r2;
}

class TextLogScan : public ::testing::Test {
protected:
    nvtest::TempHome home;
    // Built from home, which therefore has to be declared first.
    std::string log = home.File("app.log");
    TTextLogPosition state;
};

TEST_F(TextLogScan, FirstCallMarksTheEndAndLaterLinesAreFoundWhenComplete) {
    Append(log, "old error\nolder error\n");
    EXPECT_EQ(Search(log, state).found, 0);
    EXPECT_TRUE(state.Started);
    // The two lines take 10 + 12 = 22 bytes, so 21 is the offset of the last line end itself, not
    // of the byte after it.
    EXPECT_EQ(state.Position, 21);
    Append(log, "fine\nnew error here\npartial err");
    const Scan s = Search(log, state);
    EXPECT_EQ(s.line, "new error here");
    // The match has 22 + 5 + 4 = 31 bytes before it and is reported as 32. Counting from 1 leaves
    // 0 free to mean that nothing was found.
    EXPECT_EQ(s.found, 22 + 1 + 5 + 4);  // the consumed bytes start at the old position (the last line end)
    // The size takes in the unfinished line too: 22 + 5 + 15 + 11 = 53.
    EXPECT_EQ(s.size, 53);
    EXPECT_EQ(Search(log, state).found, 0);  // "partial err" has no line end yet
    Append(log, "or\r\n");
    // The line is found whole because the earlier scans did not move past its first half. Its "\r"
    // is not part of the reported text.
    EXPECT_EQ(Search(log, state).line, "partial error");
    EXPECT_EQ(Search(log, state).found, 0);
}

TEST_F(TextLogScan, OneMatchPerCallOrAllAtOnce) {
    Append(log, "start\n");
    // Marks the end of the log before the errors are added; without this call the next one would
    // be the first and would skip them.
    Search(log, state);
    Append(log, "error 1\nok\nerror 2\nerror 3\n");
    // A copy taken before any match is consumed, so that both ways of scanning start from the same
    // place.
    TTextLogPosition all = state;
    EXPECT_EQ(Search(log, state).line, "error 1");
    EXPECT_EQ(Search(log, state).line, "error 2");  // the file did not change: the scan goes on
    EXPECT_EQ(Search(log, state).line, "error 3");
    EXPECT_EQ(Search(log, state).found, 0);
    // With findAll one call passes over all three matches and returns the last, which leaves
    // nothing for the call after it.
    const Scan last = Search(log, all, "error", true);
    EXPECT_EQ(last.line, "error 3");
    EXPECT_EQ(Search(log, all, "error", true).found, 0);
}

TEST_F(TextLogScan, EmptyTruncatedReplacedAndMissingLogs) {
    Append(log, "");
    EXPECT_EQ(Search(log, state).found, 0);  // an empty log is marked at its start
    Append(log, "error first\n");
    EXPECT_EQ(Search(log, state).line, "error first");

    // Cleared and written again, shorter than the position: read from its start.
    Append(log, "padding padding padding\n");
    Search(log, state);
    // The log had 12 + 24 = 36 bytes with the position at 35, and the new content has just 18.
    std::ofstream(log, std::ios::binary | std::ios::trunc) << "error after clear\n";
    EXPECT_EQ(Search(log, state).line, "error after clear");

    // Rotated: a new file under the name, already longer than the old position.
    Append(log, "x\n");
    Search(log, state);
    std::filesystem::rename(log, log + ".1");
    // The new file has 22 + 201 = 223 bytes and the old position was 19, so the length alone would
    // not tell that the file was replaced.
    Append(log, "error in the new file\n" + std::string(200, 'y') + "\n");
    EXPECT_EQ(Search(log, state).line, "error in the new file");

    Scan missing;
    TTextLogPosition fresh;
    missing = Search(home.File("nope.log"), fresh);
    EXPECT_EQ(missing.found, -1);
    // The message gives the file name without its directory.
    EXPECT_EQ(missing.error, "File \"nope.log\" not found");
}

// A macro needs both percent signs, so "a%b" and the open "%dd" stay as they are, while two closed
// macros may stand side by side. With 2 as the second argument even a closed one is left alone.
TEST(FileNameMacros, DatedNames) {
    const TDateTime day = EncodeDate(2004, 3, 5) + EncodeTime(7, 8, 9);
    EXPECT_EQ(FileNameMacros("backup-%yyyy%-%mm%-%dd%.log", 1, day), "backup-2004-03-05.log");
    EXPECT_EQ(FileNameMacros("log%yyyymmdd%.txt", 0, day), "log20040305.txt");
    EXPECT_EQ(FileNameMacros("a%b", 0, day), "a%b");
    EXPECT_EQ(FileNameMacros("%yyyy%%mm%-%dd", 0, day), "200403-%dd");
    EXPECT_EQ(FileNameMacros("%yyyy%", 2, day), "%yyyy%");
}

class TextLogRuns : public nvtest::MonitorFixture {
protected:
    nvtest::TempHome home;
    std::string file = home.File("app.log");
    std::string old = home.File("app.log.seen");
    int runs = 0;

    // The base SetUp has to run first, since the monitor it provides receives the factory here.
    // The factory still creates the real test threads and just counts them.
    void SetUp() override {
        MonitorFixture::SetUp();
        monitor->SetThreadFactory([this](TCustomTest& t) {
            ++runs;
            return CreateTestThread(t);
        });
        Append(file, "boot\n");
    }
    TTextLogTest& AddTest(const std::string& lookFor, int alertMode) {
        // The cast is unchecked and holds only as long as method 37 creates a TTextLogTest.
        auto& t = static_cast<TTextLogTest&>(tests.Add("log", 37));
        t.Rec.File = file;
        t.Rec.LookFor = lookFor;
        t.Rec.AlertMode = static_cast<uint8_t>(alertMode);
        return t;
    }
    // Returns how many runs one tick started. Drain comes before the return, so the caller can
    // read the status and reply of a finished run.
    int TickAndWait() {
        const int before = runs;
        Tick();
        EXPECT_TRUE(Drain());
        return runs - before;
    }
};

TEST_F(TextLogRuns, AllEventsOneLinePerRunAndVerdictsBesideCheckLog) {
    TTextLogTest& t = AddTest("ERROR", 0);
    // Both sides must mark the end before the errors are appended, or they would not judge the
    // same lines.
    ASSERT_EQ(CheckLog(file, old, "ERROR"), 0);  // both start by marking the end
    ASSERT_EQ(TickAndWait(), 1);
    EXPECT_EQ(t.GetStatus(), 7);

    Append(file, "ERROR one\nquiet\nERROR two\nERROR three\n");
    EXPECT_EQ(CheckLog(file, old, "ERROR"), 2);  // CRITICAL
    clock.AddSeconds(61);  // due again
    // The clock stands still in this loop. A run that leaves matches behind sets RefreshNow, which
    // makes the test due at the next tick; the third run finds the last match, so no fourth one
    // follows.
    for (const char* expected : {"ERROR one", "ERROR two", "ERROR three"}) {
        ASSERT_EQ(TickAndWait(), 1) << expected;
        EXPECT_EQ(t.GetStatus(), 8);
        EXPECT_EQ(t.Reply, expected);
    }
    EXPECT_FALSE(t.RefreshNow);
    EXPECT_EQ(TickAndWait(), 0);

    Append(file, "all quiet\n");
    EXPECT_EQ(CheckLog(file, old, "ERROR"), 0);  // OK
    clock.AddSeconds(61);
    ASSERT_EQ(TickAndWait(), 1);
    EXPECT_EQ(t.GetStatus(), 7);
}

// In alert mode 1 a run reads through to the end and reports the last match, so the same tick time
// starts no second run. Once the interval has passed, "error c" is behind the position and the
// status returns to 7.
TEST_F(TextLogRuns, LastEventReportsTheNewestLineOnce) {
    TTextLogTest& t = AddTest("error", 1);
    ASSERT_EQ(TickAndWait(), 1);
    Append(file, "error a\nerror b\nerror c\n");
    clock.AddSeconds(61);
    ASSERT_EQ(TickAndWait(), 1);
    EXPECT_EQ(t.GetStatus(), 8);
    EXPECT_EQ(t.Reply, "error c");
    EXPECT_EQ(TickAndWait(), 0);
    clock.AddSeconds(61);
    ASSERT_EQ(TickAndWait(), 1);
    EXPECT_EQ(t.GetStatus(), 7);
}

class TextLogFrame : public ::testing::Test {
protected:
    nvtest::TempHome home;
    std::string file = home.File("app.log");

    void Prepare(TTextLogTest& t, const std::string& lookFor) {
        t.TestId = 1;
        // An AgentId of -1 runs the test locally.
        t.AgentId = -1;
        t.Rec.File = file;
        t.Rec.LookFor = lookFor;
    }
    // A first run, the lines appended, and the run that sees them.
    nvtest::FrameResult RunOn(TTextLogTest& t, const std::string& lines) {
        Append(file, "");
        nvtest::RunThroughFrame(t);
        Append(file, lines);
        return nvtest::RunThroughFrame(t);
    }
};

TEST_F(TextLogFrame, ReplyModesFiltersAndLookModes) {
    const std::string line = "12:00 node7 disk sda1 full\n";
    struct Case {
        const char* what;
        int replyMode, filter, r1, r2;
        std::string reply;
    } cases[] = {
        {"line", 0, 0, 0, 0, "12:00 node7 disk sda1 full"},
        {"start word", 0, 1, 2, 0, "node7"},
        {"end word 1", 0, 2, 1, 0, "full"},
        {"words 2..3", 0, 3, 2, 3, "node7 disk "},
        {"words reversed", 0, 3, 3, 2, ""},
        {"chars 5/3", 0, 4, 5, 3, "0 n"},
        {"size", 2, 0, 0, 0, ""},
        {"offset", 1, 0, 0, 0, ""},
    };
    for (const auto& c : cases) {
        // Each case needs a new file and a new test object: the expected size and offset count on
        // a log that holds nothing but "first\n" before the line.
        std::filesystem::remove(file);
        TTextLogTest t;
        Prepare(t, "disk");
        t.Rec.ReplyMode = static_cast<uint8_t>(c.replyMode);
        t.Rec.ReplyFilter = static_cast<uint8_t>(c.filter);
        t.Rec.ReplyRange1 = c.r1;
        t.Rec.ReplyRange2 = c.r2;
        Append(file, "first\n");
        const auto r = RunOn(t, line);
        EXPECT_EQ(r.Status, 8) << c.what;
        // The size and offset cases leave the table's reply empty and compute it here: 6 + 27 = 33
        // for the size, and 18 for the offset, the number of bytes before "disk".
        std::string want = c.reply;
        if (c.replyMode == 2) want = std::to_string(6 + line.size());
        if (c.replyMode == 1) want = std::to_string(5 + 1 + 12);  // from the first line's end, "disk" at 13
        EXPECT_EQ(r.Reply, want) << c.what;
    }

    std::filesystem::remove(file);
    TTextLogTest expr;
    Prepare(expr, "'disk' and not 'sdb'");
    // LookMode 1 reads LookFor as an expression that is judged line by line: the first line holds
    // "sdb" and is passed over, the second matches.
    expr.Rec.LookMode = 1;
    const auto e = RunOn(expr, "disk sdb full\ndisk sda full\n");
    EXPECT_EQ(e.Status, 8);
    EXPECT_EQ(e.Reply, "disk sda full");
}

TEST_F(TextLogFrame, VariablesDatedNamesAndMissingFiles) {
    UDVList.SetValue("word", "panic");
    TTextLogTest t;
    Prepare(t, "%udv_word%");
    t.Rec.UseMacros = true;
    const auto r = RunOn(t, "calm\nkernel panic\n");
    EXPECT_EQ(r.Status, 8);
    EXPECT_EQ(r.Reply, "kernel panic");
    // The variable list is shared by the whole program, so it is emptied before other tests can
    // see the value.
    UDVList.Clear();

    nvtest::SteppedClock fixed(EncodeDate(2026, 3, 2) + EncodeTime(9, 0, 0));
    SetClock(&fixed);
    // RunOn appends to this literal name while the test is given the macro form, so a match proves
    // that the date was filled in from the fixed clock.
    file = home.File("app-20260302.log");
    TTextLogTest dated;
    Prepare(dated, "error");
    dated.Rec.File = home.File("app-%yyyymmdd%.log");
    dated.Rec.FileMacros = true;
    const auto d = RunOn(dated, "error today\n");
    EXPECT_EQ(d.Status, 8);
    EXPECT_EQ(d.Reply, "error today");
    // The clock was installed by address and is a local object, so it must be removed before the
    // function returns.
    SetClock(nullptr);

    TTextLogTest missing;
    Prepare(missing, "error");
    missing.Rec.File = home.File("gone.log");
    const auto m = nvtest::RunThroughFrame(missing);
    EXPECT_EQ(m.Status, 3);
    EXPECT_EQ(m.Reply, "File \"gone.log\" not found");

    // A FIFO that no writer opens and a link to /dev/zero: Unknown at once, the reply naming the file.
    const auto fifo = nvtest::NoRegularFileAt(home.File("fifo.log"), true);
    ASSERT_TRUE(fifo->Ok());
    nvtest::NoRegularFileAt(home.File("zero.log"), false);
    for (const std::string& odd : {home.File("fifo.log"), home.File("zero.log")}) {
        TTextLogTest t;
        Prepare(t, "error");
        t.Rec.File = odd;
        // Opening a FIFO for reading normally waits for a writer, and /dev/zero has no end, so
        // reading either like a log could hang. The limit covers both runs and uses the steady
        // clock, which SetClock does not affect.
        const auto t0 = std::chrono::steady_clock::now();
        for (int run = 0; run < 2; ++run) {
            const auto o = nvtest::RunThroughFrame(t);
            EXPECT_EQ(o.Status, 3) << odd;
            EXPECT_EQ(o.Reply, NotRegularFileText(odd));
        }
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 1.0) << odd;
    }
}

TEST(TextLogAgent, RequestLinesAndReplies) {
    nvtest::FakeAgent agent("pw");
    TTextLogTest t;
    t.TestId = 1;
    t.AgentId = 3;
    t.Rec.File = "/var/log/app.log";
    // The line break has to travel percent-encoded, as "a%0D%0Ab", because the request is made of
    // lines; the reply's text is decoded the same way.
    t.Rec.LookFor = "a\r\nb";
    t.Rec.LookMode = 1;
    t.Rec.AlertMode = 0;
    t.Rec.MatchCase = true;
    // These values do not fit in 32 bits, so a narrowing on the way to the agent or back would
    // show.
    t.RunTime.Position = 5000000000;
    t.RunTime.Size = 6000000000;
    t.RunTime.Stamp = 133000000000000000;
    const std::map<int32_t, TAgentRecord> agents{{3, TAgentRecord{"127.0.0.1", agent.Port(), 3000, "pw"}}};

    agent.SetReply("TEST-TextLog", AgentRequestText("200 Ok", {"17", "disk%0D%0Afull", "1", "5000000100",
                                                               "6000000100", "133000000000000001", "6000000100"},
                                                    false));
    auto r = nvtest::RunThroughFrame(t, agents);
    ASSERT_EQ(agent.Requests().size(), 1u);
    EXPECT_EQ(agent.Requests()[0].Command, "TEST-TextLog");
    EXPECT_EQ(agent.Requests()[0].Params,
              (std::vector<std::string>{"/var/log/app.log", "a%0D%0Ab", "5000000000", "6000000000",
                                        "133000000000000000", "1", "0", "1", "0"}));
    EXPECT_EQ(agent.Requests()[0].Text.back(), '\r');
    EXPECT_EQ(r.Status, 8);
    EXPECT_EQ(r.Reply, "disk\r\nfull");
    EXPECT_TRUE(t.RefreshNow);
    // The fourth to sixth values of the reply replace the stored position, size and stamp, from
    // which the next request continues.
    EXPECT_EQ(t.RunTime.Position, 5000000100);
    EXPECT_EQ(t.RunTime.Size, 6000000100);
    EXPECT_EQ(t.RunTime.Stamp, 133000000000000001);

    t.Rec.ReplyMode = 2;
    t.Rec.AlertMode = 1;  // LastEvent: more lines do not ask for another run
    r = nvtest::RunThroughFrame(t, agents);
    EXPECT_EQ(agent.Requests()[1].Params[6], "1");
    EXPECT_EQ(r.Status, 8);
    EXPECT_EQ(r.Reply, "6000000100");
    // The agent gave the same reply as before and the flag was true after the first run, so false
    // here comes from the alert mode.
    EXPECT_FALSE(t.RefreshNow);

    agent.SetReply("TEST-TextLog", AgentRequestText("200 Ok", {"0", "", "0", "1", "2", "3", "4"}, false));
    r = nvtest::RunThroughFrame(t, agents);
    EXPECT_EQ(r.Status, 7);

    // A count that is not a number ends as status 3 with the conversion error as the reply, not as
    // "no match".
    agent.SetReply("TEST-TextLog", AgentRequestText("200 Ok", {"x1", "", "0", "1", "2", "3", "4"}, false));
    r = nvtest::RunThroughFrame(t, agents);
    EXPECT_EQ(r.Status, 3);
    EXPECT_EQ(r.Reply, "'x1' is not a valid integer value");
}
