#pragma once
// A real authoritative name server (Debian's nsd) on 127.0.0.1, on a free port (or the port given), from a
// configuration and zone files in a temp folder, stopped and cleaned up by the destructor. Header-only, so
// the benchmarks can start the same server.
//
// Zone example.test: www A 192.0.2.10; multi A 192.0.2.21 and .22; alias CNAME www; chain CNAME alias;
// box HINFO "INTEL-386" "UNIX"; the apex MX 10 Mail.Example.Test, NS ns1, SOA; mail A 192.0.2.25;
// text TXT "hello world"; v6 AAAA 2001:db8::1. Zone 2.0.192.in-addr.arpa: 10 PTR www.example.test.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"

namespace nvtest {

class NsdServer {
public:
    static constexpr const char* kProgram = "/usr/sbin/nsd";
    static bool Installed() { return ::access(kProgram, X_OK) == 0; }

    // port 0: a port free for both UDP and TCP.
    explicit NsdServer(int port = 0) {
        if (!Installed()) return;
        char tmpl[] = "/tmp/nv_nsd_XXXXXX";
        if (!::mkdtemp(tmpl)) return;
        dir_ = tmpl;
        port_ = port ? port : FreePort();
        WriteFiles();
        const std::string conf = (dir_ / "nsd.conf").string();
        const std::string log = (dir_ / "stdout.log").string();
        // The mark (ChildServer::Mark) nsd and its server processes carry, to end any that outlive it.
        static int count = 0;
        mark_ = "NVTEST_FIXTURE=" + std::to_string(::getpid()) + ".nsd" + std::to_string(++count);
        std::vector<char*> env;
        for (char** e = environ; *e; ++e) env.push_back(*e);
        env.push_back(const_cast<char*>(mark_.c_str()));
        env.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            FILE* f = std::freopen(log.c_str(), "w", stdout);
            (void)f;
            ::dup2(1, 2);
            ::execle(kProgram, kProgram, "-d", "-c", conf.c_str(), static_cast<char*>(nullptr), env.data());
            ::_exit(127);
        }
        for (int i = 0; i < 250 && pid_ > 0; ++i) {
            if (Answers()) {
                ready_ = true;
                return;
            }
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ~NsdServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            for (int i = 0; i < 100; ++i) {
                if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                    pid_ = -1;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            if (pid_ > 0) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, nullptr, 0);
            }
        }
        if (!mark_.empty()) EndProcessesMarked(mark_);
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    NsdServer(const NsdServer&) = delete;
    NsdServer& operator=(const NsdServer&) = delete;

    bool Ready() const { return ready_; }
    const std::string& Mark() const { return mark_; }
    int Port() const { return port_; }
    pid_t Pid() const { return pid_; }
    // What nsd wrote (for a failure message).
    std::string Log() const {
        std::ifstream in(dir_ / "stdout.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    static int FreePort() {
        for (int attempt = 0; attempt < 50; ++attempt) {
            const int u = ::socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in sa{};
            sa.sin_family = AF_INET;
            sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t len = sizeof sa;
            ::bind(u, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
            ::getsockname(u, reinterpret_cast<sockaddr*>(&sa), &len);
            const int t = ::socket(AF_INET, SOCK_STREAM, 0);
            const bool tcpFree = ::bind(t, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
            ::close(t);
            ::close(u);
            if (tcpFree) return ntohs(sa.sin_port);
        }
        return 0;
    }

    // Something accepts TCP on the port (nsd opens UDP and TCP together).
    bool Answers() const {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(static_cast<uint16_t>(port_));
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
        ::close(s);
        return ok;
    }

    void WriteFiles() const {
        const std::string d = dir_.string();
        std::ofstream(dir_ / "example.test.zone")
            << "$ORIGIN example.test.\n$TTL 300\n"
               "@ IN SOA ns1.example.test. admin.example.test. 1 3600 600 86400 300\n"
               "@ IN NS ns1.example.test.\n"
               "@ IN MX 10 Mail.Example.Test.\n"
               "ns1 IN A 127.0.0.1\n"
               "www IN A 192.0.2.10\n"
               "multi IN A 192.0.2.21\n"
               "multi IN A 192.0.2.22\n"
               "alias IN CNAME www\n"
               "chain IN CNAME alias\n"
               "box IN HINFO \"INTEL-386\" \"UNIX\"\n"
               "mail IN A 192.0.2.25\n"
               "text IN TXT \"hello world\"\n"
               "v6 IN AAAA 2001:db8::1\n";
        std::ofstream(dir_ / "reverse.zone")
            << "$ORIGIN 2.0.192.in-addr.arpa.\n$TTL 300\n"
               "@ IN SOA ns1.example.test. admin.example.test. 1 3600 600 86400 300\n"
               "@ IN NS ns1.example.test.\n"
               "10 IN PTR www.example.test.\n";
        std::ofstream(dir_ / "nsd.conf") << "server:\n  ip-address: 127.0.0.1@" << port_
                                         << "\n  username: \"\"\n  zonesdir: \"" << d
                                         << "\"\n  database: \"\"\n  pidfile: \"" << d << "/nsd.pid\"\n"
                                         << "  xfrdfile: \"" << d << "/xfrd.state\"\n  zonelistfile: \"" << d
                                         << "/zone.list\"\n  logfile: \"" << d << "/nsd.log\"\n"
                                         << "  server-count: 1\n  verbosity: 1\n"
                                         // Loopback tests and benchmarks ask far more than a rate limit
                                         // meant for the Internet lets through.
                                         << "  rrl-ratelimit: 0\n  rrl-whitelist-ratelimit: 0\n"
                                         << "remote-control:\n  control-enable: no\n"
                                         << "zone:\n  name: example.test\n  zonefile: example.test.zone\n"
                                         << "zone:\n  name: 2.0.192.in-addr.arpa\n  zonefile: reverse.zone\n";
    }

    std::filesystem::path dir_;
    int port_ = 0;
    pid_t pid_ = -1;
    bool ready_ = false;
    std::string mark_;
};

}  // namespace nvtest
