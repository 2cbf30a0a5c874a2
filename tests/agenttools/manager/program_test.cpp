// The oxa_mgr program itself, started as a process on Qt's offscreen platform with its program folder in
// a temporary folder: it reads agents.lst and oxa_mgr.ini at start, and on SIGTERM closes its window as
// the close box does, writing the column widths back.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/base/atomic_file.h"
#include "core/base/ini_file.h"
#include "tests/agenttools/manager/manager_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/fake_agent.h"
#include "tests/support/loopback_servers.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"
#include "tests/support/unopened_fifos.h"

extern char** environ;

using namespace nv;

TEST(OxaMgrProgram, StartsOverTheProgramFolderAndClosesOnSigterm) {
    nvtest::TempHome home;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    nvtest::WriteAgentsList(home.File("agents.lst"), {{"lab", 1055}}, 1000);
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

namespace {

// oxa_mgr under a virtual X display: Ins opens the connection dialog, the address, name, port, a time-out
// of one second and the password are typed, and "Test / Get Info" is pressed from the keyboard. The
// names of the windows then shown are recorded; the box is pictured (NORVANE_UI_SHOTS) and answered, the
// dialog left with Escape and the program ended with SIGTERM. Returns the window names and exit status.
std::string TestAgentUnderX(const nvtest::TempHome& home, int port, const std::string& password,
                            const std::string& shot, std::string& log) {
    const char* shots = std::getenv("NORVANE_UI_SHOTS");
    const std::string drive =
        "unset QT_QPA_PLATFORM\n"
        "out=\"$2\"; shots=\"$3\"; name=\"$4\"\n"
        ". '" NV_SOURCE_DIR "/tests/support/x_windows.sh'\n"
        "\"$1\" > \"$out/x.out\" 2>&1 &\n"
        "pid=$!\n"
        "w=$(x_window 20 --name '^OXA Manager$')\n"
        "xdotool windowfocus --sync \"$w\"; sleep 0.3; xdotool key Insert\n"
        "d=$(x_window 10 --name 'Agent Connection Parameters')\n"
        "xdotool windowfocus --sync \"$d\"\n"
        "xdotool type 127.0.0.1; xdotool key Tab; xdotool type agent; xdotool key Tab ctrl+a; xdotool type \"$5\"\n"
        "xdotool key Tab ctrl+a; xdotool type 1; xdotool key Tab; xdotool type \"$6\"\n"
        // Past the password: OK, then "Test / Get Info".
        "xdotool key Tab Tab space\n"
        "b=$(x_window 10 --name '^Error')\n"
        "x_names_settled 10 > \"$out/x.names\"\n"
        "[ -n \"$shots\" ] && import -window root \"$shots/$name.png\"\n"
        "xdotool windowfocus --sync \"$b\"; xdotool key Return; x_window_gone 10 --name '^Error'\n"
        "xdotool windowfocus --sync \"$d\"; xdotool key Escape; sleep 0.3\n"
        "kill -TERM $pid\n"
        "for i in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done\n"
        "wait $pid; echo $? >> \"$out/x.names\"\n";
    std::ofstream(home.File("drive.sh")) << drive;
    ::remove(home.File("x.names").c_str());
    try {
        nvtest::RunTool("timeout 60 bash '" NV_SOURCE_DIR "/tests/support/x_display_run.sh' 1024x768x24 bash '" + home.File("drive.sh") + "' '" NV_OXA_MGR
                        "' '" + home.Path() + "' '" + std::string(shots ? shots : "") + "' '" + shot + "' " +
                        std::to_string(port) + " '" + password + "' 2>&1");
    } catch (const std::exception& e) {
        log = e.what();
    }
    log += ReadWholeFile(home.File("x.out"));
    std::ifstream in(home.File("x.names"));
    return in ? std::string((std::istreambuf_iterator<char>(in)), {}) : std::string("(none)");
}

}  // namespace

TEST(OxaMgrProgram, TestGetInfoShowsTheAgentAndTheReasonOfAFailure) {
    if (!std::ifstream("/usr/bin/xvfb-run").good() || !std::ifstream("/usr/bin/xdotool").good())
        GTEST_SKIP() << "xvfb-run or xdotool missing";
    nvtest::FakeAgent agent("secret1");
    int closedPort = 0;
    {
        nvtest::FakeAgent gone;
        closedPort = gone.Port();
    }
    // A peer that accepts and never answers: the box comes after the one second typed in the dialog.
    std::atomic<bool> release{false};
    nvtest::FakeTcpServer silent([&](int) {
        for (int i = 0; i < 600 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    });
    struct Case {
        const char* what;
        const char* shot;
        int port;
        std::string password;
    } cases[] = {
        {"nothing listens", "oxa_mgr_x_test_refused", closedPort, "secret1"},
        {"a wrong password", "oxa_mgr_x_test_wrong_password", agent.Port(), "wrong1"},
        {"a silent peer", "oxa_mgr_x_test_silent", silent.Port(), "secret1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nvtest::TempHome home;
        std::string log;
        // The main window, the dialog and the box with the failure, each with its own caption and nothing
        // appended; the program ends cleanly.
        EXPECT_EQ(TestAgentUnderX(home, c.port, c.password, c.shot, log),
                  "Agent Connection Parameters\nError\nOXA Manager\n0\n")
            << log;
        // Leaving the dialog adds nothing.
        EXPECT_FALSE(std::ifstream(home.File("agents.lst")).good());
    }
    release = true;
    // The wrong password reached the agent and was refused there.
    ASSERT_FALSE(agent.Requests().empty());
    EXPECT_FALSE(agent.Requests().back().PasswordAccepted);
}

// oxa_mgr under a virtual X display, driven with real keys: Ctrl+A selects both agents and Ctrl+C opens
// the settings editor over them; a password of 70,000 characters, put on the X clipboard by another
// client (xclip), is pasted into the password field with Ctrl+V and Enter presses Apply. The box that
// comes names the bound (its text copied with a click into it, Ctrl+A and Ctrl+C, and read back with
// xclip), and after it the editor is
// still open with the text in place: Apply refuses it again. Neither agent is asked for anything but the
// settings the editor opened with, and agents.lst keeps its bytes.
TEST(OxaMgrProgram, APastedPasswordLongerThanTheAgentsListHoldsIsRefusedBeforeAnyAgent) {
    for (const char* tool : {"/usr/bin/xvfb-run", "/usr/bin/xdotool", "/usr/bin/xclip", "/usr/bin/Xvfb"})
        if (!std::ifstream(tool).good()) GTEST_SKIP() << tool << " missing";
    nvtest::TempHome home;
    nvtest::FakeAgent a("secret1"), b("secret1");
    nvtest::WriteAgentsList(home.File("agents.lst"), {{"a", a.Port()}, {"b", b.Port()}}, 5000);
    const std::string before = ReadWholeFile(home.File("agents.lst"));
    std::ofstream(home.File("pasted.txt"), std::ios::binary) << std::string(70000, 'p');
    const char* shots = std::getenv("NORVANE_UI_SHOTS");
    // Each box's text is copied out of it, then the box is closed with Enter; the windows shown then are
    // listed after it.
    const std::string drive =
        "unset QT_QPA_PLATFORM\n"
        "out=\"$2\"; shots=\"$3\"\n"
        ". '" NV_SOURCE_DIR "/tests/support/x_windows.sh'\n"
        "export NORVANE_HOME=\"$out\"\n"
        "\"$1\" > \"$out/x.out\" 2>&1 &\n"
        "pid=$!\n"
        "read_box() {\n"
        "  b=$(x_window 20 --name '^Warning$') || { echo \"no box\" >> \"$out/x.log\"; return; }\n"
        "  xdotool windowfocus --sync \"$b\"; sleep 0.3\n"
        "  [ -n \"$shots\" ] && import -window root \"$shots/oxa_mgr_x_long_password_$1.png\"\n"
        // A click into the text (first line, right of the icon), then Ctrl+A and Ctrl+C, as a user copies it.
        "  eval \"$(xdotool getwindowgeometry --shell \"$b\")\"\n"
        "  xdotool mousemove --window \"$b\" $((WIDTH / 2)) 20 click 1; sleep 0.2\n"
        "  xdotool key ctrl+a ctrl+c\n"
        "  for i in $(seq 50); do xclip -selection clipboard -out -target UTF8_STRING > \"$out/box$1.txt\" 2>/dev/null &&\n"
        "    grep -q password \"$out/box$1.txt\" && break; sleep 0.1; done\n"
        "  xdotool key Return; x_window_gone 10 --name '^Warning$'\n"
        "  x_names_settled 10 > \"$out/after$1.names\"\n"
        "}\n"
        "w=$(x_window 20 --name '^OXA Manager$')\n"
        "xdotool windowfocus --sync \"$w\"; sleep 0.3; xdotool key ctrl+a ctrl+c\n"
        "e=$(x_window 20 --name '^Agent: a$')\n"
        "xdotool windowfocus --sync \"$e\"; sleep 0.3\n"
        "xclip -selection clipboard -in \"$out/pasted.txt\" > /dev/null 2>&1\n"
        // The port and the time-out come before the password.
        "xdotool key Tab Tab ctrl+a ctrl+v; sleep 0.5\n"
        "[ -n \"$shots\" ] && import -window root \"$shots/oxa_mgr_x_long_password_pasted.png\"\n"
        "xdotool key Return\n"
        "read_box 1\n"
        "xdotool windowfocus --sync \"$e\"; sleep 0.3; xdotool key Return\n"
        "read_box 2\n"
        "xdotool windowfocus --sync \"$e\"; xdotool key Escape; x_window_gone 10 --name '^Agent: a$'\n"
        "kill -TERM $pid\n"
        "for i in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done\n"
        "wait $pid; echo $? > \"$out/x.status\"\n";
    std::ofstream(home.File("drive.sh")) << drive;
    std::string log;
    try {
        log = nvtest::RunTool("timeout 120 bash '" NV_SOURCE_DIR "/tests/support/x_display_run.sh' 1024x768x24 bash '" +
                              home.File("drive.sh") + "' '" NV_OXA_MGR "' '" + home.Path() + "' '" +
                              std::string(shots ? shots : "") + "' 2>&1");
    } catch (const std::exception& e) {
        log = e.what();
    }
    const auto file = [&home](const std::string& name) {
        std::ifstream in(home.File(name), std::ios::binary);
        return in ? std::string((std::istreambuf_iterator<char>(in)), {}) : std::string("(none)");
    };
    log += file("x.out") + file("x.log");
    const std::string refusal = "The password is 70000 bytes long; a list file holds texts of at most 65535 bytes";
    for (const char* n : {"1", "2"}) {
        SCOPED_TRACE(std::string("box ") + n);
        EXPECT_NE(file(std::string("box") + n + ".txt").find(refusal), std::string::npos)
            << file(std::string("box") + n + ".txt") << log;
        // The editor over the main window, nothing else.
        EXPECT_EQ(file(std::string("after") + n + ".names"), "Agent: a\nOXA Manager\n") << log;
    }
    EXPECT_EQ(file("x.status"), "0\n") << log;
    // The editor asked the first agent for its settings; nothing more reached either agent.
    ASSERT_EQ(a.Requests().size(), 1u) << log;
    EXPECT_EQ(a.Requests()[0].Command, "GetSettings");
    EXPECT_TRUE(b.Requests().empty());
    EXPECT_EQ(a.Settings().Password, "secret1");
    EXPECT_EQ(ReadWholeFile(home.File("agents.lst")), before);
}

// oxa_mgr under a virtual X display: File > Import..., and in the file dialog the name of a FIFO no
// writer opens, then of a link to /dev/zero (the dialog adds ".csv" to a name typed without it), typed
// and taken with Enter. Each time the "Error" box comes at once
// naming the file as no regular file (its text copied out with Ctrl+A, Ctrl+C and read back with xclip);
// after it the window answers: Ins opens the connection dialog. The program ends on SIGTERM with status
// 0, and agents.lst keeps its bytes. Should the import ever wait on the FIFO, a writer opens it after
// 30 s, which the times show.
TEST(OxaMgrProgram, ImportOfAFifoOrADeviceIsRefusedAtOnceAndTheWindowAnswers) {
    for (const char* tool : {"/usr/bin/xdotool", "/usr/bin/xclip", "/usr/bin/Xvfb"})
        if (!std::ifstream(tool).good()) GTEST_SKIP() << tool << " missing";
    nvtest::TempHome home;
    nvtest::WriteAgentsList(home.File("agents.lst"), {{"lab", 1055}}, 1000);
    const std::string before = ReadWholeFile(home.File("agents.lst"));
    const std::string fifo = home.File("agents.csv"), zero = home.File("zero.csv");
    const nvtest::UnopenedFifos fifos({fifo}, std::chrono::seconds(30));
    ASSERT_TRUE(fifos.Ok());
    std::filesystem::create_symlink("/dev/zero", zero);
    const char* shots = std::getenv("NORVANE_UI_SHOTS");
    const std::string drive =
        "unset QT_QPA_PLATFORM\n"
        "out=\"$2\"; shots=\"$3\"\n"
        ". '" NV_SOURCE_DIR "/tests/support/x_windows.sh'\n"
        "export NORVANE_HOME=\"$out\"\n"
        "\"$1\" > \"$out/x.out\" 2>&1 &\n"
        "pid=$!\n"
        "w=$(x_window 20 --name '^OXA Manager$')\n"
        // $1: the file to import, $2: the name of the case.
        "import_file() {\n"
        "  xdotool windowfocus --sync \"$w\"; sleep 0.3; xdotool key alt+f; sleep 0.3; xdotool key i\n"
        "  d=$(x_window 10 --name '^Import from$') || { echo \"no dialog\" >> \"$out/x.log\"; return; }\n"
        "  xdotool windowfocus --sync \"$d\"; sleep 0.3; xdotool type --delay 20 \"$1\"\n"
        "  start=$(date +%s%N); xdotool key Return\n"
        "  b=$(x_window 10 --name '^Error$') || { echo \"no box\" >> \"$out/x.log\"; return; }\n"
        "  echo $((($(date +%s%N) - start) / 1000000)) > \"$out/$2.ms\"\n"
        "  xdotool windowfocus --sync \"$b\"; sleep 0.3\n"
        "  [ -n \"$shots\" ] && import -window root \"$shots/oxa_mgr_x_import_$2.png\"\n"
        "  eval \"$(xdotool getwindowgeometry --shell \"$b\")\"\n"
        "  xdotool mousemove --window \"$b\" $((WIDTH / 2)) 20 click 1; sleep 0.2\n"
        "  xdotool key ctrl+a ctrl+c\n"
        "  for i in $(seq 50); do xclip -selection clipboard -out -target UTF8_STRING > \"$out/$2.txt\" 2>/dev/null &&\n"
        "    grep -q regular \"$out/$2.txt\" && break; sleep 0.1; done\n"
        "  xdotool key Return; x_window_gone 10 --name '^Error$'\n"
        "}\n"
        "import_file \"$4\" fifo\n"
        "import_file \"$5\" zero\n"
        // The window answers: Ins opens the connection dialog, Escape leaves it.
        "xdotool windowfocus --sync \"$w\"; sleep 0.3; xdotool key Insert\n"
        "p=$(x_window 10 --name 'Agent Connection Parameters') && echo answers > \"$out/x.answers\"\n"
        "xdotool windowfocus --sync \"$p\"; xdotool key Escape; sleep 0.3\n"
        "kill -TERM $pid\n"
        "for i in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done\n"
        "wait $pid; echo $? > \"$out/x.status\"\n";
    std::ofstream(home.File("drive.sh")) << drive;
    std::string log;
    try {
        log = nvtest::RunTool("timeout 120 bash '" NV_SOURCE_DIR "/tests/support/x_display_run.sh' 1024x768x24 bash '" +
                              home.File("drive.sh") + "' '" NV_OXA_MGR "' '" + home.Path() + "' '" +
                              std::string(shots ? shots : "") + "' '" + fifo + "' '" + zero + "' 2>&1");
    } catch (const std::exception& e) {
        log = e.what();
    }
    const auto file = [&home](const std::string& name) {
        std::ifstream in(home.File(name), std::ios::binary);
        return in ? std::string((std::istreambuf_iterator<char>(in)), {}) : std::string("(none)");
    };
    log += file("x.out") + file("x.log");
    for (const auto& [name, path] : {std::pair<std::string, std::string>{"fifo", fifo}, {"zero", zero}}) {
        SCOPED_TRACE(name);
        EXPECT_NE(file(name + ".txt").find(NotRegularFileText(path)), std::string::npos) << file(name + ".txt") << log;
        EXPECT_LT(std::atol(file(name + ".ms").c_str()), 5000) << file(name + ".ms");
    }
    EXPECT_EQ(file("x.answers"), "answers\n") << log;
    EXPECT_EQ(file("x.status"), "0\n") << log;
    EXPECT_EQ(ReadWholeFile(home.File("agents.lst")), before);
}
