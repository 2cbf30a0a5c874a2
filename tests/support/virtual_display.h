#pragma once
// A virtual X display (Xvfb) of a test's own, on a display number the server picks itself.
#include <errno.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace nvtest {

// A virtual X display of the test's own, of the given screen size (width x height x depth); closed by
// the destructor.
class VirtualDisplay {
public:
    explicit VirtualDisplay(const std::string& screen = "1024x768x24") {
        if (!std::filesystem::exists("/usr/bin/Xvfb")) return;
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            // -noreset: a server that resets whenever its last client leaves rebuilds its keyboard map
            // each time, and a program connecting meanwhile on a busy machine may not be answered in time.
            ::execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
                    "tcp", "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        // The server writes the number and its newline in two writes and dies if the second finds the
        // pipe closed: read up to the newline (or the server's end), never just the first chunk.
        std::string number;
        char c = 0;
        for (;;) {
            const ssize_t n = ::read(fds[0], &c, 1);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0 || c == '\n') break;
            number += c;
        }
        ::close(fds[0]);
        if (!number.empty() && c == '\n') display_ = ":" + number;
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    ~VirtualDisplay() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& Name() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace nvtest
