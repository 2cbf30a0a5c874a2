#pragma once
// The calling thread in a fresh network namespace with its loopback up, until the end of the scope: the
// echo requests seen there are the test's only, and threads and programs started meanwhile live there.
// With silent, the namespace's loopback ignores echo requests. Needs root; Ok() tells whether it worked.
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

namespace nvtest {

class PrivateLoopback {
public:
    explicit PrivateLoopback(bool silent = false) {
        home_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        if (home_ < 0 || ::unshare(CLONE_NEWNET) != 0) return;
        entered_ = true;
        const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ifreq ifr{};
        std::snprintf(ifr.ifr_name, IFNAMSIZ, "lo");
        ::ioctl(s, SIOCGIFFLAGS, &ifr);
        ifr.ifr_flags |= IFF_UP;
        ok_ = ::ioctl(s, SIOCSIFFLAGS, &ifr) == 0;
        ::close(s);
        if (silent) std::ofstream("/proc/sys/net/ipv4/icmp_echo_ignore_all") << "1\n";
    }
    ~PrivateLoopback() {
        if (entered_) ::setns(home_, CLONE_NEWNET);
        if (home_ >= 0) ::close(home_);
    }
    PrivateLoopback(const PrivateLoopback&) = delete;
    PrivateLoopback& operator=(const PrivateLoopback&) = delete;
    bool Ok() const { return ok_; }

private:
    int home_ = -1;
    bool entered_ = false;
    bool ok_ = false;
};

}  // namespace nvtest
