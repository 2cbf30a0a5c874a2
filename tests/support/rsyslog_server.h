#pragma once
// rsyslogd on loopback for the syslog and event-log tests: one imudp input on 127.0.0.1 at a free port
// and one imuxsock socket in a temp folder (never the machine's /dev/log), writing every message it
// receives as one line "PRI|TIMESTAMP|HOSTNAME|TAG|MSG" into a file. Stopped by the destructor.
// Header-only.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/loopback_servers.h"
#include "tests/support/snmp_servers.h"  // MakeTempFolder

namespace nvtest {

class RsyslogServer {
public:
    struct Message {
        int Pri = -1;
        std::string Timestamp, Host, Tag, Text;
    };

    RsyslogServer() : dir_(MakeTempFolder("norvane-rsyslog")) {
        port_ = ClosedUdpPort();
        std::ofstream(dir_ + "/rsyslog.conf")
            << "global(workDirectory=\"" << dir_ << "\")\n"
            << "module(load=\"imuxsock\" SysSock.Use=\"off\")\n"
            << "input(type=\"imuxsock\" Socket=\"" << Socket() << "\" CreatePath=\"on\")\n"
            << "module(load=\"imudp\")\n"
            << "input(type=\"imudp\" address=\"127.0.0.1\" port=\"" << port_ << "\")\n"
            << "template(name=\"fields\" type=\"string\" "
               "string=\"%PRI%|%TIMESTAMP%|%HOSTNAME%|%syslogtag%|%msg%\\n\")\n"
            << "*.* action(type=\"omfile\" file=\"" << dir_ << "/messages.log\" template=\"fields\")\n";
        server_ = std::make_unique<ChildServer>(
            std::vector<std::string>{"/usr/sbin/rsyslogd", "-n", "-f", dir_ + "/rsyslog.conf", "-i",
                                     dir_ + "/rsyslogd.pid"},
            dir_ + "/rsyslogd.out");
        ok_ = WaitForLoopbackPort("udp", port_);
        for (int i = 0; ok_ && i < 100 && !std::filesystem::exists(Socket()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ok_ = ok_ && std::filesystem::exists(Socket());
    }
    ~RsyslogServer() {
        server_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    RsyslogServer(const RsyslogServer&) = delete;
    RsyslogServer& operator=(const RsyslogServer&) = delete;

    static bool Installed() { return HaveProgram("/usr/sbin/rsyslogd"); }
    bool Ok() const { return ok_; }
    int Port() const { return port_; }
    // The local socket programs write to in place of /dev/log.
    std::string Socket() const { return dir_ + "/log.sock"; }
    std::string Output() const {
        std::ifstream f(dir_ + "/rsyslogd.out");
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }

    // The messages received so far; waits up to timeoutMs for at least count of them.
    std::vector<Message> Messages(size_t count, int timeoutMs = 10000) const {
        std::vector<Message> out;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        do {
            out.clear();
            std::ifstream f(dir_ + "/messages.log");
            for (std::string line; std::getline(f, line);) {
                Message m;
                size_t a = line.find('|'), b = line.find('|', a + 1), c = line.find('|', b + 1),
                       d = line.find('|', c + 1);
                if (d == std::string::npos) continue;
                m.Pri = std::stoi(line.substr(0, a));
                m.Timestamp = line.substr(a + 1, b - a - 1);
                m.Host = line.substr(b + 1, c - b - 1);
                m.Tag = line.substr(c + 1, d - c - 1);
                m.Text = line.substr(d + 1);
                if (!m.Text.empty() && m.Text[0] == ' ') m.Text.erase(0, 1);
                out.push_back(m);
            }
            if (out.size() >= count) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } while (std::chrono::steady_clock::now() < end);
        return out;
    }

private:
    std::string dir_;
    int port_ = 0;
    bool ok_ = false;
    std::unique_ptr<ChildServer> server_;
};

}  // namespace nvtest
