#pragma once
// A peers folder, a run folder and the stand-in pppd (tests/support/fake_pppd.sh) for one dial-up test, set
// through $NORVANE_PPP_PEERS, $NORVANE_PPP_RUN and $NORVANE_PPPD while the object lives. Connections the
// stand-in left running are ended on destruction.
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_home.h"

namespace nvtest {

class FakePppd {
public:
    explicit FakePppd(const TempHome& home, const std::vector<std::string>& entries = {"isp", "office"})
        : peers_(home.File("peers")), run_(home.File("run")), state_(home.File("fake")) {
        std::filesystem::create_directories(peers_);
        std::filesystem::create_directories(run_);
        std::filesystem::create_directories(state_);
        for (const auto& e : entries) std::ofstream(peers_ + "/" + e) << "# peer " << e << "\n";
        ::setenv("NORVANE_PPP_PEERS", peers_.c_str(), 1);
        ::setenv("NORVANE_PPP_RUN", run_.c_str(), 1);
        ::setenv("NORVANE_PPPD", (std::string(NV_SOURCE_DIR) + "/tests/support/fake_pppd.sh").c_str(), 1);
        ::setenv("FAKE_PPPD_DIR", state_.c_str(), 1);
    }
    ~FakePppd() {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(run_, ec)) {
            std::ifstream in(e.path());
            long pid = 0;
            if (in >> pid && pid > 0) ::kill(static_cast<pid_t>(pid), SIGTERM);
        }
        for (const char* v : {"NORVANE_PPP_PEERS", "NORVANE_PPP_RUN", "NORVANE_PPPD", "FAKE_PPPD_DIR"}) ::unsetenv(v);
    }
    FakePppd(const FakePppd&) = delete;
    FakePppd& operator=(const FakePppd&) = delete;

    // One outcome per call: an exit status, "connect" or "hang".
    void Script(const std::vector<std::string>& outcomes) const {
        std::ofstream out(state_ + "/script");
        for (const auto& o : outcomes) out << o << "\n";
    }
    int Calls() const {
        std::ifstream in(state_ + "/calls");
        int n = 0;
        in >> n;
        return n;
    }
    std::string Recorded(const std::string& what, int call) const {
        std::ifstream in(state_ + "/" + what + "." + std::to_string(call));
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string PidFile(const std::string& entry) const { return run_ + "/ppp-" + entry + ".pid"; }
    const std::string& Peers() const { return peers_; }
    const std::string& Run() const { return run_; }

private:
    std::string peers_, run_, state_;
};

}  // namespace nvtest
