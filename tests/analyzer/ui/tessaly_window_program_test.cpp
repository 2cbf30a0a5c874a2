// The real tessaly started in window mode (offscreen): it loads the log of its command line when first
// shown, keeps running, and a stop request closes the window as Exit does, saving the latest log.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "analyzer/analyzer_settings.h"
#include "analyzer/report_profiles.h"
#include "core/base/ini_file.h"
#include "tests/analyzer/analyzer_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/list_file_py.h"

namespace {

using nvtest::At;

// Runs drive (a bash script; its arguments: tessaly, then args) under a virtual X display of the screen
// given, in the program folder; what it wrote, standard error included.
std::string DriveUnderX(const nvtest::TempHome& home, const std::string& drive, const std::vector<std::string>& args,
                        int seconds = 120, const std::string& screen = "1024x768x24") {
    nv::WriteFileAtomic(home.File("drive.sh"), drive);
    std::string command = "cd '" + home.Path() + "' && NORVANE_HOME='" + home.Path() + "' timeout " +
                          std::to_string(seconds) + " bash '" NV_SOURCE_DIR "/tests/support/x_display_run.sh' " + screen + " bash '" +
                          home.File("drive.sh") + "' '" NV_TESSALY_PROGRAM "'";
    for (const std::string& a : args) command += " '" + a + "'";
    return nvtest::RunTool(command + " 2>&1");
}

// What tessaly wrote while driven (the drivers send it to tessaly.out), for a failure's message.
std::string TessalyOutput(const nvtest::TempHome& home) {
    return nv::FileExists(home.File("tessaly.out")) ? nv::ReadWholeFile(home.File("tessaly.out")) : "";
}

// A picture the driver took, kept as name in the folder NORVANE_UI_SHOTS names (when it is set).
void KeepShot(const nvtest::TempHome& home, const std::string& picture, const std::string& name) {
    const char* shots = std::getenv("NORVANE_UI_SHOTS");
    if (shots && *shots && nv::FileExists(home.File(picture)))
        std::filesystem::copy_file(home.File(picture), std::string(shots) + "/" + name,
                                   std::filesystem::copy_options::overwrite_existing);
}

TEST(TessalyWindowProgram, StartsTheMainWindowWithTheLogAndSavesItOnStop) {
    nvtest::TempHome home;
    const std::string log = home.File("night.txt");
    nv::WriteFileAtomic(log, nvtest::TextLogOf({{At(2026, 3, 2, 10, 0, 5), "gateway", "Ok", "15 ms", "Ping", ""},
                                                {At(2026, 3, 2, 10, 5, 5), "gateway", "Ok", "17 ms", "Ping", ""}}));
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::execl(NV_TESSALY_PROGRAM, "tessaly", log.c_str(), "gateway", "Ping", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Window mode keeps running until it is closed.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "tessaly ended by itself, status " << status;
    EXPECT_TRUE(nvtest::WaitForSignalCaught(pid, SIGTERM)) << "tessaly does not catch SIGTERM";
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 100 && ::waitpid(pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const nv::TIniFile ini(home.File("tessaly.ini"));
    EXPECT_EQ(ini.ReadString("LogViewer", "LatestLog", ""), log);
}

}  // namespace

namespace {

// With a display, script mode shows the script window, lists the commands and ends by itself.
TEST(TessalyWindowProgram, ScriptModeWithADisplayShowsTheScriptWindowAndEnds) {
    nvtest::TempHome home;
    const std::string log = home.File("night.txt");
    nv::WriteFileAtomic(log, nvtest::TextLogOf({{At(2026, 3, 2, 10, 0, 5), "gateway", "Ok", "15 ms", "Ping", ""}}));
    const std::string script = home.File("night.scr");
    nv::WriteFileAtomic(script, "; nightly\nload " + log + "\ncreatereport nothing\n");
    const std::string out = nvtest::RunTool("cd " + home.Path() + " && QT_QPA_PLATFORM=offscreen NORVANE_HOME=" + home.Path() +
                                            " timeout 30 " NV_TESSALY_PROGRAM " -script:" + script + " -log:" +
                                            home.File("script.log") + "; echo rc=$?");
    EXPECT_NE(out.find("load " + log), std::string::npos) << out;
    EXPECT_NE(out.find("createreport nothing"), std::string::npos) << out;
    EXPECT_NE(out.find("rc=1"), std::string::npos) << out;  // ended by itself, before the timeout; a command failed
    EXPECT_NE(nv::ReadWholeFile(home.File("script.log")).find("Script: " + script), std::string::npos);
}

}  // namespace

namespace {

bool Have(const char* program) { return std::filesystem::exists(std::string("/usr/bin/") + program); }

// The real tessaly under a virtual X display, driven by its keys: a report from the Reports menu shows the
// progress window; Esc leaves it open, Cancel asks "Terminate operation?", and Yes stops the run with the
// previous report left in place.
TEST(TessalyWindowProgram, AReportCancelledFromItsProgressWindowLeavesThePreviousReport) {
    if (!Have("xvfb-run") || !Have("xdotool") || !Have("import")) GTEST_SKIP() << "xvfb-run, xdotool or import missing";
    nvtest::TempHome home;
    std::vector<nvtest::TLogEntry> entries;
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 600; ++i)
            entries.push_back({At(2026, 3, 2, 10 + k, i % 60, i / 60), "t" + std::to_string(1000 + i), "Ok", std::to_string(k + i % 7) + " ms", "Ping", ""});
    const std::string log = home.File("night.txt");
    nv::WriteFileAtomic(log, nvtest::TextLogOf(entries));
    nv::tessaly::TReportProfile night = nv::tessaly::TReportProfile::NewProfile("Night");
    night.ChartKind = 2;
    night.ParticularFile = true;
    night.TargetFile = home.File("out/night.htm");
    nv::tessaly::TReportsList profiles;
    profiles.Add(night, false);
    profiles.SaveToFile(home.File("qlrep.lst"));
    std::filesystem::create_directories(home.File("out"));
    nv::WriteFileAtomic(home.File("out/night.htm"), "the previous report");

    const std::string drive =
        "unset QT_QPA_PLATFORM\n"
        ". '" NV_SOURCE_DIR "/tests/support/x_windows.sh'\n"
        "\"$1\" \"$2\" > \"$3/tessaly.out\" 2>&1 &\n"
        "pid=$!\n"
        "w=$(x_window 30 --name '^Quillet - ')\n"
        "xdotool windowfocus --sync \"$w\"\n"
        "xdotool key alt+r; sleep 0.5; xdotool key Return\n"
        "p=$(x_window 20 --name '^Operation in progress$')\n"
        "[ -n \"$p\" ] && echo progress shown\n"
        "sleep 0.5; xdotool key Escape; sleep 0.5\n"
        "x_search --name '^Operation in progress$' > /dev/null && echo stayed after Esc\n"
        "import -window root \"$3/progress.png\"\n"
        "xdotool key space\n"  // Cancel, the window's only button, has the focus
        "q=$(x_window 20 --name '^Quillet$')\n"
        "[ -n \"$q\" ] && echo asked\n"
        "xdotool windowfocus --sync \"$q\"; xdotool key Return\n"  // Yes
        "for i in $(seq 100); do x_search --name '^Operation in progress$' > /dev/null || break; sleep 0.1; done\n"
        "x_search --name '^Operation in progress$' > /dev/null || echo progress gone\n"
        "kill -0 $pid && echo still running\n"
        "kill -TERM $pid; wait $pid; echo rc=$?\n";
    const std::string out = DriveUnderX(home, drive, {log, home.Path()});
    EXPECT_EQ(out, "progress shown\nstayed after Esc\nasked\nprogress gone\nstill running\nrc=0\n")
        << out << TessalyOutput(home);
    EXPECT_EQ(nv::ReadWholeFile(home.File("out/night.htm")), "the previous report");
    for (const auto& entry : std::filesystem::directory_iterator(home.File("out")))
        EXPECT_EQ(entry.path().filename().string().find(nv::kTemporaryMark), std::string::npos) << entry.path();
    KeepShot(home, "progress.png", "tessaly_progress_x.png");
}

// The real tessaly under a virtual X display, driven by its keys: Ctrl+O opens "Load" in the program
// folder's Logs with the HTML kind chosen; the kinds' list (seen on the screen shot) is opened on the
// dialog's type box, Down and Enter choose "Text log files" (the second kind), and the first file the
// dialog then lists, chosen with Home and Space and opened with Enter, is the folder's only text log,
// although an HTML log, a DBF log, a plug-in log and files of other names come before it by name.
TEST(TessalyWindowProgram, LoadsTextKindListsTheTextLogOnly) {
    if (!Have("xvfb-run") || !Have("xdotool") || !Have("import")) GTEST_SKIP() << "xvfb-run, xdotool or import missing";
    nvtest::TempHome home;
    std::filesystem::create_directories(home.File("Logs"));
    std::filesystem::create_directories(home.File("config"));
    for (const char* other : {"a.htm", "b.dbf", "c.plg", "d", "e.log"}) nv::WriteFileAtomic(home.File(std::string("Logs/") + other), "x");
    const std::string text = home.File("Logs/m.txt");
    nv::WriteFileAtomic(text, nvtest::TextLogOf({{At(2026, 3, 2, 10, 0, 5), "gateway", "Ok", "15 ms", "Ping", ""}}));
    const std::string drive =
        "unset QT_QPA_PLATFORM\n"
        ". '" NV_SOURCE_DIR "/tests/support/x_windows.sh'\n"
        "XDG_CONFIG_HOME=\"$2/config\" NORVANE_HOME=\"$2\" \"$1\" > \"$2/tessaly.out\" 2>&1 &\n"
        "pid=$!\n"
        "w=$(x_window 30 --name '^Quillet$')\n"
        "xdotool windowfocus --sync \"$w\"\n"
        "xdotool key ctrl+o\n"
        "d=$(x_window 20 --name '^Load$')\n"
        "[ -n \"$d\" ] && echo dialog shown\n"
        // The file name has the focus; the type box is next.
        "sleep 1; xdotool key Tab; sleep 0.3; xdotool key alt+Down; sleep 0.5\n"
        "import -window root \"$2/kinds.png\"\n"
        "xdotool key Down; sleep 0.2; xdotool key Return; sleep 0.5\n"
        "import -window root \"$2/text_kind.png\"\n"
        // Back past the file name to the list of files: its first file, chosen and opened.
        "xdotool key shift+Tab; sleep 0.2; xdotool key shift+Tab; sleep 0.2\n"
        "xdotool key End; sleep 0.2; xdotool key Home; sleep 0.2; xdotool key space; sleep 0.3; xdotool key Return\n"
        "l=$(x_window 20 --name '^Quillet - ')\n"
        "[ -n \"$l\" ] && xdotool getwindowname \"$l\"\n"
        "kill -TERM $pid; wait $pid; echo rc=$?\n";
    const std::string out = DriveUnderX(home, drive, {home.Path()});
    EXPECT_EQ(out, "dialog shown\nQuillet - " + text + "\nrc=0\n")
        << out << TessalyOutput(home);
    for (const std::string shot : {"kinds", "text_kind"}) KeepShot(home, shot + ".png", "tessaly_load_" + shot + "_x.png");
}

// F1 in the report manager and in the options dialog of the real program opens their help topics in the
// desktop's browser (a recording xdg-open here).
TEST(TessalyWindowProgram, F1InTheReportManagerAndTheOptionsOpensTheirTopics) {
    if (!Have("xvfb-run") || !Have("xdotool")) GTEST_SKIP() << "xvfb-run or xdotool missing";
    nvtest::TempHome home;
    std::filesystem::create_directories(home.File("help/HTML/ql"));
    nv::WriteFileAtomic(home.File("help/HTML/ql/index.htm"), "<html/>");
    std::filesystem::create_directories(home.File("bin"));
    nv::WriteFileAtomic(home.File("bin/xdg-open"), "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$NORVANE_HOME/opened\"\n");
    std::filesystem::permissions(home.File("bin/xdg-open"), std::filesystem::perms(0755));
    const std::string drive =
        "unset QT_QPA_PLATFORM\n"
        ". '" NV_SOURCE_DIR "/tests/support/x_windows.sh'\n"
        "PATH=\"$2/bin:$PATH\" \"$1\" > \"$2/tessaly.out\" 2>&1 &\n"
        "pid=$!\n"
        "w=$(x_window 30 --name '^Quillet$')\n"
        "xdotool windowfocus --sync \"$w\"\n"
        "wait_for() { for i in $(seq 100); do [ -e \"$2/opened\" ] && [ $(wc -l < \"$2/opened\") -ge $1 ] && return; sleep 0.1; done; }\n"
        // Reports > Report Manager... (the only item without profiles), F1, then Cancel with Esc.
        "xdotool key alt+r; sleep 0.5; xdotool key Return\n"
        "m=$(x_window 20 --name '^Report Manager$')\n"
        "[ -n \"$m\" ] && echo manager shown\n"
        "xdotool windowfocus --sync \"$m\"; xdotool key F1; wait_for 1 \"$2\"; xdotool key Escape\n"
        "x_window_gone 20 --name '^Report Manager$'\n"
        // Options > Interface..., F1 on its first page.
        "xdotool windowfocus --sync \"$w\"\n"
        "xdotool key alt+o; sleep 0.5; xdotool key Return\n"
        "o=$(x_window 20 --name '^Options$')\n"
        "[ -n \"$o\" ] && echo options shown\n"
        "xdotool windowfocus --sync \"$o\"; xdotool key F1; wait_for 2 \"$2\"; xdotool key Escape; sleep 0.3\n"
        "kill -TERM $pid; wait $pid; echo rc=$?\n";
    const std::string out = DriveUnderX(home, drive, {home.Path()});
    EXPECT_EQ(out, "manager shown\noptions shown\nrc=0\n") << out;
    const std::string topic = "file://" + home.File("help/HTML/ql/index.htm");
    EXPECT_EQ(nv::FileExists(home.File("opened")) ? nv::ReadWholeFile(home.File("opened")) : "",
              topic + "#RepMan\n" + topic + "#opt_interface\n");
}

}  // namespace

namespace {

// The real tessaly under a virtual X display on a log whose test name, method or reply is tens of
// megabytes: the views get the fields cut to a display length, so the window does not lay the whole
// field out on every paint; it stays within a few times the log's size and ends on SIGTERM at once.
TEST(TessalyWindowProgram, FieldsOfMegabytesAreCutBeforeTheViews) {
    if (!Have("xvfb-run") || !Have("xdotool")) GTEST_SKIP() << "xvfb-run or xdotool missing";
    struct TRow {
        const char* name;
        std::string test, method, reply;
    };
    const std::string huge(25 << 20, 'N');
    const std::vector<TRow> rows = {
        {"a 25 MB test name", huge, "Ping", "15 ms"},
        {"a 25 MB method", "gateway", huge, "15 ms"},
        {"a 25 MB reply", "gateway", "Ping", huge + " 15 ms"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        nvtest::TempHome home;
        const std::string log = home.File("huge.txt");
        const std::string text = nvtest::TextLogOf({{At(2026, 3, 2, 10, 0, 5), row.test, "Ok", row.reply, row.method, ""},
                                                    {At(2026, 3, 2, 10, 5, 5), "web", "Ok", "17 ms", "HTTP", ""}});
        nv::WriteFileAtomic(log, text);
        const std::string drive =
            "unset QT_QPA_PLATFORM\n"
            ". '" NV_SOURCE_DIR "/tests/support/x_windows.sh'\n"
            "\"$1\" \"$2\" > \"$3/tessaly.out\" 2>&1 &\n"
            "pid=$!\n"
            "w=$(x_window 60 --name '^Quillet - ')\n"
            // A window that never came: what the program said goes into the test's output.
            "if [ -n \"$w\" ]; then echo shown; else echo no window; head -c 4000 \"$3/tessaly.out\"; echo; fi\n"
            "max=0\n"
            "for i in $(seq 30); do\n"
            "  r=$(awk '/^VmRSS/ {print $2}' /proc/$pid/status 2>/dev/null)\n"
            "  [ -n \"$r\" ] && [ \"$r\" -gt \"$max\" ] && max=$r\n"
            "  sleep 0.1\n"
            "done\n"
            "echo max_rss_mb=$((max / 1024))\n"
            "start=$(date +%s%N)\n"
            "kill -TERM $pid\n"
            "for i in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done\n"
            "echo ended_ms=$(( ($(date +%s%N) - start) / 1000000 ))\n"
            "kill -KILL $pid 2>/dev/null\n"
            "wait $pid; echo rc=$?\n";
        const std::string out = DriveUnderX(home, drive, {log, home.Path()}, 180);
        auto value = [&](const std::string& name) {
            const size_t at = out.find(name + "=");
            return at == std::string::npos ? -1L : std::stol(out.substr(at + name.size() + 1));
        };
        std::cout << row.name << ": largest RSS " << value("max_rss_mb") << " MB, SIGTERM to end " << value("ended_ms")
                  << " ms\n";
        EXPECT_NE(out.find("shown\n"), std::string::npos) << out;
        // The log is 25 MB; before the cut the window went past a gigabyte and took seconds per paint.
        EXPECT_GT(value("max_rss_mb"), 0) << out;
        EXPECT_LT(value("max_rss_mb"), 400) << out;
        EXPECT_GE(value("ended_ms"), 0) << out;
        EXPECT_LT(value("ended_ms"), 5000) << out;
        EXPECT_NE(out.find("rc=0\n"), std::string::npos) << out;
        const nv::TIniFile ini(home.File("tessaly.ini"));
        EXPECT_EQ(ini.ReadString("LogViewer", "LatestLog", ""), log);
        EXPECT_TRUE(nv::ReadWholeFile(log) == text) << "the log was changed";
    }
}

}  // namespace

namespace {

long ResidentKb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// The real tessaly (offscreen) loading a log of 2,000,000 tests, each logged once as the monitor writes
// its text log (written by an independent Python script), in its main window and in its script window: a
// stop request that comes while the load runs ends the program within 5 s, through its normal exit. The
// script's later commands are not begun, and the run counts as failed (status 1).
TEST(TessalyWindowProgram, AStopDuringTheLoadOfALogOfTwoMillionTestsEndsTheProgramAtOnce) {
    nvtest::TempHome home;
    const std::string log = home.File("huge.txt");
    nvtest::DebianPython(nv::ReadWholeFile(NV_SOURCE_DIR "/tests/analyzer/many_tests_log.py"), "'" + log + "' 2000000");
    ASSERT_GT(std::filesystem::file_size(log), 100u << 20);
    const std::string script = home.File("huge.scr"), after = home.File("after.txt");
    nv::WriteFileAtomic(after, nvtest::TextLogOf({{At(2026, 3, 2, 10, 0, 5), "gateway", "Ok", "15 ms", "Ping", ""}}));
    nv::WriteFileAtomic(script, "load " + log + "\nappend " + after + "\n");
    const struct {
        const char* name;
        std::string arg;
        int status;
    } rows[] = {
        {"script window", "-script:" + script, 1},
        {"main window", log, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string output = home.File("output.txt");
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::setenv("LC_ALL", "C", 1);  // the script writes the C locale's dates
            ::setenv("NORVANE_HOME", home.Path().c_str(), 1);
            const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd >= 0) ::dup2(fd, STDOUT_FILENO);
            ::execl(NV_TESSALY_PROGRAM, "tessaly", row.arg.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Whatever fails below, the program does not outlive the case.
        struct TKillLeft {
            pid_t Pid;
            bool Ended = false;
            ~TKillLeft() {
                if (Ended) return;
                ::kill(Pid, SIGKILL);
                ::waitpid(Pid, nullptr, 0);
            }
        } left{pid};
        ASSERT_TRUE(nvtest::WaitForSignalCaught(pid, SIGTERM)) << "tessaly does not catch SIGTERM";
        // Under way: the store has grown past what the program takes without a log (a busy machine may
        // take minutes to get there).
        int status = 0;
        bool loading = false;
        for (int i = 0; i < 3000 && !loading; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (::waitpid(pid, &status, WNOHANG) != 0) {
                left.Ended = true;
                FAIL() << "tessaly ended by itself, status " << status;
            }
            loading = ResidentKb(pid) > 200 * 1024;
        }
        ASSERT_TRUE(loading) << "the load did not begin";
        const auto stop = std::chrono::steady_clock::now();
        ::kill(pid, SIGTERM);
        pid_t done = 0;
        while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() - stop < std::chrono::seconds(60))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - stop).count();
        if (done == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        left.Ended = true;
        std::cout << row.name << ", SIGTERM during the load to the end: " << seconds << " s\n";
        EXPECT_LT(seconds, 5.0);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), row.status);
        EXPECT_EQ(nv::ReadWholeFile(output).find("append"), std::string::npos) << "the script went on";
    }
}

}  // namespace

namespace {

// The script window, with its stop caught, held where it cannot get to the stop: the report's first chart
// is to be written where a FIFO stands, whose open waits for a reader that never comes. The stop ends the
// program all the same, by the signal, within a second and a little.
TEST(TessalyWindowProgram, AStopTheScriptWindowCannotGetToEndsItAllTheSame) {
    nvtest::TempHome home;
    const std::string log = home.File("night.txt");
    nv::WriteFileAtomic(log, nvtest::TextLogOf({{At(2026, 3, 2, 10, 0, 5), "gateway", "Ok", "15 ms", "Ping", ""},
                                                {At(2026, 3, 2, 10, 5, 5), "gateway", "Ok", "17 ms", "Ping", ""}}));
    nv::tessaly::TReportProfile charts = nv::tessaly::TReportProfile::NewProfile("Charts");
    charts.ChartKind = 2;  // inserted into the report
    charts.ChartWidth = 200;
    charts.ChartHeight = 150;
    charts.ParticularFile = true;
    charts.TargetFile = home.File("r/c.htm");
    nv::tessaly::TReportsList profiles;
    profiles.Add(charts, false);
    profiles.SaveToFile(home.File("qlrep.lst"));
    std::filesystem::create_directory(home.File("r"));
    ASSERT_EQ(::mkfifo(home.File("r/c-1.gif").c_str(), 0600), 0);
    const std::string script = home.File("night.scr");
    nv::WriteFileAtomic(script, "load " + log + "\ncreatereport charts\n");
    const std::string scriptArg = "-script:" + script;
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("NORVANE_HOME", home.Path().c_str(), 1);
        ::execl(NV_TESSALY_PROGRAM, "tessaly", scriptArg.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const bool caught = nvtest::WaitForSignalCaught(pid, SIGTERM);
    const bool held = caught && nvtest::WaitForFifoOpenHeld(pid);
    const auto stop = std::chrono::steady_clock::now();
    ::kill(pid, SIGTERM);
    int status = 0;
    pid_t done = 0;
    while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() - stop < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - stop).count();
    if (done == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(caught) << "tessaly does not catch SIGTERM";
    ASSERT_TRUE(held) << "the run never reached the FIFO";
    EXPECT_EQ(done, pid) << "tessaly outlived the stop";
    EXPECT_LT(seconds, 3.0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
}

// The lines of a text.
std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1) lines.push_back(text.substr(from, at - from));
    if (from < text.size()) lines.push_back(text.substr(from));
    return lines;
}

// The real tessaly under a virtual X display, started on a log with a test named on its command line:
// the pane's text, as a click into it, Ctrl+A and Ctrl+C put it on the clipboard and xclip reads it
// back, holds each record's time, status and reply parted by a TAB, as the log stores them.
TEST(TessalyWindowProgram, ThePaneOfTheTestOnTheCommandLinePartsEachRecordsFieldsByATab) {
    if (!Have("xvfb-run") || !Have("xdotool") || !Have("xclip")) GTEST_SKIP() << "xvfb-run, xdotool or xclip missing";
    nvtest::TempHome home;
    const std::string log = home.File("night.txt");
    nv::WriteFileAtomic(log, nvtest::TextLogOf({{At(2026, 3, 2, 10, 0, 5), "gateway", "Ok", "15 ms", "Ping", ""},
                                                {At(2026, 3, 2, 10, 0, 6), "web", "Ok", "40 ms", "HTTP", ""},
                                                {At(2026, 3, 2, 10, 5, 5), "gateway", "No answer", "17 ms", "Ping", ""}}));
    const std::string drive =
        "unset QT_QPA_PLATFORM\n"
        ". '" NV_SOURCE_DIR "/tests/support/x_windows.sh'\n"
        "\"$1\" \"$2\" gateway Ping > \"$3/tessaly.out\" 2>&1 &\n"
        "pid=$!\n"
        "w=$(x_window 30 --name '^Quillet - ')\n"
        "sleep 1\n"
        "eval $(xdotool getwindowgeometry --shell \"$w\")\n"
        // The pane is right of the test list, above the chart.
        "xdotool mousemove $((X + WIDTH * 85 / 100)) $((Y + HEIGHT * 30 / 100)) sleep 0.2 click 1\n"
        "sleep 0.3; xdotool key ctrl+a; xdotool key ctrl+c\n"
        "for i in $(seq 200); do xclip -selection clipboard -out -target UTF8_STRING > \"$3/pane.txt\" 2>/dev/null && [ -s \"$3/pane.txt\" ] && break; sleep 0.1; done\n"
        "import -window root \"$3/pane.png\"\n"
        "kill -TERM $pid; wait $pid; echo rc=$?\n";
    const std::string out = DriveUnderX(home, drive, {log, home.Path()});
    EXPECT_EQ(out, "rc=0\n") << out << TessalyOutput(home);
    const std::string pane = nv::FileExists(home.File("pane.txt")) ? nv::ReadWholeFile(home.File("pane.txt")) : "";
    EXPECT_EQ(pane.find("\\x"), std::string::npos) << pane;
    const std::vector<std::string> lines = LinesOf(pane);
    ASSERT_EQ(lines.size(), 5u) << pane;
    EXPECT_EQ(lines[0], "Test: gateway");
    EXPECT_EQ(lines[1], "Method: Ping");
    const struct {
        const char *time, *status, *reply;
    } records[] = {{":00:05", "Ok", "15 ms"}, {":05:05", "No answer", "17 ms"}};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(lines[3 + i]);
        const std::string& line = lines[3 + i];
        const size_t first = line.find('\t'), second = line.find('\t', first + 1);
        ASSERT_NE(second, std::string::npos);
        EXPECT_NE(line.substr(0, first).find(records[i].time), std::string::npos);
        EXPECT_EQ(line.substr(first + 1, second - first - 1), records[i].status);
        EXPECT_EQ(line.substr(second + 1), records[i].reply);
    }
    KeepShot(home, "pane.png", "tessaly_pane_tabs_x.png");
}

// The real tessaly under a virtual X display of 1920x1080, its main window at its first-start place: the
// Report Manager and the Options open centred on the screen the first time (as the window system reports
// their places), and the Report Manager, moved and closed, opens again where it was left.
TEST(TessalyWindowProgram, TheReportManagerAndTheOptionsOpenCentredOnTheScreenTheFirstTime) {
    if (!Have("xvfb-run") || !Have("xdotool")) GTEST_SKIP() << "xvfb-run or xdotool missing";
    nvtest::TempHome home;
    const std::string drive =
        "unset QT_QPA_PLATFORM\n"
        ". '" NV_SOURCE_DIR "/tests/support/x_windows.sh'\n"
        "\"$1\" > \"$2/tessaly.out\" 2>&1 &\n"
        "pid=$!\n"
        "w=$(x_window 30 --name '^Quillet$')\n"
        "place() { eval $(xdotool getwindowgeometry --shell \"$1\"); echo \"$2 $X $Y $WIDTH $HEIGHT\"; }\n"
        "place \"$w\" main\n"
        "manager() {\n"
        "  xdotool windowfocus --sync \"$w\"; xdotool key alt+r; sleep 0.5; xdotool key Return\n"
        "  m=$(x_window 20 --name '^Report Manager$'); sleep 0.5\n"
        "}\n"
        "manager; place \"$m\" manager; import -window root \"$2/manager.png\"\n"
        "xdotool windowmove \"$m\" 100 120; sleep 0.5; xdotool key Escape; x_window_gone 20 --name '^Report Manager$'\n"
        "manager; place \"$m\" manager.again; xdotool key Escape; x_window_gone 20 --name '^Report Manager$'\n"
        "xdotool windowfocus --sync \"$w\"; xdotool key alt+o; sleep 0.5; xdotool key Return\n"
        "o=$(x_window 20 --name '^Options$'); sleep 0.5\n"
        "place \"$o\" options; import -window root \"$2/options.png\"; xdotool key Escape; sleep 0.3\n"
        "kill -TERM $pid; wait $pid; echo rc=$?\n";
    const std::string out = DriveUnderX(home, drive, {home.Path()}, 120, "1920x1080x24");
    std::cout << out;
    std::map<std::string, std::vector<int>> places;
    for (const std::string& line : LinesOf(out)) {
        std::istringstream in(line);
        std::string name;
        std::vector<int> v(4, -1);
        if (in >> name >> v[0] >> v[1] >> v[2] >> v[3]) places[name] = v;
    }
    EXPECT_EQ(places["main"], (std::vector<int>{80, 60, 1000, 640}));
    for (const char* dialog : {"manager", "options"}) {
        SCOPED_TRACE(dialog);
        const std::vector<int>& p = places[dialog];
        ASSERT_GT(p[2], 0) << out;
        // The middle of the dialog is the middle of the screen, to a pixel of rounding.
        EXPECT_NEAR(p[0] + p[2] / 2, 960, 1) << out;
        EXPECT_NEAR(p[1] + p[3] / 2, 540, 1) << out;
    }
    ASSERT_EQ(places["manager.again"].size(), 4u) << out;
    EXPECT_EQ(places["manager.again"][0], 100);
    EXPECT_EQ(places["manager.again"][1], 120);
    EXPECT_NE(out.find("rc=0\n"), std::string::npos) << out;
    for (const std::string shot : {"manager", "options"}) KeepShot(home, shot + ".png", "tessaly_" + shot + "_centred_x.png");
}

}  // namespace

namespace {

// Tests of the log each load of the script reads: a load of some tenths of a second.
constexpr int kScriptLogTests = 20000;

// The real tessaly in script mode under a virtual X display: the script window lists each command as it
// runs, not only when the script has ended. Pictures of the window taken while the script runs, their
// lines of text counted from the pixels by a reader of its own, show lines before the end and more
// later than earlier.
TEST(TessalyWindowProgram, TheScriptWindowListsTheCommandsWhileTheScriptRuns) {
    if (!Have("xvfb-run") || !Have("xdotool") || !Have("import")) GTEST_SKIP() << "xvfb-run, xdotool or import missing";
    nvtest::TempHome home;
    const std::string log = home.File("big.txt");
    nv::WriteFileAtomic(log, nvtest::TextLogOf(nvtest::ThreeDaysOfManyTests(kScriptLogTests)));
    std::string script;
    // Each load is followed by a filter, which sorts and counts what was loaded: a load alone only reads,
    // and twelve of them pass too quickly to be seen.
    for (int i = 0; i < 12; ++i) script += "load " + log + "\nfilter 01012000000000 31122099000000\n";
    nv::WriteFileAtomic(home.File("loads.scr"), script);
    const std::string drive =
        "unset QT_QPA_PLATFORM\n"
        ". '" NV_SOURCE_DIR "/tests/support/x_windows.sh'\n"
        "\"$1\" -script:\"$2/loads.scr\" > \"$2/tessaly.out\" 2>&1 &\n"
        "pid=$!\n"
        "w=$(x_window 30 --name '^Quillet. Script: ')\n"
        "n=0\n"
        // A picture counts when the program was still there after it was taken: the window was open.
        "while kill -0 $pid 2>/dev/null; do\n"
        "  n=$((n + 1))\n"
        // import with no window named waits for a click that never comes: take a picture only of the
        // window found, and give up on one that hangs.
        "  [ -n \"$w\" ] && timeout 10 import -window \"$w\" \"$2/shot$n.png\" 2>/dev/null && kill -0 $pid 2>/dev/null && echo $n >> \"$2/shots\"\n"
        "  sleep 0.2\n"
        "done\n"
        "wait $pid; echo rc=$?\n";
    const std::string out = DriveUnderX(home, drive, {home.Path()});
    EXPECT_EQ(out, "rc=0\n") << out << TessalyOutput(home);
    ASSERT_TRUE(nv::FileExists(home.File("shots"))) << "no picture of the window while the script ran";
    // Lines of text: runs of pixel rows holding dark pixels, inside a margin that leaves out the frame and
    // the scroll bar.
    const std::string counts = nvtest::DebianPython(
        "import sys\nfrom PIL import Image\n"
        "for n in open(sys.argv[1] + '/shots').read().split():\n"
        "    im = Image.open(sys.argv[1] + '/shot' + n + '.png').convert('L')\n"
        "    w, h = im.size\n"
        "    px = im.load()\n"
        "    lines, inside = 0, False\n"
        "    for y in range(6, h - 6):\n"
        "        dark = any(px[x, y] < 100 for x in range(6, w - 30))\n"
        "        lines += dark and not inside\n"
        "        inside = dark\n"
        "    print(n, lines, end=' ')\n",
        home.Path());
    std::vector<int> lines, shotNumbers;  // the lines of each picture, and the picture's number
    std::istringstream read(counts);
    for (int n, count; read >> n >> count;) {
        shotNumbers.push_back(n);
        lines.push_back(count);
    }
    ASSERT_FALSE(lines.empty()) << counts;
    // Some picture before the end shows lines, and a later one more of them.
    const auto first = std::find_if(lines.begin(), lines.end(), [](int n) { return n > 0; });
    ASSERT_NE(first, lines.end()) << counts;
    // A later picture shows no fewer; more, unless the first one taken already had the window full.
    EXPECT_GE(*std::max_element(first, lines.end()), *first) << counts;
    KeepShot(home, "shot" + std::to_string(shotNumbers[size_t(first - lines.begin())]) + ".png",
             "tessaly_script_running_x.png");
}

}  // namespace

namespace {

// The real tessaly under a virtual X display with 30 report profiles, each writing to a file of a long
// path: "All profiles" in the Report Manager makes the 30 reports, and the box that says so names every
// one of the 30 files. Its first lines show in the box, the whole list in its details ("Show Details..."),
// which a user copies out (a click into them, Ctrl+A, Ctrl+C) whole, without zero-width spaces.
TEST(TessalyWindowProgram, TheBoxAfterAllProfilesNamesEveryReportMade) {
    if (!Have("xvfb-run") || !Have("xdotool") || !Have("xclip")) GTEST_SKIP() << "xvfb-run, xdotool or xclip missing";
    nvtest::TempHome home;
    const std::string log = home.File("night.txt");
    nv::WriteFileAtomic(log, nvtest::TextLogOf({{At(2026, 3, 2, 10, 0, 5), "gateway", "Ok", "15 ms", "Ping", ""},
                                                {At(2026, 3, 2, 10, 5, 5), "gateway", "No answer", "", "Ping", ""}}));
    const std::string folder = home.File("reports/of-the-night-shift-for-the-operators");
    std::filesystem::create_directories(folder);
    nv::tessaly::TReportsList profiles;
    std::vector<std::string> files;
    for (int i = 1; i <= 30; ++i) {
        nv::tessaly::TReportProfile p = nv::tessaly::TReportProfile::NewProfile("Night " + std::to_string(i));
        p.ParticularFile = true;
        p.TargetFile = folder + "/night-report-number-" + std::to_string(i) + ".htm";
        files.push_back(p.TargetFile);
        profiles.Add(p, false);
    }
    profiles.SaveToFile(home.File("qlrep.lst"));
    const std::string drive =
        "unset QT_QPA_PLATFORM\n"
        ". '" NV_SOURCE_DIR "/tests/support/x_windows.sh'\n"
        "\"$1\" \"$2\" > \"$3/tessaly.out\" 2>&1 &\n"
        "pid=$!\n"
        "w=$(x_window 30 --name '^Quillet - ')\n"
        "xdotool windowfocus --sync \"$w\"\n"
        // Reports > Report Manager..., the last item, below the profiles.
        "xdotool key alt+r; sleep 0.5; xdotool key Up; sleep 0.2; xdotool key Return\n"
        "m=$(x_window 20 --name '^Report Manager$')\n"
        "sleep 0.5\n"
        // From the profile list, which has the focus, past New, Copy, Rename, Delete, "Current profile"
        // and "Selected profiles" to "All profiles".
        "for i in 1 2 3 4 5 6 7; do xdotool key Tab; sleep 0.1; done\n"
        "import -window root \"$3/manager.png\"\n"
        "xdotool key space\n"
        "b=$(x_window 30 --name '^Quillet$')\n"
        "[ -n \"$b\" ] && echo box shown\n"
        "sleep 0.5\n"
        // "Show Details..." is next to OK, which has the focus; the details next to it.
        "xdotool key Tab; sleep 0.3; xdotool key space; sleep 0.5\n"
        "xdotool key Tab; sleep 0.3; xdotool key ctrl+a; xdotool key ctrl+c\n"
        "for i in $(seq 200); do xclip -selection clipboard -out -target UTF8_STRING > \"$3/details.txt\" 2>/dev/null && [ -s \"$3/details.txt\" ] && break; sleep 0.1; done\n"
        "import -window root \"$3/box.png\"\n"
        "xdotool key Escape; sleep 0.5; xdotool key Escape; sleep 0.5\n"
        "kill -TERM $pid; wait $pid; echo rc=$?\n";
    const std::string out = DriveUnderX(home, drive, {log, home.Path()});
    EXPECT_EQ(out, "box shown\nrc=0\n") << out << TessalyOutput(home);
    const std::string details = nv::FileExists(home.File("details.txt")) ? nv::ReadWholeFile(home.File("details.txt")) : "";
    EXPECT_EQ(details.rfind("30 report(s) generated\nDestination file(s): ", 0), 0u) << details;
    // Each file on a line of its own (the last one ends the text).
    for (const std::string& file : files) EXPECT_NE((details + "\n").find(file + "\n"), std::string::npos) << file << "\n" << details;
    EXPECT_EQ(details.find("\xe2\x80\x8b"), std::string::npos) << details;
    for (const std::string shot : {"manager", "box"}) KeepShot(home, shot + ".png", "tessaly_all_profiles_" + shot + "_x.png");
}

}  // namespace

namespace {

// The real tessaly started on a log under a virtual X display, its qlrep.lst of one profile either read
// in part (a byte after the profile) or cut short (a count of 3 over the one profile): before the main
// window a box says so (its picture: the note naming the file and what was read, or "Error: Cannot load
// report profiles" with the load's error, the texts the script tests check word for word); once it is
// closed with Enter, the Reports menu's first item makes the report of the profile read. A qlrep.lst
// whose second profile repeats the first one's name in capitals (Python's struct) shows no box: the
// repeat is dropped silently, the main window comes first, and the profile read makes its report.
TEST(TessalyWindowProgram, AProfileFileReadInPartOrCutShortIsSaidAndItsProfileKept) {
    if (!Have("xvfb-run") || !Have("xdotool") || !Have("import")) GTEST_SKIP() << "xvfb-run, xdotool or import missing";
    enum class Damage { ByteAfter, CountAbove, Repeat };
    const struct {
        const char* what;
        Damage damage;
    } cases[] = {
        {"a byte after the profile", Damage::ByteAfter},
        {"a count of 3 over 1 profile", Damage::CountAbove},
        {"a profile repeating the first one's name", Damage::Repeat},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        nvtest::TempHome home;
        const std::string log = home.File("night.txt");
        nv::WriteFileAtomic(log, nvtest::TextLogOf({{At(2026, 3, 2, 10, 0, 5), "gateway", "Ok", "15 ms", "Ping", ""}}));
        nv::tessaly::TReportProfile daily = nv::tessaly::TReportProfile::NewProfile("Daily");
        daily.ParticularFile = true;
        daily.TargetFile = home.File("r/d.htm");
        nv::tessaly::TReportsList profiles;
        profiles.Add(daily, false);
        const std::string path = home.File("qlrep.lst");
        profiles.SaveToFile(path);
        std::string bytes = nv::ReadWholeFile(path);
        if (c.damage == Damage::ByteAfter) {
            bytes += '\0';
        } else if (c.damage == Damage::CountAbove) {
            const size_t count = 4 + std::strlen(nv::tessaly::kReportListSignature) + 2;  // after the signature and version
            ASSERT_EQ(bytes[count], '\x01');
            bytes[count] = '\x03';
        } else {
            bytes = nvtest::PythonBytes(std::string(nvtest::kProfilesPy) + "emit(profiles(profile('Daily', 1, 0, '" +
                                        home.File("r/d.htm") + "'), profile('DAILY', 2, 0, '" + home.File("r/D2.htm") +
                                        "')))\n");
        }
        nv::WriteFileAtomic(path, bytes);
        // Without a box the main window comes first; a box would hold it back until it is closed.
        const std::string untilWindow =
            c.damage == Damage::Repeat
                ? "w=$(x_window 30 --name '^Quillet - ')\n"
                  "[ -n \"$w\" ] && echo window shown\n"
                  "sleep 0.5; x_search --name '^Quillet$' >/dev/null && echo box shown\n"
                : "b=$(x_window 30 --name '^Quillet$')\n"
                  "[ -n \"$b\" ] && echo box shown\n"
                  "sleep 0.5; import -window root \"$3/box.png\"\n"
                  "xdotool windowfocus --sync \"$b\"; xdotool key Return\n"
                  "w=$(x_window 30 --name '^Quillet - ')\n"
                  "[ -n \"$w\" ] && echo window shown\n";
        const std::string drive =
            "unset QT_QPA_PLATFORM\n"
            ". '" NV_SOURCE_DIR "/tests/support/x_windows.sh'\n"
            "\"$1\" \"$2\" > \"$3/tessaly.out\" 2>&1 &\n"
            "pid=$!\n" +
            untilWindow +
            "xdotool windowfocus --sync \"$w\"\n"
            "xdotool key alt+r; sleep 0.5; xdotool key Return\n"
            "for i in $(seq 200); do [ -s \"$3/r/d.htm\" ] && break; sleep 0.1; done\n"
            "[ -s \"$3/r/d.htm\" ] && echo report made\n"
            "kill -TERM $pid; wait $pid; echo rc=$?\n";
        const std::string out = DriveUnderX(home, drive, {log, home.Path()});
        if (c.damage == Damage::Repeat) {
            EXPECT_EQ(out, "window shown\nreport made\nrc=0\n") << out << TessalyOutput(home);
            EXPECT_EQ(nv::ReadWholeFile(path), bytes);
            continue;
        }
        EXPECT_EQ(out, "box shown\nwindow shown\nreport made\nrc=0\n") << out << TessalyOutput(home);
        KeepShot(home, "box.png",
                 std::string("tessaly_profiles_") + (c.damage == Damage::ByteAfter ? "read_in_part" : "cut_short") + "_x.png");
    }
}

}  // namespace
