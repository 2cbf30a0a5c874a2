// "norvan /service", run as an unprivileged user, over a settings file that is damaged or replaced: it
// starts on the defaults, says which file and why where the service's messages go, keeps running, ends
// cleanly on SIGTERM and leaves the file it could not read exactly as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "core/base/atomic_file.h"
#include "tests/integration/norvan_process.h"
#include "tests/integration/unprivileged_run.h"
#include "tests/support/run_tool.h"
#include "tests/support/memory_figures.h"
#include "tests/support/temp_home.h"
#include "tests/support/unopened_fifos.h"

namespace {

using namespace std::chrono_literals;

// The service's event texts: the journal's entries of the process where a journal runs, else what it
// printed on standard error.
std::string ServiceEvents(const nvtest::NorvanProcess& norvan, pid_t pid) {
    std::string events = norvan.Output();
    if (::access("/run/systemd/journal/socket", F_OK) == 0 && pid > 0)
        events += nvtest::RunTool("journalctl --no-pager -o cat _PID=" + std::to_string(pid) + " 2>/dev/null");
    return events;
}

bool WaitFor(const std::function<bool()>& done) {
    for (auto end = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < end;) {
        if (done()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return done();
}

std::vector<std::string> TemporaryFilesIn(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string().find(nv::kTemporaryMark) != std::string::npos)
            found.push_back(e.path().filename().string());
    return found;
}

struct BadSettingsRow {
    const char* name;
    std::function<void(const std::string& ini)> make;
    const char* reason;  // the line after "Error: Cannot load settings", "<ini>" for the file; nullptr:
                         // the file is read and nothing is said
};

const std::string kSettings = "[Norvan]\r\nMaxThreads=3\r\n[Environ]\r\nStartStopMode=0\r\n";

// A field of /proc/<pid>/status in KB (VmHWM: the peak resident size); -1 when the process is gone.
long StatusKb(pid_t pid, const std::string& field) {
    std::string text;
    try {
        text = nv::ReadSystemFile("/proc/" + std::to_string(pid) + "/status");
    } catch (const nv::EInOutError&) {
        return -1;
    }
    const size_t at = text.find(field + ":");
    return at == std::string::npos ? -1 : std::atol(text.c_str() + at + field.size() + 1);
}

std::string WithFile(std::string text, const std::string& ini) {
    for (size_t at = text.find("<ini>"); at != std::string::npos; at = text.find("<ini>", at + ini.size()))
        text.replace(at, 5, ini);
    return text;
}

TEST(BadSettingsService, StartsOnTheDefaultsSaysWhyAndLeavesTheFileAlone) {
    if (auto why = nvtest::UnprivilegedUnavailable(); !why.empty()) GTEST_SKIP() << why;
    // No writer ever opens the FIFO unless a service waited on it for 20 s: then the wait ends, and the
    // time the start took shows it.
    std::unique_ptr<nvtest::UnopenedFifos> fifo;
    const std::vector<BadSettingsRow> rows = {
        {"unreadable",
         [](const std::string& ini) {
             nv::WriteFileAtomic(ini, kSettings);
             ::chmod(ini.c_str(), 0);
         },
         "Cannot open file \"<ini>\": Permission denied"},
        {"folder",
         [](const std::string& ini) {
             std::filesystem::create_directory(ini);
             nv::WriteFileAtomic(ini + "/inside.txt", "kept");
         },
         "File \"<ini>\" is not a regular file"},
        {"FIFO",
         [&fifo](const std::string& ini) {
             fifo = std::make_unique<nvtest::UnopenedFifos>(std::vector<std::string>{ini}, 20s);
         },
         "File \"<ini>\" is not a regular file"},
        {"link to /dev/zero", [](const std::string& ini) { std::filesystem::create_symlink("/dev/zero", ini); },
         "File \"<ini>\" is not a regular file"},
        {"past the bound of a settings file",
         [](const std::string& ini) { nv::WriteFileAtomic(ini, kSettings + std::string(16 * 1024 * 1024, ';')); },
         "Cannot read file \"<ini>\": it is larger than 16 MB"},
        {"empty", [](const std::string& ini) { nv::WriteFileAtomic(ini, ""); }, nullptr},
        {"junk",
         [](const std::string& ini) {
             static const char junk[] = "\x00\xff\xfe[\x01]\r\n=\x00=x\n[[[\n\x7f\x80junk";
             nv::WriteFileAtomic(ini, std::string(junk, sizeof junk - 1) + std::string(5000, '\xee'));
         },
         "Cannot read file \"<ini>\": it is not a settings file"},
    };
    for (const BadSettingsRow& row : rows) {
        SCOPED_TRACE(row.name);
        nvtest::TempHome home;
        std::filesystem::create_directories(home.File("Logs"));
        ::setenv("NORVANE_REGISTRY", home.File("registry.ini").c_str(), 1);
        const std::string ini = home.File("norvan.ini");
        row.make(ini);
        struct stat before {};
        ::lstat(ini.c_str(), &before);
        const std::string bytesBefore = S_ISREG(before.st_mode) ? nv::ReadWholeFile(ini) : "";
        nvtest::HandOver(home.Path());

        nvtest::NorvanProcess norvan(home);
        const auto cmd = nvtest::UnprivilegedCommand(NV_NORVAN_PROGRAM, {"/service"});
        const auto started = std::chrono::steady_clock::now();
        ASSERT_TRUE(norvan.Start(cmd[0], {cmd.begin() + 1, cmd.end()}));
        const pid_t pid = norvan.Pid();
        ASSERT_TRUE(WaitFor([&] { return ServiceEvents(norvan, pid).find("Service started") != std::string::npos; }))
            << norvan.Output();
        // Within seconds, never waiting on what is in the file's place, nor reading it into memory.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
        std::this_thread::sleep_for(300ms);
        EXPECT_FALSE(norvan.Ended(0)) << norvan.Output();
        const long peakKb = StatusKb(pid, "VmHWM");
        EXPECT_GT(peakKb, 0);
        if (nvtest::kMemoryFiguresHold) {
            EXPECT_LT(peakKb, 200 * 1024);
        }

        const std::string events = ServiceEvents(norvan, pid);
        if (row.reason) {
            // The file, the reason, each on a line of its own: no CR takes the reason back over the
            // start of its line on a terminal.
            const size_t at = events.find("Error: Cannot load settings\n");
            EXPECT_NE(at, std::string::npos) << events;
            EXPECT_NE(events.find("Error: Cannot load settings\n" + WithFile(row.reason, ini), at), std::string::npos)
                << events;
            EXPECT_EQ(norvan.Output().find('\r'), std::string::npos) << norvan.Output();
        } else {
            EXPECT_EQ(events.find("Cannot load settings"), std::string::npos) << events;
        }
        const auto stopping = std::chrono::steady_clock::now();
        EXPECT_EQ(norvan.Stop(), 0) << norvan.Output();
        EXPECT_LT(std::chrono::steady_clock::now() - stopping, 5s);
        EXPECT_NE(ServiceEvents(norvan, pid).find("Service stopped"), std::string::npos);
        fifo.reset();

        struct stat after {};
        ::lstat(ini.c_str(), &after);
        // Whatever stood in the place of a file that could not be read stays: no settings were written
        // over it.
        if (row.reason) {
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
        }
        if (std::string(row.name) == "unreadable") {
            EXPECT_EQ(after.st_ino, before.st_ino);  // not replaced
            EXPECT_EQ(after.st_mode & 07777, 0u);
            EXPECT_EQ(nv::ReadWholeFile(ini), bytesBefore);  // root reads it
        } else if (std::string(row.name) == "folder") {
            EXPECT_TRUE(S_ISDIR(after.st_mode));
            EXPECT_EQ(nv::ReadWholeFile(ini + "/inside.txt"), "kept");
        } else if (std::string(row.name) == "junk" || std::string(row.name) == "past the bound of a settings file") {
            // No settings are taken from the file, and nothing is appended to it.
            EXPECT_TRUE(nv::ReadWholeFile(ini) == bytesBefore) << "the file was changed";
        }
        EXPECT_TRUE(TemporaryFilesIn(home.Path()).empty());
        ::unsetenv("NORVANE_REGISTRY");
    }
}

}  // namespace

namespace {

// The monitor without /service and without a display runs the same controller headless: an unreadable
// settings file is said on standard error, and the program goes on until SIGTERM.
TEST(BadSettingsService, TheProgramWithoutADisplayStartsOnTheDefaultsToo) {
    if (auto why = nvtest::UnprivilegedUnavailable(); !why.empty()) GTEST_SKIP() << why;
    nvtest::TempHome home;
    ::setenv("NORVANE_REGISTRY", home.File("registry.ini").c_str(), 1);
    const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    const std::string wayland = std::getenv("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY") : "";
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    const std::string ini = home.File("norvan.ini");
    nv::WriteFileAtomic(ini, kSettings);
    ::chmod(ini.c_str(), 0);
    nvtest::HandOver(home.Path());

    nvtest::NorvanProcess norvan(home);
    const auto cmd = nvtest::UnprivilegedCommand(NV_NORVAN_PROGRAM, {});
    ASSERT_TRUE(norvan.Start(cmd[0], {cmd.begin() + 1, cmd.end()}));
    // The test list's message is the last of the start-up.
    EXPECT_TRUE(WaitFor([&] { return norvan.Output().find("Cannot load TestList") != std::string::npos; }))
        << norvan.Output();
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(norvan.Ended(0)) << norvan.Output();
    const std::string out = norvan.Output();
    EXPECT_NE(out.find("Error: Cannot load settings\nCannot open file \"" + ini + "\": Permission denied\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find('\r'), std::string::npos) << out;
    EXPECT_EQ(norvan.Stop(), 0) << norvan.Output();
    EXPECT_EQ(nv::ReadWholeFile(ini), kSettings);

    if (!display.empty()) ::setenv("DISPLAY", display.c_str(), 1);
    if (!wayland.empty()) ::setenv("WAYLAND_DISPLAY", wayland.c_str(), 1);
    ::unsetenv("NORVANE_REGISTRY");
}

}  // namespace
