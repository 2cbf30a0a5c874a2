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
#include <thread>

#include "core/base/atomic_file.h"
#include "tests/integration/norvan_process.h"
#include "tests/integration/unprivileged_run.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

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
    const char* reason;  // in the message; nullptr: the file is read and nothing is said
};

const std::string kSettings = "[Norvan]\r\nMaxThreads=3\r\n[Environ]\r\nStartStopMode=0\r\n";

TEST(BadSettingsService, StartsOnTheDefaultsSaysWhyAndLeavesTheFileAlone) {
    if (auto why = nvtest::UnprivilegedUnavailable(); !why.empty()) GTEST_SKIP() << why;
    const std::vector<BadSettingsRow> rows = {
        {"unreadable",
         [](const std::string& ini) {
             nv::WriteFileAtomic(ini, kSettings);
             ::chmod(ini.c_str(), 0);
         },
         "Permission denied"},
        {"folder",
         [](const std::string& ini) {
             std::filesystem::create_directory(ini);
             nv::WriteFileAtomic(ini + "/inside.txt", "kept");
         },
         "Is a directory"},
        {"empty", [](const std::string& ini) { nv::WriteFileAtomic(ini, ""); }, nullptr},
        {"junk",
         [](const std::string& ini) {
             static const char junk[] = "\x00\xff\xfe[\x01]\r\n=\x00=x\n[[[\n\x7f\x80junk";
             nv::WriteFileAtomic(ini, std::string(junk, sizeof junk - 1) + std::string(5000, '\xee'));
         },
         "it is not a settings file"},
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
        ASSERT_TRUE(norvan.Start(cmd[0], {cmd.begin() + 1, cmd.end()}));
        const pid_t pid = norvan.Pid();
        ASSERT_TRUE(WaitFor([&] { return ServiceEvents(norvan, pid).find("Service started") != std::string::npos; }))
            << norvan.Output();
        std::this_thread::sleep_for(300ms);
        EXPECT_FALSE(norvan.Ended(0)) << norvan.Output();

        const std::string events = ServiceEvents(norvan, pid);
        if (row.reason) {
            // The file, the system's reason, each on a line of its own: no CR takes the reason back over
            // the start of its line on a terminal.
            const size_t at = events.find("Error: Cannot load settings\nCannot ");
            EXPECT_NE(at, std::string::npos) << events;
            EXPECT_NE(events.find("file \"" + ini + "\": " + row.reason, at), std::string::npos) << events;
            EXPECT_EQ(norvan.Output().find('\r'), std::string::npos) << norvan.Output();
        } else {
            EXPECT_EQ(events.find("Cannot load settings"), std::string::npos) << events;
        }
        EXPECT_EQ(norvan.Stop(), 0) << norvan.Output();
        EXPECT_NE(ServiceEvents(norvan, pid).find("Service stopped"), std::string::npos);

        struct stat after {};
        ::lstat(ini.c_str(), &after);
        if (std::string(row.name) == "unreadable") {
            EXPECT_EQ(after.st_ino, before.st_ino);  // not replaced
            EXPECT_EQ(after.st_mode & 07777, 0u);
            EXPECT_EQ(nv::ReadWholeFile(ini), bytesBefore);  // root reads it
        } else if (std::string(row.name) == "folder") {
            EXPECT_TRUE(S_ISDIR(after.st_mode));
            EXPECT_EQ(nv::ReadWholeFile(ini + "/inside.txt"), "kept");
        } else if (std::string(row.name) == "junk") {
            // No settings are taken from binary bytes, and nothing is appended to them.
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_TRUE(nv::ReadWholeFile(ini) == bytesBefore) << "the junk was changed";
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
