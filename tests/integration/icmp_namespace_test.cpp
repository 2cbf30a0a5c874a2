// Traces in a private network namespace whose loopback ignores echo requests: a silent target.
// The namespace belongs to one test thread only and disappears with it. And the monitor run by a user
// without ICMP rights, where ping and trace tests cannot send at all.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include "core/base/ini_file.h"
#include "core/files/test_list_file.h"
#include "core/model/folders_list.h"
#include "core/model/test_classes.h"
#include "core/model/test_list.h"
#include "engine/net/icmp.h"
#include "platform/icmp.h"
#include "tests/integration/norvan_process.h"
#include "tests/integration/service_start_settings.h"
#include "tests/integration/unprivileged_run.h"
#include "tests/support/private_loopback.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

using namespace nv;

namespace {

uint16_t Checksum(const uint8_t* p, size_t n) {
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < n; i += 2) sum += (p[i] << 8) | p[i + 1];
    if (n & 1) sum += p[n - 1] << 8;
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

void SendIcmp(int raw, std::string msg) {
    msg[2] = msg[3] = 0;
    const uint16_t sum = Checksum(reinterpret_cast<const uint8_t*>(msg.data()), msg.size());
    msg[2] = static_cast<char>(sum >> 8);
    msg[3] = static_cast<char>(sum & 255);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = inet_addr("127.0.0.1");
    sendto(raw, msg.data(), msg.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

// Waits for our echo request on lo, then answers it with broken and foreign reports first and a
// well-formed "time exceeded" quoting it last, as a router on the way would.
void ForgeTimeExceeded(int watcher) {
    char buf[2048];
    for (;;) {
        pollfd p{watcher, POLLIN, 0};
        if (poll(&p, 1, 2000) <= 0) return;
        const ssize_t n = recv(watcher, buf, sizeof buf, 0);
        const size_t ihl = (buf[0] & 15) * 4u;
        if (n >= static_cast<ssize_t>(ihl + 8) && static_cast<uint8_t>(buf[ihl]) == ICMP_ECHO) break;
    }
    const std::string ipHeader(buf, 20);
    const std::string echo8(buf + 20, 8);
    std::string otherId = echo8;
    otherId[4] ^= 0x55;
    std::string otherSeq = echo8;
    otherSeq[7] ^= 0x01;
    std::string badIhl = ipHeader;
    badIhl[0] = 0x4F;  // claims 60 header bytes, only 20 follow
    const std::string head("\x0b\x00\x00\x00\x00\x00\x00\x00", 8);
    // Reports that must not match say "host unreachable", so a wrong match shows as 11003.
    const std::string unreach("\x03\x01\x00\x00\x00\x00\x00\x00", 8);
    for (const std::string& junk : {head, head + ipHeader.substr(0, 12), unreach + badIhl + echo8,
                                    unreach + ipHeader + otherId, unreach + ipHeader + otherSeq,
                                    unreach + ipHeader.substr(0, 3),
                                    std::string("\x00\x00\x00\x00", 4) + otherSeq.substr(4)})
        SendIcmp(watcher, junk);
    SendIcmp(watcher, head + ipHeader + echo8);
}

// Runs fn in a thread inside a fresh network namespace with lo up and echo answers switched off.
// Returns false (and fn does not run) when the namespace cannot be made.
bool InSilentNamespace(const std::function<void()>& fn) {
    bool made = false;
    std::thread t([&] {
        if (unshare(CLONE_NEWNET) != 0) return;
        const int s = socket(AF_INET, SOCK_DGRAM, 0);
        ifreq ifr{};
        std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
        if (ioctl(s, SIOCGIFFLAGS, &ifr) != 0) return;
        ifr.ifr_flags |= IFF_UP;
        if (ioctl(s, SIOCSIFFLAGS, &ifr) != 0) return;
        close(s);
        std::ofstream("/proc/sys/net/ipv4/icmp_echo_ignore_all") << "1\n";
        std::ofstream("/proc/sys/net/ipv4/ping_group_range") << "0 2147483647\n";  // this namespace only
        made = true;
        fn();
    });
    t.join();
    return made;
}

}  // namespace

TEST(TraceRoute, SilentHopsAreRetriedAndReportedOnce) {
    const bool ran = InSilentNamespace([] {
        ASSERT_EQ(IcmpState(), 0);  // whoever may create a namespace may open a raw socket
        // A second raw socket counts the echo requests as they arrive on lo.
        const int watcher = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
        ASSERT_GE(watcher, 0);

        EXPECT_EQ(IcmpEcho(inet_addr("127.0.0.1"), 64, 32, 150), 11010);

        TTraceRoute route;
        route.Hostname = "127.0.0.1";
        route.Timeout = 150;
        route.TimeToLive = 2;
        route.Retries = 3;
        std::vector<std::pair<int, std::string>> errors;
        int routes = 0;
        route.OnRoute = [&](TTraceRoute&, uint8_t, uint32_t, int) { ++routes; };
        route.OnError = [&](TTraceRoute& r, int code, const std::string& msg) {
            errors.emplace_back(code, msg);
            EXPECT_EQ(r.CurrentHop(), static_cast<int>(errors.size()));
        };
        route.Run();
        EXPECT_EQ(routes, 0);
        EXPECT_EQ(errors, (std::vector<std::pair<int, std::string>>{{11010, "Request timed out"},
                                                                    {11010, "Request timed out"}}));
        EXPECT_TRUE(route.Hops().empty());

        int requests = 0;
        char buf[2048];
        for (;;) {
            pollfd p{watcher, POLLIN, 0};
            if (poll(&p, 1, 0) <= 0) break;
            const ssize_t n = recv(watcher, buf, sizeof buf, 0);
            if (n >= 28 && static_cast<uint8_t>(buf[(buf[0] & 15) * 4]) == ICMP_ECHO) ++requests;
        }
        EXPECT_EQ(requests, 1 + 2 * 3);  // the single echo, then three attempts for each of two hops
        close(watcher);
    });
    if (!ran) GTEST_SKIP() << "cannot create a network namespace here";
}

// Reports about our echo reach both kinds of socket: the raw one parses the quoted packet itself,
// the ping socket gets it through its error queue. Broken and foreign reports must be passed over.
TEST(IcmpSocket, TimeExceededReportsAreMatchedToTheirEcho) {
    const bool ran = InSilentNamespace([] {
        for (auto mode : {IcmpSocket::Mode::Raw, IcmpSocket::Mode::Ping}) {
            const int watcher = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
            ASSERT_GE(watcher, 0);
            IcmpSocket s(mode);
            ASSERT_TRUE(s.IsOpen());
            std::thread router([&] { ForgeTimeExceeded(watcher); });  // same namespace as its parent
            const IcmpEchoReply r = s.Echo(inet_addr("127.0.0.1"), 5, 24, 2000);
            router.join();
            EXPECT_EQ(r.status, 11013) << (mode == IcmpSocket::Mode::Raw ? "raw" : "ping");
            EXPECT_EQ(r.address, inet_addr("127.0.0.1"));
            close(watcher);
        }
    });
    if (!ran) GTEST_SKIP() << "cannot create a network namespace here";
}

#ifdef NV_NORVAN_PROGRAM
// The monitor as a user who may open neither a raw ICMP socket nor a ping socket (net.ipv4.ping_group_range
// "1 0", no CAP_NET_RAW): a ping and a trace of 127.0.0.1 cannot say anything about the host, so they
// end Unknown and say why instead of a red "No answer", and the start-up message names the reason.
TEST(IcmpRights, WithoutRightsPingAndTraceTestsAreUnknownWithTheReason) {
    using namespace std::chrono_literals;
    if (auto why = nvtest::UnprivilegedUnavailable(); !why.empty()) GTEST_SKIP() << why;
    // As root the rights are taken away in a namespace of this thread (the program started from it lives
    // there); the machine's own setting is not touched. Any other user is tried as it is.
    std::unique_ptr<nvtest::PrivateLoopback> net;
    if (::geteuid() == 0) {
        net = std::make_unique<nvtest::PrivateLoopback>();
        if (!net->Ok()) GTEST_SKIP() << "cannot create a network namespace here";
        std::ofstream("/proc/sys/net/ipv4/ping_group_range") << "1 0\n";
    } else if (IcmpAvailability() == 0) {
        GTEST_SKIP() << "this user may open ICMP sockets";
    }

    nvtest::TempHome home;
    std::filesystem::create_directories(home.File("Logs"));
    const nvtest::HomeRegistry registry(home);
    const std::string list = home.File("icmp.nvl");
    {
        TFoldersList folders;
        TTestList tests;
        NewTestList(folders, tests);
        const auto add = [&](std::unique_ptr<TCustomTest> t, const char* title) {
            t->Title = title;
            t->Interval = 10.0 / 86400.0;
            t->UseCommonLog = true;
            t->CommLogMode = 2;  // every result
            tests.AddTest(std::move(t), false);
        };
        auto ping = std::make_unique<TPingTest>();
        ping->Rec.Host = "127.0.0.1";
        ping->Rec.Timeout = 500;
        ping->Rec.Retries = 2;
        ping->Rec.MaxLostRatio = 50;
        add(std::move(ping), "ping loopback");
        auto trace = std::make_unique<TTraceTest>();
        trace->Rec.Host = "127.0.0.1";
        trace->Rec.Timeout = 500;
        trace->Rec.Retries = 1;
        add(std::move(trace), "trace loopback");
        SaveTestListFile(list, folders, tests);
    }
    {
        TIniFile ini(home.File("norvan.ini"));
        nvtest::WriteListLoadingServiceSettings(ini, list);
        ini.WriteBool("Norvan", "CheckInternetConnection", false);
        ini.UpdateFile();
    }
    nvtest::HandOver(home.Path());
    nvtest::NorvanProcess norvan(home);
    const auto cmd = nvtest::UnprivilegedCommand(NV_NORVAN_PROGRAM, {"/service"});
    ASSERT_TRUE(norvan.Start(cmd[0], {cmd.begin() + 1, cmd.end()}));
    ASSERT_TRUE(norvan.WaitForLog("\tSys\tMonitor started")) << norvan.Output();

    const auto lines = [&](const std::string& title) {
        const std::string path = home.File("Logs/nvmonitor.txt");
        std::vector<std::string> out;
        std::istringstream text(FileExists(path) ? ReadWholeFile(path) : "");
        for (std::string line; std::getline(text, line);)
            if (line.find("\t" + title + " ") != std::string::npos) out.push_back(line);
        return out;
    };
    for (auto end = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(100ms))
        if (!lines("ping loopback").empty() && !lines("trace loopback").empty()) break;
    for (const char* title : {"ping loopback", "trace loopback"}) {
        SCOPED_TRACE(title);
        const auto results = lines(title);
        ASSERT_FALSE(results.empty()) << norvan.SystemLog() << norvan.Output();
        EXPECT_NE(results.front().find("\tUnknown\t"), std::string::npos) << results.front();
        EXPECT_NE(results.front().find(kNoIcmpSocketText), std::string::npos) << results.front();
    }
    // The start-up's message: the fixed text, then the reason (where the service's messages go: its
    // standard error without a journal, else the journal).
    std::string events = norvan.Output();
    if (::access("/run/systemd/journal/socket", F_OK) == 0)
        events += nvtest::RunTool("journalctl --no-pager -o cat _PID=" + std::to_string(norvan.Pid()) + " 2>/dev/null");
    const size_t at = events.find("Error: Cannot load ICMP.DLL!");
    ASSERT_NE(at, std::string::npos) << events;
    EXPECT_NE(events.find(kNoIcmpSocketText, at), std::string::npos) << events;
    EXPECT_EQ(norvan.Stop(), 0) << norvan.Output();
}
#endif
