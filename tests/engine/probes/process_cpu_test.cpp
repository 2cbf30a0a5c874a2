// The process list with its shared 2-second cache, and processor usage from /proc/stat samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

#include "core/base/exceptions.h"
#include "core/settings/settings.h"
#include "engine/probes/cpu_usage.h"
#include "engine/probes/process_list.h"

using namespace nv;

namespace {

using Clock = std::chrono::steady_clock;

// A reader that counts its calls and a clock the test moves.
struct FakeProcesses {
    std::atomic<int> reads{0};
    std::atomic<int> delayMs{0};
    // Starts an hour after the clock's epoch, well away from a default time point, and moves only
    // through Advance.
    Clock::time_point now = Clock::time_point() + std::chrono::hours(1);
    std::mutex lock;

    // The reader and the clock both capture this object, so the destructor has to take them out
    // before it is gone. "notepad" and "NotePad" differ only in case and count as 2; the last
    // name, "here" or "there", tells whose list was returned.
    FakeProcesses() {
        SetProcessListReader([this](const std::string& machine, const std::string&, const std::string&,
                                    std::vector<std::string>& names) {
            // Counted before the delay and before the machine is looked at, so a read that fails
            // counts as well.
            ++reads;
            if (delayMs) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs.load()));
            if (machine == "down") return false;
            names = {"notepad", "NotePad", "bash", "init", machine.empty() ? "here" : "there"};
            return true;
        });
        SetProcessListClock([this] {
            std::lock_guard<std::mutex> g(lock);
            return now;
        });
    }
    // The cache switch is shared by the whole program, so it goes back to off for the tests that
    // follow.
    ~FakeProcesses() {
        SetProcessListReader({});
        SetProcessListClock({});
        SetProcessListCache(false);
    }
    void Advance(std::chrono::milliseconds ms) {
        std::lock_guard<std::mutex> g(lock);
        now += ms;
    }
};

}  // namespace

TEST(ProcessList, CacheIsOffUntilStartUpSwitchesItOn) {
    EXPECT_FALSE(ProcessListCacheOn());  // nothing in this program ran the main form's start-up
    FakeProcesses fake;
    EXPECT_EQ(CountProcesses("", "notepad", "", ""), 2);
    EXPECT_EQ(CountProcesses("", "notepad", "", ""), 2);
    EXPECT_EQ(fake.reads, 2);
}

// The age limit is tested on both sides: at 1999 ms the list is reused, and one more millisecond
// makes it 2000 and forces a read. The name counted does not matter, since one list serves them
// all.
TEST(ProcessList, TwoCountsWithinTwoSecondsReadOnce) {
    FakeProcesses fake;
    SetProcessListCache(true);
    EXPECT_EQ(CountProcesses("", "NOTEPAD", "", ""), 2);
    fake.Advance(std::chrono::milliseconds(1999));
    EXPECT_EQ(CountProcesses("", "bash", "", ""), 1);
    EXPECT_EQ(fake.reads, 1);
    fake.Advance(std::chrono::milliseconds(1));
    EXPECT_EQ(CountProcesses("", "bash", "", ""), 1);
    EXPECT_EQ(fake.reads, 2) << "2 seconds old: read again";
    EXPECT_EQ(CountProcesses("Server1", "there", "", ""), 1);
    EXPECT_EQ(fake.reads, 3) << "another machine";
    EXPECT_EQ(CountProcesses("SERVER1", "there", "", ""), 1);
    EXPECT_EQ(fake.reads, 3) << "machine names ignore case";
    // No time has passed, yet the local list is read again: the cache holds one machine's list,
    // and Server1's had replaced it.
    EXPECT_EQ(CountProcesses("", "here", "", ""), 1);
    EXPECT_EQ(fake.reads, 4);
    // A list that cannot be read gives -1, which keeps it apart from 0 for a process that is not
    // running.
    EXPECT_EQ(CountProcesses("down", "bash", "", ""), -1);
    EXPECT_EQ(CountProcesses("", "missing", "", ""), 0);
}

// Both machines' lists hold "notepad" twice, so a count other than 2 means that a thread saw a
// list partly filled or being replaced. The 5 ms delay keeps each refresh open long enough for
// others to arrive during it.
TEST(ProcessList, ThreadsCountingDuringARefreshAllSeeWholeLists) {
    FakeProcesses fake;
    SetProcessListCache(true);
    fake.delayMs = 5;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 32; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                if (t == 0 && i % 3 == 0) fake.Advance(std::chrono::milliseconds(2500));  // forces refreshes
                const std::string machine = (t + i) % 3 == 0 ? "other" : "";
                if (CountProcesses(machine, "notepad", "", "") != 2) ++wrong;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong, 0);
    // 320 counts with fewer reads: at least some of them shared a list.
    EXPECT_LT(fake.reads, 32 * 10);
}

TEST(ProcessList, NameFromStat) {
    // Linux cuts the name in stat to 15 characters. "nvprobe20charsn" is exactly 15 long, so the
    // longer program name is taken if it begins with it; an unrelated program name is ignored.
    // With 14 characters nothing was cut and the stat name stands.
    const struct {
        const char* stat;
        const char* exe;
        bool ok;
        const char* name;
    } cases[] = {
        {"42 (bash) S 1 42 42 0", "", true, "bash"},
        {"42 (a (b) c) S 1", "", true, "a (b) c"},            // the name ends at the last ")"
        {"42 (nvprobe20charsn) S 1", "nvprobe20charsname_x", true, "nvprobe20charsname_x"},
        {"42 (nvprobe20charsn) S 1", "otherprogramname_x", true, "nvprobe20charsn"},
        {"42 (nvprobe20chars) S 1", "nvprobe20charsname_x", true, "nvprobe20chars"},  // not cut: stays
        {"42 () S", "", true, ""},
        {"42 bash S", "", false, ""},
        {"42 )bash( S", "", false, ""},
    };
    for (const auto& c : cases) {
        std::string name = "?";
        EXPECT_EQ(ProcessNameFromStat(c.stat, c.exe, name), c.ok) << c.stat;
        if (c.ok) {
            EXPECT_EQ(name, c.name) << c.stat;
        }
    }
}

TEST(ProcessList, ThisComputerListsItsOwnProcess) {
    std::vector<std::string> names;
    ASSERT_TRUE(ReadLocalProcessList(names));
    const std::string self = program_invocation_short_name;
    const std::string listed = self.size() > 15 ? self : self.substr(0, 15);
    // At least one, since other copies of this program may be running.
    EXPECT_GE(std::count(names.begin(), names.end(), listed), 1) << listed;
}

namespace {

// A /proc/stat text: the machine line, then one line per CPU; each line "user nice system idle iowait".
std::string Stat(std::vector<std::array<uint64_t, 5>> lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        text += i == 0 ? "cpu " : "cpu" + std::to_string(i - 1) + " ";
        for (uint64_t v : lines[i]) text += " " + std::to_string(v);
        text += " 0 0 0 0 0\n";
    }
    return text + "intr 1 2 3\nctxt 99\n";
}

// Hands out one prepared text per read and throws when they run out, so a read too many shows up
// as a failure. What is left in texts_ tells how many samples were taken. A time span of 0 removes
// the wait between two samples.
struct StatSequence {
    explicit StatSequence(std::vector<std::string> texts) : texts_(texts.begin(), texts.end()) {
        SetProcStatReader([this] {
            std::lock_guard<std::mutex> g(lock_);
            if (texts_.empty()) throw Exception("no more samples");
            std::string t = texts_.front();
            texts_.pop_front();
            return t;
        });
        TSettings s;
        s.Misc.CPUTimeSpan = 0;
        PublishSettings(s);
    }
    ~StatSequence() {
        SetProcStatReader({});
        PublishSettings(TSettings());
    }
    std::mutex lock_;
    std::deque<std::string> texts_;
};

}  // namespace

TEST(CpuUsage, FixtureSamples) {
    // The load is the part of the total growth that is not idle or iowait, and index -1 means the
    // whole machine. In "iowait back" user grows by 20, idle by 80 and iowait by -20: 60 of 80 are
    // idle, which leaves 25 %. In "-1 % reads 0" user falls by 1 and idle grows by 101, so the
    // result of -1 is raised to 0, while -3 is passed on.
    const struct {
        const char* what;
        std::string first, second;
        int index;
        double usage;
    } cases[] = {
        {"equal times", Stat({{10, 0, 10, 80, 0}}), Stat({{10, 0, 10, 80, 0}}), -1, 0},
        {"half busy", Stat({{10, 0, 10, 80, 0}}), Stat({{60, 0, 10, 130, 0}}), -1, 50},
        {"-1 % reads 0", Stat({{10, 0, 10, 80, 0}}), Stat({{9, 0, 10, 181, 0}}), -1, 0},
        {"-3 % stays", Stat({{10, 0, 10, 80, 0}}), Stat({{7, 0, 10, 183, 0}}), -1, -3},
        // iowait going back while idle takes it over: together they only grow, the load stays right
        {"iowait back", Stat({{10, 0, 10, 50, 30}}), Stat({{30, 0, 10, 130, 10}}), -1, 25},
        {"one CPU, whole machine", Stat({{10, 0, 0, 90, 0}, {10, 0, 0, 90, 0}}),
         Stat({{40, 0, 0, 160, 0}, {40, 0, 0, 160, 0}}), -1, 30},
        {"two CPUs, whole machine", Stat({{20, 0, 0, 180, 0}, {10, 0, 0, 90, 0}, {10, 0, 0, 90, 0}}),
         Stat({{120, 0, 0, 280, 0}, {110, 0, 0, 90, 0}, {10, 0, 0, 190, 0}}), -1, 50},
        {"two CPUs, CPU 0", Stat({{20, 0, 0, 180, 0}, {10, 0, 0, 90, 0}, {10, 0, 0, 90, 0}}),
         Stat({{120, 0, 0, 280, 0}, {110, 0, 0, 90, 0}, {10, 0, 0, 190, 0}}), 0, 100},
        {"two CPUs, CPU 1", Stat({{20, 0, 0, 180, 0}, {10, 0, 0, 90, 0}, {10, 0, 0, 90, 0}}),
         Stat({{120, 0, 0, 280, 0}, {110, 0, 0, 90, 0}, {10, 0, 0, 190, 0}}), 1, 0},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(ProcessorUsage(ParseProcStat(c.first), ParseProcStat(c.second), c.index), c.usage, 1e-9)
            << c.what;
        // The same numbers once more through CpuUsage, which takes both samples from the installed
        // reader itself.
        StatSequence seq({c.first, c.second});
        EXPECT_NEAR(CpuUsage("", c.index, "", ""), c.usage, 1e-9) << c.what;
    }
}

TEST(CpuUsage, Failures) {
    const std::string two = Stat({{20, 0, 0, 180, 0}, {10, 0, 0, 90, 0}, {10, 0, 0, 90, 0}});
    {
        StatSequence seq({two, two});
        try {
            CpuUsage("", 5, "", "");
            FAIL() << "index 5 on two CPUs";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "CPU index out of bounds");
        }
        EXPECT_EQ(seq.texts_.size(), 1u) << "no wait and no second sample for a CPU that does not exist";
    }
    // Only -1 stands for the whole machine; other negative indexes are refused.
    EXPECT_THROW(ProcessorUsage(ParseProcStat(two), ParseProcStat(two), -2), Exception);
    // In turn: no text, no cpu line, a column that is not a number, too few columns, and a CPU
    // line without a number in its name, which spoils the text even though a good machine line
    // follows.
    for (const char* bad : {"", "intr 1 2\n", "cpu  1 2 x 4\n", "cpu 1 2\n", "cpuX 1 2 3 4\ncpu 1 2 3 4\n"}) {
        try {
            ParseProcStat(bad);
            FAIL() << bad;
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "Unable to locate the \"Processor\" performance object") << bad;
        }
    }
    // Both samples are available, so the exception comes from the callback answering true and not
    // from an empty sequence.
    StatSequence seq({two, two});
    EXPECT_THROW(CpuUsage("", -1, "", "", [](int) { return true; }), Exception) << "program stop ends the wait";
}

// No reader is installed here, so the samples are the real ones, taken 200 ms apart to let the
// kernel's counters move.
TEST(CpuUsage, ThisComputerReadsAPercentage) {
    TSettings s;
    s.Misc.CPUTimeSpan = 200;
    PublishSettings(s);
    const double usage = CpuUsage("", -1, "", "");
    PublishSettings(TSettings());
    EXPECT_GE(usage, 0);
    EXPECT_LE(usage, 100);
}

TEST(NetWare, NoClientHere) {
    EXPECT_FALSE(LoadNetWare());
    // Without a client the answer is -1, which no real utilization can be, and not an exception.
    EXPECT_EQ(NetWareServerUtilization("FS1"), -1);
}
