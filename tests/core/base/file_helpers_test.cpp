/*
 * Checks lookups by name or wildcard, folder tests, sizes and times against real files. Each test
 * gets its own new folder under /tmp, filled before it and removed after it. The tests then set
 * sizes and timestamps through system calls and compare what the helpers report. A path that
 * matches nothing gives an empty name, false, zero or -1, depending on the helper.
 */
#include "core/base/file_helpers.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/base/file_size.h"

using namespace nv;
namespace fs = std::filesystem;

namespace {

// The wanted matches follow name order: "a b.log" comes before "a.txt", then "b.txt" and "c.dir".
// As b.txt is written before a.txt, a lookup that went by age would fail.
class YqFile : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this must be a writable array.
        char tmpl[] = "/tmp/nv_yqfile_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        Write("b.txt", "bbbbbbb");
        Write("a.txt", "hello");
        Write("a b.log", "");
        fs::create_directory(dir_ + "/c.dir");
    }
    void TearDown() override { fs::remove_all(dir_); }
    // The temporary stream closes at the end of the statement, so the data is in the file before
    // the next call looks at it.
    void Write(const std::string& name, const std::string& data) { std::ofstream(dir_ + "/" + name) << data; }
    static std::string Backslashed(std::string s) {
        std::replace(s.begin(), s.end(), '/', '\\');
        return s;
    }
    std::string dir_;
};

}  // namespace

TEST_F(YqFile, FirstMatchingFile) {
    struct Case { std::string pattern, want; } cases[] = {
        {"/*.txt", "/a.txt"}, {"/?.txt", "/a.txt"}, {"/b*", "/b.txt"}, {"/*", "/a b.log"},
        {"/a b.log", "/a b.log"}, {"/c*", ""},  // the first match is a folder
        {"/c.dir", ""}, {"/*.none", ""}, {"/missing.txt", ""}, {"/x/*.txt", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindFirstMatchingFile(dir_ + c.pattern), c.want.empty() ? "" : dir_ + c.want) << c.pattern;
    EXPECT_EQ(FindFirstMatchingFile(Backslashed(dir_ + "/*.txt")), dir_ + "/a.txt");
    // Wildcards count only in the last component.
    EXPECT_EQ(FindFirstMatchingFile(dir_.substr(0, dir_.size() - 1) + "?/a.txt"), "");
}

TEST_F(YqFile, FolderExists) {
    struct Case { std::string path; bool want; } cases[] = {
        {dir_, true},          {dir_ + "/", true},         {Backslashed(dir_) + "\\", true},
        {dir_ + "/c*", true},  {dir_ + "/a.txt", false},   {dir_ + "/none", false},
        {"/", true},           {dir_ + "/*.txt", false},
    };
    for (const auto& c : cases) EXPECT_EQ(FolderExists(c.path), c.want) << c.path;
}

TEST_F(YqFile, SizesIncludingFilesOver4GiB) {
    EXPECT_EQ(GetFileSize64(dir_ + "/a.txt"), 5u);
    EXPECT_EQ(GetFileSize64(dir_ + "/b*"), 7u);
    EXPECT_EQ(GetFileSize64(dir_ + "/none"), 0u);
    EXPECT_EQ(FindFileSize(dir_ + "/*.txt"), 5);
    // Only FindFileSize tells a missing file (-1) from an empty one (0); GetFileSize64 gives 0 for
    // a missing file.
    EXPECT_EQ(FindFileSize(dir_ + "/none*"), -1);
    EXPECT_EQ(FindFileSize(dir_ + "/a b.log"), 0);

    const std::string big = dir_ + "/big.bin";
    // Cut to 32 bits, this size would read as 1073741827, 1 GiB and 3 bytes.
    const uint64_t size = (5ULL << 30) + 3;  // sparse: takes no room
    // The comma runs Write first, because truncate needs an existing file to lengthen.
    ASSERT_EQ(::truncate((Write("big.bin", ""), big).c_str(), static_cast<off_t>(size)), 0);
    EXPECT_EQ(GetFileSize64(big), size);
    EXPECT_EQ(FindFileSize(big), static_cast<int64_t>(size));
}

TEST_F(YqFile, TimesAndWriteStamp) {
    const std::string f = dir_ + "/a.txt";
    // 2024-03-05 12:00:00.1234567 UTC; its file time computed independently is 133541136001234567.
    const timespec times[2] = {{1709640000, 123456700}, {1709640000, 123456700}};
    ASSERT_EQ(::utimensat(AT_FDCWD, f.c_str(), times, 0), 0);
    // The stamp counts 100 ns steps, so 123456700 ns add 1234567 to the whole seconds.
    EXPECT_EQ(GetFileWriteStamp(f), 133541136001234567ULL);
    EXPECT_EQ(GetFileWriteStamp(dir_ + "/a.*"), 133541136001234567ULL);
    EXPECT_EQ(GetFileWriteStamp(dir_ + "/none"), 0u);
    // The time is a day count in a double; 1e-9 of a day is about 86 microseconds.
    EXPECT_NEAR(GetFileModificationTime(f), UnixToDateTime(1709640000, 123456700, true), 1e-9);
    EXPECT_EQ(GetFileModificationTime(dir_ + "/none"), 0.0);
    // The file was made after the time its contents claim.
    EXPECT_GT(GetFileCreationTime(f), GetFileModificationTime(f));
    EXPECT_EQ(GetFileCreationTime(dir_ + "/none"), 0.0);

    // The first entry is the access time, the second the modification time. They differ by one
    // second, and the stamp must follow the second.
    const timespec later[2] = {{1709640000, 0}, {1709640001, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, f.c_str(), later, 0), 0);
    EXPECT_EQ(GetFileWriteStamp(f), 133541136010000000ULL);
}
