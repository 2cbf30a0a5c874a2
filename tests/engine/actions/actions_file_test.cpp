// actions.lst against files built independently in Python: versions 5 to 7 load field by field, a
// version 7 file is written back byte for byte, versions 5 and 6 are not rewritten, versions 3 and 4
// are converted with a backup; broken files raise their texts and never crash.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/engine/actions_fixture.h"
#include "core/base/atomic_file.h"
#include "core/lists/mail_list.h"
#include "core/base/prompt.h"
#include "engine/actions/actions_list.h"
#include "tests/support/load_error_text.h"
#include "tests/support/temp_home.h"

using namespace nv;
using nvtest::RunActionsFixture;

namespace {

class ActionsFile : public ::testing::Test {
protected:
    nvtest::TempHome home;
    std::string path = home.File("actions.lst");
    TActionsList list;
};

TEST_F(ActionsFile, CurrentVersionsLoadEveryFieldOfEveryKind) {
    for (const char* mode : {"v5", "v6", "v7"}) {
        SCOPED_TRACE(mode);
        const auto fx = RunActionsFixture(mode);
        WriteFileAtomic(path, fx.File);
        TActionsList loaded;
        loaded.LoadActionsFile(path, false);
        nvtest::ExpectProfiles(loaded, fx);
        // Without a stored LastId it is the highest id read.
        EXPECT_EQ(loaded.LastId, fx.LastId);
        // Versions 5 and 6 are read as they are, not rewritten and not backed up.
        EXPECT_EQ(ReadWholeFile(path), fx.File);
        EXPECT_FALSE(FileExists(home.File("actions.~ls")));
    }
}

TEST_F(ActionsFile, Version7IsWrittenBackByteForByteWithMode0600) {
    const auto fx = RunActionsFixture("v7");
    WriteFileAtomic(path, fx.File);
    list.LoadActionsFile(path, false);
    const std::string out = home.File("saved.lst");
    list.SaveActionsFile(out);
    EXPECT_EQ(ReadWholeFile(out), fx.File);
    struct stat st {};
    ASSERT_EQ(::stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // actions keep passwords
}

// A file that other users could read before (created by hand, or by an older program) loses that
// right on the next save; the old file is replaced whole, by a rename, and no temporary file is left.
TEST_F(ActionsFile, SavingOverAReadableFileReplacesItWithMode0600) {
    const auto fx = RunActionsFixture("v7");
    WriteFileAtomic(path, fx.File, 0644, true);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    ASSERT_EQ(before.st_mode & 0777, 0644u);
    list.LoadActionsFile(path, false);
    list.SaveActionsFile(path);
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 0777, 0600u);
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(ReadWholeFile(path), fx.File);
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(home.Path())) ++files;
    EXPECT_EQ(files, 1u);
}

TEST_F(ActionsFile, Version6BecomesVersion7WhenSaved) {
    const auto fx6 = RunActionsFixture("v6");
    const auto fx7 = RunActionsFixture("v7");
    WriteFileAtomic(path, fx6.File);
    list.LoadActionsFile(path, false);
    list.LastId = fx7.LastId;  // the only difference between the two fixtures
    list.SaveActionsFile(path);
    EXPECT_EQ(ReadWholeFile(path), fx7.File);
}

TEST_F(ActionsFile, ProfilesRepeatingANameOrAnIdAreDropped) {
    const auto fx = RunActionsFixture("dups");
    WriteFileAtomic(path, fx.File);
    list.LoadActionsFile(path, false);
    nvtest::ExpectProfiles(list, fx);
    EXPECT_EQ(list.LastId, 7);  // the stored 2 rises to the highest id kept
}

// A file whose LastID is at the top of the id range: new profiles take the lowest ids no profile holds,
// never a negative one, and a save and a load keep every id.
TEST_F(ActionsFile, NewProfilesPastTheTopOfTheIdsTakeTheLowestFreeIdsAndKeepThem) {
    const auto fx = RunActionsFixture("top");
    WriteFileAtomic(path, fx.File);
    list.LoadActionsFile(path, false);
    nvtest::ExpectProfiles(list, fx);
    ASSERT_EQ(list.LastId, INT32_MAX);
    ASSERT_GE(list.AddNew("First new"), 0);
    ASSERT_GE(list.AddNew("Second new"), 0);
    const std::vector<int32_t> ids = {1, INT32_MAX, 3, 2, 4};
    std::vector<int32_t> held;
    for (int i = 0; i < list.Count(); ++i) held.push_back(list.Profiles[static_cast<size_t>(i)]->Id);
    EXPECT_EQ(held, ids);
    EXPECT_EQ(list.LastId, INT32_MAX);
    list.SaveActionsFile(path);
    TActionsList reread;
    reread.LoadActionsFile(path, false);
    held.clear();
    for (int i = 0; i < reread.Count(); ++i) held.push_back(reread.Profiles[static_cast<size_t>(i)]->Id);
    EXPECT_EQ(held, ids);
    EXPECT_EQ(reread.LastId, INT32_MAX);
}

TEST_F(ActionsFile, OldestVersionsAreConvertedWithASilentBackup) {
    for (const char* mode : {"v3", "v4"}) {
        SCOPED_TRACE(mode);
        nvtest::TempHome h;
        const std::string file = h.File("actions.lst");
        const auto fx = RunActionsFixture(mode, 42);
        WriteFileAtomic(file, fx.File);
        // An older backup is kept as it is.
        const bool keepOld = std::string(mode) == "v3";
        if (keepOld) WriteFileAtomic(h.File("actions.~ls"), "older backup");

        // Mail actions take the first mail template's id.
        TMailsList mails;
        TMailRec other, first;
        first.Name = "first";
        first.ID = 42;
        other.Name = "other";
        other.ID = 50;
        mails.Add(first, true);
        mails.Add(other, true);
        MailsList = &mails;
        TActionsList loaded;
        loaded.LoadActionsFile(file, false);
        MailsList = nullptr;
        nvtest::ExpectProfiles(loaded, fx);
        EXPECT_EQ(loaded.LastId, fx.LastId);
        // The first record has bad set 2 and good set 17.
        const TActionsProfile& edge = *loaded.Item(0);
        ASSERT_EQ(edge.BadCount(), 1);
        ASSERT_EQ(edge.GoodCount(), 2);
        EXPECT_EQ(edge.BadAction(0)->Name, "Play sound");
        EXPECT_EQ(edge.GoodAction(0)->Name, "Show popup window");
        EXPECT_EQ(edge.GoodAction(1)->Name, "Send e-mail");

        EXPECT_EQ(ReadWholeFile(h.File("actions.~ls")), keepOld ? "older backup" : fx.File);
        // Beside an older backup the file's own bytes take the next name.
        if (keepOld) {
            EXPECT_EQ(ReadWholeFile(h.File("actions-2.~ls")), fx.File);
        }
        EXPECT_FALSE(FileExists(h.File(keepOld ? "actions-3.~ls" : "actions-2.~ls")));
        // Rewritten as version 7, which reads back the same.
        const std::string rewritten = ReadWholeFile(file);
        ASSERT_GE(rewritten.size(), 2u);
        EXPECT_EQ(rewritten[0], 7);
        EXPECT_EQ(rewritten[1], 0);
        TActionsList again;
        again.LoadActionsFile(file, false);
        nvtest::ExpectProfiles(again, fx);
        again.SaveActionsFile(h.File("again.lst"));
        EXPECT_EQ(ReadWholeFile(h.File("again.lst")), rewritten);
    }
}

// An old file whose backup copy cannot be kept (every name holds other bytes) is not converted: the load
// raises nothing, the profiles read are in use, the file stays byte for byte and the load's note says
// why; the first save over the file keeps its bytes beside it, its line saying it was saved in the
// current format (the file is not damaged).
TEST_F(ActionsFile, AnOldFileWithoutABackupCopyIsUsedUnconverted) {
    const auto fx = RunActionsFixture("v4", 0);
    WriteFileAtomic(path, fx.File);
    WriteFileAtomic(home.File("actions.~ls"), "taken");
    for (int n = 2; n <= 99; ++n) WriteFileAtomic(home.File("actions-" + std::to_string(n) + ".~ls"), "taken");
    TActionsList loaded;
    ASSERT_NO_THROW(loaded.LoadActionsFile(path, false));
    EXPECT_EQ(UnconvertedNote(path), "The file \"" + path + "\" was not converted: no backup copy of it could be kept (the names " +
                                         home.File("actions.~ls") + " to " + home.File("actions-99.~ls") +
                                         " are taken)\r\nThe list is used as the file holds it; the next save keeps its bytes beside it.");
    EXPECT_TRUE(ListReadInPart(path));
    EXPECT_FALSE(ListDamaged(path));
    EXPECT_EQ(ReadWholeFile(path), fx.File);
    nvtest::ExpectProfiles(loaded, fx);
    std::vector<std::string> logged;
    const auto before = SetDamagedListLog([&logged](const std::string& line) { logged.push_back(line); });
    loaded.SaveActionsFile(path);
    SetDamagedListLog(before);
    EXPECT_EQ(ReadWholeFile(home.File("actions.damaged.~nv")), fx.File);
    EXPECT_EQ(logged, std::vector<std::string>{"The list file \"" + path + "\" was saved in the current format; its former bytes are kept in \"" +
                                               home.File("actions.damaged.~nv") + "\""});
    EXPECT_EQ(ReadWholeFile(path)[0], 7);
    EXPECT_FALSE(ListReadInPart(path));
}

TEST_F(ActionsFile, OldestVersionWithoutMailTemplatesGivesMailTemplate0) {
    const auto fx = RunActionsFixture("v4", 0);
    WriteFileAtomic(path, fx.File);
    TMailsList empty;
    MailsList = &empty;
    list.LoadActionsFile(path, false);
    MailsList = nullptr;
    nvtest::ExpectProfiles(list, fx);
}

TEST_F(ActionsFile, InteractiveConversionAsksAndCopiesWhereChosen) {
    const auto fx = RunActionsFixture("v4");
    struct Case {
        int answer;
        std::string chosen;  // empty: the dialog is cancelled
        bool copied;
    };
    for (const Case& c : {Case{mrYes, "mine.bak", true}, Case{mrYes, "", false}, Case{mrNo, "x.bak", false}}) {
        SCOPED_TRACE(c.answer);
        WriteFileAtomic(path, fx.File);
        ScriptedPrompt prompt;
        prompt.answers = {c.answer};
        prompt.saveAnswers = {c.chosen.empty() ? "" : home.File(c.chosen)};
        SetPrompt(&prompt);
        TActionsList loaded;
        loaded.LoadActionsFile(path, true);
        SetPrompt(nullptr);
        ASSERT_EQ(prompt.asked.size(), 1u);
        EXPECT_EQ(prompt.asked[0].text,
                  "File " + path + " will be converted into the new format.\r\nDo you want to create a backup copy?");
        if (c.answer == mrYes) {
            ASSERT_EQ(prompt.saveRequests.size(), 1u);
            EXPECT_EQ(prompt.saveRequests[0].fileName, home.File("actions.~ls"));
            EXPECT_EQ(prompt.saveRequests[0].filter, "*.~ls|*.~ls|All files (*.*)|*.*");
            EXPECT_TRUE(prompt.saveRequests[0].overwritePrompt);
        }
        if (c.copied) {
            EXPECT_EQ(ReadWholeFile(home.File(c.chosen)), fx.File);
        } else if (!c.chosen.empty()) {
            EXPECT_FALSE(FileExists(home.File(c.chosen)));
        }
        EXPECT_FALSE(FileExists(home.File("actions.~ls")));
        EXPECT_EQ(ReadWholeFile(path)[0], 7);  // converted in every case
        nvtest::ExpectProfiles(loaded, fx);
    }
}

TEST_F(ActionsFile, BrokenFilesRaiseTheirTextsAndKeepWhatWasReadWhole) {
    const auto fx = RunActionsFixture("v7");
    std::string unknownKind = fx.File;
    // The first action's id byte sits after the header (8), the name (4 + 8 bytes of "Alpha é"),
    // the id, the reserved bytes and both counts.
    const size_t firstAction = 8 + 4 + std::string("Alpha \u00e9").size() + 4 + 16 + 8;
    ASSERT_EQ(unknownKind[firstAction], 0);
    unknownKind[firstAction] = 25;
    std::string longString = fx.File;
    longString[10] = '\x01';  // the first name's length grows above 65535
    // The count (bytes 2 and 3) announcing one profile more than the file holds, and one fewer.
    ASSERT_LT(static_cast<uint8_t>(fx.File[2]), 0xFF);
    std::string moreAnnounced = fx.File;
    moreAnnounced[2] = static_cast<char>(moreAnnounced[2] + 1);
    std::string fewerAnnounced = fx.File;
    fewerAnnounced[2] = static_cast<char>(fewerAnnounced[2] - 1);
    struct Case {
        std::string name, bytes, message;  // message empty: the load raises nothing, its note says what was read
        size_t read = 0;  // the profiles read whole before the fault, which then replace the list
    };
    const Case cases[] = {
        {"empty", "", "Cannot read alert profiles. File may be corrupted"},
        {"version 2", std::string("\x02\x00\x00\x00", 4), "Unknown file version"},
        {"version 8", std::string("\x08\x00\x00\x00\x00\x00\x00\x00", 8), "Unknown file version"},
        {"unknown kind", unknownKind, "Unknown action method. File may be corrupted"},
        {"long string", longString, "String is too long. File may be corrupt."},
        {"cut short", fx.File.substr(0, fx.File.size() - 3), "Unexpected end of file.", fx.Profiles.size() - 1},
        // The file ends before a profile it announces, as a file cut between two profiles does.
        {"one more announced", moreAnnounced, "Unexpected end of file.", fx.Profiles.size()},
        // Every profile announced is there: the counted profiles are read without an error.
        {"one fewer announced", fewerAnnounced, "", fx.Profiles.size() - 1},
        {"a byte after the profiles", fx.File + std::string(1, '\0'), "", fx.Profiles.size()},
    };
    ASSERT_GE(fx.Profiles.size(), 2u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list.Clear();
        list.AddNew("kept");
        WriteFileAtomic(path, c.bytes);
        try {
            list.LoadActionsFile(path, false);
            EXPECT_EQ(c.message, "") << "no exception";
            EXPECT_NE(ReadInPartNote(path).find("\r\nRead: " + std::to_string(c.read) + " of " + std::to_string(c.read) +
                                                " records, the first "),
                      std::string::npos)
                << ReadInPartNote(path);
        } catch (const std::exception& e) {
            EXPECT_EQ(nvtest::FixedLoadText(e.what()), c.message);
            EXPECT_NE(c.message, "");
        }
        if (c.read == 0) {
            // Nothing read whole: the list stays as it was.
            ASSERT_EQ(list.Count(), 1);
            EXPECT_EQ(list.Item(0)->Name, "kept");
        } else {
            ASSERT_EQ(list.Count(), static_cast<int>(c.read));
            for (size_t i = 0; i < c.read; ++i) EXPECT_EQ(list.Item(static_cast<int>(i))->Name, fx.Profiles[i].Name);
        }
    }
    list.Clear();
    list.AddNew("kept");
    EXPECT_THROW(list.LoadActionsFile(home.File("missing.lst"), false), EInOutError);
    EXPECT_EQ(list.Count(), 1);
}

TEST_F(ActionsFile, EveryTruncationOrFlippedByteIsRefusedOrLoadedWithoutCrashing) {
    for (const std::string mode : {"dups", "v4", "v7"}) {
        SCOPED_TRACE(mode);
        const auto fx = RunActionsFixture(mode);
        const bool legacy = mode == "v4";
        for (size_t len = 0; len < fx.File.size(); ++len) {
            auto s = TFileStreamEx::FromBytes(fx.File.substr(0, len));
            TActionsList loaded;
            try {
                loaded.LoadFromStream(s);
                // The oldest layout has no count: a file cut between two records is a shorter list.
                EXPECT_TRUE(legacy) << "length " << len;
            } catch (const std::exception&) {
            }
        }
        for (size_t i = 0; i < fx.File.size(); ++i) {
            std::string bytes = fx.File;
            bytes[i] = static_cast<char>(bytes[i] ^ 0xA5);
            auto s = TFileStreamEx::FromBytes(bytes);
            TActionsList loaded;
            try {
                loaded.LoadFromStream(s);
            } catch (const std::exception&) {
            }
        }
    }
}

}  // namespace
