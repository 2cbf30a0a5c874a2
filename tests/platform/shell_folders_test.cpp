// The shell folders and shortcuts against the desktop's own tools: xdg-user-dir reads the same
// user-dirs file, desktop-file-validate judges the entries, and gio launches them as a desktop would.
#include "platform/shell_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "core/base/atomic_file.h"
#include "core/base/prompt.h"
#include "core/settings/settings.h"
#include "tests/support/child_process.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

using namespace nv;
using namespace nvtest;

namespace {

namespace fs = std::filesystem;

// HOME and the XDG base folders inside a temp folder for the test's life.
class ShellFolders : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
            const char* old = std::getenv(v);
            saved_.emplace_back(v, old ? std::optional<std::string>(old) : std::nullopt);
        }
        home_ = home.Path() + "/user home";
        fs::create_directories(home_);
        ::setenv("HOME", home_.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home.Path() + "/config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home.Path() + "/data").c_str(), 1);
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
        SetPrompt(nullptr);
        PublishSettings(TSettings());
    }
    static std::string XdgUserDirDesktop() {
        // The tool reads the user-dirs file in a shell; our own environment must not answer for it.
        const auto r = RunProgram({"/usr/bin/env", "-u", "XDG_DESKTOP_DIR", "/usr/bin/xdg-user-dir", "DESKTOP"});
        std::string out = r.Output;
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }

    TempHome home;
    std::string home_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(ShellFolders, XdgFoldersAndTheirDefaults) {
    const std::string startup = GetStartupFolder();
    EXPECT_EQ(startup, home.Path() + "/config/autostart/");
    EXPECT_TRUE(fs::is_directory(startup));  // made when missing
    EXPECT_EQ(GetProgramsFolder(), home.Path() + "/data/applications/");
    EXPECT_EQ(GetDesktopFolder(), home_ + "/Desktop/");

    // Without the XDG variables (or with relative ones, which the base-folder rules ignore) the
    // folders fall back under the home folder.
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("XDG_DATA_HOME", "relative/data", 1);
    EXPECT_EQ(GetStartupFolder(), home_ + "/.config/autostart/");
    EXPECT_TRUE(fs::is_directory(home_ + "/.config/autostart"));
    EXPECT_EQ(GetProgramsFolder(), home_ + "/.local/share/applications/");
}

TEST_F(ShellFolders, DesktopFolderReadsTheUserDirsFileAsXdgUserDirDoes) {
    if (!HaveProgram("/usr/bin/xdg-user-dir")) GTEST_SKIP() << "xdg-user-dir missing";
    const std::string file = home.Path() + "/config/user-dirs.dirs";
    fs::create_directories(home.Path() + "/config");
    const char* cases[] = {
        "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n",
        "XDG_DESKTOP_DIR=\"/srv/desk top\"\n",
        "XDG_DESKTOP_DIR=\"$HOME/First\"\nXDG_DESKTOP_DIR=\"$HOME/Second\"\n",
        "XDG_DESKTOP_DIR=\"$HOME\"\n",
        "XDG_DESKTOP_DIR=\"$HOME/with \\\"quote\\\"\"\n",
        "# XDG_DESKTOP_DIR=\"$HOME/commented\"\n",
        "XDG_MUSIC_DIR=\"$HOME/Music\"\n",
    };
    for (const char* text : cases) {
        WriteFileAtomic(file, text);
        std::string expected = XdgUserDirDesktop();
        ASSERT_FALSE(expected.empty()) << text;
        EXPECT_EQ(GetDesktopFolder(), expected + "/") << text;
    }
    // What a shell would not accept is ignored here rather than guessed at.
    EXPECT_EQ(DesktopDirFromUserDirs("XDG_DESKTOP_DIR=\"unterminated\n", "/h"), "");
    EXPECT_EQ(DesktopDirFromUserDirs("XDG_DESKTOP_DIR=\"relative/path\"\n", "/h"), "");
    EXPECT_EQ(DesktopDirFromUserDirs("XDG_DESKTOP_DIR=\"$HOMEWORK\"\n", "/h"), "");
}

// Reads a desktop entry's Exec as the Desktop Entry rules give it: the string escapes first, then the
// quoting into words, then "%%" as one percent sign; prints one word a line.
const char* kExecReader = R"PY(
import sys
exec_value = None
for line in open(sys.argv[1], encoding='utf-8'):
    if line.startswith('Exec='): exec_value = line[5:].rstrip('\n')
s, i = '', 0
while i < len(exec_value):
    c = exec_value[i]
    if c == '\\' and i + 1 < len(exec_value):
        s += {'s': ' ', 'n': '\n', 't': '\t', 'r': '\r', '\\': '\\'}.get(exec_value[i + 1], '\\' + exec_value[i + 1]); i += 2
    else: s += c; i += 1
words, cur, quoted, inword, i = [], '', False, False, 0
while i < len(s):
    c = s[i]
    if quoted:
        if c == '\\' and s[i + 1] in '"`$\\': cur += s[i + 1]; i += 2; continue
        if c == '"': quoted = False
        else: cur += c
    elif c == '"': quoted, inword = True, True
    elif c == ' ':
        if inword: words.append(cur); cur, inword = '', False
    else: cur += c; inword = True
    i += 1
if inword: words.append(cur)
assert not quoted
for w in words:
    assert '%' not in w.replace('%%', ''), w
    print(w.replace('%%', '%'))
)PY";

// A program whose folder and name hold blanks, percent signs and shell characters, started with
// arguments that hold them too.
TEST_F(ShellFolders, LinkWithBlanksAndPercentIsValidAndStartsTheProgram) {
    const std::string args = "plain \"two words\" 100%u back\\slash \"$HOME `x`\"";
    const std::vector<std::string> argv = {"plain", "two words", "100%u", "back\\slash", "$HOME `x`"};
    const std::string out = home.Path() + "/argv.txt";
    auto makeProgram = [&](const std::string& folder, const std::string& name) {
        fs::create_directories(folder);
        const std::string target = folder + "/" + name;
        // Written aside and renamed, so the file appears whole.
        std::ofstream(target) << "#!/bin/sh\n{ pwd; for a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done; } > '"
                              << out << ".part' && mv '" << out << ".part' '" << out << "'\n";
        ::chmod(target.c_str(), 0755);
        return target;
    };
    fs::create_directories(GetProgramsFolder());

    // A percent sign in the program's path: the validator and a reader of the rules.
    const std::string percentFolder = home.Path() + "/Program Files 100%/my $tools (x86)";
    const std::string percentTarget = makeProgram(percentFolder, "run me %f.sh");
    const std::string percentLink = GetProgramsFolder() + "Norvane percent.desktop";
    ASSERT_TRUE(CreateShellLink(percentTarget, percentLink, percentFolder, "Norvane 50% test", args, ""));
    struct stat st {};
    ASSERT_EQ(::stat(percentLink.c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);
    if (HaveProgram("/usr/bin/desktop-file-validate")) {
        const auto v = RunProgram({"/usr/bin/desktop-file-validate", percentLink});
        EXPECT_EQ(v.ExitCode, 0) << v.Output;
        EXPECT_EQ(v.Output, "") << v.Output;  // not even a hint or warning
    }
    std::vector<std::string> expected = {percentTarget};
    expected.insert(expected.end(), argv.begin(), argv.end());
    std::string joined;
    for (const auto& w : expected) joined += (joined.empty() ? "" : "\n") + w;
    EXPECT_EQ(RunPython(kExecReader, {percentLink}), joined);

    // A desktop's launcher starts it. (GLib looks the program up before it undoes "%%", so it cannot
    // load an entry whose program path holds a percent sign; this program's path has none.)
    if (!HaveProgram("/usr/bin/gio")) GTEST_SKIP() << "gio missing";
    const std::string folder = home.Path() + "/Program Files/my $tools (x86)";
    const std::string target = makeProgram(folder, "run me 'now'.sh");
    const std::string link = GetProgramsFolder() + "Norvane test.desktop";
    ASSERT_TRUE(CreateShellLink(target, link, folder, "Norvane", args, ""));
    const auto r = RunProgram({"/usr/bin/gio", "launch", link});
    ASSERT_EQ(r.ExitCode, 0) << r.Output << ReadWholeFile(link);
    for (int i = 0; i < 200 && !fs::exists(out); ++i) ::usleep(20000);
    ::usleep(50000);
    std::ifstream in(out);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    expected = {folder, target};
    expected.insert(expected.end(), argv.begin(), argv.end());
    EXPECT_EQ(lines, expected);
}

TEST_F(ShellFolders, LinkTextKeepsOptionalKeysOut) {
    const std::string text = ShellLinkText("/opt/nv/norvan", "/x/Norvane.desktop", "", "Norvane", "", "");
    EXPECT_EQ(text, "[Desktop Entry]\nType=Application\nName=Norvane\nExec=/opt/nv/norvan\nTerminal=false\n");
    const std::string withIcon = ShellLinkText("/opt/nv/norvan", "/x/a.desktop", "/opt/nv", "Monitor", "", "/i.png");
    EXPECT_NE(withIcon.find("\nName=a\n"), std::string::npos);
    EXPECT_NE(withIcon.find("\nIcon=/i.png\n"), std::string::npos);
    EXPECT_NE(withIcon.find("\nPath=/opt/nv\n"), std::string::npos);
    EXPECT_NE(withIcon.find("\nComment=Monitor\n"), std::string::npos);
}

TEST_F(ShellFolders, StartupLinkFollowsTheSetting) {
    ScriptedPrompt prompt;
    SetPrompt(&prompt);
    const std::string link = GetStartupFolder() + "Norvane.desktop";

    // Off with no link: nothing happens, nothing is said.
    UpdateStartupLink();
    EXPECT_FALSE(fs::exists(link));
    EXPECT_TRUE(prompt.asked.empty());

    TSettings on;
    on.Norvan.StartupRun = true;
    PublishSettings(on);
    UpdateStartupLink();
    ASSERT_TRUE(fs::exists(link));
    const std::string text = ReadWholeFile(link);
    EXPECT_NE(text.find("\nName=Norvane\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nExec=" + fs::read_symlink("/proc/self/exe").string() + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nPath=" + home.Path() + "/\n"), std::string::npos) << text;  // the program folder
    if (HaveProgram("/usr/bin/desktop-file-validate")) {
        const auto v = RunProgram({"/usr/bin/desktop-file-validate", link});
        EXPECT_EQ(v.ExitCode, 0) << v.Output;
    }

    PublishSettings(TSettings());
    UpdateStartupLink();
    EXPECT_FALSE(fs::exists(link));
    EXPECT_TRUE(prompt.asked.empty());

    // A link that cannot be deleted: a folder in its place stands for one (root may delete any file).
    fs::create_directories(link + "/keep");
    UpdateStartupLink();
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].text, "Cannot remove the link from Startup menu");
}

// Looking up or removing the start-up link leaves no start-up folder where there was none; writing the
// link makes it.
TEST_F(ShellFolders, RemovingTheStartupLinkMakesNoFolder) {
    ScriptedPrompt prompt;
    SetPrompt(&prompt);
    const std::string folder = home.Path() + "/config/autostart";
    EXPECT_EQ(StartupFolderPath(), folder + "/");
    EXPECT_FALSE(fs::exists(folder));
    PublishSettings(TSettings());
    UpdateStartupLink();
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_FALSE(fs::exists(home.Path() + "/config"));
    EXPECT_TRUE(prompt.asked.empty());
    TSettings on;
    on.Norvan.StartupRun = true;
    PublishSettings(on);
    UpdateStartupLink();
    EXPECT_TRUE(fs::exists(folder + "/Norvane.desktop"));
}

}  // namespace
