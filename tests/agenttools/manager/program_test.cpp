// The oxa_mgr program itself, started as a process on Qt's offscreen platform with its program folder in
// a temporary folder: it reads agents.lst and oxa_mgr.ini at start, and on SIGTERM closes its window as
// the close box does, writing the column widths back.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/base/atomic_file.h"
#include "core/base/ini_file.h"
#include "core/lists/agent_list.h"
#include "tests/support/child_process.h"
#include "tests/support/fake_agent.h"
#include "tests/support/temp_home.h"

extern char** environ;

using namespace nv;

TEST(OxaMgrProgram, StartsOverTheProgramFolderAndClosesOnSigterm) {
    nvtest::TempHome home;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    TOxaList agents;
    TOXARec r;
    r.Name = "lab";
    r.Address = "127.0.0.1";
    r.Port = 1055;
    r.Timeout = 1000;
    r.Password = "secret1";
    agents.Add(r, false);
    agents.SaveToFile(home.File("agents.lst"));
    {
        TIniFile ini(home.File("oxa_mgr.ini"));
        ini.WriteInteger("ColumnsWidths", "MainWin0", 177);
        ini.WriteInteger("ColumnsWidths", "MainWin6", 333);
        ini.UpdateFile();
    }
    const std::string before = ReadWholeFile(home.File("agents.lst"));
    pid_t pid = 0;
    char program[] = NV_OXA_MGR;
    char* argv[] = {program, nullptr};
    ASSERT_EQ(posix_spawn(&pid, program, nullptr, nullptr, argv, environ), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << "oxa_mgr ended by itself";
    EXPECT_TRUE(nvtest::WaitForSignalCaught(pid, SIGTERM)) << "oxa_mgr does not catch SIGTERM";
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    pid_t done = 0;
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (done == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "oxa_mgr did not end on SIGTERM";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const TIniFile ini(home.File("oxa_mgr.ini"));
    EXPECT_EQ(ini.ReadInteger("ColumnsWidths", "MainWin0", 0), 177);
    EXPECT_EQ(ini.ReadInteger("ColumnsWidths", "MainWin6", 0), 333);
    for (int i = 1; i < 6; ++i) EXPECT_GT(ini.ReadInteger("ColumnsWidths", "MainWin" + std::to_string(i), 0), 0);
    // Opening the list changes nothing in it.
    EXPECT_EQ(ReadWholeFile(home.File("agents.lst")), before);
}
