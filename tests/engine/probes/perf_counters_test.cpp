// The performance-counter reader's gate and work modes over a fake collector library (the real one is
// tested against pmcd in tests/integration), and its counter paths.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "core/settings/settings.h"
#include "engine/probes/perf_counter_path.h"
#include "engine/probes/perf_counters.h"

using namespace nv;

namespace {

using Clock = std::chrono::steady_clock;

// Stands in for the collector library: counts what happens and how many reads overlap.
class FakePerfBackend : public TPerfBackend {
public:
    // These counters are atomic because reader threads change them while the test thread may look.
    // inFlight is the number of queries alive now, and maxInFlight is the highest that number has
    // been, which tells serial reads from parallel ones after the threads have ended.
    std::atomic<int> loads{0}, unloads{0}, inFlight{0}, maxInFlight{0}, opens{0};
    std::atomic<bool> loadable{true}, failOpen{false};
    std::atomic<int> validateStatus{0}, addStatus{0};
    std::mutex lock;
    std::vector<Clock::time_point> validations;
    Clock::time_point unloadedAt{};
    std::vector<Clock::time_point> queryEnds;  // in the order the queries were closed

    // Failed attempts count too, so a test can tell a remembered failure from a second try.
    bool Load() override {
        ++loads;
        return loadable;
    }
    // Unloading is what repairs the fake: it clears failOpen, so a query opened after a reload
    // succeeds where those before it got -7. The lock covers unloadedAt, a plain value next to the
    // atomics.
    void Unload() override {
        std::lock_guard<std::mutex> g(lock);
        ++unloads;
        unloadedAt = Clock::now();
        failOpen = false;
    }
    int ValidatePath(const std::string&) override {
        {
            std::lock_guard<std::mutex> g(lock);
            validations.push_back(Clock::now());
        }
        return validateStatus;
    }
    // Defined below FakeQuery, because its body needs the complete type to create one.
    int OpenQuery(const std::string&, std::unique_ptr<TPerfQuery>& query) override;
    std::string StatusText(int status) override { return "status " + std::to_string(status); }

    // Raises the high-water mark without a lock. A failed exchange loads the current maximum into
    // m, so the loop ends once this thread has stored n or another has stored at least as much.
    // With n 3 and m 1, if another thread stores 2 first, m becomes 2 and the next try stores 3.
    void Enter() {
        const int n = ++inFlight;
        int m = maxInFlight;
        while (n > m && !maxInFlight.compare_exchange_weak(m, n)) {
        }
    }
    // The end time is noted before the count drops, and under the lock, since several queries may
    // close at once and a vector cannot take parallel appends.
    void Leave() {
        {
            std::lock_guard<std::mutex> g(lock);
            queryEnds.push_back(Clock::now());
        }
        --inFlight;
    }
};

class FakeQuery : public TPerfQuery {
public:
    // A query counts as in flight from here to its destructor, so overlap is measured over the
    // whole life of the object and not over single calls.
    explicit FakeQuery(FakePerfBackend& b) : b_(b) { b_.Enter(); }
    ~FakeQuery() override { b_.Leave(); }
    int AddCounter(const std::string&) override { return b_.addStatus; }
    int Collect() override {
        ++collects_;
        return 0;
    }
    // The value reveals how often Collect ran: 12.5 after one collection, 25 after two.
    int FormattedValue(double& value) override {
        value = 12.5 * collects_;
        return 0;
    }

private:
    FakePerfBackend& b_;
    int collects_ = 0;
};

// A failing open is counted but leaves the query pointer alone and creates no FakeQuery, so it
// adds nothing to inFlight or queryEnds.
int FakePerfBackend::OpenQuery(const std::string&, std::unique_ptr<TPerfQuery>& query) {
    ++opens;
    if (failOpen) return -7;
    query = std::make_unique<FakeQuery>(*this);
    return 0;
}

// Installs a fresh fake with the given mode for one test and puts the default settings and an
// empty backend back at the end, so nothing carries over to the next test. Sharing ownership of
// the fake keeps its counters readable for as long as the fixture lives.
struct Fixture {
    std::shared_ptr<FakePerfBackend> backend = std::make_shared<FakePerfBackend>();
    explicit Fixture(int mode, int intervalMs = 50, int retries = 2) {
        TSettings s;
        s.Misc.PerfWorkMode = mode;
        s.Misc.PerfCountersInterval = intervalMs;
        s.Misc.PerfCountersRetries = retries;
        PublishSettings(s);
        SetPerfBackend(backend);
    }
    ~Fixture() {
        SetPerfBackend({});
        PublishSettings(TSettings());
    }
};

int Read(double& value, std::string& error) { return ReadPerfCounter("\\\\srv\\m(x)", true, "u", "p", value, error, false); }

}  // namespace

TEST(PerfCounters, ReadsAndReportsErrors) {
    Fixture f(0);
    double value = -1;
    std::string error = "old";
    EXPECT_EQ(Read(value, error), 0);
    EXPECT_DOUBLE_EQ(value, 25) << "the value after the second collection";
    EXPECT_EQ(error, "");

    // The query opens but adding the counter fails. Setting value to -1 first shows that a failed
    // read does not write to it.
    f.backend->addStatus = kPerfMultipleInstances;
    value = -1;
    EXPECT_EQ(Read(value, error), kPerfMultipleInstances);
    EXPECT_DOUBLE_EQ(value, -1) << "untouched";
    EXPECT_EQ(error,
              "Error: Wrong counter or multiple instances of the counter specified.\r\nPlease note: each test can "
              "monitor only single instance of the counter. Do not use \"All instances\" option");

    // A status without a text of its own gets "Error: " and the library's StatusText.
    f.backend->addStatus = -12357;
    EXPECT_EQ(Read(value, error), -12357);
    EXPECT_EQ(error, "Error: status -12357");
}

TEST(PerfCounters, ModeZeroValidatesTwiceHalfASecondApart) {
    Fixture f(0);
    f.backend->validateStatus = -5;
    double value = 0;
    std::string error;
    EXPECT_EQ(Read(value, error), -5);
    ASSERT_EQ(f.backend->validations.size(), 2u);
    EXPECT_GE(f.backend->validations[1] - f.backend->validations[0], std::chrono::milliseconds(500));
    EXPECT_EQ(f.backend->opens, 0);

    // This second fixture replaces the first one's backend while f still exists. Its counts start
    // from zero, so the single validation belongs to mode 1 alone.
    Fixture once(1);
    once.backend->validateStatus = -5;
    EXPECT_EQ(Read(value, error), -5);
    EXPECT_EQ(once.backend->validations.size(), 1u) << "modes 1 and 2 try once";
}

TEST(PerfCounters, LibraryThatCannotLoad) {
    Fixture f(0);
    f.backend->loadable = false;
    double value = 0;
    std::string error;
    EXPECT_EQ(Read(value, error), -2);
    EXPECT_EQ(error, "Cannot load pdh.dll\r\nPlease note: This test works on Windows NT/2000/XP only");
    EXPECT_EQ(Read(value, error), -2);
    EXPECT_EQ(f.backend->loads, 1) << "a library that failed stays unavailable";
}

// The same eight threads run in both modes. The mode 0 round proves that this load does overlap,
// without which a maximum of 1 in mode 1 would say nothing.
TEST(PerfCounters, ModeOneNeverOverlaps) {
    for (int mode : {1, 0}) {
        Fixture f(mode, 30);
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i)
            threads.emplace_back([] {
                double v;
                std::string e;
                Read(v, e);
            });
        for (auto& t : threads) t.join();
        if (mode == 1) EXPECT_EQ(f.backend->maxInFlight, 1);
        else EXPECT_GT(f.backend->maxInFlight, 1) << "mode 0 reads in parallel";
    }
}

// One reader holds a query while four others fail to open theirs. They must share one reload,
// which has to wait for the first reader, and then all succeed.
TEST(PerfCounters, ModeTwoReloadWaitsForReadersAndRunsOnce) {
    Fixture f(2, 800);
    std::thread slow([] {
        double v;
        std::string e;
        EXPECT_EQ(Read(v, e), 0);
    });
    // Gives the slow reader time to open its query before opens begin to fail. The test relies on
    // that read, with its 800 ms interval, still being under way afterwards.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    f.backend->failOpen = true;  // every new query fails until the library is reloaded
    std::vector<std::thread> failing;
    std::atomic<int> ok{0};
    for (int i = 0; i < 4; ++i)
        failing.emplace_back([&] {
            double v;
            std::string e;
            if (Read(v, e) == 0) ++ok;
        });
    slow.join();
    for (auto& t : failing) t.join();
    EXPECT_EQ(f.backend->unloads, 1);
    EXPECT_EQ(ok, 4) << "each opens again after the reload";
    std::lock_guard<std::mutex> g(f.backend->lock);
    ASSERT_FALSE(f.backend->queryEnds.empty());
    // The first entry is the slow reader's: the other four cannot create a query until Unload has
    // cleared failOpen, so their ends come later.
    EXPECT_GE(f.backend->unloadedAt, f.backend->queryEnds[0]) << "the slow reader left before the reload";
    // The first load and the one reload.
    EXPECT_EQ(f.backend->loads, 2);
}

// CounterPathHost keeps the two leading backslashes, while the Host that ParseCounterPath fills in
// has none.
TEST(PerfCounters, PathsAndHosts) {
    EXPECT_EQ(CounterPathHost("\\\\srv\\Processor(_Total)\\% Processor Time"), "\\\\srv");
    EXPECT_EQ(CounterPathHost("\\\\srv"), "\\\\srv");
    EXPECT_EQ(CounterPathHost("\\\\"), "");
    EXPECT_EQ(CounterPathHost("sample.long.hundred"), "");
    // The instance runs from the first "(" to the closing one at the end, so "a (b)" keeps its
    // inner pair. Refused are a host without a counter, an unclosed instance, an empty text and an
    // instance without a metric.
    const struct {
        const char* text;
        bool ok;
        const char *host, *metric, *instance;
    } cases[] = {
        {"sample.long.hundred", true, "", "sample.long.hundred", ""},
        {"\\\\localhost:4321\\sample.colour(green)", true, "localhost:4321", "sample.colour", "green"},
        {"\\sample.colour(a (b))", true, "", "sample.colour", "a (b)"},
        {" kernel.all.load(1 minute) ", true, "", "kernel.all.load", "1 minute"},
        {"\\\\srv", false, "", "", ""},
        {"sample.colour(green", false, "", "", ""},
        {"", false, "", "", ""},
        {"(x)", false, "", "", ""},
    };
    for (const auto& c : cases) {
        TCounterPath p;
        EXPECT_EQ(ParseCounterPath(c.text, p), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(p.Host, c.host);
        EXPECT_EQ(p.Metric, c.metric);
        EXPECT_EQ(p.Instance, c.instance);
        // What the chooser writes reads back the same (the spaces around the path are not kept).
        TCounterPath again;
        ASSERT_TRUE(ParseCounterPath(MakeCounterPath(p), again)) << MakeCounterPath(p);
        EXPECT_EQ(again.Host, p.Host);
        EXPECT_EQ(again.Metric, p.Metric);
        EXPECT_EQ(again.Instance, p.Instance);
    }
    // The host prefix and the parentheses are written only when there is something to put in them.
    EXPECT_EQ(MakeCounterPath({"localhost:4321", "sample.colour", "green"}), "\\\\localhost:4321\\sample.colour(green)");
    EXPECT_EQ(MakeCounterPath({"", "sample.long.hundred", ""}), "sample.long.hundred");
}

// The chooser's outcomes: a choice replaces the path, a cancel changes nothing, a failure leaves its
// text and the initial path; a library that cannot be bound never shows the chooser; mode 1 releases the
// library after every browse.
TEST(PerfCounters, BrowseOutcomes) {
    const struct {
        const char* what;
        int mode;
        int status;       // what the chooser answers
        bool raise;
        const char* path;  // the path afterwards
        const char* error;
        int unloads;
    } cases[] = {
        {"chosen", 0, 0, false, "\\\\h\\m(i)", "", 0},
        {"cancelled", 0, kPerfBrowseCancelled, false, "start", "", 0},
        {"failed", 0, -9, false, "start", "status -9", 0},
        {"chooser raised", 0, 0, true, "start", "no window", 0},
        {"mode 1 releases the library", 1, 0, false, "\\\\h\\m(i)", "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both path and error start as "old", so each row also proves that they are overwritten: a
        // cancel leaves "start", the initial path, and an empty error.
        Fixture f(c.mode);
        std::string path = "old", error = "old", caption;
        BrowsePerfCounter("Pick one", "start", error, false, path,
                          [&](const std::string& title, const std::string& initial, const TPerfCatalog& catalog,
                              std::string& chosen) {
                              caption = title;
                              EXPECT_EQ(initial, "start");
                              EXPECT_TRUE(catalog.Metrics && catalog.Instances && catalog.StatusText);
                              // The exception must not leave BrowsePerfCounter; its message
                              // becomes the error text.
                              if (c.raise) throw std::runtime_error("no window");
                              // Filled in even when the status says cancelled or failed, so those
                              // rows prove that the chosen text is dropped unless the status is 0.
                              chosen = "\\\\h\\m(i)";
                              return c.status;
                          });
        EXPECT_EQ(caption, "Pick one");
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(f.backend->unloads, c.unloads);
    }
    Fixture f(0);
    f.backend->loadable = false;
    bool shown = false;
    std::string path, error;
    // Takes whatever arguments it is given, as it must not be called at all. The path still
    // receives the initial one.
    BrowsePerfCounter("Pick one", "start", error, false, path, [&](auto&&...) {
        shown = true;
        return 0;
    });
    EXPECT_FALSE(shown);
    EXPECT_EQ(path, "start");
    EXPECT_EQ(error, "Cannot load pdh.dll\r\nPlease note: This test works on Windows NT/2000/XP only");
}
