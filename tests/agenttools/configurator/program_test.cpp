// The oxa_cfg program itself, started as a process on Qt's offscreen platform in a temporary program
// folder: it runs "<folder>/oxa /info" before its window (a stand-in script here, the agent being a
// program from outside), stays up, and on SIGTERM closes its window as the close box does. A hung agent
// delays the start by its 10-second limit only.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "agenttools/configurator/agent_config_file.h"
#include "tests/support/temp_home.h"

extern char** environ;

namespace {

// Starts oxa_cfg, waits up to untilMs for the file marker to exist (the stand-in agent wrote it), then
// checks oxa_cfg still runs and ends it with SIGTERM; its exit status.
int RunAndTerminate(const std::string& marker, int untilMs, int settleMs = 1500) {
    pid_t pid = 0;
    char program[] = NV_OXA_CFG;
    char* argv[] = {program, nullptr};
    EXPECT_EQ(posix_spawn(&pid, program, nullptr, nullptr, argv, environ), 0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(untilMs);
    while (!std::ifstream(marker).good() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));  // the window is up
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "oxa_cfg ended by itself";
    kill(pid, SIGTERM);
    const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    pid_t done = 0;
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (done == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ADD_FAILURE() << "oxa_cfg did not end on SIGTERM";
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void WriteAgent(const std::string& path, const std::string& script) {
    std::ofstream(path) << script;
    ::chmod(path.c_str(), 0755);
}

}  // namespace

TEST(OxaCfgProgram, RunsTheAgentsInfoThenShowsTheWindowAndClosesOnSigterm) {
    nvtest::TempHome home;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    WriteAgent(home.File("oxa"),
               "#!/bin/sh\n[ \"$1\" = /info ] || exit 3\n"
               "printf '[AgentInfo]\\nName=Stand-in\\nPlatform=Linux\\n' > oxa.ini\n");
    EXPECT_EQ(RunAndTerminate(home.File("oxa.ini"), 5000), 0);
    EXPECT_EQ(nv::cfg::LoadAgentInfo(home.File("oxa.ini")).Name, "Stand-in");
    // Closing without edits writes nothing.
    std::ifstream in(home.File("oxa.ini"));
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "[AgentInfo]\nName=Stand-in\nPlatform=Linux\n");
}

TEST(OxaCfgProgram, AHungAgentIsKilledAfterItsLimit) {
    nvtest::TempHome home;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The stand-in leaves a mark, then hangs; oxa_cfg must come up regardless.
    WriteAgent(home.File("oxa"), "#!/bin/sh\necho $$ > started\nexec sleep 60\n");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunAndTerminate(home.File("started"), 5000, 11500), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // The hung agent is gone.
    std::ifstream in(home.File("started"));
    pid_t agent = 0;
    in >> agent;
    ASSERT_GT(agent, 0);
    EXPECT_NE(::kill(agent, 0), 0);
}
