// The checksum of a file against Python's zlib (the register form is the complement of the usual
// CRC-32), across block boundaries, with the progress it reports and for files it cannot read.
#include "core/base/file_crc.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "core/base/exceptions.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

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
