#pragma once
// Performance Co-Pilot's collector daemon (pmcd) for the tests: on 127.0.0.1 on a free port, with its own
// configuration (the pmcd, linux and sample agents loaded as DSOs) and a namespace merged by pmnsmerge in a
// temp folder; stopped by the destructor. The sample agent answers exactly: sample.long.hundred is 100,
// sample.colour has three instances, sample.milliseconds counts milliseconds as a real number.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/loopback_servers.h"
#include "tests/support/snmp_servers.h"

namespace nvtest {

class PmcdServer {
public:
    static constexpr const char* kPmcd = "/usr/lib/pcp/bin/pmcd";
    static constexpr const char* kPmnsMerge = "/usr/lib/pcp/bin/pmnsmerge";
    static constexpr const char* kPmdas = "/var/lib/pcp/pmdas";

    static bool Available() { return HaveProgram(kPmcd) && HaveProgram(kPmnsMerge) && HaveProgram("/usr/bin/pmval"); }

    PmcdServer() : dir_(MakeTempFolder("norvane-pmcd")) {
        const std::string pmdas = kPmdas;
        std::ofstream(dir_ + "/root_sample") << "#define SAMPLE 29\nroot {\n    sample\n}\n#include \"" << pmdas
                                             << "/sample/pmns\"\n";
        merge_ = RunProgram({kPmnsMerge, "/var/lib/pcp/pmns/root_pmcd", "/var/lib/pcp/pmns/root_linux",
                             dir_ + "/root_sample", dir_ + "/root"});
        std::ofstream(dir_ + "/pmcd.conf")
            << "pmcd\t2\tdso\tpmcd_init\t" << pmdas << "/pmcd/pmda_pmcd.so\n"
            << "linux\t60\tdso\tlinux_init\t" << pmdas << "/linux/pmda_linux.so\n"
            << "sample\t29\tdso\tsample_init\t" << pmdas << "/sample/pmda_sample.so\n\n"
            << "[access]\nallow 127.0.0.1 : all;\n";
        std::filesystem::permissions(dir_, std::filesystem::perms::all);  // pmcd runs as nobody
        port_ = ClosedTcpPort();
        server_ = std::make_unique<ChildServer>(
            std::vector<std::string>{kPmcd, "-f", "-A", "-p", std::to_string(port_), "-i", "127.0.0.1", "-U",
                                     "nobody", "-c", dir_ + "/pmcd.conf", "-n", dir_ + "/root", "-s",
                                     dir_ + "/pmcd.socket", "-l", dir_ + "/pmcd.log", "-x", dir_ + "/fatal.log"},
            dir_ + "/pmcd.out");
        ok_ = merge_.ExitCode == 0 && WaitForLoopbackPort("tcp", port_);
    }
    ~PmcdServer() {
        server_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    PmcdServer(const PmcdServer&) = delete;
    PmcdServer& operator=(const PmcdServer&) = delete;

    bool Ok() const { return ok_; }
    int Port() const { return port_; }
    std::string Host() const { return "localhost:" + std::to_string(port_); }
    std::string Log() const {
        std::ifstream f(dir_ + "/pmcd.log");
        return std::string(std::istreambuf_iterator<char>(f), {}) + merge_.Output;
    }

    // pmval against this collector: samples values interval seconds apart (the values only, one a line).
    ProgramResult Pmval(const std::string& metric, int samples, const std::string& interval = "1") const {
        return RunProgram({"/usr/bin/pmval", "-h", Host(), "-s", std::to_string(samples), "-t", interval, "-f", "4",
                           metric});
    }

private:
    std::string dir_;
    int port_ = 0;
    bool ok_ = false;
    ProgramResult merge_;
    std::unique_ptr<ChildServer> server_;
};

}  // namespace nvtest
