// The setup script reader: which lines become entries, the component sections, the folder macros, the
// entry limit, and what each operation does in either mode.
#include <gtest/gtest.h>

#include <string>

#include "setup/install/setup_script.h"

using nv::setup::ExpandSetupMacros;
using nv::setup::SetupCommandWords;
using nv::setup::SetupEntryAction;
using nv::setup::SetupScript;
using nv::setup::TSetupAction;
using nv::setup::TSetupEntry;

namespace {

// Both folders end in a slash because a macro stands directly before the name that follows it:
// %DESTDIR%norvan becomes /opt/nv dest/norvan. The blank in this one is needed by the command test
// below, which would prove nothing about word splitting without it.
const std::string kDest = "/opt/nv dest/";
const std::string kSrc = "/media/cd/";

// Each entry as "<op>|<argument>|<component>".
std::vector<std::string> Read(const std::string& text) {
    std::vector<std::string> out;
    // Component 99 marks an entry read before any valid section line. The count of 1 turns the
    // operation character into text before the rest is appended.
    for (const TSetupEntry& e : SetupScript(text, kDest, kSrc))
        out.push_back(std::string(1, e.Operation) + "|" + e.Argument + "|" + std::to_string(e.Component));
    return out;
}

// Three characters are the least an entry needs: operation, separator, argument. Trimming applies
// to the whole line and not to the argument, so "[3 x" gives operation "[", drops the "3" as
// separator and keeps " x" with its blank. A section number must be a number throughout: "[4a]"
// leaves component 3 in force.
TEST(SetupScriptReader, LinesSectionsAndComponentNumbers) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> entries;
    } cases[] = {
        {"short lines and comments are skipped, blanks trimmed",
         "ab\n\n;1 commented\n   ; 1 indented comment\n  1 file  \n\t1 tabbed\r\n1 x\n",
         {"1|file|99", "1|tabbed|99", "1|x|99"}},
        {"entries before the first section always run", "1 a\n[3]\n1 b\n", {"1|a|99", "1|b|3"}},
        {"a section whose text is no number keeps the number before it", "[3]\n1 a\n[x]\n1 b\n[4a]\n1 c\n",
         {"1|a|3", "1|b|3", "1|c|3"}},
        {"a section line is not an entry even when it looks like one", "[0]\n[6]\n1 a\n", {"1|a|6"}},
        {"a line starting with [ but not ending with ] is an entry", "[3 x\n", {"[| x|99"}},
        {"the second character is a separator of any kind", "1:a\nD-Logs\nRxcmd\n",
         {"1|a|99", "D|Logs|99", "R|cmd|99"}},
        {"unknown operations are read and later do nothing", "X something\n", {"X|something|99"}},
        {"a three-character line gives a one-character argument", "1 a\n", {"1|a|99"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Read(c.text), c.entries) << c.what;
}

TEST(SetupScriptReader, TakesTheFirst255EntriesOfALongerScript) {
    std::string text = "[1]\n";
    // A [2] line follows every 50th entry, so f51 onwards belong to component 2. Section lines
    // must not use up the limit: if they did, the 255th line, f250, would be the last one taken.
    for (int i = 1; i <= 300; ++i) text += "1 f" + std::to_string(i) + (i % 50 == 0 ? "\n[2]\n" : "\n");
    const auto entries = SetupScript(text, kDest, kSrc);
    // Stops the test on a wrong count, since front() and back() on an empty list are undefined.
    ASSERT_EQ(entries.size(), 255u);
    EXPECT_EQ(entries.front().Argument, "f1");
    EXPECT_EQ(entries.back().Argument, "f255");
    EXPECT_EQ(entries.back().Component, 2);
}

TEST(SetupScriptMacros, EveryOccurrenceInAnyCaseIsReplacedOnce) {
    struct Case {
        std::string text, dest, src, expected;
    } cases[] = {
        {"%DESTDIR%norvan /x", "/d/", "/s/", "/d/norvan /x"},
        {"%destdir%a %SrcDir%b %DESTdir%c", "/d/", "/s/", "/d/a /s/b /d/c"},
        {"no macros", "/d/", "/s/", "no macros"},
        {"%DESTDIR", "/d/", "/s/", "%DESTDIR"},
        // Folders that hold macro texts are put in as they are, not expanded again.
        {"%DESTDIR%x %SRCDIR%y", "/a%SRCDIR%/", "/b%DESTDIR%/", "/a%SRCDIR%/x /b%DESTDIR%/y"},
        {"%SRCDIR%%SRCDIR%", "/d/", "/%SRCDIR%/", "/%SRCDIR%//%SRCDIR%/"},
    };
    // The last row shows why inserted text must not be searched again: a folder containing its own
    // macro would be expanded without end.
    for (const auto& c : cases) EXPECT_EQ(ExpandSetupMacros(c.text, c.dest, c.src), c.expected) << c.text;
    // The reader replaces them in every entry's argument.
    EXPECT_EQ(Read("R %DestDir%norvan %srcdir%x\n"), std::vector<std::string>{"R|/opt/nv dest/norvan /media/cd/x|99"});
}

// Splitting has to work on the text with its macros still in place. Once expanded, "/opt/nv
// dest/norvan /installservice" would fall into three words instead of two.
TEST(SetupScriptMacros, CommandsAreSplitBeforeTheFoldersGoIn) {
    // A destination with a blank stays one word; quoting in the script still groups words.
    EXPECT_EQ(SetupCommandWords("%DESTDIR%norvan /installservice", kDest, kSrc),
              (std::vector<std::string>{"/opt/nv dest/norvan", "/installservice"}));
    // The quotes group "%SRCDIR%a b" into one word and are themselves dropped.
    EXPECT_EQ(SetupCommandWords("cp \"%SRCDIR%a b\" %DESTDIR%", kDest, kSrc),
              (std::vector<std::string>{"cp", "/media/cd/a b", "/opt/nv dest/"}));
}

TEST(SetupScriptOperations, WhatEachOperationDoesInEitherMode) {
    using A = TSetupAction;
    // Whether the target exists changes the outcome just for '0' in an upgrade, which keeps the
    // file already there. Operation letters are case-sensitive: 'd' and 'i' do nothing, unlike 'D'
    // and 'I'.
    struct Case {
        char op;
        bool exists;
        A install, upgrade;
    } cases[] = {
        {'0', false, A::Copy, A::Copy},       {'0', true, A::Copy, A::None},
        {'1', false, A::Copy, A::Copy},       {'1', true, A::Copy, A::Copy},
        {'2', false, A::None, A::Copy},       {'2', true, A::None, A::Copy},
        {'D', false, A::MakeFolder, A::MakeFolder},
        {'I', false, A::Run, A::None},        {'R', false, A::Run, A::Run},
        {'U', false, A::None, A::Run},        {'d', false, A::None, A::None},
        {'X', false, A::None, A::None},       {'i', false, A::None, A::None},
    };
    for (const auto& c : cases) {
        // Mode 0 is an installation and mode 1 an upgrade.
        EXPECT_EQ(SetupEntryAction(c.op, 0, c.exists), c.install) << c.op << " exists " << c.exists;
        EXPECT_EQ(SetupEntryAction(c.op, 1, c.exists), c.upgrade) << c.op << " exists " << c.exists;
    }
}

}  // namespace
