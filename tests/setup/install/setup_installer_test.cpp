// The installer on a fixture distribution in a sandbox: the log, the copied files and their modes, the
// commands, the uninstaller and its entry, the links (judged by desktop-file-validate), and the failures
// that must fail the installation.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "core/base/atomic_file.h"
#include "core/base/system_helpers.h"
#include "platform/registry.h"
#include "setup/install/setup_installer.h"
#include "setup/install/setup_script.h"
#include "tests/setup/install/installed_tree.h"
#include "tests/setup/install/setup_sandbox.h"
#include "tests/support/run_tool.h"

using namespace nvtest::setup;
using nv::setup::TSetupInstaller;

namespace {

namespace fs = std::filesystem;

class SetupInstaller : public ::testing::Test {
protected:
    void Prepare(const std::string& script) {
        LayOutFixtureDistribution(dist, script);
        in.Source = dist;
        in.Destination = dest;
        in.ProgramFile = NV_SETUP_PROGRAM;
        in.Checked = {true, true, false, true, true, false, true};
        in.Sleep = [this](int ms) { sleeps.push_back(ms); };
        in.ShowWarning = [this](const std::string& text) { warnings.push_back(text); };
    }
    bool Has(const std::string& line) const {
        const bool found = std::find(in.Log.begin(), in.Log.end(), line) != in.Log.end();
        if (!found) {
            std::string all;
            for (const auto& l : in.Log) all += l + "\n";
            ADD_FAILURE() << "no line \"" << line << "\" in the log:\n" << all;
        }
        return found;
    }
    // The uninstall entry's values as Python's own INI reader finds them.
    std::string EntryValues(const std::string& store) const {
        return nvtest::RunPython(
            "import configparser,sys\n"
            "c=configparser.ConfigParser(interpolation=None,strict=False);c.optionxform=str\n"
            "c.read(sys.argv[1])\n"
            "k=c['SOFTWARE\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Norvane 4']\n"
            "print(k['DisplayName']+'|'+k['UninstallString'])",
            {store});
    }

    SetupSandbox box;
    std::string dist = box.Path("media/Norvane CD/");
    std::string dest = box.Path("opt/norvane4");  // without its '/': the installer adds it
    TSetupInstaller in;
    std::vector<int> sleeps;
    std::vector<std::string> warnings;
};

TEST_F(SetupInstaller, InstallsTheCheckedComponentsWithTheirModesAndRegistersTheUninstaller) {
    Prepare(kFixtureScript);
    ASSERT_TRUE(in.RunSetupScript(0));
    const std::string d = dest + "/";
    const std::vector<std::string> expected = {
        "Create sub-dir \"" + d + "Logs\" .. Ok",
        "copying file help/HTML/mframe.htm .. Ok",
        "copying file norvan .. Ok",
        "copying file nvlman.png .. Ok",
        "copying file Examples/sample.nvl .. Ok",
        "copying file tessaly .. Ok",
        "copying file oxa_mgr .. Ok",
        "copying file oxa_cfg .. Ok",
        "copying file velmora .. Ok",
        "copying file manual.pdf .. Ok",
        "copying UnInstal .. Ok",
        "registering uninstaller .. Ok",
        "Done",
    };
    EXPECT_EQ(in.Log, expected);
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(in.Destination, d);
    // Copies keep the distribution's modes, the uninstaller the setup program's.
    EXPECT_EQ(ModeOf(d + "norvan"), 0755u);
    EXPECT_EQ(ModeOf(d + "Examples/sample.nvl"), 0640u);
    EXPECT_EQ(ModeOf(d + "help/HTML/mframe.htm"), 0644u);
    EXPECT_EQ(nv::ReadWholeFile(d + "manual.pdf"), nv::ReadWholeFile(dist + "manual.pdf"));
    EXPECT_EQ(nv::ReadWholeFile(d + "UnInstal"), nv::ReadWholeFile(NV_SETUP_PROGRAM));
    EXPECT_EQ(ModeOf(d + "UnInstal"), ModeOf(NV_SETUP_PROGRAM));
    EXPECT_TRUE(fs::is_directory(d + "Logs"));
    // Component 2 and 5 were not checked; nothing of theirs, and the folder-making waits were made.
    EXPECT_FALSE(fs::exists(d + "OXA-Win"));
    EXPECT_NE(std::count(sleeps.begin(), sleeps.end(), 400), 0);
    // The entry is in the system store as root, in the user's store otherwise.
    const std::string store = ::geteuid() == 0 ? box.SystemRegistry() : box.UserRegistry();
    EXPECT_EQ(EntryValues(store), "Advanced Norvane 4|" + d + "UnInstal");
    EXPECT_EQ(ModeOf(store), 0600u);
}

TEST_F(SetupInstaller, ModesDecideWhichEntriesRunAndCommandsRunInTheDestination) {
    const std::string script =
        "1 always.txt\n0 kept.txt\n2 upgrade-only.txt\n"
        "I touch installed-mark\nR touch ran-mark\nU touch upgraded-mark\n"
        "[1]\n1 tessaly\n[2]\n1 not-checked.txt\n[7]\n1 no-such-component.txt\n";
    struct Case {
        int mode;
        std::vector<std::string> present, absent;
    } cases[] = {
        {0, {"always.txt", "kept.txt", "installed-mark", "ran-mark", "tessaly"},
         {"upgrade-only.txt", "upgraded-mark", "not-checked.txt", "no-such-component.txt"}},
        {1, {"always.txt", "kept.txt", "upgrade-only.txt", "ran-mark", "upgraded-mark", "tessaly"},
         {"installed-mark", "not-checked.txt", "no-such-component.txt"}},
    };
    Prepare(script);
    for (const char* f : {"always.txt", "kept.txt", "upgrade-only.txt", "not-checked.txt", "no-such-component.txt"})
        PutFile(dist + f, std::string("new ") + f, 0644);
    for (const auto& c : cases) {
        fs::remove_all(dest);
        // An upgrade finds the operator's own copy of a "0" file and leaves it alone.
        PutFile(dest + "/kept.txt", "operator's", 0600);
        in.Log.clear();
        EXPECT_TRUE(in.RunSetupScript(c.mode)) << c.mode;
        for (const auto& f : c.present) EXPECT_TRUE(fs::exists(dest + "/" + f)) << c.mode << " " << f;
        for (const auto& f : c.absent) EXPECT_FALSE(fs::exists(dest + "/" + f)) << c.mode << " " << f;
        EXPECT_EQ(nv::ReadWholeFile(dest + "/kept.txt"), c.mode == 0 ? "new kept.txt" : "operator's") << c.mode;
        EXPECT_EQ(ModeOf(dest + "/kept.txt"), c.mode == 0 ? 0644u : 0600u) << c.mode;
    }
    EXPECT_TRUE(Has("starting touch ran-mark .. Ok"));
}

TEST_F(SetupInstaller, FailuresAreLoggedAsErrorFailTheInstallationAndTheRestStillRuns) {
    struct Case {
        const char* what;
        std::string entry;
        std::string line;
    } cases[] = {
        // A copy's line names why it failed.
        {"missing source file", "1 Examples/missing.nvl",
         "copying file Examples/missing.nvl .. Error: Cannot open file \"" + dist + "Examples/missing.nvl\": " +
             nv::SystemErrorText(ENOENT)},
        // What is no file - a FIFO no writer opens, /dev/zero through a link - is refused unread, never
        // waited on nor copied on and on.
        {"a FIFO for a source file", "1 Examples/pipe.nvl",
         "copying file Examples/pipe.nvl .. Error: " + nv::NotRegularFileText(dist + "Examples/pipe.nvl")},
        {"a link to /dev/zero for a source file", "1 Examples/zero.nvl",
         "copying file Examples/zero.nvl .. Error: " + nv::NotRegularFileText(dist + "Examples/zero.nvl")},
        // A command's line names why it failed: what it said, else how it ended.
        {"command that runs and fails", "R false", "starting false .. Error: exit status 1"},
        {"command that cannot start", "R /nonexistent/program x",
         "starting /nonexistent/program x .. Error: No such file or directory"},
        {"command killed by a signal", "R sh -c \"kill -9 $$\"",
         "starting sh -c \"kill -9 $$\" .. Error: killed by signal 9"},
        {"command that says why", "R sh -c \"echo starting; echo 'Error: Cannot do it' >&2; exit 3\"",
         "starting sh -c \"echo starting; echo 'Error: Cannot do it' >&2; exit 3\" .. Error: starting: Cannot do it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dest);
        in.Log.clear();
        warnings.clear();
        sleeps.clear();
        Prepare(c.entry + "\n1 manual.pdf\n");
        if (!fs::exists(dist + "Examples/pipe.nvl")) ::mkfifo((dist + "Examples/pipe.nvl").c_str(), 0600);
        if (!fs::is_symlink(dist + "Examples/zero.nvl")) fs::create_symlink("/dev/zero", dist + "Examples/zero.nvl");
        EXPECT_FALSE(in.RunSetupScript(0));
        EXPECT_TRUE(Has(c.line)) << in.Log.front();
        EXPECT_TRUE(Has("copying file manual.pdf .. Ok"));
        EXPECT_TRUE(Has("copying UnInstal .. Ok"));
        EXPECT_EQ(in.Log.back(), "Done");
        ASSERT_EQ(warnings.size(), 1u);
        // The message names the step that failed, as its log line does.
        EXPECT_EQ(warnings[0], "Warning: some errors were detected during the setup process.\rSee log for details."
                               "\r\rFailed:\r  " + c.line.substr(0, c.line.find(" .. ")));
    }
    // A failed copy was tried a second time after a pause.
    Prepare("1 missing\n");
    sleeps.clear();
    in.RunSetupScript(0);
    EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 300), 1);
}

TEST_F(SetupInstaller, AnEntryWhoseNameLeadsOutOfItsFolderIsRefusedAndFailsTheInstallation) {
    struct Case {
        const char* entry;
        std::string line;
        std::string outside;  // what the entry would have read or made
    } cases[] = {
        {"1 ../payload", "copying file ../payload .. Error: the name leads out of its folder", ""},
        {"0 Examples/../../payload", "copying file Examples/../../payload .. Error: the name leads out of its folder", ""},
        {"1 ./../payload", "copying file ./../payload .. Error: the name leads out of its folder", ""},
        {"D ../../madedir", "Create sub-dir \"" + dest + "/../../madedir\" .. Error: the name leads out of its folder",
         box.Path("madedir")},
        {"D Logs/../../beside", "Create sub-dir \"" + dest + "/Logs/../../beside\" .. Error: the name leads out of its folder",
         box.Path("opt/beside")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        fs::remove_all(dest);
        in.Log.clear();
        warnings.clear();
        Prepare(std::string(c.entry) + "\n1 manual.pdf\nD Examples/../Logs\n");
        // A file beside the distribution that the copy would have read into the program folder's parent.
        PutFile(box.Path("media/payload"), "outside the distribution\n", 0644);
        EXPECT_FALSE(in.RunSetupScript(0));
        EXPECT_TRUE(Has(c.line));
        // A name that goes down and up again stays inside and is carried out.
        EXPECT_TRUE(Has("copying file manual.pdf .. Ok"));
        EXPECT_TRUE(Has("Create sub-dir \"" + dest + "/Examples/../Logs\" .. Ok"));
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_FALSE(fs::exists(box.Path("opt/payload")));
        EXPECT_FALSE(fs::exists(box.Path("payload")));
        if (!c.outside.empty()) {
            EXPECT_FALSE(fs::exists(c.outside)) << c.outside;
        }
        EXPECT_EQ(nv::ReadWholeFile(box.Path("media/payload")), "outside the distribution\n");
    }
    EXPECT_TRUE(nv::setup::SetupNameLeavesFolder(".."));
    EXPECT_FALSE(nv::setup::SetupNameLeavesFolder("a/b/../c"));
    EXPECT_FALSE(nv::setup::SetupNameLeavesFolder("..a/b.."));
}

// Every entry below folder (folders by name, files with their bytes and mode), for a before-and-after
// comparison.
std::string TreeOf(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(folder)) names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    std::string out;
    for (const auto& n : names)
        out += n + " " + std::to_string(ModeOf(n)) + "\n" + (fs::is_regular_file(n) ? nv::ReadWholeFile(n) : "<folder>") + "\n";
    return out;
}

TEST_F(SetupInstaller, ALinkOnTheWayToAnEntryIsRefusedAndWhatItPointsToStaysByteForByte) {
    // A program folder whose sub-folders are links to folders elsewhere (an earlier installation's
    // Examples and logs kept on another disk, or a trap): each entry through one is refused as leading out
    // of its folder, in both modes, and the rest is installed.
    const std::string script =
        "D Logs\nD Logs/archive\n1 help/HTML/mframe.htm\n0 Examples/sample.nvl\n1 Examples/new.txt\n"
        "1 docs/HTML/page.htm\n1 manual.pdf\n";
    struct Case {
        const char* link;    // in the program folder
        const char* target;  // below the sandbox
        std::vector<std::string> refused;
    } cases[] = {
        {"Examples", "elsewhere/lists",
         {"copying file Examples/sample.nvl .. Error: the name leads out of its folder",
          "copying file Examples/new.txt .. Error: the name leads out of its folder"}},
        {"help", "elsewhere/pages", {"copying file help/HTML/mframe.htm .. Error: the name leads out of its folder"}},
        {"Logs", "elsewhere/logs",
         {"Create sub-dir \"" + dest + "/Logs\" .. Error: the name leads out of its folder",
          "Create sub-dir \"" + dest + "/Logs/archive\" .. Error: the name leads out of its folder"}},
        // A link further down, below a real folder.
        {"docs/HTML", "elsewhere/html", {"copying file docs/HTML/page.htm .. Error: the name leads out of its folder"}},
    };
    for (const auto& c : cases) {
        for (int mode : {0, 1}) {
            SCOPED_TRACE(std::string(c.link) + " mode " + std::to_string(mode));
            fs::remove_all(dest);
            fs::remove_all(box.Path("elsewhere"));
            in.Log.clear();
            warnings.clear();
            Prepare(script);
            PutFile(dist + "Examples/new.txt", "new\n", 0644);
            PutFile(dist + "docs/HTML/page.htm", "<html></html>\n", 0644);
            // The folder elsewhere holds the operator's own files, one named as a file of the script.
            PutFile(box.Path(c.target) + "/sample.nvl", "the operator's own list elsewhere\n", 0600);
            PutFile(box.Path(c.target) + "/HTML/keep.htm", "kept\n", 0644);
            fs::create_directories(fs::path(dest + "/" + c.link).parent_path());
            fs::create_directory_symlink(box.Path(c.target), dest + "/" + c.link);
            const std::string before = TreeOf(box.Path("elsewhere"));

            EXPECT_FALSE(in.RunSetupScript(mode));
            for (const auto& line : c.refused) EXPECT_TRUE(Has(line));
            EXPECT_TRUE(Has("copying file manual.pdf .. Ok"));
            EXPECT_EQ(in.Log.back(), "Done");
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_EQ(TreeOf(box.Path("elsewhere")), before);
            EXPECT_TRUE(fs::is_symlink(dest + "/" + c.link));
            // No step through the link claimed success.
            for (const auto& line : in.Log) {
                const bool through = line.find(std::string(" ") + c.link + "/") != std::string::npos ||
                                     line.find("/" + std::string(c.link) + "\"") != std::string::npos;
                EXPECT_FALSE(through && line.find(".. Ok") != std::string::npos) << line;
            }
        }
    }
    // A link that is the last part of a copied name is replaced by the file, never written through.
    fs::remove_all(dest);
    in.Log.clear();
    Prepare("1 manual.pdf\n");
    PutFile(box.Path("elsewhere/target.pdf"), "outside\n", 0644);
    fs::create_directories(dest);
    fs::create_symlink(box.Path("elsewhere/target.pdf"), dest + "/manual.pdf");
    EXPECT_TRUE(in.RunSetupScript(0));
    EXPECT_FALSE(fs::is_symlink(dest + "/manual.pdf"));
    EXPECT_EQ(nv::ReadWholeFile(dest + "/manual.pdf"), nv::ReadWholeFile(dist + "manual.pdf"));
    EXPECT_EQ(nv::ReadWholeFile(box.Path("elsewhere/target.pdf")), "outside\n");
}

TEST_F(SetupInstaller, NeverInstallsOverTheFolderSetupRunsFrom) {
    Prepare("1 manual.pdf\n");
    const std::string before = nv::ReadWholeFile(dist + "manual.pdf");
    // The distribution itself, by another spelling.
    in.Destination = dist + "./";
    EXPECT_FALSE(in.RunSetupScript(0));
    ASSERT_EQ(in.Log.size(), 1u);
    EXPECT_EQ(in.Log[0], "installing into " + dist + "./ .. Error: setup runs from this folder");
    EXPECT_EQ(warnings.size(), 1u);
    EXPECT_FALSE(fs::exists(dist + "UnInstal"));
    EXPECT_EQ(nv::ReadWholeFile(dist + "manual.pdf"), before);
    // The folder of the setup program when it runs from elsewhere (a build of the programs).
    in.Log.clear();
    const std::string build = box.Path("build/setup/");
    PutFile(build + "setup", nv::ReadWholeFile(NV_SETUP_PROGRAM), 0755);
    in.ProgramFile = build + "setup";
    in.Destination = build;
    EXPECT_FALSE(in.RunSetupScript(0));
    EXPECT_EQ(in.Log.at(0), "installing into " + build + " .. Error: setup runs from this folder");
    EXPECT_FALSE(fs::exists(build + "manual.pdf"));
}

TEST_F(SetupInstaller, AProgramNamedAloneIsTheInstalledOne) {
    // The tool reports where it ran from and in which folder, so its own file and the working folder show.
    Prepare("1 tool\nR tool \"%DESTDIR%out file\"\n");
    PutFile(dist + "tool", "#!/bin/sh\nprintf '%s\\n%s\\n' \"$0\" \"$PWD\" > \"$1\"\n", 0755);
    ASSERT_TRUE(in.RunSetupScript(0));
    EXPECT_EQ(nv::ReadWholeFile(dest + "/out file"), dest + "/tool\n" + dest + "\n");
}

TEST_F(SetupInstaller, AnUnwrittenUninstallEntryIsAnError) {
    Prepare("1 manual.pdf\n");
    // The store's folder cannot be made: a file stands where it should be.
    PutFile(box.Path("blocked"), "", 0644);
    ::setenv("NORVANE_REGISTRY", box.Path("blocked/registry.ini").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", box.Path("blocked").c_str(), 1);
    EXPECT_FALSE(in.RunSetupScript(0));
    EXPECT_TRUE(Has("registering uninstaller .. Error"));
    EXPECT_EQ(warnings.size(), 1u);
}

// A setup.ini that is missing, or that is no script - a FIFO no writer opens, /dev/zero through a link,
// one past the bound of a script - installs nothing and says why, at once and unread.
TEST_F(SetupInstaller, AMissingScriptInstallsNothingAndSaysWhy) {
    const struct {
        const char* what;
        std::function<void(const std::string&)> make;
        std::string why;  // after "Error: "; empty: any reason
    } rows[] = {
        {"missing", [](const std::string&) {}, ""},
        {"a FIFO", [](const std::string& ini) { ::mkfifo(ini.c_str(), 0600); }, nv::NotRegularFileText(dist + "setup.ini")},
        {"a link to /dev/zero", [](const std::string& ini) { fs::create_symlink("/dev/zero", ini); },
         nv::NotRegularFileText(dist + "setup.ini")},
        {"past the bound", [](const std::string& ini) { std::ofstream(ini) << std::string(16 * 1024 * 1024 + 1, ';'); },
         "Cannot read file \"" + dist + "setup.ini\": it is larger than 16 MB"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        in.Log.clear();
        warnings.clear();
        Prepare("");
        fs::remove(dist + "setup.ini");
        row.make(dist + "setup.ini");
        const auto started = std::chrono::steady_clock::now();
        EXPECT_FALSE(in.RunSetupScript(0));
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
        ASSERT_EQ(in.Log.size(), 1u);
        EXPECT_EQ(in.Log[0].rfind("reading " + dist + "setup.ini .. Error: " + row.why, 0), 0u) << in.Log[0];
        EXPECT_FALSE(fs::exists(dest));
        EXPECT_EQ(warnings.size(), 1u);
    }
}

// Every desktop entry in the folders, each judged by desktop-file-validate.
std::vector<std::string> DesktopEntries(const std::vector<std::string>& folders) {
    std::vector<std::string> files;
    for (const auto& folder : folders) {
        std::vector<std::string> inFolder;
        if (fs::is_directory(folder))
            for (const auto& e : fs::directory_iterator(folder))
                if (e.path().extension() == ".desktop") inFolder.push_back(e.path().string());
        std::sort(inFolder.begin(), inFolder.end());
        files.insert(files.end(), inFolder.begin(), inFolder.end());
    }
    return files;
}

std::string EntryKey(const std::string& file, const std::string& key) {
    return nvtest::RunPython(
        "import configparser,sys\nc=configparser.ConfigParser(interpolation=None);c.optionxform=str\n"
        "c.read(sys.argv[1]);print(c['Desktop Entry'].get(sys.argv[2],''))",
        {file, key});
}

TEST_F(SetupInstaller, LinksOfTheCheckedComponentsPassTheDesktopEntryValidator) {
    const InstalledTree tree = LayOutInstalledTree(box, NV_SETUP_PROGRAM);
    ASSERT_TRUE(tree.Result);
    const std::string d = tree.Folder;
    const auto files = DesktopEntries({box.Desktop(), box.Group()});
    std::vector<std::string> names;
    for (const auto& f : files) names.push_back(fs::path(f).filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"Norvane.desktop", "Help.desktop", "Manual.desktop",
                                               "NVL Manager.desktop", "Norvane.desktop", "OXA Manager.desktop",
                                               "Quillet.desktop", "Telnet Service.desktop", "UnInstall.desktop"}));
    for (const auto& f : files) EXPECT_NO_THROW(nvtest::RunTool("desktop-file-validate '" + f + "' 2>&1")) << f;

    EXPECT_EQ(files[0], box.Desktop() + "Norvane.desktop");
    EXPECT_EQ(EntryKey(box.Desktop() + "Norvane.desktop", "Exec"), d + "norvan");
    EXPECT_EQ(EntryKey(box.Group() + "NVL Manager.desktop", "Exec"), d + "norvan /NVLManager");
    EXPECT_EQ(EntryKey(box.Group() + "NVL Manager.desktop", "Icon"), d + "nvlman.png");
    EXPECT_EQ(EntryKey(box.Group() + "Quillet.desktop", "Exec"), d + "tessaly");
    EXPECT_EQ(EntryKey(box.Group() + "UnInstall.desktop", "Exec"), d + "UnInstal");
    EXPECT_EQ(EntryKey(box.Group() + "Help.desktop", "Exec"), "xdg-open " + d + "help/HTML/mframe.htm");
    EXPECT_EQ(EntryKey(box.Group() + "Manual.desktop", "Exec"), "xdg-open " + d + "manual.pdf");
    EXPECT_EQ(EntryKey(box.Group() + "Telnet Service.desktop", "Path"), d);
    // The installer makes no start-up link: that is the monitor's own setting.
    EXPECT_TRUE(DesktopEntries({box.Autostart()}).empty());
}

TEST_F(SetupInstaller, TheLinksStartTheInstalledProgramAsADesktopWould) {
    if (!fs::exists("/usr/bin/gio")) GTEST_SKIP() << "gio missing";
    // A destination with blanks and parentheses, which the entries must quote. (GLib cannot load an entry
    // whose program path holds a percent sign, so none here.)
    dest = box.Path("opt/Norvane 4 (x86)");
    Prepare("1 norvan\n");
    PutFile(dist + "norvan",
            "#!/bin/sh\nm=\"$(dirname \"$0\")/started-$#\"\n"
            "{ pwd; for a in \"$@\"; do echo \"$a\"; done; } > \"$m.part\" && mv \"$m.part\" \"$m\"\n",
            0755);
    ASSERT_TRUE(in.RunSetupScript(0));
    in.CreateShortcuts(true, true, false);
    struct Case {
        std::string link, marker, lines;
    } cases[] = {
        {box.Desktop() + "Norvane.desktop", "started-0", dest + "\n"},
        {box.Group() + "NVL Manager.desktop", "started-1", dest + "\n/NVLManager\n"},
    };
    for (const auto& c : cases) {
        EXPECT_NO_THROW(nvtest::RunTool("/usr/bin/gio launch '" + c.link + "' 2>&1")) << nv::ReadWholeFile(c.link);
        const std::string marker = in.Destination + c.marker;
        for (int i = 0; i < 200 && !fs::exists(marker); ++i) ::usleep(20000);
        ::usleep(50000);
        EXPECT_EQ(fs::exists(marker) ? nv::ReadWholeFile(marker) : "", c.lines) << c.link;
    }
}

TEST_F(SetupInstaller, OnlyTheChosenLinksAreMade) {
    Prepare(kFixtureScript);
    in.Checked = {false, true, false, false, false, false, false};
    ASSERT_TRUE(in.RunSetupScript(0));
    EXPECT_EQ(in.CreateShortcuts(false, true, false), "");
    std::vector<std::string> names;
    for (const auto& f : DesktopEntries({box.Desktop(), box.Group()})) names.push_back(fs::path(f).filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"Help.desktop", "Quillet.desktop", "UnInstall.desktop"}));
    // The outside programs get their links when the distribution brought their files.
    PutFile(in.Destination + "OXA-Win/oxa", "#!/bin/sh\n", 0755);
    in.Checked[2] = true;
    in.CreateShortcuts(false, true, false);
    EXPECT_EQ(EntryKey(box.Group() + "OXA (Win).desktop", "Exec"), in.Destination + "OXA-Win/oxa");
    EXPECT_FALSE(fs::exists(box.Group() + "Web Service.desktop"));
}

TEST_F(SetupInstaller, RunNowStartsTheMainProgramOrSaysWhyNot) {
    Prepare("1 norvan\n");
    // Written aside and renamed: the file appears only with its line in it.
    PutFile(dist + "norvan", "#!/bin/sh\npwd > started.part && mv started.part started\n", 0755);
    ASSERT_TRUE(in.RunSetupScript(0));
    EXPECT_EQ(in.CreateShortcuts(false, false, true), "");
    for (int i = 0; i < 1000 && !fs::exists(in.Destination + "started"); ++i) ::usleep(10000);
    EXPECT_EQ(nv::ReadWholeFile(in.Destination + "started"), dest + "\n");
    fs::remove(in.Destination + "norvan");
    EXPECT_EQ(in.CreateShortcuts(false, false, true), "Error : No such file or directory");
}

TEST(SetupDestination, TheFieldIsTrimmedDefaultedMadeFullAndEndsWithASlash) {
    SetupSandbox box;
    const std::string home = box.Path("home");
    const std::string cwd = fs::current_path().string();
    struct Case {
        std::string text, expected;
    } cases[] = {
        {"/opt/norvane4", "/opt/norvane4/"},
        {"  /opt/x/  ", "/opt/x/"},
        {"", "/default/"},
        {"   ", "/default/"},
        {"/opt/a/../b", "/opt/b/"},
        {"rel/dir", cwd + "/rel/dir/"},
        {"~/norvane4", home + "/norvane4/"},
    };
    for (const auto& c : cases) EXPECT_EQ(nv::setup::NormalizeDestination(c.text, "/default"), c.expected) << c.text;
    EXPECT_EQ(nv::setup::DefaultDestination(), ::geteuid() == 0 ? "/opt/norvane4/" : home + "/norvane4/");
}

TEST(SetupDestination, StartsInTheFolderTheMonitorLastRanFromOnlyWhenAnInstallationLivesThere) {
    SetupSandbox box;
    EXPECT_EQ(nv::setup::InitialDestination(), nv::setup::DefaultDestination());
    const std::string installed = box.Path("srv/monitor 4/");
    const auto lastRun = [](const std::string& path) {
        nv::TRegistry reg(nv::TRegistryScope::User);
        ASSERT_TRUE(reg.OpenKey("Software\\Tarnwell\\Norvane 4", true));
        reg.WriteString("LastRunPath", path);
        ASSERT_TRUE(reg.Commit());
    };
    const auto entry = [](const std::string& uninstaller) {
        nv::TRegistry reg(::geteuid() == 0 ? nv::TRegistryScope::System : nv::TRegistryScope::User);
        ASSERT_TRUE(reg.OpenKey(nv::setup::kUninstallRegistryKey, true));
        reg.WriteString("UninstallString", uninstaller);
        ASSERT_TRUE(reg.Commit());
    };
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string expected;
    } cases[] = {
        {"a build folder: the monitor ran, nothing installed", [&] { PutFile(installed + "norvan", "", 0755); },
         nv::setup::DefaultDestination()},
        {"an uninstaller but no entry naming it", [&] { PutFile(installed + "UnInstal", "", 0755); },
         nv::setup::DefaultDestination()},
        {"an entry naming another folder", [&] { entry(box.Path("opt/other/UnInstal")); },
         nv::setup::DefaultDestination()},
        {"the uninstaller and its entry", [&] { entry(installed + "UnInstal"); }, installed},
        {"the entry, the uninstaller gone", [&] { fs::remove(installed + "UnInstal"); },
         nv::setup::DefaultDestination()},
    };
    lastRun(installed + "norvan");
    for (const auto& c : cases) {
        c.arrange();
        EXPECT_EQ(nv::setup::InitialDestination(), c.expected) << c.what;
    }
}

}  // namespace
