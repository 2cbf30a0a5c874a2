// The checksum of a file against Python's zlib (the register form is the complement of the usual
// CRC-32), across block boundaries, with the progress it reports, for files it cannot read, for what is no
// regular file, a file that grows while it is read and a stop.
#include "core/base/file_crc.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/base/atomic_file.h"
#include "core/base/exceptions.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"
#include "tests/support/unopened_fifos.h"

using namespace nv;

TEST(FileCrc, MatchesZlibAcrossBlockBoundaries) {
    nvtest::TempHome home;
    for (size_t size : {size_t{0}, size_t{1}, size_t{2047}, size_t{2048}, size_t{2049}, size_t{70001}}) {
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + 7) % 256);
        const std::string path = home.File("f" + std::to_string(size));
        std::ofstream(path, std::ios::binary) << bytes;
        const std::string expected = nvtest::RunPython(
            "import sys, zlib\n"
            "print((zlib.crc32(open(sys.argv[1], 'rb').read()) ^ 0xFFFFFFFF) & 0xFFFFFFFF)\n",
            {path});
        EXPECT_EQ(std::to_string(FileCrc32(path)), expected) << size;
    }
}

TEST(FileCrc, EmptyFileIsTheStartValueAndProgressFollowsTheBlocks) {
    nvtest::TempHome home;
    const std::string empty = home.File("empty");
    std::ofstream(empty, std::ios::binary).flush();
    EXPECT_EQ(FileCrc32(empty), 0xFFFFFFFFLL);

    const std::string path = home.File("five");
    std::ofstream(path, std::ios::binary) << std::string(5000, 'z');
    std::vector<std::pair<int64_t, int64_t>> steps;
    FileCrc32(path, [&](int64_t pos, int64_t size) { steps.emplace_back(pos, size); });
    const std::vector<std::pair<int64_t, int64_t>> want = {{0, 5000}, {2048, 5000}, {4096, 5000}, {5000, 5000}};
    EXPECT_EQ(steps, want);
}

TEST(FileCrc, UnreadableFilesRaise) {
    nvtest::TempHome home;
    EXPECT_THROW(FileCrc32(home.File("missing")), EInOutError);
    EXPECT_THROW(FileCrc32(home.Path()), EInOutError);  // a folder
}

// Each is refused at once, unread, by its name: a FIFO that no writer opens would hold the open, and
// /dev/zero never ends.
TEST(FileCrc, WhatIsNoRegularFileIsRefusedAtOnceByName) {
    nvtest::TempHome home;
    const auto fifo = nvtest::NoRegularFileAt(home.File("fifo"), true);
    ASSERT_TRUE(fifo->Ok());
    nvtest::NoRegularFileAt(home.File("zero"), false);
    std::filesystem::create_directory_symlink(home.Path(), home.File("folder-link"));
    const int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string sockPath = home.File("sock");
    ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, sockPath.c_str(), sockPath.size() + 1);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    for (const std::string& name : {home.File("fifo"), home.File("zero"), home.File("folder-link"), sockPath}) {
        const auto t0 = std::chrono::steady_clock::now();
        try {
            FileCrc32(name);
            ADD_FAILURE() << name << " was read";
        } catch (const ENotRegularFile& e) {
            EXPECT_EQ(e.what(), NotRegularFileText(name));
        }
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 1.0) << name;
    }
    ::close(sock);
}

// A file written faster than it is read is summed as far as it was long when opened (what Python's zlib
// says of those bytes), and ends. The writer stops at 32 MB, so a read that followed it ends too, wrong.
TEST(FileCrc, AFileThatGrowsWhileReadEndsWhereItWasWhenOpened) {
    nvtest::TempHome home;
    const std::string path = home.File("growing.log");
    std::ofstream(path, std::ios::binary) << std::string(10000, 'a');
    const std::string expected = nvtest::RunPython(
        "import sys, zlib\n"
        "print((zlib.crc32(open(sys.argv[1], 'rb').read()) ^ 0xFFFFFFFF) & 0xFFFFFFFF)\n",
        {path});
    std::ofstream grow(path, std::ios::binary | std::ios::app);
    int64_t written = 10000;
    const int64_t crc = FileCrc32(path, [&](int64_t position, int64_t) {
        if (position == 0 || written >= 32 << 20) return;
        grow << std::string(4096, 'g') << std::flush;
        written += 4096;
    });
    EXPECT_EQ(std::to_string(crc), expected);
    EXPECT_GT(std::filesystem::file_size(path), 10000u);
}

TEST(FileCrc, AStopEndsTheReadBetweenBlocks) {
    nvtest::TempHome home;
    const std::string path = home.File("big.bin");
    std::ofstream(path, std::ios::binary) << std::string(100000, 'b');
    int asked = 0, blocks = 0;
    try {
        FileCrc32(path, [&](int64_t position, int64_t) { blocks += position > 0; }, [&] { return ++asked == 3; });
        ADD_FAILURE() << "not stopped";
    } catch (const EInOutError& e) {
        EXPECT_EQ(std::string(e.what()), "Reading file \"" + path + "\" was stopped");
    }
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(blocks, 2);
    // Never stopped: the whole file.
    EXPECT_EQ(FileCrc32(path, {}, [] { return false; }), FileCrc32(path));
}
