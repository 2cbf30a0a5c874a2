#pragma once
// Net-SNMP's snmpd and snmptrapd on 127.0.0.1 for the tests: each on a free UDP port with its
// configuration in its own temp folder, stopped by the destructor. Header-only: it needs NV_SOURCE_DIR,
// which every test program defines.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/loopback_servers.h"

namespace nvtest {

inline std::string MakeTempFolder(const char* what) {
    std::string tmpl = (std::filesystem::temp_directory_path() / (std::string(what) + "-XXXXXX")).string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    return tmpl;
}

// snmpd with read community "public", write community "private", and test variables under
// 1.3.6.1.4.1.99999 (SnmpAgent::Oid(n) = 1.3.6.1.4.1.99999.n.0) served by tests/support/snmp_pass.sh.
class SnmpAgent {
public:
    // The variables every agent starts with.
    enum : int {
        kMinus5 = 1,         // INTEGER -5
        kCounterHigh = 2,    // Counter32 3000000000
        kTicksMax = 3,       // TimeTicks 4294967295
        kIpAddress = 4,      // IpAddress 10.1.2.3
        kObjectId = 5,       // OBJECT IDENTIFIER 1.3.6.1.4.1.99999.42
        kZeroString = 6,     // OCTET STRING "ab", zero byte, "c"
        kGauge = 7,          // Gauge32 7
        kText = 8,           // OCTET STRING "hello world"
        kUnsignedHigh = 10,  // Gauge32 4000000000
        kNumber = 12,        // INTEGER 1000 (changed by the tests)
    };

    SnmpAgent() : dir_(MakeTempFolder("norvane-snmpd")) {
        std::filesystem::create_directories(dir_ + "/values");
        std::filesystem::create_directories(dir_ + "/persist");
        Set(kMinus5, "integer", "-5");
        Set(kCounterHigh, "counter", "3000000000");
        Set(kTicksMax, "timeticks", "4294967295");
        Set(kIpAddress, "ipaddress", "10.1.2.3");
        Set(kObjectId, "objectid", ".1.3.6.1.4.1.99999.42");
        Set(kZeroString, "octet", "61 62 00 63");
        Set(kGauge, "gauge", "7");
        Set(kText, "string", "hello world");
        Set(kUnsignedHigh, "unsigned", "4000000000");
        Set(kNumber, "integer", "1000");
        std::ofstream(dir_ + "/snmpd.conf")
            << "rocommunity public 127.0.0.1\n"
            << "rwcommunity private 127.0.0.1\n"
            << "pass .1.3.6.1.4.1.99999 /bin/sh " << NV_SOURCE_DIR << "/tests/support/snmp_pass.sh " << dir_
            << "/values\n"
            // Its state goes to a folder of its own: snmpd rewrites a file named like its configuration there.
            << "[snmp] persistentDir " << dir_ << "/persist\n";
        port_ = ClosedUdpPort();
        server_ = std::make_unique<ChildServer>(
            std::vector<std::string>{"/usr/sbin/snmpd", "-f", "-Lo", "-C", "-c", dir_ + "/snmpd.conf", "-M",
                                     dir_ + "/nomibs", "-m", "", "udp:127.0.0.1:" + std::to_string(port_)},
            dir_ + "/snmpd.log");
        ok_ = WaitForLoopbackPort("udp", port_);
        started_ = true;
    }
    ~SnmpAgent() {
        server_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    SnmpAgent(const SnmpAgent&) = delete;
    SnmpAgent& operator=(const SnmpAgent&) = delete;

    bool Ok() const { return ok_; }
    int Port() const { return port_; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
    static std::string Oid(int n) { return "1.3.6.1.4.1.99999." + std::to_string(n) + ".0"; }
    std::string Log() const {
        std::ifstream f(dir_ + "/snmpd.log");
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }

    // The variable n with a pass type ("integer", "counter", "string", ...) and its value.
    void Set(int n, const std::string& type, const std::string& value) {
        const std::string file = dir_ + "/values/" + Oid(n);
        std::ofstream(file + ".tmp") << type << "\n" << value << "\n";
        std::filesystem::rename(file + ".tmp", file);
        // snmpd keeps the output of the last pass command it ran until it runs another: one for a
        // variable that does not exist makes it read the new value on the next request.
        if (started_) Get("1.3.6.1.4.1.99999.99.0");
    }
    // The value text the variable holds now.
    std::string Stored(int n) const {
        std::ifstream f(dir_ + "/values/" + Oid(n));
        std::string type, value;
        std::getline(f, type);
        std::getline(f, value);
        return value;
    }

    // snmpget / snmpset from the Net-SNMP command-line tools against this agent (numeric output).
    ProgramResult Get(const std::string& oid, const std::string& community = "public") const {
        return RunProgram({"/usr/bin/snmpget", "-v1", "-c", community, "-On", "-t", "5", "-r", "1", "-M",
                           dir_ + "/nomibs", "-m", "", Address(), oid});
    }
    ProgramResult SetWithTool(const std::string& oid, const std::string& type, const std::string& value,
                              const std::string& community = "private") const {
        return RunProgram({"/usr/bin/snmpset", "-v1", "-c", community, "-On", "-t", "5", "-r", "1", "-M",
                           dir_ + "/nomibs", "-m", "", Address(), oid, type, value});
    }

private:
    std::string dir_;
    int port_ = 0;
    bool ok_ = false;
    bool started_ = false;
    std::unique_ptr<ChildServer> server_;
};

// snmptrapd printing each trap as one line "TRAP|version|community|agent address|enterprise|generic|
// specific|time stamp|bindings" into its log; any community is accepted.
class SnmpTrapReceiver {
public:
    // On port (0: a free one).
    explicit SnmpTrapReceiver(int port = 0) : dir_(MakeTempFolder("norvane-snmptrapd")) {
        std::filesystem::create_directories(dir_ + "/persist");
        std::ofstream(dir_ + "/snmptrapd.conf") << "disableAuthorization yes\n"
                                                << "[snmp] persistentDir " << dir_ << "/persist\n";
        port_ = port ? port : ClosedUdpPort();
        server_ = std::make_unique<ChildServer>(
            std::vector<std::string>{"/usr/sbin/snmptrapd", "-f", "-C", "-c", dir_ + "/snmptrapd.conf", "-Lf",
                                     dir_ + "/traps.log", "-On", "-M", dir_ + "/nomibs", "-m", "", "-F",
                                     "TRAP|%s|%u|%a|%N|%w|%q|%T|%v\n", "udp:127.0.0.1:" + std::to_string(port_)},
            dir_ + "/snmptrapd.out");
        ok_ = WaitForLoopbackPort("udp", port_);
    }
    ~SnmpTrapReceiver() {
        server_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    SnmpTrapReceiver(const SnmpTrapReceiver&) = delete;
    SnmpTrapReceiver& operator=(const SnmpTrapReceiver&) = delete;

    bool Ok() const { return ok_; }
    int Port() const { return port_; }

    // The trap lines printed so far; waits up to timeoutMs for at least count of them.
    std::vector<std::string> Traps(size_t count, int timeoutMs = 10000) const {
        std::vector<std::string> lines;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        do {
            lines.clear();
            std::ifstream f(dir_ + "/traps.log");
            for (std::string line; std::getline(f, line);)
                if (line.rfind("TRAP|", 0) == 0) lines.push_back(line);
            if (lines.size() >= count) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } while (std::chrono::steady_clock::now() < end);
        return lines;
    }

private:
    std::string dir_;
    int port_ = 0;
    bool ok_ = false;
    std::unique_ptr<ChildServer> server_;
};

}  // namespace nvtest
