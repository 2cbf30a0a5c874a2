#include "core/base/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <vector>

#include "core/base/exceptions.h"
#include "tests/core/settings_test_home.h"
#include "tests/support/unopened_fifos.h"

using namespace nv;

namespace {

class IniFile : public nv::testing::TempHome {};

const char* kForeign =
    "; written by hand\n"
    "[Telnet]\n"
    "Host=example\n"
    "\n"
    "[Environ]\n"
    "FontSize = 9\n"
    "fontsize=11\n"
    "; comment inside\n"
    "OptionsMode=2\n"
    "\n"
    "[environ]\n"
    "AutoSave=0\n"
    "Extra=x\n";

}  // namespace

TEST_F(IniFile, NamesIgnoreCaseAndTheFirstOccurrenceWins) {
    WriteFile(Path("a.ini"), kForeign);
    TIniFile ini(Path("a.ini"));
    EXPECT_EQ(ini.ReadInteger("ENVIRON", "FONTSIZE", 0), 9);     // first key of the first section
    EXPECT_EQ(ini.ReadInteger("Environ", "AutoSave", 7), 7);     // only in the second [environ]: unseen
    EXPECT_EQ(ini.ReadString("telnet", "host", ""), "example");
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Telnet", "Environ"}));
    EXPECT_EQ(ini.ReadSection("environ"), (std::vector<std::string>{"FontSize", "OptionsMode"}));
    EXPECT_TRUE(ini.ValueExists("Environ", "optionsmode"));
    EXPECT_FALSE(ini.ValueExists("Environ", "; comment inside"));
}

TEST_F(IniFile, EditsInPlaceAndKeepsEveryOtherLine) {
    WriteFile(Path("a.ini"), kForeign);
    TIniFile ini(Path("a.ini"));
    ini.WriteInteger("environ", "fontsize", 10);   // edits the first occurrence, keeps its spelling
    ini.WriteString("Environ", "New", "v");        // after the section's last key
    ini.WriteString("Misc", "Key", "a=b;c");       // a new section at the end
    ini.UpdateFile();
    EXPECT_EQ(ReadFile(Path("a.ini")),
              "; written by hand\n"
              "[Telnet]\n"
              "Host=example\n"
              "\n"
              "[Environ]\n"
              "FontSize=10\n"
              "fontsize=11\n"
              "; comment inside\n"
              "OptionsMode=2\n"
              "New=v\n"
              "\n"
              "[environ]\n"
              "AutoSave=0\n"
              "Extra=x\n"
              "\n"
              "[Misc]\n"
              "Key=a=b;c\n");
    EXPECT_EQ(TIniFile(Path("a.ini")).ReadString("misc", "key", ""), "a=b;c");
}

TEST_F(IniFile, KeepsWindowsLineEndings) {
    WriteFile(Path("a.ini"), "[A]\r\nX=1\r\n");
    TIniFile ini(Path("a.ini"));
    ini.WriteString("A", "Y", "2");
    ini.UpdateFile();
    EXPECT_EQ(ReadFile(Path("a.ini")), "[A]\r\nX=1\r\nY=2\r\n");
}

TEST_F(IniFile, ValuesCannotInjectLines) {
    TIniFile ini(Path("a.ini"));
    ini.WriteString("A", "X", "one\r\n[Evil]\nY=2");
    ini.UpdateFile();
    TIniFile back(Path("a.ini"));
    EXPECT_FALSE(back.SectionExists("Evil"));
    EXPECT_EQ(back.ReadString("A", "X", ""), "one[Evil]Y=2");
}

TEST_F(IniFile, NumbersReadTheDefaultWhenMalformed) {
    struct Case {
        const char* value;
        int want;
    } cases[] = {{"12", 12}, {" -7 ", -7}, {"+3", 3}, {"", 99}, {"abc", 99}, {"12x", 99},
                 {"2147483647", 2147483647}, {"2147483648", 99}, {"0x10", 99}, {"1.5", 99}};
    for (const Case& c : cases) {
        WriteFile(Path("n.ini"), std::string("[S]\nK=") + c.value + "\n");
        EXPECT_EQ(TIniFile(Path("n.ini")).ReadInteger("S", "K", 99), c.want) << "value '" << c.value << "'";
    }
    WriteFile(Path("n.ini"), "[S]\nB=2\nZ=0\nF=2.5\nG=2,5\n");
    TIniFile ini(Path("n.ini"));
    EXPECT_TRUE(ini.ReadBool("S", "B", false));
    EXPECT_FALSE(ini.ReadBool("S", "Z", true));
    EXPECT_TRUE(ini.ReadBool("S", "Missing", true));
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "F", 0), 2.5);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "G", -1), -1);
}

TEST_F(IniFile, WritesThroughATemporaryFileWithTheAskedMode) {
    TIniFile ini(Path("p.ini"));
    ini.SetFileMode(0600);
    ini.WriteString("S", "K", "v");
    ini.UpdateFile();
    EXPECT_EQ(Mode(Path("p.ini")), 0600u);
    // An existing file keeps its mode when none is asked.
    WriteFile(Path("q.ini"), "[S]\nK=1\n");
    chmod(Path("q.ini").c_str(), 0640);
    TIniFile q(Path("q.ini"));
    q.WriteInteger("S", "K", 2);
    q.UpdateFile();
    EXPECT_EQ(Mode(Path("q.ini")), 0640u);
    // No temporary file is left behind.
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(home_)) files += e.is_regular_file();
    EXPECT_EQ(files, 2);
}

TEST_F(IniFile, AFailedWriteRaisesAndLeavesTheOldFile) {
    TIniFile lost(Path("missing/a.ini"));
    lost.WriteInteger("S", "K", 1);
    EXPECT_THROW(lost.UpdateFile(), EInOutError);
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    std::filesystem::create_directory(Path("ro"));
    WriteFile(Path("ro/a.ini"), "[S]\nK=1\n");
    TIniFile ini(Path("ro/a.ini"));
    chmod(Path("ro").c_str(), 0500);
    ini.WriteInteger("S", "K", 2);
    EXPECT_THROW(ini.UpdateFile(), EInOutError);
    chmod(Path("ro").c_str(), 0700);
    EXPECT_EQ(ReadFile(Path("ro/a.ini")), "[S]\nK=1\n");
}

TEST_F(IniFile, AnIndependentReaderSeesTheSameValues) {
    WriteFile(Path("c.ini"), "; other program\n[Other]\nkeep=1\n");
    TIniFile ini(Path("c.ini"));
    ini.WriteString("Norvan", "LogFile2Name", "%mmyyyy%-log.txt");
    ini.WriteString("Norvan", "Query", "a = 'b'; c");
    ini.WriteInteger("RCI", "Port", 1054);
    ini.WriteBool("RCI", "Enabled", true);
    ini.UpdateFile();
    const std::string py =
        "python3 -c \"import configparser,sys; c=configparser.ConfigParser(interpolation=None); "
        "c.optionxform=str; c.read(sys.argv[1]); "
        "print('|'.join([c['Norvan']['LogFile2Name'], c['Norvan']['Query'], c['RCI']['Port'], "
        "c['RCI']['Enabled'], c['Other']['keep']]))\" " + Path("c.ini");
    EXPECT_EQ(Run(py), "%mmyyyy%-log.txt|a = 'b'; c|1054|1|1\n");
    EXPECT_EQ(Run("crudini --get " + Path("c.ini") + " Norvan Query"), "a = 'b'; c\n");
}

// What is no settings file in the place of one - a folder, a FIFO no writer opens, /dev/zero through a
// link, a file larger than any settings file - is reported with the file named, at once and unread (a
// FIFO would hold the program, /dev/zero would fill its memory), never taken for an empty file and then
// written over.
TEST_F(IniFile, WhatIsNoSettingsFileInItsPlaceIsNeverReadOrWrittenOver) {
    std::filesystem::create_directory(Path("folder.ini"));
    const nvtest::UnopenedFifos fifos({Path("pipe.ini")});
    ASSERT_TRUE(fifos.Ok());
    std::filesystem::create_symlink("/dev/zero", Path("zero.ini"));
    WriteFile(Path("huge.ini"), "[S]\nK=1\n" + std::string(16 * 1024 * 1024, ';'));
    const struct {
        const char* name;
        std::string path, why;
    } rows[] = {
        {"folder", Path("folder.ini"), "File \"" + Path("folder.ini") + "\" is not a regular file"},
        {"FIFO", Path("pipe.ini"), "File \"" + Path("pipe.ini") + "\" is not a regular file"},
        {"link to /dev/zero", Path("zero.ini"), "File \"" + Path("zero.ini") + "\" is not a regular file"},
        {"over 16 MB", Path("huge.ini"), "Cannot read file \"" + Path("huge.ini") + "\": it is larger than 16 MB"},
    };
    const auto started = std::chrono::steady_clock::now();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        struct stat before {};
        ::lstat(row.path.c_str(), &before);
        try {
            TIniFile raised(row.path);
            ADD_FAILURE() << "read";
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.what(), row.why);
        }
        TIniFile asEmpty(row.path, TIniFile::TUnreadable::AsEmpty);
        EXPECT_EQ(asEmpty.ReadError(), row.why);
        EXPECT_EQ(asEmpty.ReadInteger("S", "K", 7), 7);
        asEmpty.WriteInteger("S", "K", 2);
        EXPECT_THROW(asEmpty.UpdateFile(), EInOutError);
        TIniFile kept(row.path, TIniFile::TUnreadable::Keep);
        EXPECT_EQ(kept.ReadError(), row.why);
        kept.WriteInteger("S", "K", 2);
        kept.UpdateFile();  // nothing raised, nothing written
        struct stat after {};
        ::lstat(row.path.c_str(), &after);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_size, before.st_size);
    }
    // The rescuer of the FIFO would open it only after 15 seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_TRUE(std::filesystem::is_empty(Path("folder.ini")));

    // A missing file is no error either way, and is created by a write.
    TIniFile missing(Path("new.ini"), TIniFile::TUnreadable::AsEmpty);
    EXPECT_TRUE(missing.ReadError().empty());
    missing.WriteInteger("S", "K", 1);
    missing.UpdateFile();
    EXPECT_EQ(ReadFile(Path("new.ini")), "[S]\nK=1\n");
}

TEST_F(IniFile, AFileThisUserMayNotReadIsNeverWrittenOver) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads files of mode 000 (the service test runs them unprivileged)";
    WriteFile(Path("locked.ini"), "[S]\nK=5\n");
    chmod(Path("locked.ini").c_str(), 0);
    EXPECT_THROW(TIniFile(Path("locked.ini")), EInOutError);
    TIniFile locked(Path("locked.ini"), TIniFile::TUnreadable::AsEmpty);
    EXPECT_NE(locked.ReadError().find("Permission denied"), std::string::npos);
    locked.WriteInteger("S", "K", 1);
    EXPECT_THROW(locked.UpdateFile(), EInOutError);
    chmod(Path("locked.ini").c_str(), 0600);
    EXPECT_EQ(ReadFile(Path("locked.ini")), "[S]\nK=5\n");
}

// Binary bytes (another kind of file, or one damaged beyond repair) are no settings: read as none, and
// the file is never written back with keys appended. Text with bytes above 0x7F, tabs, CR LF and an old
// editor's end-of-file mark is a settings file as before.
TEST_F(IniFile, ABinaryFileIsNoSettingsFileAndIsNeverWrittenOver) {
    static const char junk[] = "\x00\xff\xfe[\x01]\r\n=\x00=x\n[[[\n\x7f\x80junk";
    const std::string bytes = std::string(junk, sizeof junk - 1) + std::string(500, '\xee');
    const std::vector<std::string> rows = {bytes, "[S]\nK=1\n\x01", "[S]\nK=1\x7f\n", "[S]\nK=\x1b[0m\n"};
    for (const std::string& text : rows) {
        SCOPED_TRACE(text.substr(0, 12));
        WriteFile(Path("junk.ini"), text);
        try {
            TIniFile raised(Path("junk.ini"));
            ADD_FAILURE() << "read as settings";
        } catch (const EInOutError& e) {
            EXPECT_NE(std::string(e.what()).find("\"" + Path("junk.ini") + "\": it is not a settings file"), std::string::npos)
                << e.what();
        }
        TIniFile asEmpty(Path("junk.ini"), TIniFile::TUnreadable::AsEmpty);
        EXPECT_FALSE(asEmpty.SectionExists("S"));
        asEmpty.WriteInteger("S", "K", 2);
        EXPECT_THROW(asEmpty.UpdateFile(), EInOutError);
        TIniFile kept(Path("junk.ini"), TIniFile::TUnreadable::Keep);
        EXPECT_EQ(kept.ReadInteger("S", "K", 7), 7);
        EXPECT_FALSE(kept.ReadError().empty());
        kept.WriteInteger("S", "K", 2);
        kept.UpdateFile();  // nothing raised, nothing written
        EXPECT_EQ(ReadFile(Path("junk.ini")), text);
    }
    const std::string text = "; caf\xc3\xa9\r\n[S]\r\nK=\t1\r\nName=\xe9t\xe9\r\n\x1a";
    WriteFile(Path("text.ini"), text);
    const TIniFile ini(Path("text.ini"));
    EXPECT_EQ(ini.ReadInteger("S", "K", 0), 1);
    EXPECT_EQ(ini.ReadString("S", "Name", ""), "\xe9t\xe9");
}

// What a program keeps for its own settings file: a folder in its place reads as empty, and the write of
// its changes leaves it as it is without raising.
TEST_F(IniFile, KeepLeavesAFileThatCannotBeReadWithoutRaising) {
    std::filesystem::create_directory(Path("folder.ini"));
    TIniFile ini(Path("folder.ini"), TIniFile::TUnreadable::Keep);
    EXPECT_EQ(ini.ReadError(), "File \"" + Path("folder.ini") + "\" is not a regular file");
    ini.WriteInteger("S", "K", 1);
    ini.UpdateFile();
    EXPECT_TRUE(std::filesystem::is_directory(Path("folder.ini")));
    EXPECT_TRUE(std::filesystem::is_empty(Path("folder.ini")));

    // A file that can be read is written as ever.
    TIniFile fresh(Path("fresh.ini"), TIniFile::TUnreadable::Keep);
    fresh.WriteInteger("S", "K", 1);
    fresh.UpdateFile();
    EXPECT_EQ(ReadFile(Path("fresh.ini")), "[S]\nK=1\n");
}

TEST_F(IniFile, TextParsedInMemoryReadsAsTheSameFile) {
    WriteFile(Path("a.ini"), kForeign);
    const TIniFile file(Path("a.ini"));
    const TIniFile text = TIniFile::FromText(Path("b.ini"), kForeign);
    EXPECT_EQ(text.Text(), file.Text());
    EXPECT_EQ(text.ReadSections(), file.ReadSections());
    EXPECT_EQ(text.ReadInteger("environ", "fontsize", 0), 9);
    EXPECT_FALSE(std::filesystem::exists(Path("b.ini")));  // nothing read or written
}
