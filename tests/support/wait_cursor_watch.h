#pragma once
// Whether the hourglass showed while a call blocked the main thread: another thread watches the open
// hourglass scopes (WaitCursorDepth) until the call returns.
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "widgets/busy_cursor.h"

namespace nvtest {

inline bool HourglassSeenDuring(const std::function<void()>& fn) {
    std::atomic<bool> done{false}, seen{false};
    std::thread watcher([&] {
        while (!done.load()) {
            if (nv::WaitCursorDepth() > 0) seen = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    fn();
    done = true;
    watcher.join();
    return seen.load();
}

}  // namespace nvtest
