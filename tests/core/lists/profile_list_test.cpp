#include "core/lists/profile_list.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/base/atomic_file.h"
#include "core/base/prompt.h"
#include "core/files/test_list_file.h"
#include "core/model/folders_list.h"
#include "core/model/test_list.h"
#include "tests/support/load_error_text.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

using namespace nv;

namespace {

struct ProbeRec {
    int32_t ID = 0;
    std::string Name;
    int32_t Value = 0;
};

TListFileFormat ProbeFormat() {
    TListFileFormat f;
    f.signature = "YqNvProbe";
    f.currentVersion = 7;
    f.lowestVersion = 5;
    f.lastIdFromVersion = 7;
    f.key = "K3y!";
    f.wrongSignatureText = "File is corrupt, or is not a probe file";
    f.tooFewRecordsText = "Cannot read probe list. File may be corrupt";
    return f;
}

class ProbeList : public TProfileList<ProbeRec> {
public:
    ProbeList() : TProfileList(ProbeFormat()) {}
protected:
    void ReadRecord(TFileStreamEx& s, ProbeRec& r, uint16_t) override {
        r.ID = s.ReadInt32();
        r.Name = s.ReadString();
        r.Value = s.ReadInt32();
    }
    void WriteRecord(TFileStreamEx& s, const ProbeRec& r) const override {
        s.WriteInt32(r.ID);
        s.WriteString(r.Name);
        s.WriteInt32(r.Value);
    }
};

// Builds a list file with Python's struct, independently of our writer.
// lastId: the LastID stored (a Python expression); empty, the highest id of the records.
std::string PythonListFile(const std::string& records, int version = 7, int count = -1, const char* sig = "YqNvProbe",
                           const std::string& lastId = "") {
    const std::string code = R"(
import struct, sys
key = b"K3y!"
def ks(text, k):
    b = text.encode()
    out = bytes(c ^ k[(i + 1) % len(k)] for i, c in enumerate(b)) if k else b
    return struct.pack("<i", len(b)) + out
recs = )" + records + R"(
version = )" + std::to_string(version) + R"(
count = )" + std::to_string(count) + R"(
if count < 0: count = len(recs)
data = ks(")" + sig + R"(", b"") + struct.pack("<Hi", version, count)
if version >= 7: data += struct.pack("<i", )" + (lastId.empty() ? "max([r[0] for r in recs] + [0])" : lastId) + R"()
for (i, n, v) in recs:
    data += struct.pack("<i", i) + ks(n, key) + struct.pack("<i", v)
sys.stdout.write(data.hex())
)";
    const std::string hex = nvtest::RunPython(code);
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

}  // namespace

TEST(KeyedStream, ScramblesFromTheSecondKeyByte) {
    struct Case { std::string key; std::string text; } cases[] = {
        {"", "plain text"}, {"k", "abc"}, {std::string(57, 'x') + "", std::string(57, 'q')},
        {"ALgbVivHN8amEpLAErXIDljqhbnKyUEGZXWQs65m3hngapyNcJnEGyqP5", std::string(57, '\x01')},
    };
    for (const auto& c : cases) {
        auto s = TFileStreamEx::InMemory();
        s.key = c.key;
        s.WriteString(c.text);
        const std::string& b = s.Bytes();
        ASSERT_EQ(b.size(), 4 + c.text.size());
        for (size_t k = 0; k < c.text.size(); ++k) {
            const char expect = c.key.empty() ? c.text[k] : static_cast<char>(c.text[k] ^ c.key[(k + 1) % c.key.size()]);
            ASSERT_EQ(b[4 + k], expect) << "byte " << k;
        }
        s.Seek(0);
        EXPECT_EQ(s.ReadString(), c.text);
    }
}

TEST(KeyedStream, LengthLimitsAndTruncation) {
    auto lenOnly = [](int32_t len, const std::string& tail) {
        auto s = TFileStreamEx::InMemory();
        s.WriteInt32(len);
        s.WriteRaw(tail);
        s.Seek(0);
        return TFileStreamEx::FromBytes(s.Bytes());
    };
    auto ok = lenOnly(65535, std::string(65535, 'a'));
    EXPECT_EQ(ok.ReadString().size(), 65535u);
    auto tooLong = lenOnly(65536, std::string(65536, 'a'));
    try {
        tooLong.ReadString();
        FAIL();
    } catch (const EStreamError& e) {
        EXPECT_STREQ(e.what(), "String is too long. File may be corrupt.");
    }
    auto negative = lenOnly(-1, "\x07");
    EXPECT_EQ(negative.ReadString(), "");
    EXPECT_EQ(negative.ReadByte(), 7);
    auto shortLen = TFileStreamEx::FromBytes(std::string("\x03\x00", 2));
    try {
        shortLen.ReadString();
        FAIL();
    } catch (const EStreamUnexpectedEnd& e) {
        EXPECT_STREQ(e.what(), "Unexpected end of file.");
    }
    auto shortBody = lenOnly(10, "abc");
    EXPECT_THROW(shortBody.ReadString(), EStreamUnexpectedEnd);
    auto w = TFileStreamEx::InMemory();
    EXPECT_THROW(w.WriteString(std::string(65536, 'a')), EStreamError);
}

TEST(ProfileList, ReadsAFileBuiltByPython) {
    nvtest::TempHome home;
    const std::string path = home.File("probe.lst");
    WriteFileAtomic(path, PythonListFile("[(3, 'alpha', 10), (9, 'Beta', 20), (4, 'ALPHA', 30), (3, 'gamma', 40)]"));
    ProbeList list;
    list.LoadFromFile(path);
    ASSERT_EQ(list.Count(), 2);  // a name differing only in case and a repeated id are dropped
    EXPECT_EQ(list.Item(1)->Name, "Beta");
    EXPECT_EQ(list.FindByName("BETA")->Value, 20);
    EXPECT_EQ(list.LastID, 9);
    ProbeRec r;
    r.Name = "delta";
    EXPECT_EQ(list.Add(r, false), 2);
    EXPECT_EQ(list.Item(2)->ID, 10);

    // Our writer produces the same bytes as the independent builder for the same records.
    const std::string two = PythonListFile("[(3, 'alpha', 10), (9, 'Beta', 20)]");
    WriteFileAtomic(path, two);
    ProbeList reread;
    reread.LoadFromFile(path);
    reread.SaveToFile(path);
    EXPECT_EQ(ReadWholeFile(path), two);
}

// Lists whose stored LastID is at the top of the id range or below 0 (Python's struct): every profile
// added gets an id above 0 that no other record holds, the lowest free one, and never a negative one;
// what is saved loads again with every id, and LastID stays where it was.
TEST(ProfileList, NewIdsPastTheTopOfTheRangeTakeTheLowestFreeIdAndSurviveASave) {
    nvtest::TempHome home;
    const std::string path = home.File("probe.lst");
    const struct {
        const char* records;
        const char* lastId;
        std::vector<int32_t> newIds;
        int32_t lastAfter;
    } cases[] = {
        {"[(1, 'a', 0), (2, 'b', 0), (4, 'c', 0), (0x7FFFFFFF, 'top', 0)]", "0x7FFFFFFF", {3, 5, 6}, INT32_MAX},
        {"[(3, 'a', 0)]", "0x7FFFFFFF", {1, 2, 4}, INT32_MAX},           // no record holds the top id itself
        {"[(0x7FFFFFFE, 'a', 0)]", "0x7FFFFFFE", {INT32_MAX, 1, 2}, INT32_MAX},  // the top id is still given once
        {"[(-5, 'a', 0)]", "-1", {1, 2, 3}, -1},                         // a damaged count below 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.records);
        WriteFileAtomic(path, PythonListFile(c.records, 7, -1, "YqNvProbe", c.lastId));
        ProbeList list;
        list.LoadFromFile(path);
        std::vector<int32_t> held;
        for (int i = 0; i < list.Count(); ++i) held.push_back(list.Item(i)->ID);
        std::vector<int32_t> given;
        for (size_t n = 0; n < c.newIds.size(); ++n) {
            ProbeRec r;
            r.Name = "new" + std::to_string(n);
            ASSERT_GE(list.Add(r, false), 0);
            given.push_back(list.Item(list.Count() - 1)->ID);
        }
        EXPECT_EQ(given, c.newIds);
        EXPECT_EQ(list.LastID, c.lastAfter);
        held.insert(held.end(), given.begin(), given.end());

        list.SaveToFile(path);
        ProbeList reread;
        reread.LoadFromFile(path);
        EXPECT_FALSE(ListReadInPart(path));
        std::vector<int32_t> reloaded;
        for (int i = 0; i < reread.Count(); ++i) reloaded.push_back(reread.Item(i)->ID);
        EXPECT_EQ(reloaded, held);
        // A load raises LastID to the highest id read.
        EXPECT_EQ(reread.LastID, std::max(c.lastAfter, *std::max_element(held.begin(), held.end())));
    }
}

// The frame's outcomes, over files built by Python: a header error loads nothing; records the count
// announces that the file does not give (it ends first, or a record is cut) raise the list's text or the
// record's own error after what was read; a count below the records, bytes after the counted ones, or a
// count of 0 or below with records after it load without an error, noted with what was read.
TEST(ProfileList, FrameFailures) {
    nvtest::TempHome home;
    const std::string path = home.File("probe.lst");
    const std::string three = "[(1, 'a', 1), (2, 'b', 2), (3, 'c', 3)]";
    const std::string tail("\x07\x00\x00\x00tail", 8);
    const std::string whole3 = PythonListFile(three);
    const std::string n3 = std::to_string(whole3.size());
    // Each record: an id, a one-letter keyed string and a value, 13 bytes.
    const std::string cut3 = whole3.substr(0, whole3.size() - 2);  // inside the third record's value
    const std::string minus1 = PythonListFile(three, 7, 0).replace(15, 4, std::string(4, '\xFF'));
    ASSERT_EQ(minus1.substr(0, 15), whole3.substr(0, 15));  // the count follows the 13-byte signature and the version
    const std::string notRead = ". Not read: the rest of the file; the next save keeps its bytes beside it.";
    const std::string keeps = ". The next save keeps its bytes beside it.";
    struct Case {
        const char* what;
        std::string bytes;
        std::string message;  // the error's fixed text; empty: none raised
        int loaded;
        std::string read;  // what the error or the note says was read; empty: the file was read whole
    } cases[] = {
        {"other signature", PythonListFile("[(1, 'a', 1)]", 7, -1, "YqNvOther"), "File is corrupt, or is not a probe file", 0, ""},
        {"version 4", PythonListFile("[(1, 'a', 1)]", 4), "Unsupported file version, please download the latest version of Norvane", 0, ""},
        {"version 8", PythonListFile("[(1, 'a', 1)]", 8), "Unsupported file version, please download the latest version of Norvane", 0, ""},
        {"read whole", whole3, "", 3, ""},
        {"count 10 holding 3", PythonListFile(three, 7, 10), "Cannot read probe list. File may be corrupt", 3,
         "\r\nRead: all " + n3 + " bytes of the file, which hold 3 of the 10 records it announces" + keeps},
        {"cut inside the third", cut3, "Unexpected end of file.", 2,
         "\r\nRead: 2 of 3 records, the first " + std::to_string(whole3.size() - 13) + " of " +
             std::to_string(cut3.size()) + " bytes" + notRead},
        {"count 2 holding 3", PythonListFile(three, 7, 2), "", 2,
         "\r\nRead: 2 of 2 records, the first " + std::to_string(whole3.size() - 13) + " of " + n3 + " bytes" + notRead},
        {"bytes after the records", whole3 + tail, "", 3,
         "\r\nRead: 3 of 3 records, the first " + n3 + " of " + std::to_string(whole3.size() + tail.size()) + " bytes" + notRead},
        {"count 0 with records after it", PythonListFile(three, 7, 0), "", 0,
         "\r\nRead: no record of the file's " + n3 + " bytes" + notRead},
        {"count -1", minus1, "", 3,
         "\r\nRead: 3 records of a file whose header announces -1 records, all " + n3 + " bytes of it" + keeps},
        {"count -1, the third cut", minus1.substr(0, minus1.size() - 2), "", 2,
         "\r\nUnexpected end of file.\r\nRead: 2 records of a file whose header announces -1 records, the first " +
             std::to_string(whole3.size() - 13) + " of " + std::to_string(whole3.size() - 2) + " bytes" + notRead},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileAtomic(path, c.bytes);
        ProbeList list;
        std::string message;
        try {
            list.LoadFromFile(path);
        } catch (const EInOutError& e) {  // the stream's errors among them
            message = e.what();
        }
        EXPECT_EQ(nvtest::FixedLoadText(message), c.message);
        EXPECT_EQ(list.Count(), c.loaded);
        if (c.message.empty()) {
            EXPECT_EQ(ReadInPartNote(path), c.read);
            EXPECT_EQ(ListReadInPart(path), !c.read.empty());
        } else if (!c.read.empty()) {
            EXPECT_EQ(message, c.message + c.read);
        }
    }
}

TEST(ProfileList, FailedSaveKeepsTheOldFile) {
    nvtest::TempHome home;
    const std::string path = home.File("probe.lst");
    WriteFileAtomic(path, "old contents");
    ProbeList list;
    ProbeRec r;
    r.Name = std::string(70000, 'n');
    list.Add(r, false);
    EXPECT_THROW(list.SaveToFile(path), EStreamError);
    EXPECT_EQ(ReadWholeFile(path), "old contents");
}

TEST(BackupCopy, AsksOrCopiesSilentlyWithoutOverwriting) {
    nvtest::TempHome home;
    const std::string file = home.File("schedule.lst");
    // Silently, each file's bytes are kept: an older backup is never overwritten, and bytes kept already
    // are not copied again.
    const struct {
        const char* bytes;
        const char* copy;
    } silent[] = {{"v5", "schedule.~ls"}, {"v6", "schedule-2.~ls"}, {"v5", "schedule.~ls"}, {"v6", "schedule-2.~ls"},
                  {"v4", "schedule-3.~ls"}};
    for (const auto& c : silent) {
        WriteFileAtomic(file, c.bytes);
        OfferBackupCopy(file, ".~ls", false);
        EXPECT_EQ(ReadWholeFile(home.File(c.copy)), c.bytes) << c.bytes;
    }
    EXPECT_EQ(ReadWholeFile(home.File("schedule.~ls")), "v5");
    EXPECT_FALSE(FileExists(home.File("schedule-4.~ls")));
    // Every name taken by other bytes: no copy, and the caller is told so (it must not convert).
    for (int n = 4; n <= 99; ++n) WriteFileAtomic(home.File("schedule-" + std::to_string(n) + ".~ls"), "other");
    WriteFileAtomic(file, "v3");
    try {
        OfferBackupCopy(file, ".~ls", false);
        ADD_FAILURE() << "no exception";
    } catch (const EInOutError& e) {
        EXPECT_STREQ(e.what(), ("The file \"" + file + "\" was not converted: no backup copy of it could be kept (the names " +
                                home.File("schedule.~ls") + " to " + home.File("schedule-99.~ls") + " are taken)")
                                   .c_str());
    }
    EXPECT_FALSE(FileExists(home.File("schedule-100.~ls")));
    WriteFileAtomic(file, "v6");

    ScriptedPrompt prompt;
    prompt.answers = {mrYes};
    prompt.saveAnswers = {home.File("chosen.bak")};
    SetPrompt(&prompt);
    OfferBackupCopy(file, ".~ls", true);
    SetPrompt(nullptr);
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].text, "File " + file + " will be converted into the new format.\r\nDo you want to create a backup copy?");
    EXPECT_EQ(prompt.saveRequests[0].fileName, home.File("schedule.~ls"));
    EXPECT_EQ(prompt.saveRequests[0].filter, "*.~ls|*.~ls|All files (*.*)|*.*");
    EXPECT_EQ(prompt.saveRequests[0].defaultExt, "~ls");
    EXPECT_EQ(ReadWholeFile(home.File("chosen.bak")), "v6");

    // The operator's No or a cancelled dialog is a conversion without a copy; a chosen copy that cannot
    // be written refuses the conversion.
    prompt.answers = {mrNo, mrYes, mrYes};
    prompt.saveAnswers = {"", home.File("no such folder/x.~ls")};
    SetPrompt(&prompt);
    EXPECT_NO_THROW(OfferBackupCopy(file, ".~ls", true));
    EXPECT_NO_THROW(OfferBackupCopy(file, ".~ls", true));
    EXPECT_THROW(OfferBackupCopy(file, ".~ls", true), EInOutError);
    SetPrompt(nullptr);
    EXPECT_EQ(prompt.asked.size(), 4u);
}

// A test list of an older version (written by the Python fixture) beside an operator's older backup
// under the backup's name: the older backup stays, the list's own bytes are kept under the next name and
// the list is converted. With no name left the list is loaded unconverted, the load's note saying why.
TEST(BackupCopy, AnOlderTestListKeepsItsBytesBesideAnOlderBackup) {
    nvtest::TempHome home;
    const std::string path = home.File("watch.nvl");
    const auto generate = [&](const char* version) {
        nvtest::RunTool(std::string("python3 ") + NV_SOURCE_DIR + "/tests/support/test_list_fixture.py '" + path + "' " + version);
        return ReadWholeFile(path);
    };
    const std::string v7 = generate("7");
    WriteFileAtomic(home.File("watch.~nv"), "the operator's older backup");
    TFoldersList folders;
    TTestList tests;
    LoadTestListFile(path, folders, tests, false);
    EXPECT_GT(tests.Count(), 0);
    EXPECT_EQ(ReadWholeFile(home.File("watch.~nv")), "the operator's older backup");
    EXPECT_EQ(ReadWholeFile(home.File("watch-2.~nv")), v7);
    EXPECT_NE(ReadWholeFile(path), v7);  // converted

    for (int n = 2; n <= 99; ++n) WriteFileAtomic(home.File("watch-" + std::to_string(n) + ".~nv"), "taken");
    const std::string v6 = generate("6");
    TFoldersList f2;
    TTestList t2;
    const std::string note = LoadTestListFile(path, f2, t2, false);
    EXPECT_EQ(note.rfind("The file \"" + path + "\" was not converted: no backup copy of it could be kept", 0), 0u)
        << note;
    EXPECT_EQ(t2.Count(), tests.Count());
    EXPECT_EQ(ReadWholeFile(path), v6);
}
