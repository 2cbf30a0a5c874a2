// The programs started as processes on what a careless operator or an attacker leaves them: a saved
// window size of 2147483647 (under a virtual X display, where the window system would allocate it), a
// display that is set but empty or does not open, a program folder without its operators list, and a stop that comes
// before a settings message. Each row: the exit status, the message, and the files around it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <thread>

#include "core/base/atomic_file.h"
#include "tests/support/loopback_servers.h"
#include "core/base/ini_file.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"
#include "tests/support/memory_figures.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// velmora on a fresh program folder listens on a free loopback port rather than on 23.
void RelayOnFreePort(const nvtest::TempHome& home) {
    nv::TIniFile ini(home.File("velmora.ini"));
    ini.WriteInteger("Telnet", "Port", nvtest::ClosedTcpPort());
    ini.UpdateFile();
}

bool Have(const char* program) { return fs::exists(std::string("/usr/bin/") + program); }

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// An INI value read by Python's configparser; "<none>" when the key is not there.
std::string IniValue(const std::string& file, const std::string& section, const std::string& key) {
    return nvtest::RunPython(
        "import configparser,sys\n"
        "c=configparser.ConfigParser(interpolation=None,strict=False)\n"
        "c.optionxform=str\n"
        "c.read(sys.argv[1])\n"
        "print(c[sys.argv[2]].get(sys.argv[3],'<none>') if c.has_section(sys.argv[2]) else '<none>')\n",
        {file, section, key});
}

// What a run under the driver below printed: its largest resident size, how long it took to end after
// SIGTERM and its exit status ("signal N" when a signal ended it).
struct TRun {
    long MaxRssKb = -1;
    long EndedMs = -1;
    std::string Status;
    std::string Errors;  // its standard error
};

std::string Field(const std::string& out, const std::string& name) {
    const size_t at = out.find(name + "=");
    if (at == std::string::npos) return "";
    const size_t end = out.find('\n', at);
    return out.substr(at + name.size() + 1, end == std::string::npos ? std::string::npos : end - at - name.size() - 1);
}

// Starts the program on a virtual X display of 1024x768 in the program folder home, samples its
// resident memory for four seconds, then sends SIGTERM and waits up to ten seconds for its end.
TRun RunUnderX(const nvtest::TempHome& home, const std::string& program, const std::vector<std::string>& args) {
    const std::string drive =
        "unset QT_QPA_PLATFORM WAYLAND_DISPLAY\n"
        "export NORVANE_HOME=\"$2\" XDG_CONFIG_HOME=\"$2/config\" NORVANE_REGISTRY=\"$2/registry.ini\"\n"
        "prog=$1; shift 2\n"
        "\"$prog\" \"$@\" > \"$NORVANE_HOME/stdout.txt\" 2> \"$NORVANE_HOME/stderr.txt\" &\n"
        "pid=$!\n"
        "max=0\n"
        "for i in $(seq 40); do\n"
        "  r=$(awk '/^VmRSS/ {print $2}' /proc/$pid/status 2>/dev/null)\n"
        "  [ -n \"$r\" ] && [ \"$r\" -gt \"$max\" ] && max=$r\n"
        "  sleep 0.1\n"
        "done\n"
        "echo max_rss_kb=$max\n"
        "start=$(date +%s%N)\n"
        "kill -TERM $pid\n"
        "for i in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done\n"
        "echo ended_ms=$(( ($(date +%s%N) - start) / 1000000 ))\n"
        "kill -KILL $pid 2>/dev/null\n"
        "wait $pid; rc=$?\n"
        "if [ $rc -gt 128 ]; then echo status=signal $((rc - 128)); else echo status=$rc; fi\n"
        "exit 0\n";
    nv::WriteFileAtomic(home.File("drive.sh"), drive);
    std::string command = "timeout 120 bash '" NV_SOURCE_DIR "/tests/support/x_display_run.sh' 1024x768x24 bash " + Quoted(home.File("drive.sh")) +
                          " " + Quoted(program) + " " + Quoted(home.Path());
    for (const std::string& a : args) command += " " + Quoted(a);
    const std::string out = nvtest::RunTool(command + " 2>&1");
    TRun run;
    try {
        run.MaxRssKb = std::stol(Field(out, "max_rss_kb"));
        run.EndedMs = std::stol(Field(out, "ended_ms"));
    } catch (const std::exception&) {
        ADD_FAILURE() << out;
    }
    run.Status = Field(out, "status");
    run.Errors = nv::ReadWholeFile(home.File("stderr.txt"));
    return run;
}

#if defined(NV_NORVAN_PROGRAM) && defined(NV_SAMPLE_HOME_PROGRAM) && defined(NV_TESSALY_PROGRAM)

// A saved place and size far beyond any screen: the window comes up at most as large as the screen's
// area, the program stays small and ends on SIGTERM within five seconds, and what it saves at its close
// is the place it had, on the screen.
TEST(OutsideNumbersInPrograms, AHugeSavedPlacementIsFittedToTheScreen) {
    if (!Have("xvfb-run")) GTEST_SKIP() << "xvfb-run missing";
    struct TRow {
        const char* name;
        const char* program;
        std::vector<std::string> args;
        const char* settingsFile;
        std::string settings;
    };
    const std::string huge = "[Placement]\r\nLeft=2147483647\r\nTop=-2147483648\r\nWidth=2147483647\r\nHeight=2147483647\r\n";
    const std::vector<TRow> rows = {
        {"norvan", NV_NORVAN_PROGRAM, {}, "norvan.ini",
         "[Environ]\r\nFileLoadMode=0\r\nStartStopMode=1\r\n" + huge + "State=2\r\n"},
        {"norvan, at 0,0", NV_NORVAN_PROGRAM, {}, "norvan.ini",
         "[Environ]\r\nFileLoadMode=0\r\nStartStopMode=1\r\n[Placement]\r\nLeft=0\r\nTop=0\r\nWidth=2147483647\r\n"
         "Height=2147483647\r\nState=2\r\n"},
        {"list manager", NV_NORVAN_PROGRAM, {"/nvlmanager"}, "NVL_Mgr.ini", huge},
        {"tessaly", NV_TESSALY_PROGRAM, {}, "tessaly.ini", huge},
    };
    std::ostringstream table;
    table << std::left << std::setw(16) << "program" << std::setw(14) << "largest RSS" << std::setw(14)
          << "SIGTERM->end" << std::setw(10) << "status" << "place saved at the close\n";
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        nvtest::TempHome home;
        nvtest::RunTool(std::string(NV_SAMPLE_HOME_PROGRAM) + " " + Quoted(home.Path()) + " >/dev/null");
        nv::WriteFileAtomic(home.File(row.settingsFile), row.settings);
        const TRun run = RunUnderX(home, row.program, row.args);
        if (nvtest::kMemoryFiguresHold) {
            EXPECT_LT(run.MaxRssKb, 300 * 1024) << run.Errors;
        }
        EXPECT_GT(run.MaxRssKb, 0);
        EXPECT_LT(run.EndedMs, 5000);
        EXPECT_EQ(run.Status, "0") << run.Errors;
        // The place written back lies on the 1024x768 screen.
        const std::string file = home.File(row.settingsFile);
        const int left = std::stoi(IniValue(file, "Placement", "Left")), top = std::stoi(IniValue(file, "Placement", "Top"));
        const int width = std::stoi(IniValue(file, "Placement", "Width")),
                  height = std::stoi(IniValue(file, "Placement", "Height"));
        EXPECT_GT(width, 0);
        EXPECT_LE(width, 1024);
        EXPECT_GT(height, 0);
        EXPECT_LE(height, 768);
        EXPECT_GE(left, -64);  // a window frame may stand a little outside
        EXPECT_LE(left + width, 1024 + 64);
        EXPECT_GE(top, -64);
        EXPECT_LE(top + height, 768 + 64);
        table << std::setw(16) << row.name << std::setw(14) << (std::to_string(run.MaxRssKb / 1024) + " MB")
              << std::setw(14) << (std::to_string(run.EndedMs) + " ms") << std::setw(10) << run.Status << left << ","
              << top << " " << width << "x" << height << "\n";
    }
    std::cout << table.str();
}

// A recent-files count of 2147483647 in NVL_Mgr.ini, with one entry behind it: the list manager reads
// the entries there are, opens its window at once and ends on SIGTERM within five seconds (it spun
// through the count, deaf to the stop); the entry stays in its list.
TEST(OutsideNumbersInPrograms, AHugeRecentFilesCountInTheListManager) {
    if (!Have("xvfb-run")) GTEST_SKIP() << "xvfb-run missing";
    nvtest::TempHome home;
    nvtest::RunTool(std::string(NV_SAMPLE_HOME_PROGRAM) + " " + Quoted(home.Path()) + " >/dev/null");
    fs::create_directory(home.File("elsewhere"));
    fs::copy_file(home.File("sample.nvl"), home.File("elsewhere/kept.nvl"));
    const std::string kept = home.File("elsewhere/kept.nvl");
    nv::WriteFileAtomic(home.File("NVL_Mgr.ini"), "[RecentFiles]\r\nCount=2147483647\r\n1=" + kept + "\r\n");
    const TRun run = RunUnderX(home, NV_NORVAN_PROGRAM, {"/nvlmanager"});
    EXPECT_LT(run.EndedMs, 5000) << run.Errors;
    EXPECT_EQ(run.Status, "0") << run.Errors;
    // Saved at the close: the entry and the program folder's own lists, counted as they are.
    const std::string file = home.File("NVL_Mgr.ini");
    const std::string listed = nvtest::RunPython(
        "import configparser,sys\n"
        "c=configparser.ConfigParser(interpolation=None,strict=False)\n"
        "c.optionxform=str\n"
        "c.read(sys.argv[1])\n"
        "s=c['RecentFiles']\n"
        "print(s['Count'], sum(1 for k in s if k!='Count'), sum(1 for k in s if s[k]==sys.argv[2]))\n",
        {file, kept});
    int count = -1, entries = -2, keptTimes = 0;
    std::istringstream(listed) >> count >> entries >> keptTimes;
    EXPECT_EQ(count, entries) << listed;
    EXPECT_LT(count, 20) << listed;
    EXPECT_EQ(keptTimes, 1) << listed;
}

#endif

#if defined(NV_NORVAN_PROGRAM) && defined(NV_TESSALY_PROGRAM) && defined(NV_VELMORA_PROGRAM) && \
    defined(NV_OXA_MGR_PROGRAM) && defined(NV_OXA_CFG_PROGRAM) && defined(NV_SETUP_PROGRAM) && \
    defined(NV_SAMPLE_HOME_PROGRAM)

struct TExit {
    int Status = -1;  // the exit status; 128 + N for a signal N
    std::string Errors;
};

// Runs the program with the display environment given (env's words: "DISPLAY=", "-u DISPLAY
// WAYLAND_DISPLAY=x"; no other display or platform) in the program folder; a program that keeps running
// (it has a run without windows) is stopped with SIGTERM after three seconds, once it catches it, and
// gives the status of its own end.
TExit RunWithDisplay(const nvtest::TempHome& home, const std::string& display, const std::string& program,
                     const std::vector<std::string>& args) {
    std::string command = "cd " + Quoted(home.Path()) + " && env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + display +
                          " NORVANE_HOME=" + Quoted(home.Path()) + " NORVANE_REGISTRY=" + Quoted(home.File("registry.ini")) +
                          " XDG_CONFIG_HOME=" + Quoted(home.File("config")) + " bash " +
                          Quoted(NV_SOURCE_DIR "/tests/support/run_then_stop.sh") + " 3 " + Quoted(program);
    for (const std::string& a : args) command += " " + Quoted(a);
    command += " </dev/null >" + Quoted(home.File("stdout.txt")) + " 2>" + Quoted(home.File("stderr.txt")) + "; echo $?";
    TExit e;
    e.Status = std::stoi(nvtest::RunTool(command));
    e.Errors = nv::ReadWholeFile(home.File("stderr.txt"));
    return e;
}

// A display that is set but empty, names no X server, is malformed or names no compositor is no display,
// the same in every program: a run that draws without showing anything (tessaly's script mode) draws
// offscreen and does its work; a program that is nothing but its windows says why and ends with status 1,
// never Qt's abort (134); the monitor and the relay, which have a run without windows, take that run, as
// without DISPLAY.
TEST(OutsideNumbersInPrograms, ADisplayThatDoesNotOpenIsNoDisplayInEveryProgram) {
    struct TRow {
        const char* name;
        const char* program;
        std::vector<std::string> args;
        int status;
        const char* message;  // on standard error, <value> for the display's; "" none expected
    };
    const char* kNeeds = "shows its work in windows and needs a display: DISPLAY (or WAYLAND_DISPLAY) is not set or empty.";
    const std::string kList = "The list manager is a window of the desktop program; it needs a display";
    const std::vector<TRow> rows = {
        {"tessaly -script:", NV_TESSALY_PROGRAM, {"-script:<home>/report.txt", "-log:<home>/script.log"}, 0, ""},
        {"tessaly", NV_TESSALY_PROGRAM, {}, 1, "tessaly: cannot open display <value>\n"},
        {"oxa_mgr", NV_OXA_MGR_PROGRAM, {}, 1, "oxa_mgr: cannot open display <value>\n"},
        {"oxa_cfg", NV_OXA_CFG_PROGRAM, {}, 1, "oxa_cfg: cannot open display <value>\n"},
        {"setup", NV_SETUP_PROGRAM, {}, 1, "setup: cannot open display <value>\n"},
        {"uninstaller", "<home>/UnInstal", {}, 1, "The uninstaller: cannot open display <value>\n"},
        {"norvan /nvlmanager", NV_NORVAN_PROGRAM, {"/nvlmanager"}, 1, "<list>: cannot open display <value>."},
        {"norvan", NV_NORVAN_PROGRAM, {}, 0, ""},
        {"velmora", NV_VELMORA_PROGRAM, {}, 0, ""},
    };
    const struct {
        std::string env;
        std::string value;  // "" for a display set but empty
    } displays[] = {
        {"DISPLAY=", ""},
        {"DISPLAY=:9999", ":9999"},
        {"DISPLAY='no display here'", "no display here"},
        {"-u DISPLAY XDG_RUNTIME_DIR=/tmp WAYLAND_DISPLAY=wayland-nowhere", "wayland-nowhere"},
    };
    std::ostringstream table;
    table << std::left << std::setw(44) << "display, program" << std::setw(8) << "status" << "standard error (first line)\n";
    for (const auto& display : displays) {
        for (const TRow& row : rows) {
            SCOPED_TRACE(display.env + " " + row.name);
            nvtest::TempHome home;
            nvtest::RunTool(std::string(NV_SAMPLE_HOME_PROGRAM) + " " + Quoted(home.Path()) + " >/dev/null");
            fs::copy_file(NV_SETUP_PROGRAM, home.File("UnInstal"));
            // The relay listens on a port of its own: on the default (23) it would race every other test
            // that starts one on a fresh folder, and the loser would end with "Cannot open port #23".
            RelayOnFreePort(home);
            // Script mode's work: a log loaded and its test list built.
            nv::WriteFileAtomic(home.File("common.txt"),
                                "[02/03/2026 10:00:00]\t   \tgateway\tHost is alive\t15 ms\tPing\r\n");
            nv::WriteFileAtomic(home.File("report.txt"), "load " + home.File("common.txt") + "\r\n");
            std::vector<std::string> args = row.args;
            for (std::string& a : args)
                if (const size_t at = a.find("<home>"); at != std::string::npos) a.replace(at, 6, home.Path());
            std::string program = row.program;
            if (const size_t at = program.find("<home>"); at != std::string::npos) program.replace(at, 6, home.Path());
            const TExit e = RunWithDisplay(home, display.env, program, args);
            EXPECT_EQ(e.Status, row.status) << e.Errors;
            EXPECT_NE(e.Status, 134) << "Qt's abort";
            if (*row.message) {
                std::string message = row.message;
                if (display.value.empty()) {
                    message = std::string(row.name).find("nvlmanager") != std::string::npos
                                  ? kList + "."
                                  : message.substr(0, message.find(':')) + " " + kNeeds;
                } else {
                    message.replace(message.find("<value>"), 7, display.value);
                    if (const size_t at = message.find("<list>"); at != std::string::npos) message.replace(at, 6, kList);
                }
                // The reason is the first thing said: nothing loaded before it.
                EXPECT_EQ(e.Errors.find(message), 0u) << e.Errors;
                EXPECT_EQ(e.Errors.find("Cannot load"), std::string::npos) << e.Errors;
            }
            EXPECT_EQ(e.Errors.find("could not connect to display"), std::string::npos) << e.Errors;
            if (row.status == 0) {
                // The script ran: its log has no error, and the log it loaded is untouched.
                const std::string log = fs::exists(home.File("script.log")) ? nv::ReadWholeFile(home.File("script.log")) : "";
                EXPECT_EQ(log.find("rror"), std::string::npos) << log;
            }
            const std::string firstLine = e.Errors.substr(0, e.Errors.find('\n'));
            table << std::setw(44) << (display.env + " " + row.name).substr(0, 43) << std::setw(8) << e.Status
                  << firstLine.substr(0, 100) << "\n";
        }
    }
    std::cout << table.str();
}

// The list manager without a display on a folder that holds no lists at all: that it needs a display is
// all it says, not the lists it could not load first.
TEST(OutsideNumbersInPrograms, TheListManagerWithoutADisplaySaysSoFirst) {
    nvtest::TempHome home;
    for (const char* display : {"DISPLAY=", "DISPLAY=:9999"}) {
        SCOPED_TRACE(display);
        const TExit e = RunWithDisplay(home, display, NV_NORVAN_PROGRAM, {"/nvlmanager"});
        EXPECT_EQ(e.Status, 1) << e.Errors;
        EXPECT_EQ(e.Errors.rfind("The list manager is a window of the desktop program; it needs a display", 0), 0u)
            << e.Errors;
        EXPECT_EQ(e.Errors.find("Cannot load"), std::string::npos) << e.Errors;
        EXPECT_EQ(std::count(e.Errors.begin(), e.Errors.end(), '\n'), 1) << e.Errors;
    }
}

// The list manager on a program folder without operators: it says which file and what to do, once, and
// ends with status 1 instead of closing silently with 0; the operators list stays as it was.
TEST(OutsideNumbersInPrograms, TheListManagerWithoutOperatorsSaysSoAndFails) {
    struct TRow {
        const char* name;
        std::string users;  // users.lst; "<none>" none
        const char* message;
    };
    const std::vector<TRow> rows = {
        {"no users.lst", "<none>", "\" is missing: the list manager works for an operator and does not open without one."},
        {"an empty users.lst", "", "\" holds no operators or cannot be read: the list manager works for an operator"},
        {"junk in users.lst", std::string("\x07\x00\x00\x00junk\xff", 9), "\" holds no operators or cannot be read"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        nvtest::TempHome home;
        nvtest::RunTool(std::string(NV_SAMPLE_HOME_PROGRAM) + " " + Quoted(home.Path()) + " >/dev/null");
        fs::remove(home.File("users.lst"));
        if (row.users != "<none>") nv::WriteFileAtomic(home.File("users.lst"), row.users);
        // With windows, offscreen: the load error of the list is a box, which the stop after three seconds
        // closes; the message comes after it.
        const std::string command = "cd " + Quoted(home.Path()) + " && env -u WAYLAND_DISPLAY DISPLAY=:0 QT_QPA_PLATFORM=offscreen NORVANE_HOME=" +
                                    Quoted(home.Path()) + " NORVANE_REGISTRY=" + Quoted(home.File("registry.ini")) +
                                    " XDG_CONFIG_HOME=" + Quoted(home.File("config")) + " timeout --preserve-status -s TERM 3 " +
                                    Quoted(NV_NORVAN_PROGRAM) + " /nvlmanager </dev/null 2>" + Quoted(home.File("stderr.txt")) +
                                    " >/dev/null; echo $?";
        const int status = std::stoi(nvtest::RunTool(command));
        const std::string errors = nv::ReadWholeFile(home.File("stderr.txt"));
        EXPECT_NE(status, 0) << errors;
        const std::string file = home.File("users.lst");
        const std::string said = "The operators list \"" + file + row.message;
        const size_t first = errors.find(said);
        ASSERT_NE(first, std::string::npos) << errors;
        EXPECT_EQ(errors.find(said, first + 1), std::string::npos) << "said twice:\n" << errors;
        EXPECT_NE(errors.find("Put back the users.lst of this installation"), std::string::npos) << errors;
        // No list manager window was left to write its settings, and the operators list is as it was.
        EXPECT_EQ(fs::exists(file), row.users != "<none>");
        if (row.users != "<none>") {
            EXPECT_EQ(nv::ReadWholeFile(file), row.users);
        }
    }
}

// A stop that comes while a start-up box is open, before the settings file's message: the message goes
// to standard error once (it went there twice: once for the screen's sake and once more by the prompt
// that no longer asks), and the settings file in its odd state stays as it was.
TEST(OutsideNumbersInPrograms, AMessageAfterAStopIsWrittenOnce) {
    nvtest::TempHome home;
    nvtest::RunTool(std::string(NV_SAMPLE_HOME_PROGRAM) + " " + Quoted(home.Path()) + " >/dev/null");
    // A missing list opens the start-up's box; NVL_Mgr.ini is a folder, said after the box.
    fs::remove(home.File("holidays.lst"));
    fs::create_directory(home.File("NVL_Mgr.ini"));
    const std::string command = "cd " + Quoted(home.Path()) + " && env -u WAYLAND_DISPLAY DISPLAY=:0 QT_QPA_PLATFORM=offscreen NORVANE_HOME=" +
                                Quoted(home.Path()) + " NORVANE_REGISTRY=" + Quoted(home.File("registry.ini")) +
                                " XDG_CONFIG_HOME=" + Quoted(home.File("config")) + " timeout --preserve-status -s TERM 3 " +
                                Quoted(NV_NORVAN_PROGRAM) + " /nvlmanager </dev/null 2>" + Quoted(home.File("stderr.txt")) +
                                " >/dev/null; echo $?";
    nvtest::RunTool(command);
    const std::string errors = nv::ReadWholeFile(home.File("stderr.txt"));
    const std::string said = "Error: Cannot load settings\n" + nv::NotRegularFileText(home.File("NVL_Mgr.ini")) + "\n";
    const size_t first = errors.find(said);
    ASSERT_NE(first, std::string::npos) << errors;
    EXPECT_EQ(errors.find(said, first + 1), std::string::npos) << "said twice:\n" << errors;
    EXPECT_TRUE(fs::is_directory(home.File("NVL_Mgr.ini")));
}

#endif

}  // namespace
