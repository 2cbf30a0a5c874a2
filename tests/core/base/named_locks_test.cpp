#include "core/base/named_locks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <thread>
#include <vector>

using namespace nv;

namespace {

// A generous bound only to turn a deadlock into a failure instead of a hung test run.
constexpr auto kDeadlockGuard = std::chrono::seconds(30);

// Holds the named lock in one thread while another asks for `otherName`; reports whether the other
// thread got in only after the holder had let go.
bool SecondWaitsForFirst(TCriticalSectionsList& list, const std::string& heldName, const std::string& otherName) {
    std::atomic<bool> released{false};
    std::latch held(1), asking(1);
    bool sawRelease = false;
    std::thread holder([&] {
        list.Enter(heldName);
        held.count_down();
        asking.wait();
        // Give the other thread a chance to get in wrongly; correctness never depends on this pause.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        released = true;
        list.Leave(heldName);
    });
    std::thread other([&] {
        held.wait();
        asking.count_down();
        list.Enter(otherName);
        sawRelease = released;
        list.Leave(otherName);
    });
    holder.join();
    other.join();
    return sawRelease;
}

}  // namespace

TEST(CriticalSections, NamesDifferingInCaseShareOneLock) {
    TCriticalSectionsList list;
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(SecondWaitsForFirst(list, "A", "a"));
    EXPECT_TRUE(SecondWaitsForFirst(list, "Server1", "SERVER1"));
}

TEST(CriticalSections, ManyThreadsNeverInsideTogether) {
    TCriticalSectionsList list;
    std::atomic<int> inside{0}, maxInside{0};
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            const std::string name = t % 2 ? "Disk" : "dISK";
            for (int i = 0; i < 2000; ++i) {
                list.Enter(name);
                const int now = ++inside;
                int seen = maxInside;
                while (now > seen && !maxInside.compare_exchange_weak(seen, now)) {}
                const long c = counter;
                std::this_thread::yield();
                counter = c + 1;
                --inside;
                list.Leave(name);
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(maxInside, 1);
    EXPECT_EQ(counter, 8 * 2000);
}

TEST(CriticalSections, DifferentNamesDoNotWait) {
    TCriticalSectionsList list;
    list.Enter("A");
    auto other = std::async(std::launch::async, [&] {
        list.Enter("B");
        list.Leave("B");
    });
    // With "A" still held here, "B" must be free.
    const auto status = other.wait_for(kDeadlockGuard);
    list.Leave("A");
    EXPECT_EQ(status, std::future_status::ready);
}

TEST(CriticalSections, ReentrantForItsHolder) {
    TCriticalSectionsList list;
    list.Enter("R");
    list.Enter("r");
    list.Leave("R");
    // Still held once: another thread must wait for the second Leave.
    std::atomic<bool> released{false};
    std::latch asking(1);
    auto other = std::async(std::launch::async, [&] {
        asking.count_down();
        list.Enter("R");
        const bool ok = released;
        list.Leave("R");
        return ok;
    });
    asking.wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    released = true;
    list.Leave("r");
    ASSERT_EQ(other.wait_for(kDeadlockGuard), std::future_status::ready);
    EXPECT_TRUE(other.get());
}

TEST(CriticalSections, LeaveOfUnknownOrForeignLockIsIgnored) {
    TCriticalSectionsList list;
    list.Leave("never entered");
    list.Enter("X");
    // A thread that does not hold "X" cannot release it for the holder.
    std::async(std::launch::async, [&] { list.Leave("x"); }).get();
    std::atomic<bool> released{false};
    std::latch asking(1);
    auto other = std::async(std::launch::async, [&] {
        asking.count_down();
        list.Enter("x");
        const bool ok = released;
        list.Leave("x");
        return ok;
    });
    asking.wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    released = true;
    list.Leave("X");
    ASSERT_EQ(other.wait_for(kDeadlockGuard), std::future_status::ready);
    EXPECT_TRUE(other.get());
    // The lock is free again and usable.
    list.Enter("x");
    list.Leave("x");
}

TEST(CriticalSections, GlobalListIsOneInstance) {
    EXPECT_EQ(&CriticalSectionsList(), &CriticalSectionsList());
    CriticalSectionsList().Enter("global");
    CriticalSectionsList().Leave("GLOBAL");
}
