#pragma once
// FIFOs that no writer opens, for the readers that must refuse them unread. Should a reader wait on one
// anyway, a writer opens and closes each after a while (and again until the object goes), so the wait
// ends in an empty read that the test sees, instead of a test that hangs.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace nvtest {

class UnopenedFifos {
public:
    explicit UnopenedFifos(std::vector<std::string> paths,
                           std::chrono::milliseconds grace = std::chrono::milliseconds(15000))
        : paths_(std::move(paths)) {
        for (const std::string& p : paths_) ok_ = ::mkfifo(p.c_str(), 0600) == 0 && ok_;
        rescuer_ = std::thread([this, grace] {
            const auto until = std::chrono::steady_clock::now() + grace;
            while (!done_ && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            while (!done_) {
                for (const std::string& p : paths_) {
                    const int w = ::open(p.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                    if (w >= 0) ::close(w);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    ~UnopenedFifos() {
        done_ = true;
        rescuer_.join();
    }
    UnopenedFifos(const UnopenedFifos&) = delete;
    UnopenedFifos& operator=(const UnopenedFifos&) = delete;

    // Whether every FIFO was made.
    bool Ok() const { return ok_; }

private:
    std::vector<std::string> paths_;
    bool ok_ = true;
    std::atomic<bool> done_{false};
    std::thread rescuer_;
};

// Puts at path what is no regular file: with fifo a FIFO that no writer opens, held by the object returned
// (see its Ok()); else a link to /dev/zero, and no object.
inline std::optional<UnopenedFifos> NoRegularFileAt(const std::string& path, bool fifo) {
    if (!fifo) {
        std::filesystem::create_symlink("/dev/zero", path);
        return std::nullopt;
    }
    return std::optional<UnopenedFifos>(std::in_place, std::vector<std::string>{path});
}

}  // namespace nvtest
