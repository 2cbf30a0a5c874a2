// Processes and processor load of this computer (/proc) and of another one (snmpd on loopback), the CPU
// test and the performance-counter test, judged beside check_procs, snmpget, python3-psutil, pmval and
// check_load; the agent forms of both tests against the fake agent.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

#include "core/base/exceptions.h"
#include "core/model/test_classes.h"
#include "core/settings/settings.h"
#include "engine/checks/cpu_test_thread.h"
#include "engine/probes/cpu_usage.h"
#include "engine/probes/perf_counters.h"
#include "engine/probes/process_list.h"
#include "tests/support/child_process.h"
#include "tests/support/fake_agent.h"
#include "tests/support/frame_runner.h"
#include "tests/support/pmcd_server.h"
#include "tests/support/snmp_servers.h"
#include "tests/support/temp_home.h"

using namespace nv;
using namespace nvtest;

namespace {

// The key under which Agents() files the fake agent; a test whose AgentId is this number is sent
// there, while -1 runs it on this computer.
constexpr int32_t kAgentId = 4;

template <class T>
std::unique_ptr<T> NewTest(int method) {
    auto t = std::make_unique<T>();
    t->TestId = method;
    t->AgentId = -1;
    return t;
}

std::map<int32_t, TAgentRecord> Agents(const FakeAgent& agent) {
    return {{kAgentId, TAgentRecord{"127.0.0.1", agent.Port(), 3000, ""}}};
}

// Copies of /bin/sleep under a chosen name, running until the object goes.
class NamedSleepers {
public:
    NamedSleepers(const std::string& name, int count) : dir_(MakeTempFolder("norvane-procs")) {
        const std::string program = dir_ + "/" + name;
        // A real copy, not a symbolic link: /proc/<pid>/exe resolves links and would show the name
        // of the original program.
        std::filesystem::copy_file("/bin/sleep", program);
        for (int i = 0; i < count; ++i)
            children_.push_back(std::make_unique<ChildServer>(std::vector<std::string>{program, "120"}));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // exec done: /proc shows the new name
    }
    // The processes go before the folder that holds their program. The error_code overload keeps a
    // failed removal from throwing out of the destructor.
    ~NamedSleepers() {
        children_.clear();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

private:
    std::string dir_;
    std::vector<std::unique_ptr<ChildServer>> children_;
};

// Counts by command name with the monitoring plugin as an independent judge: ": 4 processes" gives
// 4. A missing plugin gives -2 and output without a count -3, both different from the -1 that
// CountProcesses returns on failure.
int CheckProcsCount(const std::string& name) {
    const std::string plugin = PluginPath("check_procs");
    if (plugin.empty()) return -2;
    const ProgramResult r = RunProgram({plugin, "-C", name});
    std::smatch m;
    static const std::regex count(R"(: (\d+) process)");
    return std::regex_search(r.Output, m, count) ? std::stoi(m[1]) : -3;
}

// A sequence of /proc/stat texts for the CPU reader, with no wait between two samples.
struct StatSequence {
    // Installs a reader that hands out the given texts in order, one per call, and sets the time
    // between samples to 0. The reader holds this object's address, so the object must outlive the
    // measurements made with it.
    explicit StatSequence(std::vector<std::string> samples) : texts(samples.begin(), samples.end()) {
        SetProcStatReader([this] {
            std::lock_guard<std::mutex> g(lock);
            // Asking for more samples than the case provides is an error, so an unexpected extra
            // measurement cannot pass unnoticed.
            if (texts.empty()) throw Exception("no more samples");
            std::string t = texts.front();
            texts.pop_front();
            return t;
        });
        TSettings s;
        s.Misc.CPUTimeSpan = 0;
        PublishSettings(s);
    }
    ~StatSequence() {
        // Takes out the reader before lock and texts are destroyed, and puts default settings back
        // for the tests that follow.
        SetProcStatReader({});
        PublishSettings(TSettings());
    }
    std::mutex lock;
    std::deque<std::string> texts;
};

// "cpu" with user and idle jiffies (one CPU).
std::string Stat(uint64_t user, uint64_t idle) {
    // The columns of /proc/stat are user, nice, system, idle and so on; only the first and fourth
    // are filled. The total row and the cpu0 row are equal, so reading either gives the same load.
    return "cpu  " + std::to_string(user) + " 0 0 " + std::to_string(idle) + " 0 0 0 0 0 0\ncpu0 " +
           std::to_string(user) + " 0 0 " + std::to_string(idle) + " 0 0 0 0 0 0\n";
}

}  // namespace

TEST(ProcessCount, HereThroughSnmpdAndByCheckProcsAgree) {
    // The process id keeps the name apart from those of other runs. It has at most 3 + 5 + 1 = 9
    // characters, below the kernel's limit of 15, so it is not cut.
    const std::string shortName = "nvp" + std::to_string(::getpid() % 100000) + "q";
    // Adding 100000 keeps the number at six digits whatever the process id: 1234 gives 101234. The
    // length is therefore fixed at 6 + 6 + 8 = 20.
    const std::string longName = "nvlong" + std::to_string(100000 + ::getpid() % 100000) + "abcdefgh";  // 20
    ASSERT_EQ(longName.size(), 20u);
    // The kernel keeps 15 characters of a program's name, here "nvlong", the six digits and "abc".
    // The process id part survives the cut, so the short form still picks out only these copies.
    const std::string comm = longName.substr(0, 15);
    NamedSleepers a(shortName, 4), b(longName, 4);
    SnmpAgent snmpd;  // started after the programs: its process table is read fresh
    ASSERT_TRUE(snmpd.Ok()) << snmpd.Log();

    EXPECT_EQ(CountProcesses("", shortName, "", ""), 4);
    std::string upper = shortName;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(CountProcesses("", upper, "", ""), 4) << "upper case counts the same";
    EXPECT_EQ(CheckProcsCount(shortName), 4);
    EXPECT_EQ(CountProcesses(snmpd.Address(), shortName, "", ""), 4);
    EXPECT_EQ(CountProcesses(snmpd.Address(), upper, "", ""), 4);

    // Over 15 characters: the executable's name counts here; the kernel's cut name counts everywhere.
    EXPECT_EQ(CountProcesses("", longName, "", ""), 4);
    EXPECT_EQ(CountProcesses("", comm, "", ""), 4);
    EXPECT_EQ(CheckProcsCount(comm), 4);
    EXPECT_EQ(CountProcesses(snmpd.Address(), comm, "", ""), 4);

    // No agent listens on this port. The result is -1, not 0, so a computer that cannot be asked
    // is not mistaken for one without such processes.
    EXPECT_EQ(CountProcesses("127.0.0.1:" + std::to_string(ClosedUdpPort()), shortName, "", ""), -1);
}

TEST(ProcessCount, SnmpV3UserWithTheConnectFlag) {
    // snmpd that answers only the SNMPv3 user (authentication with SHA), not the community "public".
    const std::string dir = MakeTempFolder("norvane-snmpd-v3");
    std::filesystem::create_directories(dir + "/persist");
    // No community is configured, so a v2c request has nothing to match. The persistent folder,
    // where snmpd keeps its user data, lies inside the temporary one and leaves the system's own
    // untouched.
    std::ofstream(dir + "/snmpd.conf") << "createUser nvwatcher SHA nvsecret123\nrouser nvwatcher auth\n"
                                       << "[snmp] persistentDir " << dir << "/persist\n";
    const int port = ClosedUdpPort();
    std::optional<ChildServer> snmpd(std::in_place,
                                     std::vector<std::string>{"/usr/sbin/snmpd", "-f", "-Lo", "-C", "-c",
                                                              dir + "/snmpd.conf", "-m", "",
                                                              "udp:127.0.0.1:" + std::to_string(port)},
                                     dir + "/snmpd.log");
    ASSERT_TRUE(WaitForLoopbackPort("udp", port));
    const std::string address = "127.0.0.1:" + std::to_string(port);
    // The test program itself is a process certain to be running during the walk, so a successful
    // count is at least 1. Its name is cut to 15 characters to match what the process table lists.
    const std::string self = program_invocation_short_name;
    const std::string listed = self.substr(0, 15);
    // Each walk uses the password it is given, not the keys of an earlier one under the same user.
    EXPECT_GE(CountProcesses(address, listed, "nvwatcher", "nvsecret123"), 1);
    // Placed between two good walks on purpose: keys kept from the first would let this one
    // succeed, and keys kept from this one would spoil the next.
    EXPECT_EQ(CountProcesses(address, listed, "nvwatcher", "wrongsecret"), -1);
    EXPECT_GE(CountProcesses(address, listed, "nvwatcher", "nvsecret123"), 1);
    EXPECT_EQ(CountProcesses(address, listed, "", ""), -1) << "no community answers";
    // Stops snmpd before its configuration and persistent folder are removed.
    snmpd.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

TEST(CpuUsage, BusyCpuZeroAgreesWithPsutil) {
    if (!HaveProgram("/usr/bin/taskset")) GTEST_SKIP() << "taskset missing";
    ChildServer loop({"/usr/bin/taskset", "-c", "0", "/bin/sh", "-c", "while :; do :; done"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    TSettings s;
    // In milliseconds, equal to psutil's interval of 1.35 s below, so both average over the same
    // length of time.
    s.Misc.CPUTimeSpan = 1350;
    PublishSettings(s);
    double ours = -1;
    // Runs in its own thread so that the two measurements overlap. Python needs time to start, so
    // the windows do not coincide exactly, which the tolerance of 10 points allows for.
    std::thread reader([&] { ours = CpuUsage("", 0, "", ""); });
    const ProgramResult py = RunProgram(
        {"/usr/bin/python3", "-c", "import psutil; print(psutil.cpu_percent(interval=1.35, percpu=True)[0])"});
    reader.join();
    PublishSettings(TSettings());
    ASSERT_EQ(py.ExitCode, 0) << py.Output;
    const double theirs = std::stod(py.Output);
    EXPECT_GE(ours, 90);
    EXPECT_NEAR(ours, theirs, 10);
}

TEST(CpuUsage, AnotherComputerIsTheMeanOfHrProcessorLoad) {
    SnmpAgent snmpd;
    ASSERT_TRUE(snmpd.Ok()) << snmpd.Log();
    // Returns the number of rows and their mean: loads of 10 and 30 give (2, 20). Without rows the
    // mean is -1, which also avoids a division by zero.
    auto walk = [&] {
        const ProgramResult r = RunProgram({"/usr/bin/snmpwalk", "-v2c", "-c", "public", "-On", "-Oqv", "-m", "",
                                            snmpd.Address(), "1.3.6.1.2.1.25.3.3.1.2"});
        std::istringstream in(r.Output);
        double sum = 0;
        int n = 0;
        for (double v; in >> v; ++n) sum += v;
        return std::make_pair(n, n ? sum / n : -1.0);
    };
    // snmpd shows hrProcessorLoad once it has a minute of samples.
    auto before = walk();
    for (int i = 0; i < 90 && before.first == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        before = walk();
    }
    ASSERT_GT(before.first, 0);
    // Index -1 asks for the mean over all processors, index 0 for the first row alone.
    const double ours = CpuUsage(snmpd.Address(), -1, "", "");
    const double row0 = CpuUsage(snmpd.Address(), 0, "", "");
    const auto after = walk();
    // snmpd may refresh its figures between the calls, so the value has to equal the mean seen
    // either just before or just after, not both.
    EXPECT_TRUE(std::fabs(ours - before.second) < 1e-9 || std::fabs(ours - after.second) < 1e-9)
        << ours << " " << before.second << " " << after.second;
    EXPECT_GE(row0, 0);
    try {
        // Rows count from 0, so the number of rows is the first index past the end: with 4
        // processors, 0 to 3 exist and 4 must raise.
        CpuUsage(snmpd.Address(), before.first, "", "");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "CPU index out of bounds");
    }
}

TEST(CpuTest, VerdictsHere) {
    TempHome home;
    auto test = NewTest<TCPUTest>(20);
    test->Rec.MaxCPUUsage = 50;
    struct Case {
        const char* what;
        std::vector<std::string> samples;
        // 7 is a load within the limit, 8 one above it, and 3 means that no load could be
        // determined.
        uint8_t status;
        const char* reply;
    } cases[] = {
        {"50.4 rounds to 50: not above", {Stat(0, 0), Stat(504, 496)}, 7, "50 %"},
        {"50.6 rounds to 51", {Stat(0, 0), Stat(506, 494)}, 8, "51 %"},
        // the first measurement goes negative (idle counted back), the retry is good
        {"negative then good", {Stat(100, 100), Stat(50, 250), Stat(0, 0), Stat(10, 90)}, 7, "10 %"},
        {"negative twice", {Stat(100, 100), Stat(50, 250), Stat(100, 100), Stat(50, 250)}, 3, ""},
        {"unreadable", {"garbage\n"}, 3, ""},
    };
    // The load is the busy share of the difference between two samples: 504 busy of 1000 jiffies
    // is 50.4 %, rounded to 50 before it is compared with the limit of 50. From (100, 100) to (50,
    // 250) user falls by 50 while the total grows by 100, which gives -50 % and calls for a second
    // measurement.
    for (const auto& c : cases) {
        StatSequence seq(c.samples);
        const auto start = std::chrono::steady_clock::now();
        const FrameResult r = RunThroughFrame(*test);
        EXPECT_EQ(r.Status, c.status) << c.what << ": " << r.Reply;
        EXPECT_EQ(r.Reply, c.reply) << c.what;
        // Four samples are two measurements. The time between samples is 0 here, so the 1200 ms
        // can only come from the pause before the retry, and an empty queue shows that the retry
        // took place.
        if (c.samples.size() == 4) {
            EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1200)) << c.what;
            EXPECT_TRUE(seq.texts.empty()) << c.what;
        }
    }
    // A NetWare computer cannot be measured without an agent; the same setting goes through in the
    // agent test below.
    test->Rec.OS = kCpuOsNetWare;
    test->Rec.Computer = "FS1";
    const FrameResult netware = RunThroughFrame(*test);
    EXPECT_EQ(netware.Status, 3);
    EXPECT_EQ(netware.Reply, "");
}

TEST(CpuTest, ThroughTheAgent) {
    TempHome home;
    FakeAgent agent;
    auto test = NewTest<TCPUTest>(20);
    test->AgentId = kAgentId;
    test->Rec.Computer = "srv";
    test->Rec.MaxCPUUsage = 40;
    test->Rec.Username = "u";
    test->Rec.Password = "p";
    // The agent delivers only the number; rounding and judging happen on this side: 42.6 becomes
    // 43, which is above 40.
    agent.SetReply("TEST-CPU", "200 Ok\n42.6\n");
    FrameResult r = RunThroughFrame(*test, Agents(agent));
    EXPECT_EQ(r.Status, 8);
    EXPECT_EQ(r.Reply, "43 %");
    ASSERT_FALSE(agent.Requests().empty());
    EXPECT_EQ(agent.Requests().back().Command, "TEST-CPU");
    // Username and Password are filled in, yet must not leave this computer while UseUser is off.
    // Their two lines are still sent, empty, so the parameter count stays at four.
    EXPECT_EQ(agent.Requests().back().Params, (std::vector<std::string>{"srv", "WinNT", "", ""}))
        << "no connect flag: two empty lines";

    test->Rec.UseUser = true;
    test->Rec.OS = kCpuOsNetWare;
    agent.SetReply("TEST-CPU", "200 Ok\n12.4\n");
    r = RunThroughFrame(*test, Agents(agent));
    EXPECT_EQ(r.Status, 7);
    EXPECT_EQ(r.Reply, "12 %");
    EXPECT_EQ(agent.Requests().back().Params, (std::vector<std::string>{"srv", "Netware", "u", "p"}));

    // A decimal comma is not accepted: the answer must not be read as 12 and judged good. The
    // status is 3 and the reply carries the agent's text, so the operator can see what came back.
    agent.SetReply("TEST-CPU", "200 Ok\n12,4\n");
    r = RunThroughFrame(*test, Agents(agent));
    EXPECT_EQ(r.Status, 3);
    EXPECT_NE(r.Reply.find("12,4"), std::string::npos) << r.Reply;
}

TEST(PerfCounter, AgainstPmcd) {
    if (!PmcdServer::Available()) GTEST_SKIP() << "pcp is not installed (scripts/deps)";
    TempHome home;
    PmcdServer pmcd;
    ASSERT_TRUE(pmcd.Ok()) << pmcd.Log();
    // A path without a host asks this computer on the port PMCD_PORT names.
    ::setenv("PMCD_PORT", std::to_string(pmcd.Port()).c_str(), 1);
    TSettings s;
    // Milliseconds between the two readings from which a rate is formed.
    s.Misc.PerfCountersInterval = 1000;
    PublishSettings(s);
    const std::string host = "\\\\" + pmcd.Host() + "\\";

    double value = -1;
    std::string error;
    EXPECT_EQ(ReadPerfCounter("sample.long.hundred", false, "", "", value, error, false), 0) << error;
    EXPECT_DOUBLE_EQ(value, 100);

    // This metric has several instances and the path names none, so there is no single value to
    // return.
    EXPECT_EQ(ReadPerfCounter(host + "sample.colour", false, "", "", value, error, false), kPerfMultipleInstances);
    // Compares the first 70 characters, the fixed sentence with its line break; what follows it is
    // left open.
    EXPECT_EQ(error.substr(0, 70), "Error: Wrong counter or multiple instances of the counter specified.\r\n");

    // An instance is chosen in parentheses after the metric. A user name and password given with
    // the connect flag do not stop the read.
    EXPECT_EQ(ReadPerfCounter(host + "sample.colour(green)", true, "someone", "secret", value, error, false), 0)
        << error;
    EXPECT_DOUBLE_EQ(value, 202);

    EXPECT_NE(ReadPerfCounter(host + "sample.no.such.metric", false, "", "", value, error, false), 0);
    EXPECT_EQ(error, "Error: Unknown metric name");

    // A counter is read as its rate per second. The metric counts milliseconds as a real number: a whole-second
    // counter read about a second apart moves by one or two, whichever boundaries a busy machine's delay crosses.
    // pmval shows a time counter as time per second (1.0); ours stays in the counter's unit (1000 ms a second).
    const ProgramResult pmval = pmcd.Pmval("sample.milliseconds", 2);
    EXPECT_EQ(ReadPerfCounter(host + "sample.milliseconds", false, "", "", value, error, false), 0) << error;
    std::istringstream out(pmval.Output);
    double last = -1;
    // Keeps the last line that starts with a number, which is pmval's final sample. Its heading
    // lines make stod throw, and the empty handler simply passes over them.
    for (std::string line; std::getline(out, line);) {
        try {
            size_t used = 0;
            const double v = std::stod(line, &used);
            if (used) last = v;
        } catch (...) {
        }
    }
    // Allows 2 %: if pmval shows 1.0, the value must lie between 980 and 1020.
    EXPECT_NEAR(value, last * 1000, last * 1000 * 0.02) << pmval.Output;

    // The test: the value with two decimals, judged; an unknown metric is "Unknown" with no reply.
    auto test = NewTest<TPerfTest>(31);
    test->Rec.PerfCounter = host + "sample.long.hundred";
    test->Rec.Condition = 1;  // MoreThan
    test->Rec.Value = 99.5;
    FrameResult r = RunThroughFrame(*test);
    EXPECT_EQ(r.Status, 8);
    EXPECT_EQ(r.Reply, "100.00");
    test->Rec.PerfCounter = host + "sample.no.such.metric";
    r = RunThroughFrame(*test);
    EXPECT_EQ(r.Status, 3);
    EXPECT_EQ(r.Reply, "");

    // check_load's verdict on the 1-minute load and the counter test's with the same limits.
    const std::string checkLoad = PluginPath("check_load");
    if (!checkLoad.empty()) {
        test->Rec.PerfCounter = host + "kernel.all.load(1 minute)";
        // Practically any load is above 0 and none reaches 1000, so the pair covers both verdicts
        // without knowing the machine's load.
        for (double limit : {0.0, 1000.0}) {
            test->Rec.Value = limit;
            r = RunThroughFrame(*test);
            // The same limit serves as warning and critical, so a non-zero exit code means "above"
            // whichever applies. The 5- and 15-minute limits are set to 1000 to keep those loads
            // out of the verdict.
            const std::string l = std::to_string(limit);
            const ProgramResult verdict =
                RunProgram({checkLoad, "-w", l + ",1000,1000", "-c", l + ",1000,1000"});
            EXPECT_EQ(r.Status == 8, verdict.ExitCode != 0) << limit << " " << r.Reply << " " << verdict.Output;
        }
    }
    ::unsetenv("PMCD_PORT");
    PublishSettings(TSettings());
}

TEST(PerfCounter, ThroughTheAgent) {
    TempHome home;
    FakeAgent agent;
    auto test = NewTest<TPerfTest>(31);
    test->AgentId = kAgentId;
    test->Rec.PerfCounter = "\\\\srv\\kernel.all.load(1 minute)";
    test->Rec.Condition = 0;  // LessThan
    test->Rec.Value = 2;
    // 1234.5 is not less than 2, so the condition is not met and the status is 7, the good one;
    // the reply is padded to two decimals.
    agent.SetReply("TEST-PerfCounter", "200 Ok\n1234.5\n");
    FrameResult r = RunThroughFrame(*test, Agents(agent));
    EXPECT_EQ(r.Status, 7);
    EXPECT_EQ(r.Reply, "1234.50");
    EXPECT_EQ(agent.Requests().back().Command, "TEST-PerfCounter");
    // The path goes to the agent unchanged, host included. Condition and Value are not sent, since
    // the verdict is made here.
    EXPECT_EQ(agent.Requests().back().Params,
              (std::vector<std::string>{"\\\\srv\\kernel.all.load(1 minute)", "", ""}));
    test->Rec.UseUser = true;
    test->Rec.Username = "u";
    test->Rec.Password = "p";
    // An answer that is not a number gives status 3 with the agent's text in the reply, whereas an
    // unknown metric read directly leaves the reply empty.
    agent.SetReply("TEST-PerfCounter", "200 Ok\nlots\n");
    r = RunThroughFrame(*test, Agents(agent));
    EXPECT_EQ(r.Status, 3);
    EXPECT_NE(r.Reply.find("lots"), std::string::npos) << r.Reply;
    EXPECT_EQ(agent.Requests().back().Params,
              (std::vector<std::string>{"\\\\srv\\kernel.all.load(1 minute)", "u", "p"}));
}
