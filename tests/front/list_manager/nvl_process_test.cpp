// The real program started with "/nvlmanager": its window opens over the panes of NVL_Mgr.ini (on Qt's
// offscreen platform) and the end of the desktop session closes it as its close button does.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "core/base/ini_file.h"
#include "core/lists/user_list.h"
#include "tests/front/list_manager/nvl_fixture.h"
#include "tests/support/run_tool.h"

extern char** environ;

namespace nv::testing {
namespace {

namespace fs = std::filesystem;

class NVLProcessTest : public NVLTest {
protected:
    // Sets a variable for the child, put back afterwards.
    void Env(const char* name, const char* value) {
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(name, value, 1);
    }
    void TearDown() override {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else ::unsetenv(it->first.c_str());
        }
        NVLTest::TearDown();
    }
    // Whether the process has opened the file (its window's shell tree watches the mount table).
    static bool HasOpen(pid_t pid, const std::string& suffix) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
            const std::string target = fs::read_symlink(e.path(), ec).string();
            if (target.size() >= suffix.size() && target.compare(target.size() - suffix.size(), suffix.size(), suffix) == 0)
                return true;
        }
        return false;
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(NVLProcessTest, WindowOpensOverTheStoredPanesAndClosesAtSessionEnd) {
    nvtest::RunTool(std::string("'") + NV_SAMPLE_HOME_PROGRAM + "' '" + home_->Path() + "'");
    // The operator "local" with every right, so the activation passes.
    TUsersList operators;
    TUserRec local;
    local.ID = 1;
    local.Name = "local";
    local.Status = usEnabled;
    local.Rights = 0x1FFF;
    operators.Add(local, true);
    operators.SaveToFile(Path("users.lst"));
    TListBuilder b;
    b.Folder("Servers");
    b.Test("web", "Servers");
    fs::create_directories(Path("lists"));
    b.Save(Path("lists/right.nvl"));
    TIniFile ini(Path("NVL_Mgr.ini"));
    ini.WriteString("TestViewLeft", "File", Path("sample.nvl"));
    ini.WriteString("TestViewRight", "File", Path("lists/right.nvl"));
    ini.WriteInteger("Proportions", "FPosition", 2);
    ini.UpdateFile();

    Env("QT_QPA_PLATFORM", "offscreen");
    Env("DISPLAY", ":0");
    Env("XDG_RUNTIME_DIR", home_->Path().c_str());
    const std::string program = NV_NORVAN_PROGRAM;
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>("/nvlmanager"), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    bool up = false;
    for (int i = 0; i < 200 && !up; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        up = HasOpen(pid, "/mountinfo");
    }
    EXPECT_TRUE(up) << "the window's shell tree never came up";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    {
        // The shell tree's "Network" node is listed when opened, not at start-up: the share client is
        // not even loaded yet.
        std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
        const std::string mapped((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
        EXPECT_FALSE(mapped.empty());
        EXPECT_EQ(mapped.find("libsmbclient"), std::string::npos);
    }
    ::kill(pid, SIGTERM);
    int status = -1;
    for (int i = 0; i < 200; ++i) {
        if (::waitpid(pid, &status, WNOHANG) == pid) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (i == 199) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            FAIL() << "the list manager did not end on SIGTERM";
        }
    }
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // The close wrote the options: the panes' files, the program folder's list in the recent files, the
    // panel's position and the window's place.
    const TIniFile after(Path("NVL_Mgr.ini"));
    EXPECT_EQ(after.ReadString("TestViewLeft", "File", ""), Path("sample.nvl"));
    EXPECT_EQ(after.ReadString("TestViewRight", "File", ""), Path("lists/right.nvl"));
    EXPECT_EQ(after.ReadInteger("Proportions", "FPosition", 0), 2);
    EXPECT_EQ(after.ReadString("RecentFiles", "1", ""), Path("sample.nvl"));
    EXPECT_TRUE(after.ValueExists("Placement", "Width"));
}

}  // namespace
}  // namespace nv::testing
