#pragma once
// Runs tests/support/tds_standin.py (a stand-in TDS server for the MS SQL and Sybase logins) on a free
// loopback port in a temp folder, stopped by the destructor, and reads back what it recorded.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"

namespace nvtest {

class TdsStandIn {
public:
    struct Event {
        std::string Kind;
        double Time = 0;
        std::string Line;  // the JSON line
        std::string Field(const std::string& name) const {
            std::smatch m;
            if (std::regex_search(Line, m, std::regex("\"" + name + "\": \"((?:[^\"\\\\]|\\\\.)*)\""))) return m[1];
            return {};
        }
    };

    // password: the one the stand-in accepts; databases: comma-separated names that exist; hold: seconds
    // it waits before answering a login.
    TdsStandIn(const std::string& password, const std::string& databases, double hold = 0) {
        std::string tmpl = (std::filesystem::temp_directory_path() / "norvane-tds-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        dir_ = tmpl;
        server_ = std::make_unique<ChildServer>(
            std::vector<std::string>{"/usr/bin/env", "python3", std::string(NV_SOURCE_DIR) + "/tests/support/tds_standin.py",
                                     dir_ + "/port", dir_ + "/records", password, databases, std::to_string(hold)},
            dir_ + "/log");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!std::filesystem::exists(dir_ + "/port")) {
            if (std::chrono::steady_clock::now() > deadline || !server_->Running())
                throw std::runtime_error("the TDS stand-in did not start");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        std::ifstream(dir_ + "/port") >> port_;
    }
    ~TdsStandIn() {
        server_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    int Port() const { return port_; }

    std::vector<Event> Events() const {
        std::vector<Event> out;
        std::ifstream in(dir_ + "/records");
        for (std::string line; std::getline(in, line);) {
            Event e;
            e.Line = line;
            e.Kind = e.Field("kind");
            std::smatch m;
            if (std::regex_search(line, m, std::regex("\"t\": ([0-9.]+)"))) e.Time = std::stod(m[1]);
            out.push_back(e);
        }
        return out;
    }
    void Clear() const { std::ofstream(dir_ + "/records", std::ios::trunc).close(); }

private:
    std::string dir_;
    int port_ = 0;
    std::unique_ptr<ChildServer> server_;
};

}  // namespace nvtest
