// The real setup program copied into an installed tree as "UnInstal": started without a display (Qt's
// VNC platform, so that keys can be typed into it over loopback) or on a virtual X display (Xvfb, keys
// by xdotool), Enter presses "&Start" and then "&Close". What it removed is judged by systemctl,
// Python's configparser and the file system.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <thread>

#include "core/base/atomic_file.h"
#include "platform/registry.h"

#include "tests/setup/uninstall/installed_tree.h"
#include "tests/support/child_process.h"
#include "tests/support/run_tool.h"
#include "tests/support/virtual_display.h"
#include "tests/support/loopback_servers.h"

namespace {

namespace fs = std::filesystem;

bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Below the range outgoing connections take, so no other test's client holds it when the server opens there.
int FreePort() { return nvtest::ClosedTcpPort(); }

// Waits up to about 10 seconds until something accepts connections on 127.0.0.1:port (Qt's VNC server
// listens on every address, which /proc/net/tcp lists as an IPv6 socket).
bool WaitForConnectablePort(int port) {
    for (int i = 0; i < 100; ++i) {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(s);
        if (ok) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Starts the uninstaller of the tree, types the keys into its window and waits for it to end; its exit
// status, -1 when it did not end within a minute (it is then killed). A key "shot:<name>" saves the screen
// as <name>.png in the NORVANE_UI_SHOTS folder when that is set.
int RunProgram(const nvtest::InstalledTree& tree, const std::string& program, const std::vector<std::string>& keys,
               std::string& output) {
    const int port = FreePort();
    const std::string log = tree.Path("uninstaller.log");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("QT_QPA_PLATFORM", ("vnc:size=1280x800:port=" + std::to_string(port)).c_str(), 1);
        // In a sanitizer build the plugin's own leaks at exit would turn the exit status into a failure.
        ::setenv("LSAN_OPTIONS", "suppressions=" NV_SOURCE_DIR "/tests/setup/uninstall/qt_vnc_plugin.supp", 0);
        ::freopen(log.c_str(), "w", stdout);
        ::dup2(::fileno(stdout), 2);
        // Started from elsewhere: the program folder is the uninstaller's own, not the working folder.
        if (::chdir(tree.Root().c_str()) != 0) ::_exit(126);
        ::execl(program.c_str(), fs::path(program).filename().c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    if (WaitForConnectablePort(port)) {
        // Debian's interpreter, which has Pillow for the pictures.
        std::string cmd = "/usr/bin/python3 '" NV_SOURCE_DIR "/tests/setup/uninstall/rfb_keys.py' " + std::to_string(port);
        const char* shots = std::getenv("NORVANE_UI_SHOTS");
        for (const std::string& k : keys) {
            if (k.rfind("shot:", 0) == 0) {
                if (shots && *shots) cmd += " 'shot:" + std::string(shots) + "/" + k.substr(5) + ".png'";
                continue;
            }
            cmd += " '" + k + "'";
        }
        try {
            nvtest::RunTool(cmd + " 2>&1");
        } catch (const std::exception& e) {
            output = e.what();
        }
    } else {
        output = "the uninstaller's window server did not come up\n";
        ::kill(pid, SIGKILL);
    }
    bool ended = false;
    for (int i = 0; i < 600 && !ended; ++i) {
        ended = ::waitpid(pid, &status, WNOHANG) == pid;
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    std::ifstream in(log);
    output += std::string(std::istreambuf_iterator<char>(in), {});
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The free port can be taken by another test before the window server binds it: the program is then
// started again on another port (it had shown nothing, so it did nothing).
int RunUninstaller(const nvtest::InstalledTree& tree, const std::vector<std::string>& keys, std::string& output) {
    int status = -1;
    for (int attempt = 0; attempt < 3; ++attempt) {
        output.clear();
        status = RunProgram(tree, tree.Uninstaller(), keys, output);
        if (output.rfind("the uninstaller's window server did not come up", 0) != 0) break;
    }
    return status;
}

// How the uninstaller is started: from which working folder (empty: the tree's root), and as root or
// as the unprivileged account nobody (only root can start it so; the tree must then be nobody's).
struct StartedAs {
    std::string workingFolder;
    bool nobody = false;
};

// Starts the uninstaller of the tree on a virtual X display of its own (Xvfb, Qt's xcb platform), waits
// for its window and types the keys into it with xdotool as RunProgram does, then waits for it to end;
// its exit status, -1 when it did not end within a minute (it is then killed). Pictures of the screen
// are taken with ImageMagick's import. Empty output and -2 when there is no Xvfb or xdotool.
int RunOnVirtualDisplay(const nvtest::InstalledTree& tree, const std::vector<std::string>& keys, std::string& output,
                        const StartedAs& as = {}) {
    output.clear();
    if (!fs::exists("/usr/bin/xdotool") || !fs::exists("/usr/bin/import")) return -2;
    nvtest::VirtualDisplay display;
    if (display.Name().empty()) return -2;
    const std::string log = tree.Path("uninstaller.log");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("DISPLAY", display.Name().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ::freopen(log.c_str(), "w", stdout);
        ::dup2(::fileno(stdout), 2);
        if (::chdir((as.workingFolder.empty() ? tree.Root() : as.workingFolder).c_str()) != 0) ::_exit(126);
        if (as.nobody)
            ::execl("/usr/bin/setpriv", "setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                    tree.Uninstaller().c_str(), static_cast<char*>(nullptr));
        else
            ::execl(tree.Uninstaller().c_str(), "UnInstal", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const std::string x = "DISPLAY=" + display.Name() + " ";
    const char* shots = std::getenv("NORVANE_UI_SHOTS");
    try {
        const std::string window =
            nvtest::RunTool("export " + x + "&& . '" NV_SOURCE_DIR "/tests/support/x_windows.sh' && { x_window 20 --name '^UnInstall$' || true; }");
        if (window.size() < 2) throw std::runtime_error("the uninstaller's window did not come up\n");
        const std::string id = window.substr(0, window.size() - 1);
        for (const std::string& k : keys) {
            if (k == "window") {
                std::this_thread::sleep_for(std::chrono::milliseconds(500));  // drawn, not only mapped
            } else if (k.rfind("wait:", 0) == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(std::stod(k.substr(5)) * 1000)));
            } else if (k.rfind("shot:", 0) == 0) {
                if (shots && *shots) nvtest::RunTool(x + "import -window root '" + shots + "/" + k.substr(5) + ".png'");
            } else {
                nvtest::RunTool(x + "timeout 10 xdotool windowfocus --sync " + id + " key " + k);
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
        }
    } catch (const std::exception& e) {
        output = e.what();
    }
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 600 && !ended; ++i) {
        ended = ::waitpid(pid, &status, WNOHANG) == pid;
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    std::ifstream in(log);
    output += std::string(std::istreambuf_iterator<char>(in), {});
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What an uninstaller could touch: the program folders, the units, the links, the registry stores and
// the operator's downloads (not the caches a program with windows may write in HOME).
std::string TouchableState(const nvtest::InstalledTree& tree) {
    std::string out;
    for (const char* sub : {"opt", "etc", "data", "home/Desk top", "home/Downloads", "config/autostart", "config/norvane"})
        out += std::string("[") + sub + "]\n" + nvtest::InstalledTree::Snapshot(tree.Path(sub));
    return out;
}

// An entry as it is, for a comparison before and after: a file's bytes, a link's target (never
// followed), a folder's whole tree, a socket's identity, owner and mode.
std::string AsItIs(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return "(none)";
    if (S_ISLNK(st.st_mode)) return "-> " + fs::read_symlink(path).string();
    if (S_ISDIR(st.st_mode)) return nvtest::InstalledTree::Snapshot(path);
    if (S_ISREG(st.st_mode)) return nv::ReadWholeFile(path);
    return "entry " + std::to_string(st.st_ino) + " of " + std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid) +
           " mode " + std::to_string(st.st_mode);
}

// A downloads folder of the operator's: files under the installation's own names, and beside them the
// setup program saved under the name given.
std::string LayOutDownloads(const nvtest::InstalledTree& tree, const std::string& setupName) {
    const std::string downloads = tree.Path("home/Downloads/");
    fs::create_directories(downloads + "Examples");
    for (const char* name : {"norvan", "norvan.ini", "users.lst", "velmora.ini", "mylist.nvl", "report.htm",
                             "Examples/sample.nvl"})
        std::ofstream(downloads + name, std::ios::binary) << "the operator's own " << name << "\n";
    fs::copy_file(NV_SETUP_PROGRAM, downloads + setupName);
    return downloads + setupName;
}

TEST(UninstallerProgram, StartThenCloseRemovesEverythingTheInstallationLeft) {
    nvtest::InstalledTree tree;
    tree.LayOut(NV_SETUP_PROGRAM);
    std::string out;
    EXPECT_EQ(RunUninstaller(tree, {"window", "shot:uninstaller_program_before", "Return", "wait:1",
                                    "shot:uninstaller_program_after", "Return"},
                             out),
              0)
        << out;
    EXPECT_FALSE(Exists(tree.Program())) << out;
    EXPECT_TRUE(Exists(tree.Path("opt")));
    for (const std::string& s : nvtest::InstalledTree::InstalledServices()) {
        EXPECT_FALSE(Exists(tree.Units() + "/" + s + ".service")) << s;
        EXPECT_NE(tree.UnitState(s), "enabled\n") << s;
    }
    EXPECT_FALSE(Exists(tree.Group()));
    EXPECT_FALSE(Exists(tree.DesktopLink()));
    EXPECT_FALSE(Exists(tree.StartupLink()));
    EXPECT_EQ(nvtest::InstalledTree::RegistrySections(tree.SystemRegistry()), "Software\\Tarnwell\\Other:Kept");
    // The user's keys of the product are gone; another program's stays.
    EXPECT_EQ(nvtest::InstalledTree::RegistrySections(tree.UserRegistry()), "Software\\Tarnwell\\Lintora:LastRunPath");
}

TEST(UninstallerProgram, AnOwnFileUnderExamplesKeepsTheUninstallerAndEscapeBeforeStartRemovesNothing) {
    nvtest::InstalledTree tree;
    tree.LayOut(NV_SETUP_PROGRAM);
    std::string out;
    // Leaving at once: nothing is touched.
    EXPECT_EQ(RunUninstaller(tree, {"window", "Escape"}, out), 0) << out;
    for (const std::string& f : tree.Files()) EXPECT_TRUE(Exists(tree.Program() + f)) << f;
    EXPECT_TRUE(Exists(tree.StartupLink()));

    std::ofstream(tree.Program() + "Examples/mine.nvl") << "mine";
    EXPECT_EQ(RunUninstaller(tree, {"window", "Return", "wait:1", "Return"}, out), 0) << out;
    EXPECT_TRUE(Exists(tree.Uninstaller()));
    EXPECT_TRUE(Exists(tree.Program() + "Examples/mine.nvl"));
    EXPECT_FALSE(Exists(tree.Program() + "norvan"));
    EXPECT_FALSE(Exists(tree.StartupLink()));
}

TEST(UninstallerProgram, LinkedExamplesAndLogsFoldersGoAsLinksAndTheFoldersTheyPointToStayByteForByte) {
    nvtest::InstalledTree tree;
    tree.LayOut(NV_SETUP_PROGRAM);
    // The operator's folders elsewhere, holding what the table names below Examples and Logs.
    const std::string samples = tree.Path("home/samples/");
    const std::string logs = tree.Path("home/logs/");
    const std::map<std::string, std::string> outside = {
        {samples + "sample.nvl", "operator's sample\n"},  {samples + "hosts.txt", "10.0.0.1\n"},
        {samples + "mine.~nv", "backup\n"},                {samples + "Scripts/check_disk.sh", "#!/bin/sh\n"},
        {logs + "nvmonitor.txt", "2026-01-01 log line\n"},
    };
    for (const auto& [path, text] : outside) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    fs::create_directories(samples + "QLReports");
    for (const char* name : {"Examples", "Logs"}) fs::remove_all(tree.Program() + name);
    fs::create_directory_symlink(samples, tree.Program() + "Examples");
    fs::create_directory_symlink(logs, tree.Program() + "Logs");

    std::string out;
    EXPECT_EQ(RunUninstaller(tree, {"window", "Return", "wait:1", "shot:uninstaller_program_linked_folders", "Return"},
                             out),
              0)
        << out;
    for (const auto& [path, text] : outside) EXPECT_EQ(nv::ReadWholeFile(path), text) << path;
    EXPECT_TRUE(fs::is_directory(samples + "QLReports"));
    // Everything of the installation went, the links as links, and with them the folder.
    EXPECT_FALSE(Exists(tree.Program())) << out;
}

TEST(UninstallerProgram, TheSetupProgramSavedUnderAnotherNameIsTheInstallerAndRemovesNothing) {
    if (!fs::exists("/usr/bin/xvfb-run") || !fs::exists("/usr/bin/xdotool")) GTEST_SKIP() << "xvfb-run or xdotool missing";
    nvtest::InstalledTree tree;
    tree.LayOut(NV_SETUP_PROGRAM);
    const std::string program = LayOutDownloads(tree, "norvane-setup-4.0");
    const std::string before = TouchableState(tree);
    // Started as a downloaded file is: the installer's wizard comes up, no uninstaller; Return (which
    // in the uninstaller would start the removal) only turns the wizard's page; then the session ends.
    const std::string out = tree.Path("run/");
    const std::string drive =
        "unset QT_QPA_PLATFORM\n"
        ". '" NV_SOURCE_DIR "/tests/support/x_windows.sh'\n"
        "\"$1\" > \"$2/program.out\" 2>&1 &\n"
        "pid=$!\n"
        "x_window 20 --name 'Setup Wizard' > \"$2/wizard\"\n"
        "x_search --name '^UnInstall$' | wc -l > \"$2/uninstaller\"\n"
        "w=$(cat \"$2/wizard\")\n"
        "[ -n \"$w\" ] && xdotool windowfocus --sync \"$w\" && xdotool key Return && sleep 0.5\n"
        "kill -TERM $pid; wait $pid; echo $? > \"$2/status\"\n";
    std::ofstream(out + "drive.sh") << drive;
    std::string run;
    try {
        run = nvtest::RunTool("timeout 60 bash '" NV_SOURCE_DIR "/tests/support/x_display_run.sh' 1024x768x24 bash '" + out + "drive.sh' '" + program +
                              "' '" + out + "' 2>&1");
    } catch (const std::exception& e) {
        run = e.what();
    }
    const auto read = [&](const char* name) {
        return fs::exists(out + name) ? nv::ReadWholeFile(out + name) : std::string("(none)");
    };
    run += read("program.out");
    EXPECT_NE(read("wizard"), "") << run;
    EXPECT_NE(read("wizard"), "(none)") << run;
    EXPECT_EQ(read("uninstaller"), "0\n") << run;
    EXPECT_EQ(read("status"), "0\n") << run;
    // The operator's folder and the installation elsewhere, with its units, links and entry: byte for byte.
    EXPECT_EQ(TouchableState(tree), before) << run;
}

TEST(UninstallerProgram, AnUninstallerInAFolderThatIsNoInstallationSaysSoAndRemovesNothing) {
    nvtest::InstalledTree tree;
    tree.LayOut(NV_SETUP_PROGRAM);
    const std::string program = LayOutDownloads(tree, "UnInstal");
    const std::string before = TouchableState(tree);
    std::string out;
    // Return presses the window's default button, which is Close here; a second one finds nothing.
    EXPECT_EQ(RunProgram(tree, program, {"window", "shot:uninstaller_program_no_installation", "Return"}, out),
              0)
        << out;
    EXPECT_EQ(TouchableState(tree), before) << out;
    // The installation's own uninstaller still removes the installation.
    EXPECT_EQ(RunUninstaller(tree, {"window", "Return", "wait:1", "Return"}, out), 0) << out;
    EXPECT_FALSE(Exists(tree.Program())) << out;
    EXPECT_EQ(nv::ReadWholeFile(tree.Path("home/Downloads/mylist.nvl")), "the operator's own mylist.nvl\n");
}

// Starts of the uninstaller on a virtual display, each after what the operator did before it, and
// what is on disk after each: the files that stay (byte for byte as before that start), those that are
// gone, and whether the uninstall entry still names the uninstaller (so that a later start is still
// this installation's uninstaller).
TEST(UninstallerProgram, WhatStaysAfterEachStartOnAVirtualDisplay) {
    struct Start {
        std::function<void(nvtest::InstalledTree&)> before;
        std::vector<std::string> stay, gone;  // relative to the root
        bool registered;
    };
    struct Case {
        const char* what;
        const char* shot;
        std::function<void(nvtest::InstalledTree&)> arrange;
        std::vector<Start> starts;
        bool asRoot = false;  // only root can give a file to another account
        // Started from inside the program folder: a link through the starting process's working folder
        // then leads there.
        bool fromProgramFolder = false;
        // Started by an ordinary account: as root, by nobody, the tree given to it first; otherwise by the
        // account the test runs as, which is one.
        bool ordinaryAccount = false;
    };
    const std::string program = "opt/norvane4/";
    const std::vector<std::string> links = {"home/Desk top/Norvane.desktop", "config/autostart/Norvane.desktop",
                                            "data/applications/Norvane"};
    const auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Case cases[] = {
        {"an own file under Examples keeps the uninstaller, which finishes once the file is moved",
         "uninstaller_left_in_place",
         [](nvtest::InstalledTree& t) { std::ofstream(t.Program() + "Examples/mine.nvl") << "the operator's list\n"; },
         {{nullptr,
           {program + "UnInstal", program + "Examples/mine.nvl"},
           with({program + "norvan", program + "Examples/sample.nvl", program + "Logs"}, links),
           true},
          {[](nvtest::InstalledTree& t) { fs::rename(t.Program() + "Examples/mine.nvl", t.Path("home/mine.nvl")); },
           {"home/mine.nvl"},
           {"opt/norvane4"},
           false}}},
        {"a regular file under a socket's name and another folder's desktop link named like ours stay",
         "uninstaller_not_ours",
         [](nvtest::InstalledTree& t) {
             std::ofstream(t.Program() + "session.sock") << "the operator's session notes\n";
             // Started in our folder, but running another folder's monitor.
             std::ofstream(t.DesktopLink()) << "[Desktop Entry]\nType=Application\nName=Norvane\nExec=\""
                                            << t.Path("srv/other/norvan") << "\"\nPath=" << t.Program() << "\n";
         },
         {{nullptr,
           {program + "session.sock", "home/Desk top/Norvane.desktop"},
           {program + "UnInstal", program + "NorvaneMonitor.sock", program + "norvan", "config/autostart/Norvane.desktop",
            "data/applications/Norvane"},
           false}}},
        {"what a link starts is judged with every link on the way resolved, and another account's socket stays",
         "uninstaller_links_resolved",
         [](nvtest::InstalledTree& t) {
             t.LinkThroughSymlinks();
             if (!t.OtherAccountsSocket("monitor-nobody.sock")) throw std::runtime_error("no socket for nobody");
         },
         {{nullptr,
           // The start-up link to another folder's monitor through "norvan-beta" in ours, the group whose
           // links lead nowhere, the links on the way and the other account's socket.
           {program + "monitor-nobody.sock", program + "norvan-beta", "config/autostart/Norvane.desktop",
            "data/applications/Norvane", "srv/other norvane/norvan", "home/bin/norvan", "home/bin/nv",
            "home/bin/norvan-old"},
           // The desktop link whose chain of links ends at our monitor goes with it.
           {program + "UnInstal", program + "norvan", program + "NorvaneMonitor.sock", "home/Desk top/Norvane.desktop"},
           false}},
         true},
        {"links and a unit through the starting process's own names stay, whatever the uninstaller's own are",
         "uninstaller_process_names",
         [](nvtest::InstalledTree& t) {
             const std::string other = t.Path("srv/other norvane/");
             fs::create_directories(other);
             std::ofstream(other + "norvan") << "another folder's monitor\n";
             // Started from another folder it runs that folder's monitor; the uninstaller, started from its
             // own, would find ours there.
             std::ofstream(t.StartupLink()) << "[Desktop Entry]\nType=Application\nName=Norvane\n"
                                               "Exec=/proc/self/cwd/norvan\nPath=" << other << "\n";
             // The uninstaller's own file is in the folder: the group's links would start it.
             for (const char* link : {"/Norvane.desktop", "/UnInstall.desktop"})
                 std::ofstream(t.Group() + link) << "[Desktop Entry]\nType=Application\nExec=/proc/self/exe\n";
             // The desktop link reaches it through a link of the operator's into /proc.
             fs::create_directories(t.Path("home/bin"));
             fs::create_symlink("/proc/self/exe", t.Path("home/bin/running"));
             std::ofstream(t.DesktopLink()) << "[Desktop Entry]\nType=Application\nExec=" << t.Path("home/bin/running") << "\n";
             nv::WriteFileAtomic(t.Units() + "/NorvanService.service",
                                 "[Unit]\nDescription=Advanced NorvanService\n[Service]\nWorkingDirectory=" + other +
                                     "\nExecStart=/proc/self/cwd/norvan /service\n",
                                 0644, true);
         },
         {{nullptr,
           {"config/autostart/Norvane.desktop", "data/applications/Norvane", "home/Desk top/Norvane.desktop",
            "home/bin/running", "etc/systemd/system/NorvanService.service", "srv/other norvane/norvan"},
           {"opt/norvane4", "etc/systemd/system/NVVelmora.service"},
           false}},
         false,
         true},
        {"run by an ordinary account it makes no start-up folder where there was none",
         "uninstaller_ordinary_account",
         [](nvtest::InstalledTree& t) {
             fs::remove_all(t.Path("config/autostart"));
             if (::geteuid() != 0) return;
             // The installer run by that account registered the uninstaller in the account's own store.
             nv::TRegistry reg(nv::TRegistryScope::User);
             reg.OpenKey("\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Norvane 4", true);
             reg.WriteString("DisplayName", "Advanced Norvane 4");
             reg.WriteString("UninstallString", t.Uninstaller());
             if (!reg.Commit()) throw std::runtime_error("uninstall entry not written");
             nvtest::RunTool("chown -R nobody:nogroup '" + t.Root() + "'");
         },
         {{nullptr, {}, {"config/autostart", "opt/norvane4", "home/Desk top/Norvane.desktop", "data/applications/Norvane"},
           false}},
         false,
         false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.asRoot && ::geteuid() != 0) {
            std::cout << "skipped without root: " << c.what << std::endl;
            continue;
        }
        nvtest::InstalledTree tree;
        tree.LayOut(NV_SETUP_PROGRAM);
        c.arrange(tree);
        for (size_t n = 0; n < c.starts.size(); ++n) {
            const Start& start = c.starts[n];
            SCOPED_TRACE("start " + std::to_string(n + 1));
            if (start.before) start.before(tree);
            std::map<std::string, std::string> before;
            for (const std::string& rel : start.stay) before[rel] = AsItIs(tree.Path(rel));
            const std::string shot = "shot:" + std::string(c.shot) + "_" + std::to_string(n + 1);
            std::string out;
            StartedAs as;
            if (c.fromProgramFolder) as.workingFolder = tree.Program();
            as.nobody = c.ordinaryAccount && ::geteuid() == 0;
            const int status = RunOnVirtualDisplay(
                tree, {"window", shot + "_before", "Return", "wait:1", shot + "_after", "Return"}, out, as);
            if (status == -2) GTEST_SKIP() << "no Xvfb, xdotool or import";
            EXPECT_EQ(status, 0) << out;
            for (const std::string& rel : start.stay) EXPECT_EQ(AsItIs(tree.Path(rel)), before[rel]) << rel;
            for (const std::string& rel : start.gone) EXPECT_FALSE(Exists(tree.Path(rel))) << rel;
            nv::TRegistry reg(::geteuid() == 0 && !c.ordinaryAccount ? nv::TRegistryScope::System
                                                                     : nv::TRegistryScope::User);
            EXPECT_EQ(reg.OpenKey("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Norvane 4", false) &&
                          reg.ReadString("UninstallString") == tree.Uninstaller(),
                      start.registered);
            // What is left in the program folder, for the log.
            std::string left = Exists(tree.Program()) ? "" : " (no program folder)";
            if (Exists(tree.Program()))
                for (const auto& e : fs::recursive_directory_iterator(tree.Program()))
                    left += " " + e.path().lexically_relative(tree.Program()).string();
            std::cout << c.shot << ", left after start " << n + 1 << ":" << left << std::endl;  // before the next fork
        }
    }
}

}  // namespace
