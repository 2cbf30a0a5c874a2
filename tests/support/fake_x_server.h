#pragma once
// A fake X server whose answer to the connection setup is well formed and lists no screen
// (tests/support/fake_x_server_no_screen.py): no real X server starts without a screen.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "tests/support/child_process.h"
#include "tests/support/silent_display.h"

namespace nvtest {

// The fake on the local socket of a free display number, with that number's lock; Name() is ":<n>", ""
// when it did not start.
class FakeXServerNoScreen {
public:
    FakeXServerNoScreen() {
        MakeXSocketFolder();
        for (int n = 631; n < 700 && name_.empty(); ++n) {
            lock_ = LockXDisplayNumber(n);
            if (lock_.empty()) continue;
            socket_ = "/tmp/.X11-unix/X" + std::to_string(n);
            if (::access(socket_.c_str(), F_OK) != 0) {
                server_ = std::make_unique<ChildServer>(std::vector<std::string>{
                    "/usr/bin/python3", std::string(NV_SOURCE_DIR) + "/tests/support/fake_x_server_no_screen.py", socket_});
                if (WaitUntilListening()) {
                    name_ = ":" + std::to_string(n);
                    break;
                }
                server_.reset();
                ::unlink(socket_.c_str());
            }
            ::unlink(lock_.c_str());
            lock_.clear();
        }
    }
    ~FakeXServerNoScreen() {
        server_.reset();
        if (!name_.empty()) ::unlink(socket_.c_str());
        if (!lock_.empty()) ::unlink(lock_.c_str());
    }
    FakeXServerNoScreen(const FakeXServerNoScreen&) = delete;
    FakeXServerNoScreen& operator=(const FakeXServerNoScreen&) = delete;
    const std::string& Name() const { return name_; }

private:
    // Whether the fake took connections within a few seconds (a connection made to see is simply left).
    bool WaitUntilListening() {
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", socket_.c_str());
        for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
             std::chrono::steady_clock::now() < end && server_->Running();) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const bool ok = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            if (fd >= 0) ::close(fd);
            if (ok) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    std::unique_ptr<ChildServer> server_;
    std::string name_, socket_, lock_;
};

}  // namespace nvtest
