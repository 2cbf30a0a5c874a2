// The atomic writer's temporary files: named after the file they replace, locked while written, and
// removed at the next start only when no living writer holds them.
#include "core/base/atomic_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "tests/core/settings_test_home.h"

using namespace nv;

namespace {

class AtomicFile : public nv::testing::TempHome {
protected:
    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(home_)) names.insert(e.path().filename().string());
        return names;
    }
};

TEST_F(AtomicFile, AWriterKilledHalfWayLeavesAFileTheNextStartRemoves) {
    const std::string list = Path("list.nvl");
    WriteFile(list, "old whole list");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A save under way in another process, stopped for good before it commits.
        TAtomicFileWriter out(list);
        out.Append("half a li", 9);
        (void)!::write(ready[1], "x", 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    std::set<std::string> names = Names();
    ASSERT_EQ(names.size(), 2u);
    const std::string temporary = *std::next(names.begin());
    EXPECT_EQ(temporary.rfind(std::string("list.nvl") + kTemporaryMark, 0), 0u) << temporary;

    // While its writer lives, the file is in use and stays.
    EXPECT_EQ(RemoveStaleTemporaryFiles(list), 0);
    EXPECT_TRUE(std::filesystem::exists(Path(temporary)));

    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_TRUE(std::filesystem::exists(Path(temporary)));  // nothing else cleans it
    EXPECT_EQ(RemoveStaleTemporaryFiles(list), 1);
    EXPECT_EQ(Names(), std::set<std::string>{"list.nvl"});
    EXPECT_EQ(ReadFile(list), "old whole list");
}

TEST_F(AtomicFile, OnlyStaleTemporaryFilesOfTheNamedFileAreRemoved) {
    const std::string list = Path("list.nvl");
    const std::string mark = kTemporaryMark;
    const std::vector<std::pair<std::string, bool>> files = {
        {"list.nvl" + mark + "a1B2c3", true},     // ours, nobody writes it
        {"list.nvl" + mark + "zzzzzz", true},
        {"list.nvl.a1B2c3", false},               // another program's way of naming its temporary file
        {"other.nvl" + mark + "a1B2c3", false},   // a temporary file of another file
        {"list.nvl" + mark + "a1B2c", false},     // not the writer's pattern
        {"list.nvl" + mark + "a1B2c3d", false},
        {"xlist.nvl" + mark + "a1B2c3", false},
    };
    for (const auto& [name, stale] : files) WriteFile(Path(name), "bytes");
    std::filesystem::create_directory(Path("list.nvl" + mark + "dir123"));  // a folder is never taken
    // A writer of this process, still writing.
    TAtomicFileWriter live(list);
    live.Append("new", 3);

    EXPECT_EQ(RemoveStaleTemporaryFiles(list), 2);
    for (const auto& [name, stale] : files) EXPECT_EQ(std::filesystem::exists(Path(name)), !stale) << name;
    EXPECT_TRUE(std::filesystem::is_directory(Path("list.nvl" + mark + "dir123")));
    live.Commit();
    EXPECT_EQ(ReadFile(list), "new");
    EXPECT_EQ(RemoveStaleTemporaryFiles(Path("nothing/here.nvl")), 0);  // a missing folder is no error
}

// A clean-up running while saves go on never takes a file being written: every save lands whole.
TEST_F(AtomicFile, CleanUpsDuringSavesNeverBreakASave) {
    const std::string list = Path("list.nvl");
    pid_t cleaner = ::fork();
    ASSERT_GE(cleaner, 0);
    if (cleaner == 0) {
        for (;;) RemoveStaleTemporaryFiles(list);
    }
    for (int i = 0; i < 300; ++i) {
        const std::string text = "save " + std::to_string(i) + std::string(4096, 'x');
        ASSERT_NO_THROW(WriteFileAtomic(list, text)) << i;
        ASSERT_EQ(ReadFile(list), text);
    }
    ::kill(cleaner, SIGKILL);
    ::waitpid(cleaner, nullptr, 0);
    EXPECT_EQ(Names(), std::set<std::string>{"list.nvl"});
}

}  // namespace
