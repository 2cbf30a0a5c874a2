/*
 * Checks how a log file name is turned into a viewer start: the macro in the command, the kind
 * taken from the extension, the mode set for that kind, and the working folder. A test publishes
 * viewer settings first and then calls OpenLogFile, which reads them. Programs that record their
 * arguments, or a script that writes its folder, show what was really started. Failures are read
 * from the fixture's prompt.
 */
#include "front/main_form/log_opening.h"

#include <filesystem>
#include <fstream>

#include "core/base/product_basics.h"
#include "core/base/system_helpers.h"
#include "core/settings/settings.h"
#include "core/settings/settings_helpers.h"
#include "tests/front/front_fixture.h"
#include "tests/support/program_on_path.h"

namespace nv {
namespace {

class LogOpeningTest : public testing::FrontTest {
protected:
    // Changes a copy of the current settings and publishes it whole. A command left out becomes
    // empty, so nothing of an earlier call's commands stays.
    void Viewers(int html, int text, int dbf, const std::string& textCmd = "", const std::string& dbfCmd = "") {
        TSettings s = *Settings();
        s.LogViewers.HTMLViewerMode = html;
        s.LogViewers.TextViewerMode = text;
        s.LogViewers.DBFViewerMode = dbf;
        s.LogViewers.TextViewerCmd = textCmd;
        s.LogViewers.DBFViewerCmd = dbfCmd;
        PublishSettings(s);
    }
};

TEST_F(LogOpeningTest, MacroAndKindTables) {
    const struct {
        const char *text, *want;
    } macros[] = {
        {"%LOG%", "/l o.txt"},         {"view %log% --x=%Log%", "view /l o.txt --x=/l o.txt"},
        {"--file=%lOg%.bak", "--file=/l o.txt.bak"}, {"%lo%log", "%lo%log"}, {"", ""},
    };
    // The macro matches in any letter case and at each place it occurs, and the name goes in
    // without quotes. "%lo%log" holds no complete macro and stays as it is.
    for (const auto& m : macros) EXPECT_EQ(ReplaceLogMacro(m.text, "/l o.txt"), m.want) << m.text;
    const struct {
        const char* name;
        int kind;
    } kinds[] = {{"a.htm", 0}, {"a.HTML", 0}, {"a.DBF", 2}, {"a.dbf", 2}, {"a.txt", 1}, {"a.log", 1}, {"dbf", 1}};
    // Only the extension decides, in any letter case: "dbf" has no dot, so it counts as text (1).
    for (const auto& k : kinds) EXPECT_EQ(PrivateLogKind(k.name), k.kind) << k.name;
}

// Mode 0 is the built-in viewer's; 1 hands the file to the desktop's handler; 2 runs the command with
// the file as one word whatever blanks and quotes its name holds.
TEST_F(LogOpeningTest, ModesPerKind) {
    nvtest::RecordingProgramOnPath opener(Path("") , "xdg-open");
    nvtest::RecordingProgramOnPath viewer(Path(""), "viewer");
    const std::string log = Path("my \"logs\"/nv mon.txt");
    // The text command is set although text has mode 0, so the next check also shows that the mode
    // wins over a command.
    Viewers(1, 0, 2, "viewer -a %LOG%", "viewer --dbf=%log% \"two words\"");
    EXPECT_EQ(OpenLogFile(log, 1), TLogOpen::BuiltInViewer);
    EXPECT_FALSE(opener.Ran());
    EXPECT_EQ(OpenLogFile(log, 0), TLogOpen::Started);
    EXPECT_EQ(opener.Args(), log + "\n");
    EXPECT_EQ(OpenLogFile(log, 2), TLogOpen::Started);
    // The recorder gives one argument per line. The macro is glued to "--dbf=" and still makes one
    // word with the file, and the quotes around "two words" group it without being passed on.
    EXPECT_EQ(viewer.Args(), "--dbf=" + log + "\ntwo words\n");
    viewer.Forget();
    Viewers(0, 2, 0, "viewer -a %LOG%");
    EXPECT_EQ(OpenLogFile(log, 1), TLogOpen::Started);
    EXPECT_EQ(viewer.Args(), "-a\n" + log + "\n");
    EXPECT_EQ(OpenLogFile(log, 2), TLogOpen::BuiltInViewer);
    EXPECT_TRUE(prompt.asked.empty());
}

// The working folder: the whole command's folder, then the program's, then the current one.
TEST_F(LogOpeningTest, ViewerFoldersAndFailure) {
    EXPECT_EQ(ViewerCommandFolders("/opt/v/bin/view %log%", "/var/log/a.txt"),
              (std::vector<std::string>{"/opt/v/bin/view /var/log/", "/opt/v/bin/", ""}));
    const std::string bin = Path("bin dir");
    std::filesystem::create_directories(bin);
    const std::string program = bin + "/pwdview";
    // The script writes to "pwd.part" and renames it, so "pwd.out" never exists half written for
    // the loop that waits for it.
    std::ofstream(program) << "#!/bin/sh\npwd > '" << Path("pwd.part") << "' && mv '" << Path("pwd.part") << "' '"
                           << Path("pwd.out") << "'\n";
    std::filesystem::permissions(program, std::filesystem::perms(0755));
    Viewers(1, 2, 0, "\"" + program + "\" %log%");
    EXPECT_EQ(OpenLogFile("plain.txt", 1), TLogOpen::Started);
    // OpenLogFile returns without waiting for the viewer, so this polls up to 500 times 10 ms,
    // about 5 seconds. If the file never comes, pwd stays empty and the comparison fails.
    for (int i = 0; i < 500 && !std::filesystem::exists(Path("pwd.out")); ++i) usleep(10000);
    std::ifstream in(Path("pwd.out"));
    std::string pwd;
    std::getline(in, pwd);
    EXPECT_EQ(pwd, bin);

    Viewers(1, 2, 0, "no-such-viewer-here %log%");
    EXPECT_EQ(OpenLogFile("x.txt", 1), TLogOpen::Failed);
    Viewers(1, 2, 0, "");
    // An empty command fails like a missing program, with the same ENOENT text.
    EXPECT_EQ(OpenLogFile("x.txt", 1), TLogOpen::Failed);
    ASSERT_EQ(prompt.asked.size(), 2u);
    EXPECT_EQ(prompt.asked[0].text, "Error: " + SystemErrorText(ENOENT));
    EXPECT_EQ(prompt.asked[1].text, "Error: " + SystemErrorText(ENOENT));
}

}  // namespace
}  // namespace nv
