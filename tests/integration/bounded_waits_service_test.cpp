// Waits and counts from outside through the real "norvan /service": tests whose list gives a time-out of
// 0 or below, against peers that accept and stay silent, end within their method's default and run
// again; [Norvan] MaxThreads out of its range is named where the service's messages go and the
// default used, so tests run.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/base/atomic_file.h"
#include "core/base/ini_file.h"
#include "core/files/test_list_file.h"
#include "core/model/folders_list.h"
#include "core/model/test_classes.h"
#include "core/model/test_list.h"
#include "tests/integration/norvan_process.h"
#include "tests/integration/service_start_settings.h"
#include "tests/support/temp_home.h"

using namespace nv;
using namespace std::chrono_literals;

namespace {

// A socket on a free loopback port that takes what comes and never answers: a TCP listener whose
// connections complete in the system's backlog, or a UDP socket that never reads.
class SilentPeer {
public:
    explicit SilentPeer(bool tcp) {
        fd_ = ::socket(AF_INET, (tcp ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && (!tcp || ::listen(fd_, 64) == 0);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~SilentPeer() { ::close(fd_); }
    bool Ok() const { return ok_; }
    int Port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
    bool ok_ = false;
};

struct BoundedWaits : ::testing::Test {
    nvtest::TempHome home;
    nvtest::NorvanProcess norvan{home};
    TFoldersList folders;
    TTestList tests;

    void SetUp() override {
        std::filesystem::create_directories(home.File("Logs"));
        ::setenv("NORVANE_REGISTRY", home.File("registry.ini").c_str(), 1);
        NewTestList(folders, tests);
    }
    void TearDown() override { ::unsetenv("NORVANE_REGISTRY"); }

    template <class T>
    T& Add(const std::string& title) {
        auto t = std::make_unique<T>();
        t->Title = title;
        t->Interval = 10.0 / 86400.0;
        t->ScheduleId = -1;
        t->AlertProfileId = -1;
        t->AgentId = -1;
        t->UseCommonLog = true;
        t->CommLogMode = 2;  // every result, not only changes
        T& added = *t;
        tests.AddTest(std::move(t), false);
        return added;
    }

    // Saves the list, writes norvan.ini (maxThreads as written when given) and starts the service
    // monitoring.
    void Start(const std::string* maxThreads = nullptr) {
        SaveTestListFile(home.File("watch.nvl"), folders, tests);
        {
            TIniFile ini(home.File("norvan.ini"));
            nvtest::WriteListLoadingServiceSettings(ini, home.File("watch.nvl"));
            if (maxThreads) ini.WriteString("Norvan", "MaxThreads", *maxThreads);
            ini.UpdateFile();
        }
        ASSERT_TRUE(norvan.Start(NV_NORVAN_PROGRAM, {"/service"}));
        ASSERT_TRUE(norvan.WaitForLog("\tSys\tMonitor started")) << norvan.Output();
        started = std::chrono::steady_clock::now();
    }

    // The common log's lines of a test.
    std::vector<std::string> Results(const std::string& title) const {
        const std::string path = home.File("Logs/nvmonitor.txt");
        std::vector<std::string> out;
        std::istringstream lines(FileExists(path) ? ReadWholeFile(path) : "");
        for (std::string line; std::getline(lines, line);)
            if (line.find("\t" + title + " ") != std::string::npos) out.push_back(line);
        return out;
    }

    std::chrono::steady_clock::time_point started;
};

TEST_F(BoundedWaits, SilentPeersWithATimeOutOfZeroOrBelowEndWithinTheMethodsDefault) {
    SilentPeer tcpPeer(true), udpPeer(false);
    ASSERT_TRUE(tcpPeer.Ok());
    ASSERT_TRUE(udpPeer.Ok());
    const struct {
        const char* title;
        int method;
        int timeout;      // as the list holds it
        int defaultSec;   // what the run waits instead
    } rows[] = {
        {"tcp-minus-one", 1, -1, 120},
        {"tcp-most-negative", 1, INT32_MIN, 120},
        {"udp-minus-one", 33, -1, 5},
        {"udp-zero", 33, 0, 5},
    };
    for (const auto& row : rows) {
        if (row.method == 1) {
            auto& t = Add<TTCPTest>(row.title);
            t.Rec.Host = "127.0.0.1";
            t.Rec.Port = static_cast<uint16_t>(tcpPeer.Port());
            t.Rec.Timeout = row.timeout;
            t.Rec.SendData = true;
            t.Rec.DataToSend = "hello";
            t.Rec.CheckReply = true;
        } else {
            auto& t = Add<TUDPTest>(row.title);
            t.Rec.Server = "127.0.0.1";
            t.Rec.Port = udpPeer.Port();
            t.Rec.Timeout = row.timeout;
            t.Rec.Retries = 1;
            t.Rec.DataToSend = "hello";
        }
    }
    Start();
    // Each test's first result, seconds after the monitor started.
    std::vector<double> firstAt(std::size(rows), -1);
    for (auto end = started + 150s; std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(100ms)) {
        bool all = true;
        for (size_t i = 0; i < std::size(rows); ++i) {
            if (firstAt[i] < 0 && !Results(rows[i].title).empty())
                firstAt[i] = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            all = all && firstAt[i] >= 0;
        }
        if (all) break;
    }
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].title);
        // It waited the default, neither for ever nor not at all, and found no answer.
        EXPECT_GE(firstAt[i], rows[i].defaultSec - 1.0);
        EXPECT_LE(firstAt[i], rows[i].defaultSec + 10.0);
        const std::vector<std::string> results = Results(rows[i].title);
        ASSERT_FALSE(results.empty()) << ReadWholeFile(home.File("Logs/nvmonitor.txt"));
        EXPECT_NE(results.front().find("\tNo answer\t"), std::string::npos) << results.front();
    }
    // The UDP tests were due again ten seconds after their start and ran again.
    for (const char* title : {"udp-minus-one", "udp-zero"}) EXPECT_GE(Results(title).size(), 2u) << title;
    EXPECT_EQ(norvan.Stop(), 0) << norvan.Output();
    // What the operator wrote stays in the list.
    TFoldersList f;
    TTestList saved;
    LoadTestListFile(home.File("watch.nvl"), f, saved, false);
    for (int i = 0; i < saved.Count(); ++i) {
        SCOPED_TRACE(saved.GetTest(i)->Title);
        EXPECT_EQ(saved.GetTest(i)->Params().GetInt(static_cast<size_t>(saved.GetTest(i)->Params().Desc().IndexOf("Timeout"))),
                  rows[i].timeout);
    }
}

TEST_F(BoundedWaits, MaxThreadsOutOfRangeIsNamedAndTestsRun) {
    SilentPeer udpPeer(false);
    ASSERT_TRUE(udpPeer.Ok());
    auto& t = Add<TUDPTest>("udp-quick");
    t.Rec.Server = "127.0.0.1";
    t.Rec.Port = udpPeer.Port();
    t.Rec.Timeout = 1;
    t.Rec.Retries = 1;
    t.Rec.DataToSend = "x";
    for (const std::string value : {"0", "-3", "many"}) {
        SCOPED_TRACE("MaxThreads=" + value);
        ::unlink(home.File("Logs/nvmonitor.txt").c_str());
        Start(&value);
        // Where the service's messages go (standard error here, without a journal), naming the file.
        const std::string named = home.File("norvan.ini") + ": [Norvan] MaxThreads=" + value +
                                  " is not a number from 1 to 10000; 32 is used.";
        bool ran = false;
        for (auto end = started + 20s; !ran && std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(100ms))
            ran = !Results("udp-quick").empty();
        EXPECT_TRUE(ran) << norvan.SystemLog() << norvan.Output();
        if (!std::filesystem::exists("/run/systemd/journal/socket") && !std::filesystem::exists("/dev/log")) {
            EXPECT_NE(norvan.Output().find(named), std::string::npos) << norvan.Output();
        }
        EXPECT_EQ(norvan.Stop(), 0) << norvan.Output();
    }
}

}  // namespace
