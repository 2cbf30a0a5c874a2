// Folder sizes and file counts over a generated tree (nested and empty folders, a link loop, names with
// and without dots, files of several ages), judged by find and by a Python walker written from the rules.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/base/datetime.h"
#include "engine/probes/folder_walk.h"
#include "engine/probes/path_access.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

using namespace nv;

namespace {

// Python's view of the rules: entries by their own status, links never entered, "*.*" matches all.
const char kWalker[] = R"PY(
import os, sys, fnmatch, time
def match(mask, name):
    return mask in ('*.*', '*', '') or fnmatch.fnmatchcase(name, mask)
def contents(folder, rec):
    total = 0
    try:
        entries = list(os.scandir(folder))
    except OSError:
        return -1
    for e in entries:
        if e.is_dir(follow_symlinks=False):
            if rec:
                s = contents(e.path, rec)
                if s > 0: total += s
        else:
            total += e.stat(follow_symlinks=False).st_size
    return total
def folder_size(path, rec):
    if len(path) > 1 and path[-1] in '/\\': path = path[:-1]
    folder, last = os.path.split(path)
    if '*' in last or '?' in last:
        total, any_ = 0, False
        for e in os.scandir(folder):
            if not match(last, e.name): continue
            any_ = True
            if e.is_dir(follow_symlinks=False):
                if rec or '*.*' not in last:
                    s = contents(e.path, rec)
                    if s > 0: total += s
            else:
                total += e.stat(follow_symlinks=False).st_size
        return total if any_ else -1
    if not os.path.lexists(path): return -1
    if not os.path.isdir(path): return os.stat(path).st_size
    return max(contents(path, rec), 0)
def count(folder, mask, sub, mode, value, now):
    n = 0
    limit = now - value * 60
    for e in os.scandir(folder):
        isdir = e.is_dir(follow_symlinks=False)
        if isdir and sub: n += count(e.path, mask, sub, mode, value, now)
        if not match(mask, e.name): continue
        if isdir:
            n += mode == 5
            continue
        st = e.stat(follow_symlinks=False)
        n += {0: True, 1: st.st_mtime < limit, 2: st.st_mtime >= limit, 3: st.st_size > value,
              4: st.st_size < value}.get(mode, False)
    return n
if sys.argv[1] == 'size':
    print(folder_size(sys.argv[2], sys.argv[3] == '1'))
else:
    print(count(sys.argv[2], sys.argv[3], sys.argv[4] == '1', int(sys.argv[5]), int(sys.argv[6]), float(sys.argv[7])))
)PY";

void MakeFile(const std::string& path, size_t size, int ageMinutes) {
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
    const auto when = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(ageMinutes);
    std::filesystem::last_write_time(path, when);
}

class FolderWalk : public testing::Test {
protected:
    void SetUp() override {
        root_ = home_.Path() + "/tree";
        namespace fs = std::filesystem;
        fs::create_directories(root_ + "/sub/deeper/deepest");
        fs::create_directories(root_ + "/empty");
        fs::create_directories(root_ + "/dir.with.dots");
        MakeFile(root_ + "/a.txt", 10, 120);
        MakeFile(root_ + "/noext", 20, 10);
        MakeFile(root_ + "/.hidden", 7, 300);
        MakeFile(root_ + "/sub/b.log", 300, 120);
        MakeFile(root_ + "/sub/deeper/c.txt", 4000, 10);
        MakeFile(root_ + "/sub/deeper/x.y.z", 5, 10);
        MakeFile(root_ + "/sub/deeper/deepest/big.bin", 123456, 600);
        MakeFile(root_ + "/dir.with.dots/in.txt", 33, 10);
        fs::create_directory_symlink(root_, root_ + "/sub/loop");  // a loop back to the top
        fs::create_symlink("../a.txt", root_ + "/sub/link.txt");
        fs::create_symlink("nowhere", root_ + "/dangling");
    }
    std::string Find(const std::string& args) { return nvtest::RunTool("find " + args + " | wc -l"); }
    int64_t FindSize(const std::string& args) {
        return std::stoll(nvtest::RunTool("find " + args + " -printf '%s\\n' | awk '{s+=$1} END {print s+0}'"));
    }
    int64_t PySize(const std::string& path, bool rec) {
        return std::stoll(nvtest::RunPython(kWalker, {"size", path, rec ? "1" : "0"}));
    }

    nvtest::TempHome home_;
    std::string root_;
};

}  // namespace

TEST_F(FolderWalk, SizesBesideFindAndTheWalker) {
    // Recursive: every non-folder entry below, links by their own size, the loop not followed.
    EXPECT_EQ(FolderSize(root_, true), FindSize(root_ + " -mindepth 1 ! -type d"));
    EXPECT_EQ(FolderSize(root_ + "/", false), FindSize(root_ + " -mindepth 1 -maxdepth 1 ! -type d"));
    const std::string paths[] = {root_, root_ + "/", root_ + "/*.*", root_ + "/*.txt", root_ + "/sub",
                                 root_ + "/empty", root_ + "/a.txt", root_ + "/*.dots", root_ + "/missing",
                                 root_ + "/*.none", root_ + "/sub/deeper/*", root_ + "/sub/link.txt"};
    for (const auto& p : paths)
        for (bool rec : {false, true}) EXPECT_EQ(FolderSize(p, rec), PySize(p, rec)) << p << " rec " << rec;
    EXPECT_EQ(FolderSize(root_ + "/empty", true), 0);
    EXPECT_EQ(FolderSize(root_ + "/missing", true), -1);
    EXPECT_EQ(FolderSize(root_ + "/*.dots", false), 33);  // a folder matched by a mask is measured
}

TEST_F(FolderWalk, CountModesBesideFindAndTheWalker) {
    const TDateTime now = Now();
    const double nowUnix = static_cast<double>(DateTimeToUnix(now, true));
    TFileAccess files;
    for (const char* mask : {"*.*", "*.txt", "*", "?.*", "noext"})
        for (bool sub : {false, true})
            for (int mode = 0; mode <= 5; ++mode) {
                const int64_t value = mode <= 2 ? 60 : 100;
                TCountSettings s{mask, sub, mode, value};
                const std::string py = nvtest::RunPython(
                    kWalker, {"count", root_, mask, sub ? "1" : "0", std::to_string(mode), std::to_string(value),
                              std::to_string(nowUnix)});
                EXPECT_EQ(CountMatchingFiles(files, root_, s, now), std::stoll(py))
                    << mask << " sub " << sub << " mode " << mode;
            }
    // find's verdicts for the plain cases.
    EXPECT_EQ(CountMatchingFiles(files, root_, {"*.*", true, 0, 0}, now), std::stoll(Find(root_ + " -mindepth 1 ! -type d")));
    EXPECT_EQ(CountMatchingFiles(files, root_, {"*.*", true, 5, 0}, now), std::stoll(Find(root_ + " -mindepth 1 -type d")));
    EXPECT_EQ(CountMatchingFiles(files, root_, {"*.*", true, 1, 60}, now),
              std::stoll(Find(root_ + " -mindepth 1 ! -type d -mmin +60")));
    EXPECT_EQ(CountMatchingFiles(files, root_, {"*.*", true, 3, 100}, now),
              std::stoll(Find(root_ + " -mindepth 1 ! -type d -size +100c")));
    // Every folder below is counted once, in its parent's count.
    EXPECT_EQ(CountMatchingFiles(files, root_, {"*.*", true, 5, 0}, now), 5);
}

// A stop raised part way through a walk ends it at the entry in hand: no further entry of that folder or of
// the folders still to come is counted or measured, and the stop is asked once per folder left at most.
TEST_F(FolderWalk, AStopEndsAWalkAtTheEntryInHand) {
    const std::string wide = home_.Path() + "/wide";
    for (int f = 0; f < 4; ++f) {
        std::filesystem::create_directories(wide + "/f" + std::to_string(f));
        for (int i = 0; i < 50; ++i) MakeFile(wide + "/f" + std::to_string(f) + "/" + std::to_string(i), 1, 0);
    }
    constexpr int kStopAfter = 20;
    for (const bool size : {false, true}) {
        SCOPED_TRACE(size ? "folder size" : "file count");
        int asked = 0;
        TFileAccess files([&asked] { return ++asked > kStopAfter; });
        const int64_t walked = size ? FolderSize(files, wide, true)
                                    : CountMatchingFiles(files, wide, {"*.*", true, 0, 0}, Now());
        TFileAccess unstopped;
        // Unstopped, both walks take all 200 one-byte files.
        EXPECT_EQ(size ? FolderSize(unstopped, wide, true) : CountMatchingFiles(unstopped, wide, {"*.*", true, 0, 0}, Now()),
                  200);
        EXPECT_LE(walked, kStopAfter);
        EXPECT_LE(asked, kStopAfter + 1 + 4);
    }
}
