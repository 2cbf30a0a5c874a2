// Logs kept open between records: a rotation that renames or removes the file between two records, the
// size limit reached while the file is held, and two monitor processes writing one common log at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>

#include "core/base/atomic_file.h"
#include "core/base/exceptions.h"
#include "engine/logging/log_file.h"
#include "engine/logging/logging.h"
#include "tests/support/child_process.h"
#include "tests/support/frame_runner.h"
#include "tests/support/log_fixture.h"
#include "tests/support/run_tool.h"
#include "tests/support/small_disk.h"

namespace {

struct KindCase {
    const char* name;
    nv::TLogKind kind;
    const char* file;
};

const KindCase kKinds[] = {
    {"Text", nv::LogFormatText, "common.txt"},
    {"Html", nv::LogFormatHTML, "common.htm"},
    {"Dbf", nv::LogFormatDBF, "common.dbf"},
};

// The records a log holds, in file order, read without our own reader: for a system message its text,
// for a test record the test's name. The text log's lines, the HTML log's marked cells, the DBF log's
// records through Python's struct.
std::vector<std::string> Messages(nv::TLogKind kind, const std::string& file) {
    std::vector<std::string> out;
    if (kind == nv::LogFormatDBF) {
        const std::string listed = nvtest::RunPython(R"PY(
import struct, sys
b = open(sys.argv[1], 'rb').read()
n, hl, rl = struct.unpack('<IHH', b[4:12])
assert len(b) == hl + n * rl + 1 and b[-1] == 26, (len(b), hl, n, rl)
for i in range(n):
    r = b[hl + i * rl: hl + (i + 1) * rl]
    print(r[1 + 8 + 6 + 1: 1 + 8 + 6 + 1 + 60].decode().rstrip())
)PY",
                                                     {file});
        std::istringstream in(listed);
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    const std::string bytes = nv::ReadWholeFile(file);
    if (kind == nv::LogFormatText) {
        // A system message, or a test record: marker, name padded to 20, status, reply, method.
        static const std::regex line(
            R"(\[[0-9/: ]+\]\t(?:Sys\t([^\r\n\t]*)|   \t([^\r\n\t]*?) *\t[^\r\n\t]+\t[^\r\n\t]*\t[^\r\n\t]+)\r\n)");
        size_t at = 0;
        for (std::sregex_iterator it(bytes.begin(), bytes.end(), line), end; it != end; ++it) {
            // Whole lines only, one after the other: nothing interleaved or cut between them.
            EXPECT_EQ(size_t(it->position()), at) << file;
            at = size_t(it->position() + it->length());
            out.push_back((*it)[1].matched ? (*it)[1] : (*it)[2]);
        }
        EXPECT_EQ(at, bytes.size()) << file;
        return out;
    }
    // A system message's two cells, or a test record's five (the name in the second).
    static const std::regex row(
        "  <tr>\r\n    <td [^\r\n]*\r\n    <td [^\r\n]*<!--(?:YQSM|YQIM)-->([^<]*)<!--(?:YQSM|YQIM)-->[^\r\n]*\r\n"
        "(?:    <td [^\r\n]*\r\n){0,3}  </tr>\r\n");
    // The records begin after the header's row (a file another program left empty has none).
    size_t at = 0;
    if (bytes.rfind("<html>", 0) == 0) {
        const size_t header = bytes.find("  </tr>\r\n");
        at = header == std::string::npos ? header : header + 9;
    }
    for (std::sregex_iterator it(bytes.begin(), bytes.end(), row), end; it != end; ++it) {
        if (at != std::string::npos) {
            EXPECT_EQ(size_t(it->position()), at) << file;
        }
        at = size_t(it->position() + it->length());
        out.push_back((*it)[1]);
    }
    // One table end, at the end of the file, right after the last record.
    EXPECT_EQ(bytes.find("</table>"), bytes.size() - 10) << file;
    if (!out.empty()) {
        EXPECT_EQ(at, bytes.size() - 10) << file;
    }
    return out;
}

// Writes a result of the test named name: the record a burst holds until the event loop comes round.
void WriteResult(const std::string& name) {
    nv::TPingTest t;
    t.Title = name;
    t.Status = 2;
    t.Reply = "No answer";
    nv::WriteLog("", &t);
}

// Writes record i of a run tagged tag: a test's result, and every tenth a system message (written at
// once, between the results the burst holds).
void WriteNumbered(const std::string& tag, int i) {
    const std::string name = tag + "-" + std::to_string(i);
    if (i % 10 == 9) nv::WriteLog(name);
    else WriteResult(name);
}

class KeptOpenLogTest : public nvtest::LogFixture, public ::testing::WithParamInterface<KindCase> {
protected:
    void SetUp() override {
        LogFixture::SetUp();
        file = home.File(GetParam().file);
        settings.Norvan.LogFileName = file;
        settings.Norvan.LogFormat = GetParam().kind;
        Publish();
        nv::OnNewCommonLog = [this](nv::TCustomTest*) { ++created; };
    }
    void TearDown() override {
        nv::CloseLogFiles();
        LogFixture::TearDown();
    }
    // The log as a reader finds it between two bursts of records (the DBF header holds the count then).
    std::vector<std::string> In(const std::string& path) const {
        EventLoopTurn();
        return Messages(GetParam().kind, path);
    }

    std::string file;
    int created = 0;
};

TEST_P(KeptOpenLogTest, RenamedOrRemovedBetweenTwoRecordsTheNextGoesToANewFileOfTheName) {
    nv::WriteLog("one");
    nv::WriteLog("two");
    std::filesystem::rename(file, file + ".1");  // what a rotation does
    EventLoopTurn();
    nv::WriteLog("three");
    std::filesystem::rename(file, file + ".2");
    EventLoopTurn();
    nv::WriteLog("four");
    nv::WriteLog("five");
    std::filesystem::remove(file);
    EventLoopTurn();
    nv::WriteLog("six");

    EXPECT_EQ(In(file + ".1"), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(In(file + ".2"), (std::vector<std::string>{"three"}));
    EXPECT_EQ(In(file), (std::vector<std::string>{"six"}));
    // Each new file of the common log's name is announced, so the current states go into it.
    EXPECT_EQ(created, 4);
    EXPECT_TRUE(statusBar.empty());

    // Replaced by another program (a new file moved over the name): the next record follows the name.
    nv::WriteLog("seven");
    const std::string copy = file + ".copy";
    std::filesystem::copy_file(file, copy);
    std::filesystem::rename(copy, file);
    EventLoopTurn();
    nv::WriteLog("eight");
    EXPECT_EQ(In(file), (std::vector<std::string>{"six", "seven", "eight"}));
}

// Without the event loop coming round (a long burst of records), the name is looked at again once the
// lock has been held its time; with the event loop, as soon as it came round.
// A monitor that made the file of the log's name but stopped before it wrote anything into it leaves an
// empty file: the next record still goes in, as into a new log.
TEST_P(KeptOpenLogTest, AnEmptyFileOfTheNameTakesTheRecords) {
    std::ofstream(file).close();
    nv::WriteLog("one");
    nv::WriteLog("two");
    EXPECT_EQ(In(file), (std::vector<std::string>{"one", "two"}));
    EXPECT_TRUE(statusBar.empty()) << statusBar.front();
}

TEST_P(KeptOpenLogTest, ARotationIsFoundAfterALongBurstOrOnceTheEventLoopCameRound) {
    nv::WriteLog("one");
    std::filesystem::rename(file, file + ".1");
    std::this_thread::sleep_for(std::chrono::milliseconds(40));  // beyond the lock's hold time
    nv::WriteLog("two");
    EXPECT_EQ(In(file + ".1"), (std::vector<std::string>{"one"}));
    EXPECT_EQ(In(file), (std::vector<std::string>{"two"}));

    nvtest::EnsureCoreApp();  // the running program's event loop
    nv::WriteLog("three");
    std::filesystem::remove(file);
    QCoreApplication::processEvents();
    nv::WriteLog("four");
    EXPECT_EQ(In(file), (std::vector<std::string>{"four"}));
    EXPECT_EQ(created, 3);
    EXPECT_TRUE(statusBar.empty());
}

// Records written while the program's event loop runs may go out together when the loop comes round:
// whatever was queued after them (a reader's turn, another program's) already finds them in the file,
// whole and in order, however many a burst holds.
TEST_P(KeptOpenLogTest, RecordsWrittenInTheEventLoopAreInTheFileBeforeWhatWasQueuedAfterThem) {
    nvtest::EnsureCoreApp();
    QEventLoop loop;
    std::vector<std::vector<std::string>> seen;
    std::vector<std::string> expected;
    int burst = 0;
    std::function<void()> writeBurst = [&] {
        // A few records, then more than one write may carry (the last burst).
        const int count = burst < 2 ? 3 : 2000;
        for (int i = 0; i < count; ++i) {
            WriteNumbered("b" + std::to_string(burst), i);
            expected.push_back("b" + std::to_string(burst) + "-" + std::to_string(i));
        }
        ++burst;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [&] {
                seen.push_back(Messages(GetParam().kind, file));
                if (burst < 3) writeBurst();
                else loop.quit();
            },
            Qt::QueuedConnection);
    };
    QTimer::singleShot(0, writeBurst);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], std::vector<std::string>(expected.begin(), expected.begin() + 3));
    EXPECT_EQ(seen[1], std::vector<std::string>(expected.begin(), expected.begin() + 6));
    EXPECT_EQ(seen[2], expected);
    EXPECT_TRUE(statusBar.empty());
}

TEST_P(KeptOpenLogTest, SizeLimitWhileTheFileIsHeld) {
    constexpr int64_t kLimit = 4096;
    settings.Norvan.LogSizeMode = 0;
    settings.Norvan.LogMaxSize = int(kLimit / 1024);
    settings.Norvan.LogOverMode = 1;
    Publish();
    std::vector<std::string> written;
    int64_t largest = 0;
    int startedOver = 0;
    for (int i = 0; i < 2000 && startedOver < 2; ++i) {
        const int64_t before = nv::LogFileSize(file);
        written.push_back("m" + std::to_string(i));
        nv::WriteLog(written.back());
        if (nv::LogFileSize(file) < before) ++startedOver;
        largest = std::max(largest, before);
    }
    // Started over each time the limit was reached, with the record that found it reached.
    ASSERT_EQ(startedOver, 2);
    EXPECT_GE(largest, kLimit);
    EXPECT_LT(largest, kLimit + 1500);
    const std::vector<std::string> now = In(file);
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now.back(), written.back());
    EXPECT_EQ(created, 3);

    // LogOverMode 0: once the limit is reached the records are dropped, the file stays as it was.
    settings.Norvan.LogOverMode = 0;
    Publish();
    while (nv::LogFileSize(file) < kLimit) nv::WriteLog("filler");
    EventLoopTurn();
    const std::string full = nv::ReadWholeFile(file);
    nv::WriteLog("dropped");
    EXPECT_EQ(nv::ReadWholeFile(file), full);
    EXPECT_TRUE(statusBar.empty());
}

// A disk that fills up under the log (a small tmpfs): a record the disk cannot take, or a burst of text
// records, is lost with the error on the status line and nothing of it stays in the file, so the file
// holds whole records only; once there is room again the next records follow the last whole one.
TEST_P(KeptOpenLogTest, OnAFullDiskWholeRecordsAreLostAndSaid) {
    nvtest::SmallDisk disk(home.File("disk"), 64 * 1024);
    if (!disk.Ok()) GTEST_SKIP() << "mounting a tmpfs needs root";
    const std::string log = disk.File(GetParam().file);
    settings.Norvan.LogFileName = log;
    Publish();
    std::ofstream(disk.File("room")) << std::string(16 * 1024, 'x');  // freed later

    nvtest::EnsureCoreApp();
    QEventLoop loop;
    std::vector<std::string> kept;  // what the file must hold: the records that were not said lost
    int lost = 0, turns = 0, fullTurns = 0, keptAfterRoom = 0;
    bool room = false;
    // Text records wait for the end of the turn (or the hold time) and go out together; the other kinds
    // are written one by one.
    const bool holds = GetParam().kind == nv::LogFormatText;
    std::function<void()> burst = [&] {
        std::vector<std::string> held;
        const size_t before = statusBar.size();
        const size_t keptBefore = kept.size();
        for (int i = 0; i < 7; ++i) {
            const std::string name = "r" + std::to_string(turns) + "-" + std::to_string(i);
            const size_t shown = statusBar.size();
            try {
                WriteResult(name);
            } catch (const nv::EInOutError&) {
                ++lost;
                EXPECT_EQ(statusBar.size(), shown + 1) << name;  // each lost record is said
                continue;
            }
            if (!holds) {
                kept.push_back(name);
                continue;
            }
            held.push_back(name);
            if (statusBar.size() > shown) {  // the hold time ran out and the records could not go out
                lost += int(held.size());
                held.clear();
            }
        }
        const size_t written = statusBar.size();
        ++turns;
        // After the writers' lock went at the end of this turn (the held records are written then).
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [&, held, before, written, keptBefore] {
                if (statusBar.size() > written) {
                    EXPECT_EQ(statusBar.size(), written + 1);  // the burst, said once
                    lost += int(held.size());
                } else {
                    kept.insert(kept.end(), held.begin(), held.end());
                }
                if (room) keptAfterRoom += int(kept.size() - keptBefore);
                if (statusBar.size() > before) ++fullTurns;
                if (fullTurns == 3 && !room) {
                    std::filesystem::remove(disk.File("room"));
                    room = true;
                }
                if ((room && keptAfterRoom >= 7) || turns >= 3000) loop.quit();
                else burst();
            },
            Qt::QueuedConnection);
    };
    QTimer::singleShot(0, burst);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();

    ASSERT_TRUE(room) << turns << " bursts did not fill the disk";
    EXPECT_GE(keptAfterRoom, 7);
    EXPECT_GT(lost, 0);
    for (const std::string& e : statusBar) EXPECT_NE(e.find(std::strerror(ENOSPC)), std::string::npos) << e;
    EXPECT_EQ(In(log), kept);
    std::cout << GetParam().name << ": " << kept.size() << " records kept, " << lost << " lost and said in "
              << statusBar.size() << " errors, " << nv::LogFileSize(log) << " bytes\n";
}

INSTANTIATE_TEST_SUITE_P(Kinds, KeptOpenLogTest, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

// --- two monitor processes on one common log ---

constexpr int kChildRecords = 1500;

// Runs in a child process started by the test below (this same program, this test only): writes the
// records of one monitor into the shared log.
class LogWriterChild : public nvtest::LogFixture {};

TEST_F(LogWriterChild, WritesItsRecords) {
    const char* shared = std::getenv("NV_SHARED_LOG");
    const char* tag = std::getenv("NV_SHARED_LOG_TAG");
    const char* kind = std::getenv("NV_SHARED_LOG_KIND");
    if (!shared || !tag || !kind) GTEST_SKIP() << "started by SharedCommonLog only";
    settings.Norvan.LogFileName = shared;
    settings.Norvan.LogFormat = std::atoi(kind);
    Publish();
    const bool exitWithoutClosing = std::getenv("NV_SHARED_LOG_EXIT") != nullptr;
    const auto exitNow = [&] {
        std::error_code ec;
        std::filesystem::remove_all(home.Path(), ec);  // no destructor runs after exit
        std::exit(statusBar.empty() ? 0 : 1);
    };
    if (std::getenv("NV_SHARED_LOG_LOOP")) {
        // As the running program writes: bursts of records from handlers of its event loop, the last
        // one ended by the exit when asked (its records not yet out when the handler ends the program).
        nvtest::EnsureCoreApp();
        QEventLoop loop;
        int written = 0;
        QTimer burst;
        QObject::connect(&burst, &QTimer::timeout, [&] {
            for (int i = 0; i < 100 && written < kChildRecords; ++i, ++written) WriteNumbered(tag, written);
            if (written < kChildRecords) return;
            if (exitWithoutClosing) exitNow();
            loop.quit();
        });
        burst.start(0);
        loop.exec();
    } else {
        for (int i = 0; i < kChildRecords; ++i) WriteNumbered(tag, i);
    }
    // A program that ends without closing its logs (the last burst's lock still held).
    if (exitWithoutClosing) exitNow();
    nv::CloseLogFiles();
    EXPECT_TRUE(statusBar.empty()) << statusBar.front();
}

// Starts this program as a monitor writing kChildRecords records tagged tag into file.
pid_t StartLogWriter(const std::string& file, const char* tag, nv::TLogKind kind, bool exitWithoutClosing,
                     bool fromEventLoop) {
    std::vector<std::string> env = {std::string("NV_SHARED_LOG=") + file, std::string("NV_SHARED_LOG_TAG=") + tag,
                                    "NV_SHARED_LOG_KIND=" + std::to_string(int(kind))};
    if (exitWithoutClosing) env.push_back("NV_SHARED_LOG_EXIT=1");
    if (fromEventLoop) env.push_back("NV_SHARED_LOG_LOOP=1");
    return nvtest::StartThisTestProgram("LogWriterChild.WritesItsRecords", env);
}

void ExpectExitedWell(pid_t pid) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child " << pid << " status " << status;
}

// Each kind, with the records written straight or from the writers' event loops.
class SharedCommonLog : public nvtest::LogFixture,
                        public ::testing::WithParamInterface<std::tuple<KindCase, bool>> {
protected:
    const KindCase& Kind() const { return std::get<0>(GetParam()); }
    bool FromEventLoop() const { return std::get<1>(GetParam()); }
};

TEST_P(SharedCommonLog, TwoMonitorProcessesWriteWholeRecordsAndLoseNone) {
    const std::string file = home.File(Kind().file);
    std::vector<pid_t> children;
    for (const char* tag : {"a", "b"}) {
        children.push_back(StartLogWriter(file, tag, Kind().kind, false, FromEventLoop()));
        ASSERT_GT(children.back(), 0);
    }
    for (pid_t pid : children) ExpectExitedWell(pid);

    const std::vector<std::string> records = Messages(Kind().kind, file);
    EXPECT_EQ(records.size(), size_t(2 * kChildRecords));
    // Every record of each monitor, whole and in that monitor's order.
    std::map<std::string, int> next;
    for (const std::string& r : records) {
        const size_t dash = r.find('-');
        ASSERT_NE(dash, std::string::npos) << r;
        const std::string tag = r.substr(0, dash);
        ASSERT_TRUE(tag == "a" || tag == "b") << r;
        EXPECT_EQ(r.substr(dash + 1), std::to_string(next[tag]++)) << "monitor " << tag;
    }
    EXPECT_EQ(next["a"], kChildRecords);
    EXPECT_EQ(next["b"], kChildRecords);
}

// A program that ends in the middle of a burst leaves its log complete: the DBF header counts every
// record (the reader checks the count against the table's length).
TEST_P(SharedCommonLog, AProgramEndingWithoutClosingLeavesTheLogComplete) {
    const std::string file = home.File(Kind().file);
    const pid_t pid = StartLogWriter(file, "a", Kind().kind, true, FromEventLoop());
    ASSERT_GT(pid, 0);
    ExpectExitedWell(pid);
    EXPECT_EQ(Messages(Kind().kind, file).size(), size_t(kChildRecords));
}

INSTANTIATE_TEST_SUITE_P(Kinds, SharedCommonLog, ::testing::Combine(::testing::ValuesIn(kKinds), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "FromEventLoop" : "Straight");
                         });

}  // namespace
