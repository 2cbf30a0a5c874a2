// The external program, plug-in, process and service tests through the real test-thread frame: real
// programs started here, counted beside pgrep, and services from an in-memory manager.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "core/model/test_classes.h"
#include "core/settings/settings_helpers.h"
#include "engine/agent/agent_protocol.h"
#include "engine/probes/external_program.h"
#include "engine/probes/process_list.h"
#include "engine/probes/service_query.h"
#include "platform/fake_service_control.h"
#include "tests/support/child_process.h"
#include "tests/support/fake_agent.h"
#include "tests/support/frame_runner.h"
#include "tests/support/temp_home.h"

using namespace nv;
using namespace nvtest;

namespace {

// Builds a fresh record for each case, so no setting leaks from one case to the next. AgentId -1
// makes the frame run the test on this machine; the agent tests below use 3 and pass a matching
// agent map. The caller still has to fill in Rec.
template <class T>
std::unique_ptr<T> NewTest() {
    auto t = std::make_unique<T>();
    t->TestId = 1;
    t->AgentId = -1;
    t->Title = "local";
    return t;
}

// A file that does not exist reads as an empty string, so a script that wrote nothing shows up as
// a failed comparison and not as an exception.
std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// An executable shell script in the folder.
std::string Script(const TempHome& home, const std::string& name, const std::string& body) {
    const std::string path = home.File(name);
    // The temporary stream closes at the end of this statement, so the whole text is in the file
    // before the script is made executable and started.
    std::ofstream(path) << "#!/bin/sh\n" << body;
    ::chmod(path.c_str(), 0755);
    return path;
}

// A copy of sleep under a name no other process has, so that pgrep and the counter see only ours.
std::string UniqueSleep(const TempHome& home, const std::string& stem) {
    // Keep the stem short: Linux cuts process names to 15 characters, and pgrep -x compares that
    // cut name. With up to five digits from the process id, "nvproc" gives at most 11 characters,
    // which still fits.
    const std::string name = stem + std::to_string(::getpid() % 100000);
    // This overload throws if the target exists, so a stem can be used once per folder.
    std::filesystem::copy_file("/bin/sleep", home.File(name));
    ::chmod(home.File(name).c_str(), 0755);
    return name;
}

// Live processes of that name (a killed orphan may stay a zombie until the container's init reaps it).
int Pgrep(const std::string& name) {
    // -c prints the count, -x wants the whole name to match, and the state list leaves out Z, the
    // zombies. With no match pgrep still prints 0 (and exits with 1, which is ignored here), so
    // stoi has a number to read. If pgrep gives no output at all, stoi throws and the test fails.
    const auto r = RunProgram({"/usr/bin/pgrep", "-c", "-x", "-r", "D,R,S,T,t", name});
    return std::stoi(r.Output);
}

}  // namespace

TEST(ExternalProgramTest, ExitCodesAgainstTheConditions) {
    TempHome home;
    const std::string exit3 = Script(home, "exit3.sh", "exit 3\n");
    // A process hands back only the low eight bits of its exit status, so -1 arrives as 255. The
    // inner quotes keep the Python code together as one argument.
    const std::string exitMinus1 = "python3 -c \"import sys; sys.exit(-1)\"";  // exit(-1): 255
    // The condition describes the bad case: when it holds the status is 8, otherwise 7. For
    // example, exit code 3 with condition 1 (more than) and level 0 gives 3 > 0, so 8; with level
    // 3 it gives 7, as equal is not more. The reply is the exit code in both cases.
    struct Case {
        std::string commandLine;
        int condition;
        // Signed in the record although the comparison is unsigned: -1 acts as 4294967295, so 255
        // is less than it and condition 0 gives 8.
        int32_t errorLevel;
        uint8_t status;
        const char* reply;
    } cases[] = {
        {"/bin/true", 0, 0, 7, "0"},       {"/bin/true", 0, 3, 8, "0"},    // less than
        {"/bin/true", 1, 0, 7, "0"},       {exit3, 1, 0, 8, "3"},          // more than
        {exit3, 1, 3, 7, "3"},             {exit3, 2, 3, 8, "3"},          // equal to
        {exit3, 2, 0, 7, "3"},             {exit3, 3, 3, 7, "3"},          // different from
        {"/bin/true", 3, 3, 8, "0"},       {exitMinus1, 1, 0, 8, "255"},
        {exitMinus1, 0, 3, 7, "255"},      {exitMinus1, 2, 255, 8, "255"},
        // The level is compared unsigned: -1 is the largest value there is.
        {exitMinus1, 0, -1, 8, "255"},     {exitMinus1, 1, -1, 7, "255"},
    };
    for (const auto& c : cases) {
        auto t = NewTest<TExternalProgTest>();
        t->Rec.CommandLine = c.commandLine;
        t->Rec.Condition = static_cast<uint8_t>(c.condition);
        t->Rec.ErrorLevel = c.errorLevel;
        const auto r = RunThroughFrame(*t);
        EXPECT_EQ(r.Status, c.status) << c.commandLine << " " << c.condition << " " << c.errorLevel;
        EXPECT_EQ(r.Reply, c.reply) << c.commandLine;
    }
}

TEST(ExternalProgramTest, AMissingProgramIsUnknown) {
    TempHome home;
    auto t = NewTest<TExternalProgTest>();
    // Without a started program there is no exit code to hold against the condition, so the result
    // is 3 with no reply, and not a made-up code such as the 127 of a shell.
    t->Rec.CommandLine = home.File("no-such-program") + " x";
    const auto r = RunThroughFrame(*t);
    EXPECT_EQ(r.Status, 3);
    EXPECT_EQ(r.Reply, "");
}

TEST(ExternalProgramTest, RunsInTheProgramFolderWithArgumentsNoShellSees) {
    TempHome home;
    // where.out and args.out are relative names, so they land in the folder the program is started
    // in. The script records that folder, the number of its arguments and the first one.
    const std::string args = Script(home, "args.sh", "pwd > where.out\nprintf '%s\\n' \"$#\" \"$1\" > args.out\n");
    auto t = NewTest<TExternalProgTest>();
    // Both parts are quoted. Split properly, the script gets one argument, "a; touch x"; split at
    // each blank it would get three, and args.out would start with 3.
    t->Rec.CommandLine = "\"" + args + "\" \"a; touch x\"";
    const auto r = RunThroughFrame(*t);
    EXPECT_EQ(r.Status, 7);
    EXPECT_EQ(r.Reply, "0");
    std::string folder = ProgramFolder();
    // ProgramFolder ends with a separator, while pwd prints the folder without one.
    folder.pop_back();
    EXPECT_EQ(Slurp(home.File("where.out")), std::filesystem::canonical(folder).string() + "\n");
    EXPECT_EQ(Slurp(home.File("args.out")), "1\na; touch x\n");
    EXPECT_FALSE(std::filesystem::exists(home.File("x")));
}

TEST(ExternalProgramTest, KillAfterEndsTheWholeProcessGroup) {
    TempHome home;
    const std::string child = UniqueSleep(home, "nvkid");
    // The shell starts the copy in the background and waits for it, so two processes are alive
    // when the time runs out. Ending only the shell would leave the sleep running, which the last
    // check would count as 1. The copy is found through $0, whatever the working folder is.
    const std::string script = Script(home, "spawner.sh", "\"$(dirname \"$0\")/" + child + "\" 10 &\nwait\n");
    auto t = NewTest<TExternalProgTest>();
    t->Rec.CommandLine = script;
    t->Rec.UseKillAfter = true;
    // In seconds; the agent test below shows the same 5 sent as 5000 milliseconds.
    t->Rec.KillAfter = 5;
    const auto started = std::chrono::steady_clock::now();
    const auto r = RunThroughFrame(*t);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(r.Status, 3);
    EXPECT_EQ(r.Reply, "");
    // The lower bound shows that the program was given its time. The upper one stays under the 10
    // seconds of the sleep, so a run that merely waited for the child to end cannot pass.
    EXPECT_GE(seconds, 4.9);
    EXPECT_LT(seconds, 8.0);
    EXPECT_EQ(Pgrep(child), 0);
}

TEST(ExternalProgramTest, StopEndsTheWaitAndTheProgramRunsOn) {
    TempHome home;
    const std::string script = Script(home, "late.sh", "sleep 1\ntouch \"$(dirname \"$0\")/done\"\n");
    const auto started = std::chrono::steady_clock::now();
    // The 0 sets no kill time and the null pointer no other user, so the callback alone can end
    // the wait early. It turns true after 200 ms, while the script needs a full second.
    const auto run = RunExternalProgram(script, home.Path(), 0, nullptr, [&] {
        return std::chrono::steady_clock::now() - started > std::chrono::milliseconds(200);
    });
    EXPECT_TRUE(run.started);
    EXPECT_FALSE(run.finished);
    // Returning within 900 ms, before the script's sleep is over, means that the stop ended the
    // wait. That is also why the file "done" cannot exist yet on the next line.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(900));
    EXPECT_FALSE(std::filesystem::exists(home.File("done")));
    // Up to 5 seconds of polling for the file. It appears only if the script was left alive after
    // the wait was given up.
    for (int i = 0; i < 50 && !std::filesystem::exists(home.File("done")); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(std::filesystem::exists(home.File("done")));
}

TEST(ExternalProgramTest, ASignalledEndIs128PlusTheSignal) {
    TempHome home;
    // $$ is the shell's own process id, so the script dies of SIGTERM (15) and not of an exit
    // call. The run still counts as finished, with exit code 128 + 15 = 143.
    const std::string script = Script(home, "killself.sh", "kill -TERM $$\n");
    const auto run = RunExternalProgram(script, home.Path(), 0, nullptr, {});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 128u + 15u);
}

TEST(ExternalProgramTest, RunsAsTheLogonUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "switching to another user needs root";
    TempHome home;
    ::chmod(home.Path().c_str(), 0777);
    // The script writes its user id next to itself. The folder was opened to everyone just before,
    // because the other user must be able to reach the script and create uid.out there.
    const std::string script = Script(home, "who.sh", "id -u > \"$(dirname \"$0\")/uid.out\"\n");
    const UserToken nobody{65534, 65534};
    const auto run = RunExternalProgram(script, home.Path(), 0, &nobody, {});
    ASSERT_TRUE(run.finished) << run.errorText;
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(Slurp(home.File("uid.out")), "65534\n");
}

TEST(PlugInTest, IsUnknownWithAnEmptyReply) {
    TempHome home;
    auto t = NewTest<TDLLTest>();
    t->Rec.DLLFile = "anything.so";
    const auto r = RunThroughFrame(*t);
    EXPECT_EQ(r.Status, 3);
    EXPECT_EQ(r.Reply, "");
}

TEST(ProcessTest, CountFlagsBesidePgrep) {
    TempHome home;
    const std::string name = UniqueSleep(home, "nvproc");
    std::vector<std::unique_ptr<ChildServer>> running;
    // Each copy sleeps for 30 seconds, long enough to outlast all the cases, and the vector holds
    // the four objects until the test ends.
    for (int i = 0; i < 4; ++i) running.push_back(std::make_unique<ChildServer>(std::vector<std::string>{home.File(name), "30"}));
    // An assertion, because every expected status and reply below is worked out from exactly four
    // processes.
    ASSERT_EQ(Pgrep(name), 4);
    EXPECT_EQ(CountProcesses("", name, "", ""), 4);
    // Both bounds are inclusive and a bound whose flag is off is ignored. With four running, a
    // maximum of 4 gives 7 and a maximum of 3 gives 8; a minimum of 9 that is not switched on does
    // no harm.
    struct Case {
        bool useMin;
        int min;
        bool useMax;
        int max;
        uint8_t status;
    } cases[] = {
        {true, 1, true, 3, 8},  {true, 1, true, 4, 7}, {true, 5, false, 0, 8}, {true, 4, false, 0, 7},
        {false, 0, true, 3, 8}, {false, 9, true, 4, 7}, {false, 0, false, 0, 7},
    };
    for (const auto& c : cases) {
        auto t = NewTest<TProcessTest>();
        t->Rec.Process = name;
        t->Rec.UseMinCount = c.useMin;
        t->Rec.MinCount = static_cast<uint16_t>(c.min);
        t->Rec.UseMaxCount = c.useMax;
        t->Rec.MaxCount = static_cast<uint16_t>(c.max);
        const auto r = RunThroughFrame(*t);
        EXPECT_EQ(r.Status, c.status) << c.useMin << c.min << c.useMax << c.max;
        EXPECT_EQ(r.Reply, "4");
    }
    // None running: 0, which the minimum catches.
    auto none = NewTest<TProcessTest>();
    // No process has this longer name. Zero is a real count with the reply "0", unlike the remote
    // case below, where nothing could be counted and the reply is empty.
    none->Rec.Process = name + "x";
    none->Rec.UseMinCount = true;
    none->Rec.MinCount = 1;
    auto r = RunThroughFrame(*none);
    EXPECT_EQ(r.Status, 8);
    EXPECT_EQ(r.Reply, "0");
    // Another computer cannot be counted from here.
    auto remote = NewTest<TProcessTest>();
    remote->Rec.Process = name;
    // The top-level domain .invalid is reserved and does not resolve, so no real computer can
    // answer to this name.
    remote->Rec.Computer = "elsewhere.invalid";
    r = RunThroughFrame(*remote);
    EXPECT_EQ(r.Status, 3);
    EXPECT_EQ(r.Reply, "");
}

namespace {

// Hands the program's look-ups a control that forwards to one shared fake manager.
class SharedFake : public ServiceControl {
public:
    // The factory must give away a new object for each look-up, while the tests need one manager
    // whose state they can change. This wrapper is what gets given away, and the fake stays with
    // the fixture.
    explicit SharedFake(FakeServiceControl& fake) : fake_(fake) {}
    void Start(const std::string& s) override { fake_.Start(s); }
    void Stop(const std::string& s) override { fake_.Stop(s); }
    ServiceStatus Query(const std::string& s) override { return fake_.Query(s); }
    void Enable(const std::string& s) override { fake_.Enable(s); }
    void Disable(const std::string& s) override { fake_.Disable(s); }
    std::vector<ServiceListEntry> List() override { return fake_.List(); }

private:
    // Not owned: the fake must outlive every wrapper made for it.
    FakeServiceControl& fake_;
};

// Puts the fake manager behind the service look-ups for the length of one test. Since each look-up
// gets a wrapper around the same fake, a change such as managerDown takes effect from the next
// call.
class ServiceChecks : public ::testing::Test {
protected:
    void SetUp() override {
        fake.services["cron.service"] = {true, SERVICE_RUNNING, 0};
        fake.services["idle.service"] = {false, SERVICE_STOPPED, 0};
        fake.descriptions["cron.service"] = "Regular background program processing daemon";
        // The lambda notes which computer was asked for and captures this, so it must not stay
        // installed longer than the fixture lives.
        SetServiceControlFactory([this](const std::string& computer) {
            computers.push_back(computer);
            return std::make_unique<SharedFake>(fake);
        });
    }
    // Takes back the factory that points into this fixture; left in place, a later look-up would
    // use a destroyed object.
    void TearDown() override { SetServiceControlFactory({}); }

    FrameResult Run(const std::string& service, const std::string& computer = "") {
        auto t = NewTest<TServiceTest>();
        t->Rec.Service = service;
        t->Rec.Computer = computer;
        return RunThroughFrame(*t);
    }

    TempHome home;
    FakeServiceControl fake;
    // The computer names in the order they were asked for; back() is the latest.
    std::vector<std::string> computers;
};

}  // namespace

TEST_F(ServiceChecks, RunningStoppedMissingAndManagerDown) {
    // The bare name finds "cron.service". The reply is a measured time, so only its form can be
    // checked.
    auto r = Run("cron");
    EXPECT_EQ(r.Status, 7);
    EXPECT_TRUE(std::regex_match(r.Reply, std::regex("[0-9]+ ms"))) << r.Reply;
    EXPECT_EQ(Run("idle").Status, 8);
    EXPECT_EQ(Run("nothing-here").Status, 8);
    r = Run("cron", "far.example");
    EXPECT_EQ(computers.back(), "far.example");
    // Stays set for the rest of the test, so it comes last. A service that is stopped or missing
    // is a known bad state (8); a manager that does not answer leaves the state unknown (3).
    fake.managerDown = true;
    r = Run("cron");
    EXPECT_EQ(r.Status, 3);
    EXPECT_EQ(r.Reply, "");
}

TEST_F(ServiceChecks, InterrogateGivesTheErrorNumbersAndWhetherTheManagerAnswered) {
    // Starts false so that the first check shows it being set. By the manager-down call it is true
    // from the calls before, so that check shows it being cleared too.
    bool opened = false;
    EXPECT_EQ(InterrogateService("", "cron", opened), 0);
    EXPECT_TRUE(opened);
    EXPECT_EQ(InterrogateService("", "idle", opened), kServiceErrorNotActive);
    EXPECT_TRUE(opened);
    EXPECT_EQ(InterrogateService("", "missing", opened), kServiceErrorNotFound);
    EXPECT_TRUE(opened);
    // A name with a slash is reported as not found, with the manager still counted as reached.
    EXPECT_EQ(InterrogateService("", "bad/name", opened), kServiceErrorNotFound);
    EXPECT_TRUE(opened);
    fake.managerDown = true;
    EXPECT_NE(InterrogateService("", "cron", opened), 0);
    EXPECT_FALSE(opened);
    EXPECT_NE(ServiceLastErrorText(), "");
}

TEST_F(ServiceChecks, EnumServicesByFlags) {
    // The old entry shows that the list is replaced and not added to.
    std::vector<std::string> lines{"old"};
    // The flags are bits: 2 adds the type, 4 the state and 8 the description, in that order, each
    // after a tab. The name is there in every case, even without bit 1. 15 sets all four bits. A
    // service without a description keeps its trailing tab, so the number of columns stays the
    // same.
    const struct {
        int flags;
        std::vector<std::string> lines;
    } cases[] = {
        {1, {"cron.service", "idle.service"}},
        {2, {"cron.service\tWIN32 OWN_PROCESS", "idle.service\tWIN32 OWN_PROCESS"}},
        {4, {"cron.service\tRUNNING", "idle.service\tSTOPPED"}},
        {8, {"cron.service\tRegular background program processing daemon", "idle.service\t"}},
        {15, {"cron.service\tWIN32 OWN_PROCESS\tRUNNING\tRegular background program processing daemon",
              "idle.service\tWIN32 OWN_PROCESS\tSTOPPED\t"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EnumServices("", &lines, c.flags), 0);
        EXPECT_EQ(lines, c.lines) << c.flags;
    }
    fake.managerDown = true;
    EXPECT_NE(EnumServices("", &lines, 1), 0);
}

TEST(ServiceTexts, StatesAndTypes) {
    // 0 and 8 lie just outside the known range of 1 to 7.
    const std::pair<int, const char*> states[] = {{1, "STOPPED"},          {2, "START PENDING"}, {3, "STOP PENDING"},
                                                  {4, "RUNNING"},          {5, "CONTINUE PENDING"},
                                                  {6, "PAUSE PENDING"},    {7, "PAUSED"},        {0, "unknown"},
                                                  {8, "unknown"}};
    for (const auto& [state, text] : states) EXPECT_EQ(ServiceStateText(state), text);
    // The type is matched as a whole value and not bit by bit: 272 is 256 + 16 and 3 is 1 + 2, yet
    // both are unknown.
    const std::pair<int, const char*> types[] = {{1, "KERNEL DRIVER"},       {2, "FILE SYSTEM DRIVER"},
                                                 {4, "ADAPTER"},             {8, "RECOGNIZER DRIVER"},
                                                 {16, "WIN32 OWN_PROCESS"},  {32, "WIN32 SHARE_PROCESS"},
                                                 {256, "INTERACTIVE PROCESS"}, {272, "unknown"}, {3, "unknown"}};
    for (const auto& [type, text] : types) EXPECT_EQ(ServiceTypeText(type), text);
}

TEST(ProgramChecksAgent, RequestLinesAndReplies) {
    TempHome home;
    FakeAgent agent("pw");
    // The key 3 is what the tests carry as AgentId, and the password matches the one the fake
    // agent was made with. The agent keeps its requests in order, so the indexes 0 to 4 below
    // follow the order of the runs; a run added in between shifts them.
    const std::map<int32_t, TAgentRecord> agents{{3, TAgentRecord{"127.0.0.1", agent.Port(), 3000, "pw"}}};

    TExternalProgTest ext;
    ext.TestId = 1;
    ext.AgentId = 3;
    ext.Rec.CommandLine = "check.exe -x";
    ext.Rec.Condition = 2;
    ext.Rec.ErrorLevel = 3;
    ext.Rec.WindowMode = 1;
    ext.Rec.UseKillAfter = true;
    ext.Rec.KillAfter = 5;
    agent.SetReply("TEST-ExternalPrg", AgentRequestText("200 Ok", {"3"}, false));
    auto r = RunThroughFrame(ext, agents);
    ASSERT_EQ(agent.Requests().size(), 1u);
    EXPECT_EQ(agent.Requests()[0].Command, "TEST-ExternalPrg");
    // The condition and the level are not sent. The agent returns just the exit code, and it is
    // judged here: 3 equals level 3 under condition 2, so the status is 8.
    EXPECT_EQ(agent.Requests()[0].Params, (std::vector<std::string>{"check.exe -x", ProgramFolder(), "1", "5000"}));
    EXPECT_EQ(r.Status, 8);
    EXPECT_EQ(r.Reply, "3");
    // KillAfter still holds 5, but with the flag off a 0 is sent.
    ext.Rec.UseKillAfter = false;
    agent.SetReply("TEST-ExternalPrg", AgentRequestText("200 Ok", {"x1"}, false));
    r = RunThroughFrame(ext, agents);
    EXPECT_EQ(agent.Requests()[1].Params[3], "0");
    EXPECT_EQ(r.Status, 3);
    EXPECT_NE(r.Reply, "");  // the conversion error

    TProcessTest proc;
    proc.TestId = 2;
    proc.AgentId = 3;
    proc.Rec.Computer = "srv";
    proc.Rec.Process = "httpd";
    proc.Rec.Username = "u";
    proc.Rec.Password = "p";
    proc.Rec.UseMinCount = proc.Rec.UseMaxCount = true;
    proc.Rec.MinCount = 1;
    proc.Rec.MaxCount = 3;
    agent.SetReply("TEST-Process", AgentRequestText("200 Ok", {"4"}, false));
    r = RunThroughFrame(proc, agents);
    // The user name and password are filled in, yet they go out empty until UseUser is set. The
    // agent's count of 4 is above the maximum of 3, so the status is 8.
    EXPECT_EQ(agent.Requests()[2].Params, (std::vector<std::string>{"srv", "httpd", "", ""}));
    EXPECT_EQ(r.Status, 8);
    EXPECT_EQ(r.Reply, "4");
    proc.Rec.UseUser = true;
    agent.SetReply("TEST-Process", AgentRequestText("200 Ok", {"2"}, false));
    r = RunThroughFrame(proc, agents);
    EXPECT_EQ(agent.Requests()[3].Params, (std::vector<std::string>{"srv", "httpd", "u", "p"}));
    EXPECT_EQ(r.Status, 7);
    EXPECT_EQ(r.Reply, "2");

    TServiceTest svc;
    svc.TestId = 3;
    svc.AgentId = 3;
    svc.Rec.Computer = "srv";
    svc.Rec.Service = "cron";
    // The agent answers 1 for a running service and 0 for one that is not. The number only decides
    // the status; the reply is still a time in milliseconds.
    agent.SetReply("TEST-Service", AgentRequestText("200 Ok", {"1"}, false));
    r = RunThroughFrame(svc, agents);
    EXPECT_EQ(agent.Requests()[4].Params, (std::vector<std::string>{"srv", "cron", "", ""}));
    EXPECT_EQ(r.Status, 7);
    EXPECT_TRUE(std::regex_match(r.Reply, std::regex("[0-9]+ ms"))) << r.Reply;
    agent.SetReply("TEST-Service", AgentRequestText("200 Ok", {"0"}, false));
    r = RunThroughFrame(svc, agents);
    EXPECT_EQ(r.Status, 8);
}
