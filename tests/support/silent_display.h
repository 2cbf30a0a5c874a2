#pragma once
// Displays that accept a connection and never say a word, as a hung X server or a stuck forwarded display
// does: the kernel's backlog completes the connections, nothing is ever accepted or read.
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>

namespace nvtest {

// A listening socket; closing it resets the connections still waiting.
class SilentSocket {
public:
    // A UNIX socket at path (a compositor's or an X server's place).
    explicit SilentSocket(const std::string& path) : path_(path) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
        ok_ = path.size() < sizeof a.sun_path && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
              ::listen(fd_, 128) == 0;
        if (!ok_) path_.clear();
    }
    // A TCP port on 127.0.0.1.
    explicit SilentSocket(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 128) == 0;
    }
    ~SilentSocket() {
        ::close(fd_);
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    SilentSocket(const SilentSocket&) = delete;
    SilentSocket& operator=(const SilentSocket&) = delete;
    bool Ok() const { return ok_; }

private:
    int fd_ = -1;
    bool ok_ = false;
    std::string path_;
};

// The folder of local X sockets, made (open to all, as an X server makes it) when missing.
inline void MakeXSocketFolder() {
    if (::mkdir("/tmp/.X11-unix", 01777) == 0) ::chmod("/tmp/.X11-unix", 01777);
}

// Takes display number n for a test's own server with the lock file an X server leaves, so that no X
// server started meanwhile takes the number: the lock's path, "" when the number is taken.
inline std::string LockXDisplayNumber(int n) {
    const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
    const int fd = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
    if (fd < 0) return "";
    ::close(fd);
    return lock;
}

// A silent X display of a free number: its socket in /tmp/.X11-unix with the lock file of the number, or
// the TCP port of the number on loopback. Name() is "" when none could be made.
class SilentXDisplay {
public:
    enum class TKind { LocalSocket, Tcp };
    explicit SilentXDisplay(TKind kind) {
        if (kind == TKind::LocalSocket) MakeXSocketFolder();
        for (int n = 631; n < 700 && name_.empty(); ++n) {
            if (kind == TKind::Tcp) {
                socket_ = std::make_unique<SilentSocket>(6000 + n);
                if (socket_->Ok()) name_ = "127.0.0.1:" + std::to_string(n);
                continue;
            }
            lock_ = LockXDisplayNumber(n);
            if (lock_.empty()) continue;
            socket_ = std::make_unique<SilentSocket>("/tmp/.X11-unix/X" + std::to_string(n));
            if (socket_->Ok()) {
                name_ = ":" + std::to_string(n);
            } else {
                ::unlink(lock_.c_str());
                lock_.clear();
            }
        }
    }
    ~SilentXDisplay() {
        socket_.reset();
        if (!lock_.empty()) ::unlink(lock_.c_str());
    }
    SilentXDisplay(const SilentXDisplay&) = delete;
    SilentXDisplay& operator=(const SilentXDisplay&) = delete;
    const std::string& Name() const { return name_; }

private:
    std::unique_ptr<SilentSocket> socket_;
    std::string name_;
    std::string lock_;
};

}  // namespace nvtest
