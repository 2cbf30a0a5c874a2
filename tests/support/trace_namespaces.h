#pragma once
// Three network namespaces a - b - c joined by veth pairs, b forwarding, for the traces of the tests:
// 10.201.1.1 | 10.201.1.2 (b), 10.201.2.1 (b) | 10.201.2.2 (c). Needs root and iproute2; the hops of
// `traceroute -I -n` from a namespace are the independent verdict.
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace nvtest {

inline const std::string kIp = "/usr/sbin/ip";
inline const std::string kTraceroute = "/usr/bin/traceroute";

// Three namespaces a - b - c with addresses 10.201.1.1 | 10.201.1.2, 10.201.2.1 | 10.201.2.2; b forwards.
class ThreeHops {
public:
    ThreeHops() {
        const std::string id = std::to_string(getpid());
        for (const char* n : {"a", "b", "c"}) names_.push_back("nvtr" + std::string(n) + id);
        const std::string &a = names_[0], &b = names_[1], &c = names_[2];
        const std::vector<std::vector<std::string>> steps = {
            {kIp, "netns", "add", a},
            {kIp, "netns", "add", b},
            {kIp, "netns", "add", c},
            {kIp, "-n", a, "link", "add", "nva" + id, "type", "veth", "peer", "name", "nvb" + id, "netns", b},
            {kIp, "-n", c, "link", "add", "nvc" + id, "type", "veth", "peer", "name", "nvd" + id, "netns", b},
            {kIp, "-n", a, "addr", "add", "10.201.1.1/24", "dev", "nva" + id},
            {kIp, "-n", b, "addr", "add", "10.201.1.2/24", "dev", "nvb" + id},
            {kIp, "-n", b, "addr", "add", "10.201.2.1/24", "dev", "nvd" + id},
            {kIp, "-n", c, "addr", "add", "10.201.2.2/24", "dev", "nvc" + id},
            {kIp, "-n", a, "link", "set", "nva" + id, "up"},
            {kIp, "-n", b, "link", "set", "nvb" + id, "up"},
            {kIp, "-n", b, "link", "set", "nvd" + id, "up"},
            {kIp, "-n", c, "link", "set", "nvc" + id, "up"},
            {kIp, "-n", a, "link", "set", "lo", "up"},
            {kIp, "-n", b, "link", "set", "lo", "up"},
            {kIp, "-n", c, "link", "set", "lo", "up"},
            {kIp, "-n", a, "route", "add", "default", "via", "10.201.1.2"},
            {kIp, "-n", c, "route", "add", "default", "via", "10.201.2.1"},
            {kIp, "netns", "exec", b, "/bin/sh", "-c", "echo 1 > /proc/sys/net/ipv4/ip_forward"},
        };
        for (const auto& step : steps) {
            const ProgramResult r = RunProgram(step);
            if (r.ExitCode != 0) {
                error_ = step[3] + " ... failed: " + r.Output;
                return;
            }
        }
        ok_ = true;
    }
    ~ThreeHops() {
        for (const auto& n : names_) RunProgram({kIp, "netns", "del", n});
    }
    bool Ok() const { return ok_; }
    const std::string& Error() const { return error_; }
    const std::string& Name(int i) const { return names_[static_cast<size_t>(i)]; }
    // The target ignores echo requests from now on.
    bool SilenceTarget() {
        return RunProgram({kIp, "netns", "exec", names_[2], "/bin/sh", "-c",
                           "echo 1 > /proc/sys/net/ipv4/icmp_echo_ignore_all"})
                   .ExitCode == 0;
    }

private:
    std::vector<std::string> names_;
    bool ok_ = false;
    std::string error_;
};

// Puts the calling (main) thread into a named namespace until the end of the scope; threads started
// meanwhile live there.
class InNamespace {
public:
    explicit InNamespace(const std::string& name) {
        home_ = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        const int ns = open(("/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
        entered_ = home_ >= 0 && ns >= 0 && setns(ns, CLONE_NEWNET) == 0;
        if (ns >= 0) close(ns);
    }
    ~InNamespace() {
        if (entered_) setns(home_, CLONE_NEWNET);
        if (home_ >= 0) close(home_);
    }
    bool Entered() const { return entered_; }

private:
    int home_ = -1;
    bool entered_ = false;
};

// The hops of `traceroute -I -n` from namespace ns: the address per hop, "*" for a silent one.
inline std::vector<std::string> TracerouteHops(const std::string& ns, int maxHops) {
    const ProgramResult r = RunProgram({kIp, "netns", "exec", ns, kTraceroute, "-I", "-n", "-q", "1", "-w", "1",
                                        "-m", std::to_string(maxHops), "10.201.2.2"});
    std::vector<std::string> hops;
    std::istringstream in(r.Output);
    const std::regex line(R"(^\s*(\d+)\s+(\S+))");
    for (std::string l; std::getline(in, l);) {
        std::smatch m;
        if (std::regex_search(l, m, line)) hops.push_back(m[2]);
    }
    return hops;
}

}  // namespace nvtest
