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
#include <cstdlib>
#include <fstream>
#include <thread>

#include "agenttools/configurator/agent_config_file.h"
#include "tests/support/run_tool.h"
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

namespace {

// oxa_cfg under a virtual X display in the program folder of home, as an operator starts it: the names of
// the windows it shows first, then, when the first is a box, the names after the box is answered with
// Enter; then SIGTERM and its exit status. With NORVANE_UI_SHOTS set, the screen is pictured each time.
struct XStart {
    std::string first, second, status, log;
    std::string boxes;  // how many boxes were answered before the window showed
};

XStart StartUnderX(const nvtest::TempHome& home, const std::string& shot) {
    const char* shots = std::getenv("NORVANE_UI_SHOTS");
    const std::string drive =
        "unset QT_QPA_PLATFORM\n"
        "out=\"$2\"; shots=\"$3\"; name=\"$4\"\n"
        "picture() { [ -n \"$shots\" ] && import -window root \"$shots/${name}_$1.png\"; true; }\n"
        ". '" NV_SOURCE_DIR "/tests/support/x_windows.sh'\n"
        "\"$1\" > \"$out/x.out\" 2>&1 &\n"
        "pid=$!\n"
        "x_window 20 --name '.+' > /dev/null\n"
        "x_names_settled 20 > \"$out/x.first\"; picture first\n"
        "cp \"$out/x.first\" \"$out/x.now\"; boxes=0\n"
        "while ! grep -q '^Remote Monitoring Agent Setup' \"$out/x.now\" && [ $boxes -lt 4 ]; do\n"
        "  b=$(x_search --name '.+' | head -1)\n"
        "  xdotool windowfocus --sync \"$b\"; xdotool key Return; boxes=$((boxes + 1))\n"
        "  x_names_settled 20 \"$(cat \"$out/x.now\")\" > \"$out/x.now.new\"; mv \"$out/x.now.new\" \"$out/x.now\"\n"
        "done\n"
        "echo $boxes > \"$out/x.boxes\"\n"
        "[ $boxes -gt 0 ] && { cp \"$out/x.now\" \"$out/x.second\"; picture second; }\n"
        "kill -TERM $pid\n"
        "for i in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done\n"
        "wait $pid; echo $? > \"$out/x.status\"\n";
    std::ofstream(home.File("drive.sh")) << drive;
    XStart r;
    try {
        nvtest::RunTool("timeout 60 bash '" NV_SOURCE_DIR "/tests/support/x_display_run.sh' 1024x768x24 bash '" + home.File("drive.sh") + "' '" NV_OXA_CFG
                        "' '" + home.Path() + "' '" + std::string(shots ? shots : "") + "' '" + shot + "' 2>&1");
    } catch (const std::exception& e) {
        r.log = e.what();
    }
    const auto read = [&](const char* name) {
        std::ifstream in(home.File(name));
        return in ? std::string((std::istreambuf_iterator<char>(in)), {}) : std::string("(none)");
    };
    r.first = read("x.first");
    r.second = read("x.second");
    r.boxes = read("x.boxes");
    r.status = read("x.status");
    r.log += read("x.out");
    return r;
}

}  // namespace

TEST(OxaCfgProgram, WhatTheWindowSaysAtStartWithoutAnAgentWithoutSystemdAndWithAnOversizedFile) {
    if (!std::ifstream("/usr/bin/xvfb-run").good() || !std::ifstream("/usr/bin/xdotool").good())
        GTEST_SKIP() << "xvfb-run or xdotool missing";
    const std::string title = "Remote Monitoring Agent Setup   v. 1.11\n";
    const std::string info = "#!/bin/sh\n[ \"$1\" = /info ] && exit 0\nexit 3\n";
    // Where systemd is not PID 1 (CI machines) the service's state cannot be read: the panel says
    // Unknown and a box gives the reason over the window once it shows, after the settings' own boxes.
    const bool systemd = ::access("/run/systemd/system", F_OK) == 0;
    const std::string shown = systemd ? title : "OXA Setup\n" + title;
    const std::string box = "OXA Setup\n";
    struct Case {
        const char* what;
        const char* shot;
        bool agent;
        size_t iniSize;             // 0: no oxa.ini
        int boxes;                  // answered before the window showed
        std::string first, second;  // the window names at first and after the boxes were answered
    } cases[] = {
        {"no agent in the folder", "oxa_cfg_x_no_agent", false, 0, 0, shown, "(none)"},
        {"an agent and its settings", "oxa_cfg_x_agent", true, 200, 0, shown, "(none)"},
        {"an oxa.ini of 2 MB", "oxa_cfg_x_oversized", true, 2 * 1024 * 1024, 1, box, shown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nvtest::TempHome home;
        if (c.agent) WriteAgent(home.File("oxa"), info);
        std::string ini;
        if (c.iniSize) {
            ini = "[AgentInfo]\nName=Lab agent\n[Basic]\nPort=1066\n";
            ini += std::string(c.iniSize - ini.size(), ';');
            std::ofstream(home.File("oxa.ini"), std::ios::binary) << ini;
        }
        const XStart r = StartUnderX(home, c.shot);
        EXPECT_EQ(r.first, c.first) << r.log;
        EXPECT_EQ(r.second, c.second) << r.log;
        EXPECT_EQ(r.boxes, std::to_string(c.boxes) + "\n") << r.log;
        EXPECT_EQ(r.status, "0\n") << r.log;
        std::ifstream in(home.File("oxa.ini"), std::ios::binary);
        EXPECT_EQ(in ? std::string((std::istreambuf_iterator<char>(in)), {}) : std::string(), ini);
    }
}
