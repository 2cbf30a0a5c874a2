/*
 * Checks where data files land, how time texts, column defaults and the recent list behave, and
 * what reaches the sound player and the help opener. The fixture supplies a temporary program
 * folder; tests create files in it and compare the helpers' answers with Folder() or Path(). The
 * launch tests put a script first on PATH and read back the arguments it received. PATH and the
 * two shared lists belong to the whole process, so the tests that change them undo it.
 */
#include "core/settings/settings_helpers.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <set>

#include "core/base/atomic_file.h"
#include "core/model/column_layout.h"
#include "core/settings/recent_list.h"
#include "tests/core/settings_test_home.h"

using namespace nv;

namespace {
class SettingsHelpers : public nv::testing::TempHome {};
}  // namespace

TEST_F(SettingsHelpers, ProgramFolderComesFromNorvaneHome) {
    EXPECT_EQ(ProgramFolder(), Folder());
    setenv("NORVANE_HOME", (home_ + "/").c_str(), 1);
    EXPECT_EQ(ProgramFolder(), Folder());  // one trailing slash, not two
    unsetenv("NORVANE_HOME");
    // With the variable gone, the folder of the running executable is used; the expected value is
    // read here from the /proc/self/exe link.
    const std::string exeFolder = std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/";
    EXPECT_EQ(ProgramFolder(), exeFolder);
}

TEST_F(SettingsHelpers, DataFilePathsResolveInTheProgramFolder) {
    const std::string cwd = std::filesystem::current_path().string();
    struct Case {
        const char* name;
        const char* sub;
        std::string want;
    };
    // A bare name goes to the program folder, inside the subfolder if that exists. A name with a
    // folder part is taken from the current folder and normalised, so "sub/../b.txt" loses
    // "sub/..". An empty name stays empty.
    const Case before[] = {
        {"", "Logs", ""},
        {"app.log", "Logs", Folder() + "app.log"},  // no Logs folder yet
        {"app.log", "", Folder() + "app.log"},
        {"/var/log/a.txt", "Logs", "/var/log/a.txt"},
        {"sub/../b.txt", "Logs", cwd + "/b.txt"},
    };
    for (const Case& c : before) EXPECT_EQ(ResolveDataFilePath(c.name, c.sub), c.want) << c.name;
    std::filesystem::create_directory(Path("Logs"));
    EXPECT_EQ(ResolveDataFilePath("app.log", "Logs"), Folder() + "Logs/app.log");
    EXPECT_EQ(ResolveDataFilePath("app.log", "Reports"), Folder() + "app.log");
}

TEST(SettingsHelpersTime, HhnnssTexts) {
    struct Case {
        const char* text;
        TDateTime want;
    } cases[] = {{"093000", EncodeTime(9, 30, 0)}, {"0930", 0},   {"", 0},         {"235959", EncodeTime(23, 59, 59)},
                 {"240000", 0},                    {"09300a", 0}, {"0930000", 0},  {"000000", 0}};
    // Text other than six digits that form a valid time gives 0: "0930" is too short, "240000" out
    // of range. "000000" gives 0 too, so the result cannot tell midnight from bad text.
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(HhnnssToTime(c.text), c.want) << c.text;
    EXPECT_EQ(TimeToHhnnss(EncodeDate(2024, 1, 2) + EncodeTime(7, 5, 3)), "070503");
    EXPECT_EQ(TimeToHhnnss(0), "000000");
}

TEST(ColumnLayout, DefaultsFillOnlyUnsetPositions) {
    TColumnLayout layout;
    layout[5] = TColumnEntry{9, 33, false, false};
    SetDefaultColumns(layout);
    EXPECT_EQ(layout[5].FieldId, 9);  // set: left alone
    EXPECT_EQ(layout[5].Width, 33);
    // Positions aligned left by default; the loop expects the others, apart from the preset 5, to
    // be centred.
    const std::set<int> left{0, 4, 8, 9, 10, 11, 12, 13, 14, 29, 31, 32, 33, 34, 35, 36, 37};
    for (int i = 0; i < kColumnCount; ++i) {
        if (i == 5) continue;
        const TColumnEntry& e = layout[static_cast<size_t>(i)];
        EXPECT_EQ(e.FieldId, i);
        EXPECT_EQ(e.Width, i == 0 ? kTestNameColumnWidth : i == 37 ? 120 : 80) << i;
        EXPECT_EQ(e.Visible, i <= 32) << i;
        EXPECT_EQ(e.Centred, !left.count(i)) << i;
    }
    EXPECT_EQ(DefaultColumnTitle(37), "Test by");
    EXPECT_EQ(DefaultColumnTitle(38), "");
}

TEST_F(SettingsHelpers, RecentListKeepsTenNewestFirst) {
    TRecentList list;
    for (const char* n : {"A", "B", "C"}) list.Add(n, 1);
    // Adding a known name moves it to the front and takes the new folder, which turns C, B, A into
    // B, C, A.
    list.Add("B", 7);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.GetFile(1) + list.GetFile(2) + list.GetFile(3), "BCA");
    EXPECT_EQ(list.FolderOf("B"), 7);
    EXPECT_EQ(list.FolderOf("b"), -1);  // exact comparison
    list.Add("B", 8);                  // already first: only the folder changes
    EXPECT_EQ(list.GetFile(1), "B");
    EXPECT_EQ(list.FolderOf("B"), 8);
    list.Add("", 3);
    EXPECT_EQ(list.Count(), 3);
    for (int i = 0; i < 7; ++i) list.Add("N" + std::to_string(i), i);
    EXPECT_EQ(list.Count(), 10);
    EXPECT_EQ(list.GetFile(10), "A");
    list.Add("N7", 7);  // the eleventh name drops the oldest
    EXPECT_EQ(list.Count(), 10);
    EXPECT_EQ(list.GetFile(1), "N7");
    EXPECT_EQ(list.GetFile(10), "C");
    EXPECT_EQ(list.GetFile(11), "");
}

TEST_F(SettingsHelpers, RecentListLivesInItsSectionOfTheSettingsFile) {
    WriteFile(Path("norvan.ini"), "[Norvan]\nMaxThreads=5\n");
    {
        TRecentList list(Path("norvan.ini"));
        EXPECT_EQ(list.Count(), 0);
        list.Add("/srv/one.nvl", 4);
        list.Add("/srv/" + std::string(300, 'x'), -1);
        list.Add("/srv/one.nvl", 4);
        list.Add("/srv/" + std::string(300, 'x'), 6);  // the same long name again: still one entry
        ASSERT_EQ(list.Count(), 2);
        // Names are held to 255 bytes: "/srv/" is 5 and 250 letters follow. Both adds of the
        // longer name are cut alike and so meet as one entry.
        EXPECT_EQ(list.FolderOf("/srv/" + std::string(250, 'x')), 6);
        list.Save();
    }
    TRecentList back(Path("norvan.ini"));
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.GetFile(1).size(), 255u);
    EXPECT_EQ(back.FolderOf(back.GetFile(1)), 6);
    EXPECT_EQ(back.GetFile(2), "/srv/one.nvl");
    EXPECT_EQ(back.FolderOf("/srv/one.nvl"), 4);
    EXPECT_NE(ReadFile(Path("norvan.ini")).find("[Norvan]\nMaxThreads=5\n"), std::string::npos);
    // The stated count of 12 is cut to the ten places of the list, with no need for a File<n> line
    // behind each.
    WriteFile(Path("r.ini"), "[recentlist1]\ncount=12\nFile1=a\n");
    TRecentList many(Path("r.ini"));
    EXPECT_EQ(many.Count(), 10);
    EXPECT_EQ(many.FolderOf("a"), -1);  // Folder<n> missing: none
}

TEST_F(SettingsHelpers, SoundAndHelpNeedAnExistingFile) {
    EXPECT_FALSE(PlaySoundFile(""));
    EXPECT_FALSE(PlaySoundFile(Path("missing.wav")));
    EXPECT_EQ(ShowHelpTopic(HelpFile() + "::/HTML/mframe.htm#options"), kHelpNotAvailableText);
    std::filesystem::create_directories(Path("help/HTML"));
    WriteFile(Path("help/HTML/secret.htm"), "x");
    // The page must lie inside the help folder.
    EXPECT_EQ(ShowHelpTopic(HelpFile() + "::/HTML/../../norvan.ini"), kHelpNotAvailableText);
}

namespace {

// Puts a fake program of the given name first in PATH: it writes each argument it got on a line of the
// file "<name>.args" in the test folder, so the test sees the argv exactly.
class FakeProgramOnPath {
public:
    // PATH is copied into a string first, since setenv may invalidate the pointer from getenv.
    FakeProgramOnPath(const std::string& folder, const std::string& name)
        : argsFile_(folder + name + ".args"), oldPath_(std::getenv("PATH") ? std::getenv("PATH") : "") {
        const std::string bin = folder + "fakebin";
        std::filesystem::create_directories(bin);
        // The script writes to a .tmp file and renames it, so that Args does not read a
        // half-written list once it sees the file.
        WriteFileAtomic(bin + "/" + name, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                            argsFile_ + ".tmp'\nmv '" + argsFile_ + ".tmp' '" + argsFile_ + "'\n",
                        0755, true);
        setenv("PATH", (bin + ":" + oldPath_).c_str(), 1);
    }
    ~FakeProgramOnPath() { setenv("PATH", oldPath_.c_str(), 1); }
    // The arguments, one a line, once the program has run.
    std::string Args() const {
        // The program runs on its own, so this waits up to 500 * 10 ms = 5 s for its file.
        for (int i = 0; i < 500 && !std::filesystem::exists(argsFile_); ++i) usleep(10000);
        return std::filesystem::exists(argsFile_) ? ReadWholeFile(argsFile_) : "<not run>";
    }

private:
    std::string argsFile_;
    std::string oldPath_;
};

}  // namespace

TEST_F(SettingsHelpers, SoundFilesPlayThroughThePlayerAsArgv) {
    FakeProgramOnPath player(Folder(), "paplay");
    const std::string sound = Path("alert \"one\"; rm x.wav");  // blanks, quotes and a semicolon
    WriteFile(sound, "RIFF");
    EXPECT_TRUE(PlaySoundFile(sound));
    // The path arrives as one argument, not split by a shell, and the "--" before it ends the
    // options.
    EXPECT_EQ(player.Args(), "--\n" + sound + "\n");
}

TEST_F(SettingsHelpers, HelpPagesOpenFromTheHelpFolder) {
    FakeProgramOnPath opener(Folder(), "xdg-open");
    std::filesystem::create_directories(Path("help/HTML"));
    WriteFile(Path("help/HTML/mframe.htm"), "<html></html>");
    // The part after # is left out when the page file is looked up but kept in the address that is
    // opened.
    EXPECT_EQ(ShowHelpTopic(HelpFile() + "::/HTML/mframe.htm#options.htm"), "");
    EXPECT_EQ(opener.Args(), "file://" + Folder() + "help/HTML/mframe.htm#options.htm\n");
}

TEST(SettingsHelpersLists, SnapshotsReplaceWhole) {
    auto before = ProxyBypassList();
    SetProxyBypassList({"localhost", "*.lan"});
    // The snapshot taken before the change stays empty, so a reader keeps a consistent list while
    // a new one is set.
    EXPECT_TRUE(before->empty());
    EXPECT_EQ(ProxyBypassList()->size(), 2u);
    SetProxyBypassList({});
    SetPagingDeviceNames({"/dev/ttyS0"});
    EXPECT_EQ(PagingDeviceNames()->front(), "/dev/ttyS0");
    SetPagingDeviceNames({});
}
