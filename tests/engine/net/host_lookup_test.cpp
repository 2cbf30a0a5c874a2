// Host look-ups in the background: answers agree with the system's own tools, an abort or a cancel ends the
// wait at once and the late answer reaches nothing, and the error paths give their codes and texts.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "engine/net/host_lookup.h"
#include "engine/net/ip_helpers.h"
#include "tests/engine/monitor_fixture.h"
#include "tests/support/run_tool.h"

using namespace nv;
using SteadyClock = std::chrono::steady_clock;

namespace {

// A resolver that answers only when released (or at the end of the test), counting its calls. It answers
// 127.0.0.9 for every name. Its state is shared with the workers, which may outlive the test's scope.
class SlowResolver {
public:
    SlowResolver() : state_(std::make_shared<State>()) {
        auto st = state_;
        old_ = ReplaceHostResolver(THostResolver{[st](const std::string&, THostEntry& e) { return st->Answer(e); },
                                                 [st](uint32_t, THostEntry& e) { return st->Answer(e); }});
    }
    ~SlowResolver() {
        Release();
        ReplaceHostResolver(old_);
    }
    void Release() {
        std::lock_guard<std::mutex> g(state_->lock);
        state_->released = true;
        state_->cv.notify_all();
    }
    int Calls() const { return state_->calls; }
    // Waits until n answers were given (up to 5 s).
    bool WaitAnswered(int n, bool pump = false) const {
        for (int i = 0; i < 1000 && state_->answered < n; ++i) {
            if (pump) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return state_->answered >= n;
    }

private:
    struct State {
        std::mutex lock;
        std::condition_variable cv;
        bool released = false;
        std::atomic<int> calls{0};
        std::atomic<int> answered{0};
        int Answer(THostEntry& e) {
            ++calls;
            {
                std::unique_lock<std::mutex> g(lock);
                cv.wait_for(g, std::chrono::seconds(10), [this] { return released; });
            }
            e.Name = "slow.example.test";
            e.Addresses = {inet_addr("127.0.0.9")};
            ++answered;
            return 0;
        }
    };
    std::shared_ptr<State> state_;
    THostResolver old_;
};

void PumpFor(std::chrono::milliseconds time) {
    const auto end = SteadyClock::now() + time;
    while (SteadyClock::now() < end) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

std::set<std::string> Words(const std::string& text, size_t column) {
    std::set<std::string> out;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string field;
        for (size_t i = 0; i <= column && fields >> field; ++i)
            if (i == column) out.insert(field);
    }
    return out;
}

}  // namespace

TEST(HostLookupTest, AgreesWithGetent) {
    THostEntry entry;
    ASSERT_TRUE(LookupNameSync("localhost", entry));
    std::set<std::string> ours;
    for (uint32_t a : entry.Addresses) ours.insert(AddrToStr(a));
    EXPECT_EQ(ours, Words(nvtest::RunTool("getent ahostsv4 localhost"), 0));

    THostEntry reverse;
    ASSERT_TRUE(LookupAddressSync("127.0.0.1", reverse));
    EXPECT_EQ(reverse.Name, *Words(nvtest::RunTool("getent hosts 127.0.0.1"), 1).begin());
    ASSERT_EQ(reverse.Addresses.size(), 1u);
    EXPECT_EQ(AddrToStr(reverse.Addresses[0]), "127.0.0.1");

    // The same from a thread with no event loop at all.
    bool ok = false;
    THostEntry fromThread;
    std::thread([&] { ok = LookupNameSync("localhost", fromThread); }).join();
    EXPECT_TRUE(ok);
    EXPECT_FALSE(fromThread.Addresses.empty());

    THostEntry none;
    EXPECT_FALSE(LookupNameSync("no-such-host.invalid", none));
    EXPECT_TRUE(none.Addresses.empty());
}

TEST(HostLookupTest, ResolveHostAddr) {
    EXPECT_EQ(ResolveHostAddr("192.0.2.5"), "192.0.2.5");
    EXPECT_EQ(ResolveHostAddr("localhost"), "127.0.0.1");
    EXPECT_EQ(ResolveHostAddr(" 192.0.2.5 "), "192.0.2.5");  // trimmed
    EXPECT_EQ(ResolveHostAddr("no-such-host.invalid"), "");
    EXPECT_EQ(ResolveHostAddr(""), "");
    SlowResolver slow;
    slow.Release();
    EXPECT_EQ(ResolveHostAddr("10.1.2.3"), "10.1.2.3");  // a dotted address asks nothing
    EXPECT_EQ(slow.Calls(), 0);
    EXPECT_EQ(ResolveHostAddr("anything"), "127.0.0.9");
    EXPECT_EQ(slow.Calls(), 1);
}

TEST(HostLookupTest, AbortEndsTheWaitAndDropsTheLateAnswer) {
    SlowResolver slow;
    std::atomic<bool> abort{false};
    std::thread aborter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        abort = true;
    });
    THostEntry entry;
    const auto start = SteadyClock::now();
    EXPECT_FALSE(LookupNameSync("slow", entry, &abort));
    EXPECT_LT(SteadyClock::now() - start, std::chrono::milliseconds(1500));
    aborter.join();
    EXPECT_EQ(slow.Calls(), 1);
    slow.Release();
    ASSERT_TRUE(slow.WaitAnswered(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(entry.Addresses.empty());  // the answer came after the wait and went nowhere

    // Aborted before it starts: false without waiting for the resolver.
    std::atomic<bool> already{true};
    EXPECT_FALSE(ResolveHostAddr("slow", &already).size());
}

TEST(HostLookupTest, EventsThroughTheEventLoop) {
    nvtest::EnsureApp();
    struct Done {
        int calls = 0;
        bool hadEntry = false;
        uint16_t error = 0xFFFF;
    };
    {
        // Completed through the creating thread's loop.
        TDNSLookUp lookup;
        Done done;
        lookup.OnLookupDone = [&](TDNSLookUp&, const THostEntry* e, uint16_t error) {
            ++done.calls;
            done.hadEntry = e != nullptr;
            done.error = error;
        };
        THostEntry entry;
        lookup.LookupName("localhost", entry);
        EXPECT_TRUE(lookup.Pending());
        for (int i = 0; i < 500 && done.calls == 0; ++i) PumpFor(std::chrono::milliseconds(10));
        EXPECT_EQ(done.calls, 1);
        EXPECT_TRUE(done.hadEntry);
        EXPECT_EQ(done.error, 0);
        EXPECT_FALSE(entry.Addresses.empty());
        EXPECT_FALSE(lookup.Pending());
    }
    {
        // Cancelled: 10004 at once, and the answer that comes later is dropped.
        SlowResolver slow;
        TDNSLookUp lookup;
        Done done;
        lookup.OnLookupDone = [&](TDNSLookUp&, const THostEntry* e, uint16_t error) {
            ++done.calls;
            done.hadEntry = e != nullptr;
            done.error = error;
        };
        THostEntry entry;
        lookup.LookupAddress("127.0.0.1", entry);
        lookup.CancelLookup();
        EXPECT_EQ(done.calls, 1);
        EXPECT_FALSE(done.hadEntry);
        EXPECT_EQ(done.error, 10004);
        EXPECT_FALSE(lookup.Pending());
        lookup.CancelLookup();  // idle: nothing
        EXPECT_EQ(done.calls, 1);
        slow.Release();
        ASSERT_TRUE(slow.WaitAnswered(1, true));
        PumpFor(std::chrono::milliseconds(50));
        EXPECT_EQ(done.calls, 1);
        EXPECT_TRUE(entry.Name.empty());
    }
    {
        // Freed before the answer: the answer reaches nothing (the sanitizer build would see a stale call).
        SlowResolver slow;
        int calls = 0;
        THostEntry entry;
        auto lookup = std::make_unique<TDNSLookUp>();
        lookup->OnLookupDone = [&](TDNSLookUp&, const THostEntry*, uint16_t) { ++calls; };
        lookup->LookupName("gone", entry);
        lookup.reset();
        slow.Release();
        ASSERT_TRUE(slow.WaitAnswered(1, true));
        PumpFor(std::chrono::milliseconds(50));
        EXPECT_EQ(calls, 0);
        EXPECT_TRUE(entry.Name.empty());
    }
}

TEST(HostLookupTest, InvalidRequests) {
    TDNSLookUp lookup;
    THostEntry entry;
    try {
        lookup.LookupName("", entry);
        ADD_FAILURE() << "no exception";
    } catch (const ESocketException& e) {
        EXPECT_STREQ(e.what(), "DNS lookup: invalid host name.");
    }
    EXPECT_THROW(LookupNameSync("", entry), ESocketException);

    int errors = 0;
    std::vector<uint16_t> codes;
    lookup.OnLookupError = [&](TDNSLookUp&) { ++errors; };
    lookup.OnLookupDone = [&](TDNSLookUp&, const THostEntry* e, uint16_t code) {
        EXPECT_EQ(e, nullptr);
        codes.push_back(code);
    };
    lookup.LookupName("", entry);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(codes, std::vector<uint16_t>{10022});
    EXPECT_FALSE(lookup.Pending());

    // An address look-up of a text that is no address cannot start.
    TDNSLookUp plain;
    try {
        plain.LookupAddress("not an address", entry);
        ADD_FAILURE() << "no exception";
    } catch (const ESocketException& e) {
        EXPECT_STREQ(e.what(), "not an address: can't start DNS lookup, error #10022");
    }
    EXPECT_EQ(DnsErrorText(11001), "Host not found");
    EXPECT_EQ(DnsErrorText(10004), "Interrupted system call");
}
