// The scan of a growing text log: first call, appended and unfinished lines, one match per call or all,
// cleared, rotated and missing logs, what is no regular file, a log written faster than it is read, a
// stop, and a random log against a Python reading of the rules.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>

#include "core/base/atomic_file.h"
#include "engine/probes/text_log_search.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"
#include "tests/support/unopened_fifos.h"

using namespace nv;

namespace {

class TextLog : public testing::Test {
protected:
    void Append(const std::string& bytes) { std::ofstream(path_, std::ios::binary | std::ios::app) << bytes; }
    void Replace(const std::string& bytes) { std::ofstream(path_, std::ios::binary | std::ios::trunc) << bytes; }
    int64_t Scan(const std::string& pattern, bool findAll = false, bool cs = true, bool ww = false, bool expr = false) {
        return TextLogSearch(path_, pattern, state_, expr, findAll, cs, ww, match_);
    }

    nvtest::TempHome home_;
    std::string path_ = home_.File("app.log");
    TTextLogScanState state_;
    TTextLogMatch match_;
};

}  // namespace

TEST_F(TextLog, FirstCallOnlyNotesTheEnd) {
    Append("old error\nolder error\n");
    EXPECT_EQ(Scan("error"), 0);
    EXPECT_EQ(state_.Position, 21);  // the size less one
    EXPECT_EQ(state_.SavedSize, 22);
    EXPECT_NE(state_.SavedStamp, 0);
    EXPECT_EQ(Scan("error"), 0);  // nothing changed
    Append("fine\nnew error here\n");
    // The line end at offset 21 leads the next line: "fine" counts from 21, the match line from 27.
    EXPECT_EQ(Scan("error"), 27 + 5);
    EXPECT_EQ(match_.Line, "new error here");
    EXPECT_EQ(match_.SizeAtMatch, 42);
    EXPECT_EQ(state_.Position, 42);
    EXPECT_EQ(Scan("error"), 0);
}

TEST_F(TextLog, UnfinishedLineWaitsForItsEnd) {
    Append("start\n");
    Scan("x");
    Append("an err");
    EXPECT_EQ(Scan("err"), 0);
    EXPECT_EQ(state_.Position, 5);  // the line end before an unfinished line stays unread too
    Append("or line");
    EXPECT_EQ(Scan("error"), 0);
    Append("\r\n");
    EXPECT_EQ(Scan("error"), 5 + 4);
    EXPECT_EQ(match_.Line, "an error line");
    EXPECT_EQ(state_.Position, 20);  // the LF after the CR leads the next line
}

TEST_F(TextLog, OneMatchPerCallOrAll) {
    Append("begin\n");
    Scan("hit");
    Append("hit one\nmiss\nhit two\n");
    EXPECT_EQ(Scan("hit"), 5 + 1);
    EXPECT_EQ(match_.Line, "hit one");
    EXPECT_EQ(Scan("hit"), 6 + 8 + 5 + 1);  // the file did not change, the scan goes on
    EXPECT_EQ(match_.Line, "hit two");
    EXPECT_EQ(Scan("hit"), 0);
    Append("hit three\nhit four\nnone\n");
    EXPECT_EQ(Scan("hit", true), 27 + 10 + 1);
    EXPECT_EQ(match_.Line, "hit four");
    EXPECT_EQ(Scan("hit", true), 0);
}

TEST_F(TextLog, EmptyAtFirstCallReadsItsFirstLines) {
    Append("");
    EXPECT_EQ(Scan("boot"), 0);
    EXPECT_EQ(state_.Position, 0);
    Append("boot failed\n");
    EXPECT_EQ(Scan("boot"), 1);
    EXPECT_EQ(match_.Line, "boot failed");
}

TEST_F(TextLog, ClearedAndRotatedLogsFromTheirStart) {
    Append("line one\nline two\n");
    Scan("x");
    Replace("x1\n");  // shorter than the position
    EXPECT_EQ(Scan("x"), 1);
    // A rotated log already longer than the old position: a new file, read whole.
    Append("pad pad pad pad pad pad\n");
    Scan("nothing");
    const int64_t before = state_.Position;
    ASSERT_EQ(::rename(path_.c_str(), (path_ + ".1").c_str()), 0);
    Replace(std::string(static_cast<size_t>(before) + 50, '-') + "\nrotated x\n");
    EXPECT_EQ(Scan("rotated"), static_cast<int64_t>(before) + 50 + 1 + 1);
    EXPECT_EQ(match_.Line, "rotated x");
}

TEST_F(TextLog, MissingFileAndSearchOptions) {
    EXPECT_EQ(Scan("a"), -1);
    EXPECT_EQ(match_.ErrorText, "File \"app.log\" not found");
    Append("0\n");
    Scan("a");
    Append("Disk ERROR: sda\nerrors counted\nerror and disk\n");
    EXPECT_EQ(Scan("error", false, false, true), 1 + 6);
    EXPECT_EQ(Scan("error", false, true, true), 2 + 16 + 15 + 1);
    EXPECT_EQ(match_.Line, "error and disk");
    Append("disk full\nerror only\nerror on disk\n");
    EXPECT_EQ(Scan("'error' and 'disk'", false, true, false, true), 48 + 10 + 11 + 1);
    EXPECT_EQ(match_.Line, "error on disk");
}

// A FIFO that no writer opens and a link to /dev/zero are refused at once by name, on the first call and
// on a later one, without the tries a file that cannot be opened gets; a folder is not found, as before.
TEST_F(TextLog, WhatIsNoRegularFileIsRefusedAtOnceByName) {
    const auto fifo = nvtest::NoRegularFileAt(home_.File("fifo.log"), true);
    ASSERT_TRUE(fifo->Ok());
    nvtest::NoRegularFileAt(home_.File("zero.log"), false);
    for (const std::string& name : {home_.File("fifo.log"), home_.File("zero.log")}) {
        for (const bool started : {false, true}) {
            SCOPED_TRACE(name + (started ? " started" : " first"));
            TTextLogScanState state;
            state.Started = started;
            state.Position = 5;
            state.SavedSize = started ? 10 : 0;
            const auto t0 = std::chrono::steady_clock::now();
            EXPECT_EQ(TextLogSearch(name, "x", state, false, false, true, false, match_), -1);
            EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 0.3);
            EXPECT_EQ(match_.ErrorText, NotRegularFileText(name));
        }
    }
    std::filesystem::create_directory(home_.File("folder.log"));
    TTextLogScanState state;
    EXPECT_EQ(TextLogSearch(home_.File("folder.log"), "x", state, false, false, true, false, match_), -1);
    EXPECT_EQ(match_.ErrorText, "File \"folder.log\" not found");
}

// The writer, asked before every block, adds a block with a matching line each time, up to 64 MB: a scan
// that followed it would end late and find one. This one reads what the log held when opened; the next
// call goes on from there.
TEST_F(TextLog, ALogWrittenFasterThanReadEndsWhereItWasWhenOpened) {
    Append("start\n");
    Scan("match");
    std::string lines;
    for (int i = 0; i < 1000; ++i) lines += "line " + std::to_string(i) + "\n";
    Append(lines);
    const int64_t size = static_cast<int64_t>(std::filesystem::file_size(path_));
    int64_t written = 0;
    const auto growing = [&] {
        if (written < 64 << 20) {
            Append(std::string(256 * 1024, '.') + " match here\n");
            written += 256 * 1024 + 12;
        }
        return false;
    };
    EXPECT_EQ(TextLogSearch(path_, "match", state_, false, false, true, false, match_, growing), 0);
    EXPECT_EQ(state_.Position, size);
    EXPECT_EQ(state_.SavedSize, size);
    EXPECT_LT(written, 1 << 20);
    // The lines written meanwhile are the next call's.
    EXPECT_EQ(Scan("match"), size + 256 * 1024 + 2);
    EXPECT_EQ(match_.Line, std::string(256 * 1024, '.') + " match here");
}

TEST_F(TextLog, AStopEndsTheScanWithItsReason) {
    Append("start\n");
    Scan("x");
    Append("x marks\n");
    const TTextLogScanState before = state_;
    EXPECT_EQ(TextLogSearch(path_, "x", state_, false, false, true, false, match_, [] { return true; }), -1);
    EXPECT_EQ(match_.ErrorText, "Reading file \"" + path_ + "\" was stopped");
    EXPECT_EQ(state_.Position, before.Position);
    EXPECT_EQ(Scan("x"), 5 + 1);
}

TEST_F(TextLog, RandomLogBesideAPythonReading) {
    // Lines of random words with CR, LF and CR LF ends, longer than the read blocks in places.
    std::mt19937 rng(24);
    const char* words[] = {"alpha", "Beta", "gamma", "ERROR", "error", "errors", "x", "disk-error", "ok"};
    const char* ends[] = {"\n", "\r\n", "\r", "\n\n"};
    std::string log;
    for (int i = 0; i < 3000; ++i) {
        const int n = static_cast<int>(rng() % 12) + (i % 1000 == 0 ? 50000 : 0);
        for (int w = 0; w < n; ++w) log += std::string(words[rng() % 9]) + (w + 1 < n ? " " : "");
        log += ends[rng() % 4];
    }
    log += "tail error without end";
    Append("0\n");
    Scan("error");
    Append(log);
    const char kReader[] = R"PY(
import sys
data = open(sys.argv[1], 'rb').read()
pat, cs, ww = sys.argv[2].encode(), sys.argv[3] == '1', sys.argv[4] == '1'
def low(b): return b if cs else b.lower()
def alnum(c): return chr(c).isascii() and chr(c).isalnum()
def find(line):
    l, p = low(line), low(pat)
    i = l.find(p)
    while i >= 0:
        if not ww: return i + 1
        if (i == 0 or not alnum(l[i-1])) and (i + len(p) >= len(l) or not alnum(l[i+len(p)])): return i + 1
        i = l.find(p, i + 1)
    return 0
pos = 1
i = 1
while True:
    s = i
    while s < len(data) and data[s] in b'\r\n': s += 1
    e = s
    while e < len(data) and data[e] not in b'\r\n': e += 1
    if s >= len(data) or e >= len(data): break
    count = e + 1 - i
    pos += count
    m = find(data[s:e])
    if m: print(pos - count + m)
    i = e + 1
print('end', pos)
)PY";
    for (const auto& [cs, ww] : {std::pair{true, false}, {false, false}, {false, true}, {true, true}}) {
        TTextLogScanState start = state_;
        const std::string want = nvtest::RunPython(kReader, {path_, "error", cs ? "1" : "0", ww ? "1" : "0"});
        std::string got;
        int64_t r;
        int calls = 0;
        while ((r = TextLogSearch(path_, "error", state_, false, false, cs, ww, match_)) > 0 && ++calls < 100000)
            got += std::to_string(r) + "\n";
        got += "end " + std::to_string(state_.Position);
        EXPECT_EQ(got, want) << "case " << cs << " word " << ww;
        // Find-all ends at the same place with the last match.
        TTextLogScanState all = start;
        const int64_t last = TextLogSearch(path_, "error", all, false, true, cs, ww, match_);
        EXPECT_EQ(all.Position, state_.Position);
        if (want.find('\n') != std::string::npos) {
            const std::string body = want.substr(0, want.rfind('\n'));
            const size_t prev = body.rfind('\n');
            EXPECT_EQ(std::to_string(last), prev == std::string::npos ? body : body.substr(prev + 1));
        }
        state_ = start;
    }
}
