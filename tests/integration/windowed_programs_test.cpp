// Every program started as a process (with its windows on Qt's offscreen platform, as a user whom file
// permissions bind) over a program folder whose own settings file is a folder, a file it may not read or
// binary junk: none aborts, each says which file and why, runs on its defaults and ends on SIGTERM with
// status 0, and the file is exactly what it was. And every program with a message box or a modal dialog
// open ends promptly on SIGTERM, through its normal exit. And a display that accepts and never answers
// holds none of them: each ends, or runs without windows, within a bound.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "core/base/atomic_file.h"
#include "tests/support/loopback_servers.h"
#include "core/base/ini_file.h"
#include "tests/integration/norvan_process.h"
#include "tests/integration/unprivileged_run.h"
#include "tests/support/child_process.h"
#include "tests/support/fake_x_server.h"
#include "tests/support/process_cpu.h"
#include "tests/support/run_tool.h"
#include "tests/support/silent_display.h"
#include "tests/support/temp_home.h"
#include "tests/support/temporary_files.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// velmora on a fresh program folder listens on a free loopback port rather than on 23.
void RelayOnFreePort(const nvtest::TempHome& home) {
    nv::TIniFile ini(home.File("velmora.ini"));
    ini.WriteInteger("Telnet", "Port", nvtest::ClosedTcpPort());
    ini.UpdateFile();
}
using nvtest::CpuTicks;

// A variable of the test's environment (which the programs inherit) for the life of the object.
class EnvVar {
public:
    EnvVar(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~EnvVar() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 30s) {
    for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
        if (done()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return done();
}

// Waits until the process has used no CPU for half a second: its start-up is over and it waits, at a
// message box or in its window.
bool WaitUntilIdle(pid_t pid) {
    long last = -2;
    int still = 0;
    return WaitFor([&] {
        const long now = CpuTicks(pid);
        still = now == last ? still + 1 : 0;
        last = now;
        return now >= 0 && still >= 10;
    });
}

const char kJunk[] = "\x00\xff\xfe[\x01]\r\n=\x00=x\n[[[\n\x7f\x80junk";
const std::string kJunkBytes = std::string(kJunk, sizeof kJunk - 1) + std::string(3000, '\xee');
const std::string kSettings = "[Section]\r\nKey=1\r\n";

enum class TBad { Folder, Unreadable, Junk, Fifo, ZeroLink };

struct TBadKind {
    TBad kind;
    const char* name;
    const char* reason;  // in the program's message, "<file>" for the file
};

// A FIFO no writer opens would hold a program that waited on it at its start, and /dev/zero would fill
// its memory: both are named as no regular file, as a folder is.
const TBadKind kBadKinds[] = {
    {TBad::Folder, "folder", "File \"<file>\" is not a regular file"},
    {TBad::Unreadable, "unreadable", "file \"<file>\": Permission denied"},
    {TBad::Junk, "junk", "file \"<file>\": it is not a settings file"},
    {TBad::Fifo, "FIFO", "File \"<file>\" is not a regular file"},
    {TBad::ZeroLink, "link to /dev/zero", "File \"<file>\" is not a regular file"},
};

std::string WithFile(const std::string& text, const std::string& file) {
    const size_t at = text.find("<file>");
    return at == std::string::npos ? text : text.substr(0, at) + file + text.substr(at + 6);
}

// A program as the test starts it on a fresh program folder.
struct TProgramRow {
    const char* name;
    const char* program;
    std::vector<std::string> args;
    const char* settingsFile;
    bool sampleHome = false;   // the program folder of a fresh installation (operators, lists)
    bool copied = false;       // run from a copy in the program folder (setup finds its files beside it)
    bool readsAtStart = true;  // reads its settings file while it starts (setup reads setup.ini only to install)
};

std::vector<TProgramRow> ProgramRows() {
    return {
        {"norvan", NV_NORVAN_PROGRAM, {}, "norvan.ini", true},
        {"list manager", NV_NORVAN_PROGRAM, {"/nvlmanager"}, "NVL_Mgr.ini", true},
        {"tessaly", NV_TESSALY_PROGRAM, {}, "tessaly.ini"},
        {"velmora", NV_VELMORA_PROGRAM, {}, "velmora.ini"},
        {"oxa_mgr", NV_OXA_MGR_PROGRAM, {}, "oxa_mgr.ini"},
        {"oxa_cfg", NV_OXA_CFG_PROGRAM, {}, "oxa.ini"},
        {"setup", NV_SETUP_PROGRAM, {}, "setup.ini", false, true, false},
    };
}

// The environment of a program with windows on a program folder: offscreen windows, its own registry
// file, its own runtime and home folders (the unprivileged user has none).
struct TWindowedEnv {
    explicit TWindowedEnv(const nvtest::TempHome& home)
        : norvaneHome("NORVANE_HOME", home.Path()), registry("NORVANE_REGISTRY", home.File("registry.ini")),
          platform("QT_QPA_PLATFORM", "offscreen"), display("DISPLAY", ":0"),
          runtime("XDG_RUNTIME_DIR", home.File("runtime")), userHome("HOME", home.File("user")) {
        fs::create_directories(home.File("runtime"));
        fs::permissions(home.File("runtime"), fs::perms::owner_all);
        fs::create_directories(home.File("user"));
    }
    EnvVar norvaneHome, registry, platform, display, runtime, userHome;
};

// The program's path to start: the build's, or its copy in the program folder.
std::string ProgramPath(const TProgramRow& row, const nvtest::TempHome& home) {
    if (!row.copied) return row.program;
    const std::string copy = home.File(fs::path(row.program).filename().string());
    fs::copy_file(row.program, copy, fs::copy_options::overwrite_existing);
    return copy;
}

void MakeBadFile(TBad kind, const std::string& path) {
    switch (kind) {
        case TBad::Folder:
            fs::create_directory(path);
            nv::WriteFileAtomic(path + "/inside.txt", "kept");
            break;
        case TBad::Unreadable:
            nv::WriteFileAtomic(path, kSettings);
            ::chmod(path.c_str(), 0);
            break;
        case TBad::Junk: nv::WriteFileAtomic(path, kJunkBytes); break;
        case TBad::Fifo: ::mkfifo(path.c_str(), 0600); break;
        case TBad::ZeroLink: fs::create_symlink("/dev/zero", path); break;
    }
}

void ExpectFileAsMade(TBad kind, const std::string& path, ino_t inode) {
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0) << path;
    switch (kind) {
        case TBad::Folder: {
            EXPECT_TRUE(S_ISDIR(st.st_mode));
            std::vector<std::string> inside;
            for (const auto& e : fs::directory_iterator(path)) inside.push_back(e.path().filename().string());
            EXPECT_EQ(inside, std::vector<std::string>{"inside.txt"});
            EXPECT_EQ(nv::ReadWholeFile(path + "/inside.txt"), "kept");
            break;
        }
        case TBad::Unreadable:
            EXPECT_EQ(st.st_ino, inode);  // not replaced
            EXPECT_EQ(st.st_mode & 07777, 0u);
            if (::geteuid() == 0) {
                EXPECT_EQ(nv::ReadWholeFile(path), kSettings);  // root reads it
            }
            break;
        case TBad::Junk:
            EXPECT_EQ(st.st_ino, inode);
            EXPECT_TRUE(nv::ReadWholeFile(path) == kJunkBytes) << "the junk was changed";
            break;
        case TBad::Fifo:
            EXPECT_TRUE(S_ISFIFO(st.st_mode));
            EXPECT_EQ(st.st_ino, inode);
            break;
        case TBad::ZeroLink:
            EXPECT_TRUE(S_ISLNK(st.st_mode));
            EXPECT_EQ(fs::read_symlink(path), "/dev/zero");
            break;
    }
}

TEST(ProgramSettingsFiles, NoProgramAbortsAndTheFileItCannotReadStaysAsItWas) {
    if (auto why = nvtest::UnprivilegedUnavailable(); !why.empty()) GTEST_SKIP() << why;
    for (const TProgramRow& program : ProgramRows()) {
        for (const TBadKind& bad : kBadKinds) {
            SCOPED_TRACE(std::string(program.name) + ", " + program.settingsFile + " " + bad.name);
            nvtest::TempHome home;
            const TWindowedEnv env(home);
            if (program.sampleHome) nvtest::RunTool(std::string("'") + NV_SAMPLE_HOME_PROGRAM + "' '" + home.Path() + "'");
            const std::string exe = ProgramPath(program, home);
            const std::string file = home.File(program.settingsFile);
            MakeBadFile(bad.kind, file);
            struct stat before {};
            ::lstat(file.c_str(), &before);
            nvtest::HandOver(home.Path());

            nvtest::NorvanProcess process(home);
            const auto cmd = nvtest::UnprivilegedCommand(exe, program.args);
            ASSERT_TRUE(process.Start(cmd[0], {cmd.begin() + 1, cmd.end()}));
            const pid_t pid = process.Pid();
            if (program.readsAtStart) {
                // The file and the reason, said where the operator looks (a box) and on standard error.
                const std::string said = "Error: Cannot load settings\n";
                ASSERT_TRUE(WaitFor([&] { return process.Output().find(said) != std::string::npos || process.Ended(0); }))
                    << process.Output();
                const std::string out = process.Output();
                const size_t at = out.find(said);
                ASSERT_NE(at, std::string::npos) << out;
                EXPECT_NE(out.find(WithFile(bad.reason, file), at), std::string::npos) << out;
                EXPECT_NE(out.find("The program runs on its default settings and leaves the file as it is.", at),
                          std::string::npos)
                    << out;
            }
            ASSERT_TRUE(nvtest::WaitForSignalCaught(pid, SIGTERM)) << process.Output();
            EXPECT_TRUE(WaitUntilIdle(pid));
            EXPECT_FALSE(process.Ended(0)) << "ended by itself: " << process.Output();
            const auto asked = std::chrono::steady_clock::now();
            EXPECT_EQ(process.Stop(), 0) << process.Output();
            EXPECT_LT(std::chrono::steady_clock::now() - asked, 10s);
            EXPECT_EQ(process.Output().find("terminate called"), std::string::npos) << process.Output();
            ExpectFileAsMade(bad.kind, file, before.st_ino);
            EXPECT_TRUE(nvtest::TemporaryFilesIn(home.Path()).empty());
        }
    }
}

// What keeps a box or a dialog open at start, for each program (the installer shows its first page);
// the stop must end it all the same.
struct TStopRow {
    const char* name;
    const char* program;
    std::vector<std::string> args;
    std::function<void(const nvtest::TempHome&)> prepare;
    const char* copyAs = nullptr;  // run from a copy of that name in the program folder
    int status = 0;                // its exit status after the stop
};

TEST(ProgramStop, EveryProgramWithABoxOpenEndsPromptlyOnSigterm) {
    if (auto why = nvtest::UnprivilegedUnavailable(); !why.empty()) GTEST_SKIP() << why;
    const auto junkFile = [](const char* name) {
        return [name](const nvtest::TempHome& home) { nv::WriteFileAtomic(home.File(name), kJunkBytes); };
    };
    const std::vector<TStopRow> rows = {
        // The list files of a program folder without them: one box at the start.
        {"norvan", NV_NORVAN_PROGRAM, {}, [](const nvtest::TempHome&) {}},
        {"norvan, settings", NV_NORVAN_PROGRAM, {}, junkFile("norvan.ini")},
        // The list files' box; without operators the list manager then says so and fails (status 1).
        {"list manager", NV_NORVAN_PROGRAM, {"/nvlmanager"}, [](const nvtest::TempHome&) {}, nullptr, 1},
        {"tessaly", NV_TESSALY_PROGRAM, {}, junkFile("tessaly.ini")},
        {"velmora", NV_VELMORA_PROGRAM, {}, junkFile("velmora.ini")},
        // "File is corrupt...", which once kept the program from ending.
        {"oxa_mgr", NV_OXA_MGR_PROGRAM, {}, junkFile("agents.lst")},
        // A settings file it cannot read: one box after the other at its start.
        {"oxa_cfg", NV_OXA_CFG_PROGRAM, {}, [](const nvtest::TempHome& home) { fs::create_directory(home.File("oxa.ini")); }},
        {"setup", NV_SETUP_PROGRAM, {}, junkFile("setup.ini"), "setup"},
        // The uninstaller is a dialog of its own.
        {"uninstaller", NV_SETUP_PROGRAM, {}, [](const nvtest::TempHome&) {}, "UnInstal"},
    };
    for (const TStopRow& row : rows) {
        SCOPED_TRACE(row.name);
        nvtest::TempHome home;
        const TWindowedEnv env(home);
        row.prepare(home);
        std::string exe = row.program;
        if (row.copyAs) {
            exe = home.File(row.copyAs);
            fs::copy_file(row.program, exe);
        }
        nv::WriteFileAtomic(home.File("mine.txt"), "an operator's file");
        nvtest::HandOver(home.Path());
        nvtest::NorvanProcess process(home);
        const auto cmd = nvtest::UnprivilegedCommand(exe, row.args);
        ASSERT_TRUE(process.Start(cmd[0], {cmd.begin() + 1, cmd.end()}));
        const pid_t pid = process.Pid();
        ASSERT_TRUE(nvtest::WaitForSignalCaught(pid, SIGTERM)) << process.Output();
        EXPECT_TRUE(WaitUntilIdle(pid));
        EXPECT_FALSE(process.Ended(0)) << "ended by itself: " << process.Output();
        const auto asked = std::chrono::steady_clock::now();
        EXPECT_EQ(process.Stop(), row.status) << process.Output();
        EXPECT_LT(std::chrono::steady_clock::now() - asked, 5s);
        EXPECT_EQ(nv::ReadWholeFile(home.File("mine.txt")), "an operator's file");
    }
}

// A display that accepts and never says a word - an X server on a local socket or on TCP that hangs, a
// stuck forwarded display - and a WAYLAND_DISPLAY that names a socket which only listens (and this build
// may have no Wayland platform at all): every program with windows gives the display its few seconds and
// then takes it for none, as it takes a display that does not open. So is an X server that answers well
// and has no screen (a fake: no real one starts without a screen). tessaly's script mode draws offscreen
// and does its work, the monitor and the relay run without windows (and end on the stop the test sends
// later, with status 0), the others say "<program>: cannot open display <value>" first and end with
// status 1; none hangs, none aborts (134).
TEST(ProgramDisplay, ADisplayThatNeverAnswersOrHasNoScreenHoldsNoProgram) {
    struct TRow {
        const char* name;
        const char* program;
        std::vector<std::string> args;
        int status;
        const char* message;  // the start of standard error, <value> for the display's; "" none expected
    };
    const std::vector<TRow> rows = {
        {"tessaly -script:", NV_TESSALY_PROGRAM, {"-script:<home>/report.txt", "-log:<home>/script.log"}, 0, ""},
        {"tessaly", NV_TESSALY_PROGRAM, {}, 1, "tessaly: cannot open display <value>\n"},
        {"oxa_mgr", NV_OXA_MGR_PROGRAM, {}, 1, "oxa_mgr: cannot open display <value>\n"},
        {"oxa_cfg", NV_OXA_CFG_PROGRAM, {}, 1, "oxa_cfg: cannot open display <value>\n"},
        {"setup", NV_SETUP_PROGRAM, {}, 1, "setup: cannot open display <value>\n"},
        {"uninstaller", "<home>/UnInstal", {}, 1, "The uninstaller: cannot open display <value>\n"},
        {"norvan /nvlmanager", NV_NORVAN_PROGRAM, {"/nvlmanager"}, 1,
         "The list manager is a window of the desktop program; it needs a display: cannot open display <value>."},
        {"norvan", NV_NORVAN_PROGRAM, {}, 0, ""},
        {"velmora", NV_VELMORA_PROGRAM, {}, 0, ""},
    };
    const nvtest::SilentXDisplay localX(nvtest::SilentXDisplay::TKind::LocalSocket);
    const nvtest::SilentXDisplay tcpX(nvtest::SilentXDisplay::TKind::Tcp);
    ASSERT_FALSE(localX.Name().empty());
    ASSERT_FALSE(tcpX.Name().empty());
    const nvtest::FakeXServerNoScreen noScreenX;
    ASSERT_FALSE(noScreenX.Name().empty());
    const nvtest::TempHome runtime;
    const nvtest::SilentSocket compositor(runtime.File("wayland-0"));
    ASSERT_TRUE(compositor.Ok());
    const struct {
        std::string env;  // the display's variables
        std::string value;
    } displays[] = {
        {"DISPLAY=" + localX.Name(), localX.Name()},
        {"DISPLAY=" + tcpX.Name(), tcpX.Name()},
        {"DISPLAY=" + noScreenX.Name(), noScreenX.Name()},
        {"-u DISPLAY XDG_RUNTIME_DIR=" + runtime.Path() + " WAYLAND_DISPLAY=wayland-0", "wayland-0"},
    };
    // The programs that run without windows are stopped this long after their start (once they catch
    // SIGTERM); the others must have ended by themselves before it.
    constexpr int kStopAfter = 12;
    for (const auto& display : displays) {
        struct TRun {
            nvtest::TempHome home;
            int status = -1;
            std::string errors;
            std::chrono::steady_clock::duration took{};
        };
        std::vector<TRun> runs(rows.size());
        std::vector<std::thread> threads;
        for (size_t i = 0; i < rows.size(); ++i) {
            TRun& run = runs[i];
            const nvtest::TempHome& home = run.home;
            nvtest::RunTool(std::string(NV_SAMPLE_HOME_PROGRAM) + " '" + home.Path() + "' >/dev/null");
            fs::copy_file(NV_SETUP_PROGRAM, home.File("UnInstal"));
            // The relay listens on a port of its own: on the default (23) it would race every other test
            // that starts one on a fresh folder, and the loser would end with "Cannot open port #23".
            RelayOnFreePort(home);
            nv::WriteFileAtomic(home.File("common.txt"), "[02/03/2026 10:00:00]\t   \tgateway\tHost is alive\t15 ms\tPing\r\n");
            nv::WriteFileAtomic(home.File("report.txt"), "load " + home.File("common.txt") + "\r\n");
            std::string command = "cd '" + home.Path() + "' && env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + display.env +
                                  " NORVANE_HOME='" + home.Path() + "' NORVANE_REGISTRY='" + home.File("registry.ini") +
                                  "' XDG_CONFIG_HOME='" + home.File("config") + "' bash '" NV_SOURCE_DIR "/tests/support/run_then_stop.sh' " +
                                  std::to_string(kStopAfter) + " ";
            std::string program = rows[i].program;
            if (const size_t at = program.find("<home>"); at != std::string::npos) program.replace(at, 6, home.Path());
            command += "'" + program + "'";
            for (std::string a : rows[i].args) {
                if (const size_t at = a.find("<home>"); at != std::string::npos) a.replace(at, 6, home.Path());
                command += " '" + a + "'";
            }
            command += " </dev/null >/dev/null 2>'" + home.File("stderr.txt") + "'; echo $?";
            threads.emplace_back([&run, command] {
                const auto start = std::chrono::steady_clock::now();
                run.status = std::stoi(nvtest::RunTool(command));
                run.took = std::chrono::steady_clock::now() - start;
                run.errors = nv::ReadWholeFile(run.home.File("stderr.txt"));
            });
        }
        for (std::thread& t : threads) t.join();
        for (size_t i = 0; i < rows.size(); ++i) {
            const TRow& row = rows[i];
            const TRun& run = runs[i];
            SCOPED_TRACE(display.env + " " + row.name);
            EXPECT_EQ(run.status, row.status) << run.errors;
            EXPECT_NE(run.status, 134) << "Qt's abort";
            EXPECT_EQ(run.errors.find("could not connect to display"), std::string::npos) << run.errors;
            if (row.status != 0) {
                EXPECT_LT(run.took, std::chrono::seconds(kStopAfter - 2)) << "held by the display";
                std::string message = row.message;
                message.replace(message.find("<value>"), 7, display.value);
                // The reason is the first thing said.
                EXPECT_EQ(run.errors.find(message), 0u) << run.errors;
            } else if (row.args.empty()) {
                EXPECT_EQ(run.errors.find("cannot open display"), std::string::npos) << run.errors;
            } else {
                // The script ran through to its end: the test of the log it loaded is in no error.
                EXPECT_LT(run.took, std::chrono::seconds(kStopAfter - 2)) << "held by the display";
                const std::string log = fs::exists(run.home.File("script.log")) ? nv::ReadWholeFile(run.home.File("script.log")) : "";
                EXPECT_EQ(log.find("rror"), std::string::npos) << log;
            }
        }
    }
}

}  // namespace
