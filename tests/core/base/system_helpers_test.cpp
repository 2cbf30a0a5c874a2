/*
 * Checks command line splitting and quoting, error and version texts, and the starting of
 * programs. Python supplies the expected system texts, so they do not come from the code under
 * test. Started programs are judged by the files they leave in a temporary folder that the fixture
 * makes for each test and removes afterwards, and by the process table when nobody waits for them.
 */
#include "core/base/system_helpers.h"

#include <gtest/gtest.h>

#include "tests/support/run_tool.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

using namespace nv;
namespace fs = std::filesystem;

namespace {


// Children of this process that have ended but were not reaped.
int ZombieChildren() {
    int count = 0;
    const std::string self = std::to_string(::getpid());
    for (const auto& e : fs::directory_iterator("/proc")) {
        // Entries that are no process, or a process gone since the listing, give no line here and
        // are skipped.
        std::ifstream stat(e.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // The program name stands in parentheses and may itself hold blanks or ')', so the state
        // and the parent's id are read from behind the last one.
        const size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        long ppid = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &ppid) == 2 && state == 'Z' &&
            std::to_string(ppid) == self)
            ++count;
    }
    return count;
}

class StartProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name into this buffer, so it must be a writable array.
        char tmpl[] = "/tmp/nv_yqwin_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { fs::remove_all(dir_); }
    bool Exists(const std::string& name) const { return fs::exists(dir_ + "/" + name); }
    std::string dir_;
};

std::string NotFoundModule(int) { return {}; }
// An empty text means there is no message for the code. Code 1 gives 300 bytes, more than
// ModuleErrorText returns.
std::string CounterModule(int code) {
    return code == 288 ? "Wrong counter" : code == 1 ? std::string(300, 'x') : std::string();
}

// Exits 0 when an unprivileged caller is refused with EPERM.
void StartAsRootFromAnOrdinaryAccount() {
    // The group is changed first, because after setuid the process may no longer do it. Exit code
    // 2 tells a failed switch from a start that was not refused as expected, which gives 1.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) std::_Exit(2);
    const UserToken root{0, 0};
    errno = 0;
    const bool started = StartProgram("/usr/bin/true", "", true, 1, &root);
    std::_Exit(!started && errno == EPERM ? 0 : 1);
}

}  // namespace

TEST(YqWin, SplitCommandLine) {
    // Quotes may open and close inside a word, so x"y z"w is the one word "xy zw". Within quotes a
    // doubled quote stands for one: "say ""hi""" opens, yields two literal quotes and closes with
    // the last. An empty pair is an empty word, while blanks alone give none.
    struct Case { const char* line; std::vector<std::string> want; } cases[] = {
        {"prog a b", {"prog", "a", "b"}},
        {"  prog\t\"a b\"  c ", {"prog", "a b", "c"}},
        {"\"/opt/my prog\" x\"y z\"w", {"/opt/my prog", "xy zw"}},
        {"prog \"\" end", {"prog", "", "end"}},
        {"prog \"say \"\"hi\"\"\"", {"prog", "say \"hi\""}},
        {"prog a;b $(id) `id` |x", {"prog", "a;b", "$(id)", "`id`", "|x"}},
        {"", {}},
        {"   ", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.want) << c.line;
}

// A word put into a command line comes back from the split as that one word, and a plain one stays as it is.
TEST(YqWin, QuoteCommandWordSurvivesTheSplit) {
    // Only a blank, a tab, a quote or an empty word calls for quoting. Inner quotes are doubled,
    // so a single quote becomes four.
    struct Case { const char* word; const char* quoted; } cases[] = {
        {"/usr/bin/true", "/usr/bin/true"},
        {"/opt/my tools/check", "\"/opt/my tools/check\""},
        {"tab\there", "\"tab\there\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {"", "\"\""},
        {"a;b$(id)", "a;b$(id)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QuoteCommandWord(c.word), c.quoted) << c.word;
        EXPECT_EQ(SplitCommandLine(QuoteCommandWord(c.word) + " -v"), (std::vector<std::string>{c.word, "-v"}))
            << c.word;
    }
}

TEST(YqWin, ErrorTextsAgreeWithThePythonOnes) {
    const std::string want = nvtest::RunPython("import os, errno; print(os.strerror(errno.ENOENT)); print(os.strerror(errno.EACCES))");
    EXPECT_EQ(SystemErrorText(ENOENT) + "\n" + SystemErrorText(EACCES), want);
    EXPECT_LE(SystemErrorText(123456).size(), 199u);
    EXPECT_FALSE(SystemErrorText(123456).empty());

    // The module's own text comes first, cut to 255 bytes; without a module, or when it returns an
    // empty text, the system's text is used.
    EXPECT_EQ(ModuleErrorText(288, CounterModule), "Wrong counter");
    EXPECT_EQ(ModuleErrorText(1, CounterModule).size(), 255u);
    EXPECT_EQ(ModuleErrorText(ENOENT, CounterModule), SystemErrorText(ENOENT));
    EXPECT_EQ(ModuleErrorText(ENOENT, NotFoundModule), SystemErrorText(ENOENT));
    EXPECT_EQ(ModuleErrorText(ENOENT), SystemErrorText(ENOENT));
}

TEST(YqWin, VersionTextHasTheSystemsShape) {
    // Splitting at the first two dots turns a release such as 6.1.0-13 into "6.1  Build 0-13". A
    // release with fewer dots would fail in the script at p[2].
    const std::string want = nvtest::RunPython(
        "import os\n"
        "u = os.uname()\n"
        "p = u.release.split(\".\", 2)\n"
        "print(u.sysname + \" \" + p[0] + \".\" + p[1] + \"  Build \" + p[2] + \"  \" + u.version)");
    EXPECT_EQ(WindowsVersionText(), want);
}

TEST_F(StartProgramTest, RunsArgvWithoutAShellAndWaits) {
    ASSERT_TRUE(StartProgram("/usr/bin/touch \"" + dir_ + "/a file\"", "", true, 1));
    EXPECT_TRUE(Exists("a file"));

    // Shell metacharacters reach the program as plain text: each becomes a file name.
    ASSERT_TRUE(StartProgram("touch semi;colon $(touch${IFS}pwned) `id` a|b >out \"x && y\"", dir_, true, 0));
    for (const char* name : {"semi;colon", "$(touch${IFS}pwned)", "`id`", "a|b", ">out", "x && y"})
        EXPECT_TRUE(Exists(name)) << name;
    // This file could appear only if a shell had run the substitution; ${IFS} keeps it free of
    // blanks, so it stays one word.
    EXPECT_FALSE(Exists("pwned"));

    // Waiting means the program has finished, however long it takes.
    ASSERT_TRUE(StartProgram("python3 -c \"import time; time.sleep(0.3); open('done', 'w')\"", dir_, true, 1));
    EXPECT_TRUE(Exists("done"));
}

TEST_F(StartProgramTest, ReportsWhetherTheProcessWasCreated) {
    // Cleared first, so that ENOENT can only come from the call below.
    errno = 0;
    EXPECT_FALSE(StartProgram(dir_ + "/no-such-program", "", true, 1));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(StartProgram("/usr/bin/true", dir_ + "/no-such-folder", true, 1));
    EXPECT_FALSE(StartProgram("", "", true, 1));
    EXPECT_FALSE(StartProgram("   ", "", true, 1));
    EXPECT_TRUE(StartProgram("/usr/bin/false", "", true, 1));  // the exit code is not reported
}

TEST_F(StartProgramTest, WithoutWaitingLeavesNoZombies) {
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(StartProgram("touch f" + std::to_string(i), dir_, false, 0));
    // The calls return before the programs end, so files and reaping are polled until both hold,
    // for 20 seconds at most.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool allThere = false, noZombies = false;
    while (std::chrono::steady_clock::now() < deadline) {
        allThere = Exists("f0") && Exists("f1") && Exists("f2") && Exists("f3") && Exists("f4");
        noZombies = ZombieChildren() == 0;
        if (allThere && noZombies) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(allThere);
    EXPECT_TRUE(noZombies);
}

TEST_F(StartProgramTest, RunsAsTheTokensUser) {
    const UserToken self{::geteuid(), ::getegid()};
    ASSERT_TRUE(StartProgram("touch mine", dir_, true, 1, &self));
    EXPECT_TRUE(Exists("mine"));

    // The skip leaves the test here, but the checks above have already run for any account.
    if (::geteuid() != 0) GTEST_SKIP() << "switching to another user needs root";
    // mkdtemp creates the folder with mode 0700, so the other user could not write into it
    // otherwise.
    ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
    const UserToken nobody{65534, 65534};
    ASSERT_TRUE(StartProgram("touch theirs", dir_, true, 1, &nobody));
    struct stat st {};
    ASSERT_EQ(::stat((dir_ + "/theirs").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_FALSE(StartProgram("no-such-program-anywhere", dir_, true, 1, &nobody));

    // An ordinary account may not start programs as someone else.
    EXPECT_EXIT(StartAsRootFromAnOrdinaryAccount(), ::testing::ExitedWithCode(0), "");
}
