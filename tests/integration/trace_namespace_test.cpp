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

#include "engine/icmp.h"
#include "platform/icmp.h"

using namespace nv;

namespace {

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
