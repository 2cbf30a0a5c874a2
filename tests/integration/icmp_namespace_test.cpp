// Traces in a private network namespace whose loopback ignores echo requests: a silent target.
// The namespace belongs to one test thread only and disappears with it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <thread>

#include "engine/net/icmp.h"
#include "platform/icmp.h"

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
