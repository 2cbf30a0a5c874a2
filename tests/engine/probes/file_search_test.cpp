// Searching a file for a text or for another file's contents, and comparing two files; what is no
// regular file, files that grow while they are read, and a stop.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include "core/base/atomic_file.h"
#include "core/base/exceptions.h"
#include "engine/probes/file_search.h"
#include "engine/probes/path_access.h"
#include "tests/support/temp_home.h"
#include "tests/support/unopened_fifos.h"

using namespace nv;

namespace {

std::string Write(const nvtest::TempHome& home, const std::string& name, const std::string& bytes) {
    const std::string path = home.File(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

}  // namespace

TEST(SearchInFile, WindowsCaseAndWords) {
    nvtest::TempHome home;
    // "needle" straddles the first window's end at 65536.
    std::string big(200000, '.');
    big.replace(65533, 6, "needle");
    const std::string path = Write(home, "big.txt", big);
    std::string wordEdge(131072 + 10, ' ');
    // Windows of 65536 bytes carry the text's length over: the second one ends at file offset 131068.
    wordEdge.replace(131064, 4, "edge");
    wordEdge[131068] = 's';  // "edges": not a whole word
    wordEdge.replace(131080, 2, "ok");
    const std::string edges = Write(home, "edges.txt", wordEdge);
    const std::string small = Write(home, "small.txt", "Alpha beta, gamma.\nDelta");
    const std::string empty = Write(home, "empty.txt", "");

    const struct {
        std::string file, text;
        bool cs, ww;
        int64_t want;
    } cases[] = {
        {path, "needle", true, false, 65534},
        {path, "NEEDLE", false, false, 65534},
        {path, "NEEDLE", true, false, -1},
        {path, "needle", true, true, 65534},  // dots around it: a whole word across the boundary
        {edges, "edge", true, true, -1},   // the window's end is no word end: "edges" follows
        {edges, "edge", true, false, 131065},
        {edges, "ok", true, true, 131081},
        {small, "beta", true, true, 7},
        {small, "alpha", false, true, 1},
        {small, "alp", false, true, -1},
        {small, "Delta", true, true, 20},  // the file's end is a word end
        {small, "gamma.\nDelta", true, false, 13},
        {small, std::string(100, 'x'), true, false, -1},  // longer than the file
        {small, "", true, false, -1},
        {empty, "a", true, false, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SearchInFile(c.file, c.text, c.cs, c.ww), c.want) << c.file << " '" << c.text.substr(0, 20) << "'";
    }
    // A letter just before the carried bytes of a window keeps it from being a whole word.
    std::string glued(140000, ' ');
    glued.replace(65531, 5, "xword");  // "word" is carried over whole; the 'x' before it is not
    const std::string gluedPath = Write(home, "glued.txt", glued);
    EXPECT_EQ(SearchInFile(gluedPath, "word", true, true), -1);
    EXPECT_EQ(SearchInFile(gluedPath, "word", true, false), 65533);
    // A long text: the window grows to three times its length.
    std::string longText(30000, 'q');
    longText += "end";
    const std::string longFile = Write(home, "long.txt", std::string(50000, 'a') + longText + std::string(70000, 'b'));
    EXPECT_EQ(SearchInFile(longFile, longText, true, false), 50001);
    EXPECT_THROW(SearchInFile(home.File("missing.txt"), "a", true, false), EInOutError);
}

TEST(FileContainsFile, EightMegabyteLimit) {
    nvtest::TempHome home;
    std::string second(8388608, 'z');
    const std::string exact = Write(home, "exact.bin", second);
    const std::string over = Write(home, "over.bin", second + "z");
    const std::string first = Write(home, "first.bin", "ab" + second + "cd");
    EXPECT_EQ(FileContainsFile(first, exact), 3);
    try {
        FileContainsFile(first, over);
        ADD_FAILURE() << "no error";
    } catch (const EInOutError& e) {
        EXPECT_STREQ(e.what(), "The size of the second file cannot exceed 8Mb");
    }
    const std::string part = Write(home, "part.txt", "cd");
    const std::string other = Write(home, "other.txt", "dc");
    EXPECT_EQ(FileContainsFile(first, part), 8388608 + 3);
    EXPECT_EQ(FileContainsFile(first, other), -1);
    const std::string longer = Write(home, "longer.txt", "cde");
    EXPECT_EQ(FileContainsFile(part, longer), -1);  // the second longer than the first
}

TEST(FilesEqual, LengthsAndBytes) {
    nvtest::TempHome home;
    std::string data(100000, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + 3);
    const std::string a = Write(home, "a.bin", data);
    const std::string same = Write(home, "same.bin", data);
    const std::string half = Write(home, "half.bin", data.substr(0, data.size() / 2));
    std::string changed = data;
    changed[90000] ^= 1;
    const std::string diff = Write(home, "diff.bin", changed);
    const std::string e1 = Write(home, "e1", "");
    const std::string e2 = Write(home, "e2", "");
    EXPECT_TRUE(FilesEqual(a, same));
    EXPECT_FALSE(FilesEqual(a, half));  // a truncated copy is not the file
    EXPECT_FALSE(FilesEqual(half, a));
    EXPECT_FALSE(FilesEqual(a, diff));
    EXPECT_TRUE(FilesEqual(e1, e2));
    EXPECT_THROW(FilesEqual(a, home.File("none")), EInOutError);
}

// A FIFO that no writer opens, a link to /dev/zero and a folder, on either side: each probe refuses it at
// once by its name, before its size (0, or a folder's) can decide anything unread.
TEST(FileProbes, WhatIsNoRegularFileIsRefusedAtOnceOnEitherSide) {
    nvtest::TempHome home;
    const auto fifo = nvtest::NoRegularFileAt(home.File("fifo"), true);
    ASSERT_TRUE(fifo->Ok());
    nvtest::NoRegularFileAt(home.File("zero"), false);
    std::filesystem::create_directory(home.File("folder"));
    const std::string empty = Write(home, "empty.txt", "");
    const std::string text = Write(home, "text.txt", "some text");
    using Probe = std::function<void(const std::string& odd)>;
    const struct {
        const char* what;
        Probe probe;
    } probes[] = {
        {"search", [](const std::string& odd) { SearchInFile(odd, "x", true, false); }},
        {"contains, first", [&](const std::string& odd) { FileContainsFile(odd, empty); }},
        {"contains, second", [&](const std::string& odd) { FileContainsFile(text, odd); }},
        {"equal, first", [&](const std::string& odd) { FilesEqual(odd, empty); }},
        {"equal, second", [&](const std::string& odd) { FilesEqual(empty, odd); }},
        {"equal, both", [](const std::string& odd) { FilesEqual(odd, odd); }},
    };
    for (const std::string& odd : {home.File("fifo"), home.File("zero"), home.File("folder")}) {
        for (const auto& p : probes) {
            SCOPED_TRACE(std::string(p.what) + " " + odd);
            const auto t0 = std::chrono::steady_clock::now();
            try {
                p.probe(odd);
                ADD_FAILURE() << "no error";
            } catch (const ENotRegularFile& e) {
                EXPECT_EQ(e.what(), NotRegularFileText(odd));
            }
            EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 1.0);
        }
    }
}

// A file written as fast as it is read: each probe reads as far as the file was long when it looked and
// ends. The writer (asked before every read) stops at 64 MB, so a read that followed it ends too, late.
TEST(FileProbes, AFileThatGrowsWhileReadEndsWhereItWas) {
    nvtest::TempHome home;
    const std::string path = Write(home, "growing.log", std::string(100000, 'a') + "tail");
    int64_t written = 0;
    const auto growing = [&] {
        if (written < 64 << 20) {
            std::ofstream(path, std::ios::binary | std::ios::app) << std::string(16384, 'n') << "needle";
            written += 16384 + 6;
        }
        return false;
    };
    {
        TFileAccess files(growing);
        EXPECT_EQ(SearchInFile(files, path, "needle", true, false), -1);
    }
    EXPECT_GT(written, 0);
    EXPECT_LT(written, 1 << 20);
    written = 0;
    {
        // Two names of the one file: equal as far as it went when measured.
        TFileAccess files(growing);
        EXPECT_TRUE(FilesEqual(files, path, path));
    }
    EXPECT_LT(written, 1 << 20);
}

TEST(FileProbes, AStopEndsTheRead) {
    nvtest::TempHome home;
    const std::string a = Write(home, "a.bin", std::string(300000, 'a'));
    const std::string b = Write(home, "b.bin", std::string(300000, 'a'));
    int asked = 0;
    TFileAccess files([&] { return ++asked > 2; });
    try {
        FilesEqual(files, a, b);
        ADD_FAILURE() << "not stopped";
    } catch (const EInOutError& e) {
        EXPECT_NE(std::string(e.what()).find(" was stopped"), std::string::npos) << e.what();
    }
    asked = 0;
    try {
        SearchInFile(files, a, "b", true, false);
        ADD_FAILURE() << "not stopped";
    } catch (const EInOutError& e) {
        EXPECT_EQ(std::string(e.what()), "Reading file \"" + a + "\" was stopped");
    }
}
