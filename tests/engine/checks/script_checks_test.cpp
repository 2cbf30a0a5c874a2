// The script runner and the script test: ECMAScript in Qt's engine, the result text, the error lines,
// time-out, program stop and one script at a time.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/base/atomic_file.h"
#include "core/model/test_classes.h"
#include "engine/agent/agent_protocol.h"
#include "engine/probes/script_runner.h"
#include "tests/support/fake_agent.h"
#include "tests/support/frame_runner.h"
#include "tests/support/temp_home.h"
#include "tests/support/unopened_fifos.h"

using namespace nv;
using namespace nvtest;

namespace {

// The time-out is in milliseconds. The stop test passes 0, so that no time limit ends its endless
// script.
TScriptRec JScript(const std::string& text, int timeout = 10000) {
    TScriptRec rec;
    rec.Language = "JScript";
    rec.Script = text;
    rec.Timeout = timeout;
    return rec;
}

// Status 0 is not expected by any test here, so a run that left its status untouched is noticed.
struct Outcome {
    uint8_t status = 0;
    std::string reply, error;
};

// Runs a script on the calling thread and gathers its three results. A test is needed only where
// macros are to be replaced, and without a stop function only the script's end or the time-out
// finishes the run. The Qt application object has to exist first, and the first call decides which
// thread creates it.
Outcome RunScript(const TScriptRec& rec, const TCustomTest* test = nullptr, const ScriptStopFunction& stop = {}) {
    EnsureCoreApp();
    Outcome o;
    RunTestScript(test, rec, o.status, o.reply, o.error, stop);
    return o;
}

// The value goes between single quotes without escaping, so it must hold no single quote,
// backslash or line break.
std::string Returning(const std::string& value) { return "function performtest() { return '" + value + "'; }"; }

double SecondsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

const char kEndless[] = "function performtest() { for (;;) {} }";

}  // namespace

TEST(ScriptRunner, ResultTextsAndErrors) {
    // The returned text is split at its first colon: the part before it names the status in any
    // letter case, the rest is the reply. "BAD:a:b" gives 8 and "a:b". An unknown name such as
    // "maybe" gives 3 but keeps its reply and sets no error, while a result without a colon is an
    // error with no reply.
    const struct {
        std::string script, language;
        uint8_t status;
        std::string reply, error;
    } cases[] = {
        {Returning("ok:12 items"), "JScript", 7, "12 items", ""},
        {Returning("Host Is Alive:"), "JScript", 1, "", ""},
        {Returning("maybe:x"), "JScript", 3, "x", ""},
        {Returning("BAD:a:b"), "javascript", 8, "a:b", ""},
        {Returning("fine"), "JScript", 3, "", "Incorrect result value"},
        {"function performtest() { return 42; }", "JScript", 3, "", "Incorrect result value"},
        {Returning("ok:1"), "VBScript", 3, "", "VBScript is not available on this system"},
        {"var x = 1;", "JScript", 3, "", "The script has no function \"performtest\""},
    };
    for (const auto& c : cases) {
        auto rec = JScript(c.script);
        rec.Language = c.language;
        const auto o = RunScript(rec);
        EXPECT_EQ(o.status, c.status) << c.script;
        EXPECT_EQ(o.reply, c.reply) << c.script;
        EXPECT_EQ(o.error, c.error) << c.script;
    }
}

TEST(ScriptRunner, SyntaxAndThrownErrorsGiveTheSixLines) {
    auto o = RunScript(JScript("function performtest() {\n  var a = 1;\n  return 'ok:' + ) a;\n}\n"));
    EXPECT_EQ(o.status, 3);
    EXPECT_EQ(o.reply, "");
    // Only the start and the end of the message are compared. The description between them is
    // worded by the script engine and may differ from one Qt version to another.
    const std::string syntaxHead = "Error in script:\r\nError number\t:1\r\nSource      \t:SyntaxError\r\nDescription \t:";
    ASSERT_EQ(o.error.substr(0, syntaxHead.size()), syntaxHead) << o.error;
    const std::string syntaxTail = "\r\nText        \t:  return 'ok:' + ) a;\r\nLine        \t:3\r\nColumn      \t:0";
    // Must hold before the next line: with a shorter message the unsigned subtraction would wrap
    // around and substr would throw.
    ASSERT_GE(o.error.size(), syntaxTail.size());
    EXPECT_EQ(o.error.substr(o.error.size() - syntaxTail.size()), syntaxTail) << o.error;

    o = RunScript(JScript("function performtest() {\r\n  throw new RangeError('too far');\r\n}\r\n"));
    EXPECT_EQ(o.error, "Error in script:\r\nError number\t:2\r\nSource      \t:RangeError\r\nDescription \t:too far\r\n"
                       "Text        \t:  throw new RangeError('too far');\r\nLine        \t:2\r\nColumn      \t:0");
}

TEST(ScriptRunner, ScriptFileInQuotesAndMacros) {
    TempHome home;
    std::ofstream(home.File("s.js")) << Returning("ok:%TESTNAME%");
    TScriptRec rec = JScript("");
    rec.ExternalFile = true;
    rec.ScriptFile = "\"" + home.File("s.js") + "\"";
    TScriptTest test;
    test.Title = "web1";
    // The Script field is empty, so this reply comes from the file, whose name was given in
    // quotes. Without UseMacros the macro stays as it is written.
    EXPECT_EQ(RunScript(rec, &test).reply, "%TESTNAME%");
    rec.UseMacros = true;
    EXPECT_EQ(RunScript(rec, &test).reply, "web1");
    rec.ScriptFile = home.File("missing.js");
    const auto o = RunScript(rec, &test);
    EXPECT_EQ(o.status, 3);
    EXPECT_NE(o.error.find("missing.js"), std::string::npos) << o.error;
}

// The time-out bounds the script's run, not the reading of its file: a FIFO that no writer opens, a link
// to /dev/zero or a folder is refused at once by name, and a file larger than any script is not read.
TEST(ScriptRunner, ScriptFilesThatAreNoRegularFileOrTooLargeEndAtOnce) {
    TempHome home;
    const auto fifo = NoRegularFileAt(home.File("fifo.js"), true);
    ASSERT_TRUE(fifo->Ok());
    NoRegularFileAt(home.File("zero.js"), false);
    std::filesystem::create_directory(home.File("folder.js"));
    // A time-out of 3 seconds against a limit of 1 second below, so a refusal that merely came
    // from the time-out would fail the test.
    TScriptRec rec = JScript("", 3000);
    rec.ExternalFile = true;
    for (const std::string& name : {home.File("fifo.js"), home.File("zero.js"), home.File("folder.js")}) {
        rec.ScriptFile = "\"" + name + "\"";
        const auto t0 = std::chrono::steady_clock::now();
        const auto o = RunScript(rec);
        EXPECT_LT(SecondsSince(t0), 1.0) << name;
        EXPECT_EQ(o.status, 3) << name;
        EXPECT_EQ(o.reply, "") << name;
        EXPECT_EQ(o.error, "Cannot open file \"" + name + "\". " + NotRegularFileText(name));
    }
    // A script of exactly the largest size runs; one byte more is refused.
    const std::string script = Returning("ok:big");
    const std::string big = home.File("big.js");
    // Leading blanks mean nothing in JavaScript, so they bring the file to the exact limit while
    // the script stays valid. Binary mode keeps the byte count as computed.
    std::ofstream(big, std::ios::binary) << std::string(static_cast<size_t>(kMaxScriptFileSize) - script.size(), ' ')
                                         << script;
    rec.ScriptFile = big;
    auto o = RunScript(rec);
    EXPECT_EQ(o.status, 7) << o.error;
    EXPECT_EQ(o.reply, "big");
    // Appends the one byte that takes the file over the limit; the script itself is unchanged.
    std::ofstream(big, std::ios::binary | std::ios::app) << ' ';
    o = RunScript(rec);
    EXPECT_EQ(o.status, 3);
    EXPECT_EQ(o.error, "Cannot read file \"" + big + "\". A script file larger than 16 MB is not read");
}

TEST(ScriptRunner, HasNoFileOrProcessObjects) {
    // typeof gives "undefined" for a name that does not exist instead of throwing, so the four
    // words in a row show that none of these objects is there.
    const auto o = RunScript(JScript("function performtest() { return 'ok:' + typeof require + typeof process + "
                               "typeof XMLHttpRequest + typeof Qt; }"));
    EXPECT_EQ(o.reply, "undefinedundefinedundefinedundefined");
}

TEST(ScriptRunner, AnEndlessLoopEndsAtTheTimeout) {
    const auto t0 = std::chrono::steady_clock::now();
    const auto o = RunScript(JScript(kEndless, 500));
    EXPECT_EQ(o.status, 3);
    EXPECT_NE(o.error, "");
    EXPECT_LT(SecondsSince(t0), 5.0);
}

TEST(ScriptRunner, StopInterruptsTheRunningScriptAndReleasesTheWaiting) {
    // Atomic because this thread sets it while both script threads read it.
    std::atomic<bool> stop{false};
    const ScriptStopFunction stopped = [&] { return stop.load(); };
    Outcome first, second;
    const auto t0 = std::chrono::steady_clock::now();
    std::thread a([&] { first = RunScript(JScript(kEndless, 0), nullptr, stopped); });
    // Gives the endless script time to take the engine first. Were the second script to get in
    // before it, that one would finish with status 7 instead of waiting for its turn.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::thread b([&] { second = RunScript(JScript(Returning("ok:late"), 0), nullptr, stopped); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // By now the first script is looping and the second is waiting behind it. Neither has a time
    // limit, so both joins return only if the stop reaches the running script as well as the
    // waiting one.
    stop = true;
    a.join();
    b.join();
    EXPECT_LT(SecondsSince(t0), 3.0);
    EXPECT_EQ(first.status, 3);
    EXPECT_EQ(second.status, 3);
    EXPECT_NE(second.error, "");
}

TEST(ScriptRunner, TwoScriptsRunOneAfterTheOther) {
    // Each script keeps the engine busy for 400 ms; together they must take twice that.
    const auto rec = JScript("function performtest() { var end = Date.now() + 400; while (Date.now() < end) {} "
                             "return 'ok:' + Date.now(); }");
    Outcome a, b;
    // The application object belongs to the main thread, not to whichever script thread comes first.
    EnsureCoreApp();
    const auto t0 = std::chrono::steady_clock::now();
    std::thread ta([&] { a = RunScript(rec); });
    std::thread tb([&] { b = RunScript(rec); });
    ta.join();
    tb.join();
    // Twice 400 ms, less a little for rounding, as the script counts in whole milliseconds.
    EXPECT_GE(SecondsSince(t0), 0.79);
    EXPECT_EQ(a.status, 7);
    EXPECT_EQ(b.status, 7);
    // Each reply is the time at which that script ended. One after the other, the ends lie about
    // 400 ms apart; side by side they would nearly coincide. The order of the two threads is open,
    // hence the absolute value.
    const double ends = std::abs(std::stod(a.reply) - std::stod(b.reply));
    EXPECT_GE(ends, 390.0);
}

TEST(ScriptRunner, WaitFromTheMainThread) {
    EnsureCoreApp();
    uint8_t status = 0;
    std::string reply, error;
    // Called directly and not through RunScript, which is why the application object is ensured
    // above. "Bad contents" is a status name of two words and maps to 10.
    RunTestScriptWait(nullptr, JScript(Returning("Bad contents:x")), status, reply, error);
    EXPECT_EQ(status, 10);
    EXPECT_EQ(reply, "x");
    EXPECT_EQ(error, "");
}

TEST(ScriptTest, ThroughTheFrame) {
    TempHome home;
    TScriptTest t;
    t.TestId = 1;
    t.AgentId = -1;
    t.Title = "db2";
    t.Rec = JScript(Returning("ok:%TESTNAME% fine"));
    t.Rec.UseMacros = true;
    auto r = RunThroughFrame(t);
    EXPECT_EQ(r.Status, 7);
    EXPECT_EQ(r.Reply, "db2 fine");
    // The runner's error text does not reach the reply of a local run: the status is 3 and the
    // reply is empty. Through an agent, as the next test shows, the error becomes the reply.
    t.Rec.Language = "VBScript";
    r = RunThroughFrame(t);
    EXPECT_EQ(r.Status, 3);
    EXPECT_EQ(r.Reply, "");
}

TEST(ScriptTest, ThroughTheAgent) {
    TempHome home;
    FakeAgent agent("pw");
    const std::map<int32_t, TAgentRecord> agents{{3, TAgentRecord{"127.0.0.1", agent.Port(), 3000, "pw"}}};
    TScriptTest t;
    t.TestId = 1;
    t.AgentId = 3;
    t.Title = "h";
    t.Rec = JScript("function performtest() {\r\n return 'ok:%TESTNAME%';\r\n}", 2500);
    t.Rec.UseMacros = true;
    // line2 is what the agent sends after its "200 Ok" line. It is read like a script's own
    // result, with %0D%0A turned back into a line break first. "no colon" gives 3 with the error
    // text as the reply.
    const struct {
        std::string line2;
        uint8_t status;
        std::string reply;
    } cases[] = {
        {"bad:text", 8, "text"},
        {"Ok:two%0D%0Alines", 7, "two\r\nlines"},
        {"no colon", 3, "Incorrect result value"},
        {"strange:x", 3, "x"},
    };
    size_t n = 0;
    for (const auto& c : cases) {
        agent.SetReply("TEST-Script", AgentRequestText("200 Ok", {c.line2}, false));
        const auto r = RunThroughFrame(t, agents);
        EXPECT_EQ(r.Status, c.status) << c.line2;
        EXPECT_EQ(r.Reply, c.reply) << c.line2;
        ++n;
    }
    // One request for each case. The same n is compared again below to show that the refused
    // script files sent nothing more.
    ASSERT_EQ(agent.Requests().size(), n);
    EXPECT_EQ(agent.Requests()[0].Command, "TEST-Script");
    // The macro is replaced here, before sending, so the agent sees the title "h" and not
    // %TESTNAME%. The line breaks are escaped to keep the script in one parameter, followed by the
    // language and the time-out in milliseconds.
    EXPECT_EQ(agent.Requests()[0].Params,
              (std::vector<std::string>{"function performtest() {%0D%0A return 'ok:h';%0D%0A}", "JScript", "2500"}));
    // A script file that cannot be read is reported without asking the agent.
    t.Rec.ExternalFile = true;
    t.Rec.ScriptFile = home.File("none.js");
    const auto r = RunThroughFrame(t, agents);
    EXPECT_EQ(r.Status, 3);
    // rfind with position 0 can match only at the start, so this checks the prefix.
    EXPECT_EQ(r.Reply.rfind("Error: ", 0), 0u) << r.Reply;
    EXPECT_EQ(agent.Requests().size(), n);
    // Nor is one that is no regular file: refused at once by name, never waited on.
    const auto fifo = NoRegularFileAt(home.File("fifo.js"), true);
    ASSERT_TRUE(fifo->Ok());
    t.Rec.ScriptFile = home.File("fifo.js");
    const auto t0 = std::chrono::steady_clock::now();
    const auto refused = RunThroughFrame(t, agents);
    EXPECT_LT(SecondsSince(t0), 1.0);
    EXPECT_EQ(refused.Status, 3);
    EXPECT_EQ(refused.Reply,
              "Error: Cannot open file \"" + t.Rec.ScriptFile + "\". " + NotRegularFileText(t.Rec.ScriptFile));
    EXPECT_EQ(agent.Requests().size(), n);
}

// The script's macros are the test's own: its previous reply and status, its recurrences and statistics,
// here and in the text sent to an agent.
namespace {
// The macros are put into the text before the engine sees it, so the script compares two plain
// literals: on the first run '0' == '0' picks "bad:first". Later runs return the state, separated
// by bars.
const char kStateScript[] =
    "function performtest() { return '%RECURRENCES%' == '0' ? 'bad:first' : "
    "'ok:%REPLY%|%LASTSTATUS%|%LASTREPLY%|%RECURRENCES%|%TOTALTESTS%|%FAILEDCNT%'; }";
}  // namespace

TEST(ScriptTest, MacrosSeeTheTestsOwnState) {
    TempHome home;
    TScriptTest t;
    t.TestId = 1;
    t.AgentId = -1;
    t.Title = "state";
    t.Rec = JScript(kStateScript);
    t.Rec.UseMacros = true;
    auto r = RunThroughFrame(t);
    EXPECT_EQ(r.Status, 8);
    EXPECT_EQ(r.Reply, "first");
    // The same object must be run again, as its state is what is tested. After one bad run the
    // current reply is "first", the status before that was "Not tested" with an empty reply, and
    // there is one recurrence, one test and one failure.
    r = RunThroughFrame(t);
    EXPECT_EQ(r.Status, 7);
    EXPECT_EQ(r.Reply, "first|Not tested||1|1|1");
    r = RunThroughFrame(t);
    // %REPLY% is now the whole second reply, bars included, so the first six fields repeat it.
    // After them come the last status "Bad" and its reply "first". Recurrences is 1 again because
    // the status changed from bad to ok; the total is 2, and the failures stay at 1.
    EXPECT_EQ(r.Reply, "first|Not tested||1|1|1|Bad|first|1|2|1");
}

TEST(ScriptTest, TheAgentGetsTheScriptWithTheTestsState) {
    TempHome home;
    FakeAgent agent("pw");
    const std::map<int32_t, TAgentRecord> agents{{3, TAgentRecord{"127.0.0.1", agent.Port(), 3000, "pw"}}};
    TScriptTest t;
    t.TestId = 1;
    t.AgentId = 3;
    t.Title = "h";
    t.Rec = JScript("function performtest() {\r\n return 'ok:%REPLY%/%LASTSTATUS%/%RECURRENCES%';\r\n}", 2500);
    t.Rec.UseMacros = true;
    // The state is set by hand, as if the test had already run. %REPLY% takes the current reply,
    // while %LASTSTATUS% takes LastStatus, where 7 becomes "Ok", and not the current status 8.
    t.Status = 8;
    t.Reply = "was down";
    t.LastStatus = 7;
    t.Recurrences = 4;
    agent.SetReply("TEST-Script", AgentRequestText("200 Ok", {"ok:fine"}, false));
    const auto r = RunThroughFrame(t, agents);
    EXPECT_EQ(r.Status, 7);
    ASSERT_EQ(agent.Requests().size(), 1u);
    // The values are already in the text sent, so the agent needs to know nothing of the test's
    // history.
    EXPECT_EQ(agent.Requests()[0].Params[0],
              "function performtest() {%0D%0A return 'ok:was down/Ok/4';%0D%0A}");
}
