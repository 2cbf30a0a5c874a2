#pragma once
// The SMTP receiver (and optional POP3 responder) of tests/support/mail_receiver.py on loopback, stopped
// by the destructor; the mails it accepted are read back with Python's email package by the tests.
// Header-only.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "tests/support/child_process.h"
#include "tests/support/loopback_servers.h"
#include "tests/support/temp_home.h"

namespace nvtest {

class MailReceiver {
public:
    // popPort 0: no POP3 responder.
    MailReceiver(const TempHome& home, const std::string& user, const std::string& password, int popPort = 0,
                 int port = 0)
        : folder_(home.File("mails")) {
        std::filesystem::create_directories(folder_);
        port_ = port ? port : ClosedTcpPort();
        server_ = std::make_unique<ChildServer>(
            std::vector<std::string>{"/usr/bin/python3", "-u", std::string(NV_SOURCE_DIR) + "/tests/support/mail_receiver.py",
                                     std::to_string(port_), folder_, user, password, std::to_string(popPort)},
            home.File("mail_receiver.log"));
        ok_ = WaitForLoopbackPort("tcp", port_) && (popPort == 0 || WaitForLoopbackPort("tcp", popPort));
    }
    static bool Available() {
        return RunProgram({"/usr/bin/python3", "-c", "import aiosmtpd.controller"}).ExitCode == 0;
    }
    bool Ok() const { return ok_; }
    int Port() const { return port_; }
    const std::string& Folder() const { return folder_; }
    // Whether mail n (from 1) has arrived, waiting up to timeoutMs.
    bool WaitForMail(int n, int timeoutMs = 10000) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!std::filesystem::exists(folder_ + "/" + std::to_string(n) + ".json")) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
    int Count() const {
        int n = 0;
        while (std::filesystem::exists(folder_ + "/" + std::to_string(n + 1) + ".json")) ++n;
        return n;
    }
    std::string PopLog() const {
        std::ifstream in(folder_ + "/pop3.log");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string folder_;
    int port_ = 0;
    bool ok_ = false;
    std::unique_ptr<ChildServer> server_;
};

}  // namespace nvtest
