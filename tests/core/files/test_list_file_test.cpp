// Test-list files built by a Python struct generator (versions 5 to 8 and the legacy records) read
// and compared field by field; the current version written back byte for byte; conversion with a
// backup; the failure texts; damaged files leave what was read before the fault and never crash.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/files/damaged_list_file.h"
#include "core/files/list_file_stream.h"
#include "core/lists/profile_list.h"
#include "core/base/prompt.h"
#include "core/model/test_classes.h"
#include "core/files/test_list_file.h"
#include "core/model/test_settings.h"
#include "core/base/atomic_file.h"
#include "tests/support/nvl_reader.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

using namespace nv;

namespace {

std::string FromHex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << bytes;
}

struct Expect {
    char what;  // L, D, T, P
    int index = 0;
    std::string name, kind, value;
};

// Runs the generator for a version ("5".."8", "legacy") into path; returns the expectations.
std::vector<Expect> Generate(const std::string& path, const std::string& mode) {
    const std::string out = nvtest::RunTool(std::string("python3 ") + NV_SOURCE_DIR +
                                            "/tests/support/test_list_fixture.py '" + path + "' " + mode);
    std::vector<Expect> v;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        Expect e;
        ls >> e.what;
        if (e.what == 'L') {
            ls >> e.name >> e.value;
        } else {
            ls >> e.index >> e.name >> e.kind >> e.value;
        }
        v.push_back(e);
    }
    return v;
}

using IntOf = std::function<int64_t(const TCustomTest&)>;
using FloatOf = std::function<double(const TCustomTest&)>;
using TextOf = std::function<std::string(const TCustomTest&)>;

const std::map<std::string, IntOf>& TestInts() {
    static const std::map<std::string, IntOf> m = {
        {"Method", [](const TCustomTest& t) { return t.GetMethodId(); }},
        {"PrivLogMode", [](const TCustomTest& t) { return t.PrivLogMode; }},
        {"ScheduleId", [](const TCustomTest& t) { return t.ScheduleId; }},
        {"AlertProfileId", [](const TCustomTest& t) { return t.AlertProfileId; }},
        {"ReportExclusion", [](const TCustomTest& t) { return t.ReportExclusion; }},
        {"TestId", [](const TCustomTest& t) { return t.TestId; }},
        {"FolderId", [](const TCustomTest& t) { return t.FolderId; }},
        {"UnknownIsBad", [](const TCustomTest& t) { return t.UnknownIsBad; }},
        {"ReverseAlert", [](const TCustomTest& t) { return t.ReverseAlert; }},
        {"MasterCount", [](const TCustomTest& t) { return t.MasterCount; }},
        {"Master0", [](const TCustomTest& t) { return t.Masters[0].MasterId; }},
        {"Condition0", [](const TCustomTest& t) { return t.Masters[0].Condition; }},
        {"UsePrivateLog", [](const TCustomTest& t) { return t.UsePrivateLog; }},
        {"ScheduleMode", [](const TCustomTest& t) { return t.ScheduleMode; }},
        {"WeeklyMode", [](const TCustomTest& t) { return t.WeeklyMode; }},
        {"ScheduleDayMonth", [](const TCustomTest& t) { return t.ScheduleDayMonth; }},
        {"CommLogMode", [](const TCustomTest& t) { return t.CommLogMode; }},
        {"AgentId", [](const TCustomTest& t) { return t.AgentId; }},
        {"Status", [](const TCustomTest& t) { return t.Status; }},
        {"Recurrences", [](const TCustomTest& t) { return t.Recurrences; }},
        {"LastStatus", [](const TCustomTest& t) { return t.LastStatus; }},
        {"TestsCount", [](const TCustomTest& t) { return t.TestsCount; }},
        {"FailedCount", [](const TCustomTest& t) { return t.FailedCount; }},
        {"PassedCount", [](const TCustomTest& t) { return t.PassedCount; }},
        {"UnknownCount", [](const TCustomTest& t) { return t.UnknownCount; }},
        {"StatusChanges", [](const TCustomTest& t) { return t.StatusChanges; }},
        {"RepliesCount", [](const TCustomTest& t) { return t.RepliesCount; }},
        {"MinReply", [](const TCustomTest& t) { return t.MinReply; }},
        {"MaxReply", [](const TCustomTest& t) { return t.MaxReply; }},
        {"DependsOn", [](const TCustomTest& t) { return t.DependsOn; }},
        {"HistoryCount", [](const TCustomTest& t) { return t.HistoryCount; }},
    };
    return m;
}

const std::map<std::string, FloatOf>& TestFloats() {
    static const std::map<std::string, FloatOf> m = {
        {"Interval", [](const TCustomTest& t) { return t.Interval; }},
        {"CreatedTime", [](const TCustomTest& t) { return t.CreatedTime; }},
        {"ModifiedTime", [](const TCustomTest& t) { return t.ModifiedTime; }},
        {"ScheduleTimeMonth", [](const TCustomTest& t) { return t.ScheduleTimeMonth; }},
        {"PrevStatusChangedTime", [](const TCustomTest& t) { return t.PrevStatusChangedTime; }},
        {"LastTestTime", [](const TCustomTest& t) { return t.LastTestTime; }},
        {"FirstTestTime", [](const TCustomTest& t) { return t.FirstTestTime; }},
        {"TotalTime", [](const TCustomTest& t) { return t.TotalTime; }},
        {"AliveTime", [](const TCustomTest& t) { return t.AliveTime; }},
        {"UnknownTime", [](const TCustomTest& t) { return t.UnknownTime; }},
        {"StatusChangedTime", [](const TCustomTest& t) { return t.StatusChangedTime; }},
        {"AverageReply", [](const TCustomTest& t) { return t.AverageReply; }},
        {"Reserved3", [](const TCustomTest& t) { return t.Reserved3; }},
    };
    return m;
}

const std::map<std::string, TextOf>& TestTexts() {
    static const std::map<std::string, TextOf> m = {
        {"Title", [](const TCustomTest& t) { return t.Title; }},
        {"Comment", [](const TCustomTest& t) { return t.Comment; }},
        {"RelatedURL", [](const TCustomTest& t) { return t.RelatedURL; }},
        {"PrivateLog", [](const TCustomTest& t) { return t.PrivateLog; }},
        {"Reserved",
         [](const TCustomTest& t) { return std::string(reinterpret_cast<const char*>(t.Reserved.data()), t.Reserved.size()); }},
        {"Reply", [](const TCustomTest& t) { return t.Reply; }},
        {"LastReply", [](const TCustomTest& t) { return t.LastReply; }},
        {"DpExpression", [](const TCustomTest& t) { return t.DpExpression; }},
        {"History1Reply", [](const TCustomTest& t) { return t.HistoryCount > 1 ? t.History[1].Reply : std::string(); }},
    };
    return m;
}

std::string ColumnBytes(const TFolderColumn& c) {
    std::string b(10, '\0');
    const int32_t id = c.FieldId;
    std::memcpy(&b[0], &id, 4);
    std::memcpy(&b[4], &c.Width, 4);
    b[8] = static_cast<char>(c.Visible);
    b[9] = static_cast<char>(c.Centered);
    return b;
}

void CheckFolder(const TFolderRec& f, const Expect& e) {
    const std::string& n = e.name;
    SCOPED_TRACE("folder " + std::to_string(e.index) + " " + n);
    if (e.kind == "s") {
        std::string got;
        if (n == "Name") got = f.Name;
        else if (n == "Comment") got = f.Comment;
        else if (n == "ReservedStr1") got = f.ReservedStr1;
        else if (n == "Report3File") got = f.ReportSettings.Reports[3].FileName;
        else if (n.rfind("Column", 0) == 0) got = ColumnBytes(f.Columns[static_cast<size_t>(std::stoi(n.substr(6)))]);
        else FAIL() << "no getter";
        EXPECT_EQ(got, FromHex(e.value));
    } else if (e.kind == "d") {
        double got = 0;
        if (n == "ResetTime") got = f.StatReset.ResetTime;
        else if (n == "LastResetTime") got = f.StatReset.LastResetTime;
        else FAIL() << "no getter";
        EXPECT_EQ(got, std::stod(e.value));
    } else {
        const std::map<std::string, int64_t> ints = {
            {"Id", f.Id}, {"ParentId", f.ParentId}, {"Reserved1", f.Reserved1},
            {"InheritColumns", f.InheritColumns}, {"InheritColors", f.InheritColors},
            {"InheritReports", f.InheritReports}, {"SortKeyCount", f.SortKeyCount},
            {"SortKey9", f.SortKeys[9].FieldId * 2 + f.SortKeys[9].Descending}, {"PaletteId", f.PaletteId},
            {"Interval", f.ReportSettings.Interval}, {"Report5Profile", f.ReportSettings.Reports[5].ProfileId},
            {"RunActions", f.ReportSettings.RunActions}, {"ActionProfileId", f.ReportSettings.ActionProfileId},
            {"ResetRunActions", f.StatReset.ResetRunActions}, {"ResetMode", f.StatReset.ResetMode},
            {"ResetDayOfWeek", f.StatReset.ResetDayOfWeek},
            {"ResetActionProfileId", f.StatReset.ResetActionProfileId}, {"InheritComment", f.InheritComment},
            {"InheritStatistics", f.InheritStatistics}, {"Reserved4Last", f.Reserved4[64]},
        };
        auto it = ints.find(n);
        ASSERT_NE(it, ints.end()) << "no getter";
        EXPECT_EQ(it->second, std::stoll(e.value));
    }
}

void CheckTest(TCustomTest& t, const Expect& e) {
    SCOPED_TRACE("test " + std::to_string(e.index) + " " + e.name);
    if (e.what == 'P') {
        TRecordView view = t.Params();
        const int i = view.Desc().IndexOf(e.name);
        ASSERT_GE(i, 0);
        if (e.kind == "s") EXPECT_EQ(view.GetText(static_cast<size_t>(i)), FromHex(e.value));
        else if (e.kind == "d") EXPECT_EQ(view.GetFloat(static_cast<size_t>(i)), std::stod(e.value));
        else EXPECT_EQ(view.GetInt(static_cast<size_t>(i)), std::stoll(e.value));
        return;
    }
    if (e.kind == "s") {
        auto it = TestTexts().find(e.name);
        ASSERT_NE(it, TestTexts().end());
        EXPECT_EQ(it->second(t), FromHex(e.value));
    } else if (e.kind == "d") {
        auto it = TestFloats().find(e.name);
        ASSERT_NE(it, TestFloats().end());
        EXPECT_EQ(it->second(t), std::stod(e.value));
    } else {
        auto it = TestInts().find(e.name);
        ASSERT_NE(it, TestInts().end());
        EXPECT_EQ(it->second(t), std::stoll(e.value));
    }
}

void CheckAll(const std::vector<Expect>& ex, TFoldersList& folders, TTestList& tests) {
    for (const Expect& e : ex) {
        switch (e.what) {
            case 'L':
                if (e.name == "FolderCount") {
                    EXPECT_EQ(folders.Count(), std::stoi(e.value));
                }
                if (e.name == "FolderLastId") {
                    EXPECT_EQ(folders.LastId, std::stoi(e.value));
                }
                if (e.name == "TestCount") {
                    EXPECT_EQ(tests.Count(), std::stoi(e.value));
                }
                if (e.name == "TestLastId") {
                    EXPECT_EQ(tests.LastId, std::stoi(e.value));
                }
                break;
            case 'D': CheckFolder(*folders.GetFolder(e.index), e); break;
            default: CheckTest(*tests.GetTest(e.index), e); break;
        }
    }
}

class TestListFile : public ::testing::Test {
protected:
    void SetUp() override {
        SetPrompt(&prompt);
        SetClock(&clock);
        SetTestModelSettings(TTestModelSettings{});
    }
    void TearDown() override {
        SetPrompt(nullptr);
        SetClock(nullptr);
        SetLegacyNameLookups({});
    }
    nvtest::TempHome home;
    ScriptedPrompt prompt;
    FixedClock clock{EncodeDate(2026, 12, 13)};
    TFoldersList folders;
    TTestList tests;

    // Loads the file at path into f and t as a list read whole: no error, no warning, nothing noted as
    // read in part.
    void ExpectLoadedWhole(const std::string& path, TFoldersList& f, TTestList& t) {
        prompt.asked.clear();
        EXPECT_EQ(LoadTestListFile(path, f, t, false), "");
        EXPECT_TRUE(prompt.asked.empty()) << prompt.asked.front().text;
        EXPECT_FALSE(ListReadInPart(path));
    }
};

TEST_F(TestListFile, EveryVersionReadsEveryField) {
    for (const char* version : {"5", "6", "7", "8"}) {
        SCOPED_TRACE(std::string("version ") + version);
        const std::string path = home.File(std::string("v") + version + ".nvl");
        const auto ex = Generate(path, version);
        const std::string original = ReadAll(path);
        LoadTestListFile(path, folders, tests, false);
        CheckAll(ex, folders, tests);
        EXPECT_TRUE(prompt.asked.empty());  // no orphans, and no question when not interactive
        const std::string backup = home.File(std::string("v") + version + ".~nv");
        if (std::string(version) == "8") {
            EXPECT_FALSE(FileExists(backup));
            EXPECT_EQ(ReadAll(path), original);  // not rewritten
        } else {
            // The old file was copied aside and rewritten in the current version, which reads the same.
            EXPECT_EQ(ReadAll(backup), original);
            TFoldersList f2;
            TTestList t2;
            LoadTestListFile(path, f2, t2, false);
            auto s = TFileStreamEx::FromBytes(ReadAll(path));
            s.key = kTestListKey;
            EXPECT_EQ(s.ReadString(), "YQNVL");
            EXPECT_EQ(s.ReadWord(), 8);
            CheckAll(ex, f2, t2);
        }
    }
}

TEST_F(TestListFile, CurrentVersionWritesBackTheSameBytes) {
    // The informational schedule and alert-profile names are written from the lists that hold them.
    SetTestNameLookups({[](int32_t) { return std::string("schedule name"); },
                        [](int32_t) { return std::string("alert name"); }});
    const std::string path = home.File("list.nvl");
    Generate(path, "8");
    const std::string original = ReadAll(path);
    LoadTestListFile(path, folders, tests, false);
    const std::string copy = home.File("copy.nvl");
    SaveTestListFile(copy, folders, tests);
    const std::string written = ReadAll(copy);
    ASSERT_EQ(written.size(), original.size());
    const auto diff = std::mismatch(written.begin(), written.end(), original.begin());
    EXPECT_TRUE(diff.first == written.end()) << "first difference at byte " << (diff.first - written.begin());
    TFoldersList f2;
    TTestList t2;
    LoadTestListFile(copy, f2, t2, false);
    const std::string again = home.File("again.nvl");
    SaveTestListFile(again, f2, t2);
    EXPECT_TRUE(ReadAll(again) == original);
    struct stat st {};
    ASSERT_EQ(::stat(copy.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // tests hold passwords
    SetTestNameLookups({});
}

// The independent reader used by the dialogs' tests reads what the program writes: every value the
// generator put in, and an edited title and parameter with their new values.
TEST_F(TestListFile, TheIndependentReaderReadsWhatTheProgramWrites) {
    const std::string path = home.File("list.nvl");
    const auto ex = Generate(path, "8");
    LoadTestListFile(path, folders, tests, false);
    TCustomTest* t = tests.GetTest(3);
    t->Title = "ed\xc3\xa9ted title";
    TRecordView params = t->Params();
    const size_t first = params.Desc().Fields.front().Kind == TFieldKind::String ? 0 : 1;
    params.SetText(first, "edited parameter");
    const std::string saved = home.File("saved.nvl");
    SaveTestListFile(saved, folders, tests);
    const nvtest::TNvlFile file = nvtest::ReadNvlFileWithPython(saved);
    ASSERT_EQ(file.Tests.size(), static_cast<size_t>(tests.Count()));
    EXPECT_EQ(file.Tests[3].Common.at("Title"), "ed\xc3\xa9ted title");
    EXPECT_EQ(file.Tests[3].Params.at(params.Field(first).Name), "edited parameter");
    int checked = 0;
    for (const Expect& e : ex) {
        if (e.what == 'L') continue;
        if (e.what == 'T' && e.index == 3 && e.name == "Title") continue;
        if (e.what == 'P' && e.index == 3 && e.name == params.Field(first).Name) continue;
        const auto& fields = e.what == 'D'   ? file.Folders.at(static_cast<size_t>(e.index)).Fields
                             : e.what == 'T' ? file.Tests.at(static_cast<size_t>(e.index)).Common
                                             : file.Tests.at(static_cast<size_t>(e.index)).Params;
        SCOPED_TRACE(std::string(1, e.what) + " " + std::to_string(e.index) + " " + e.name);
        ASSERT_TRUE(fields.count(e.name));
        EXPECT_EQ(fields.at(e.name), e.kind == "s" ? nvtest::NvlText(e.value) : e.value);
        ++checked;
    }
    EXPECT_GT(checked, 1000);
}

TEST_F(TestListFile, SignatureIsScrambledByTheListKey) {
    const std::string path = home.File("sig.nvl");
    NewTestList(folders, tests);
    SaveTestListFile(path, folders, tests);
    const std::string bytes = ReadAll(path);
    const std::string sig = nvtest::RunTool(
        "python3 -c \"k=b'" + std::string(kTestListKey) +
        "'; import struct,sys; s=bytes(c ^ k[(i+1) % len(k)] for i,c in enumerate(b'YQNVL')); "
        "sys.stdout.write((struct.pack('<i',5)+s+struct.pack('<H',8)).hex())\"");
    EXPECT_EQ(bytes.substr(0, 11), FromHex(sig));
    EXPECT_EQ(bytes.find("YQNVL"), std::string::npos);
}

TEST_F(TestListFile, LegacyRecordsBecomeTestsInTheRoot) {
    SetLegacyNameLookups({[](const std::string& n) { return SameNameIgnoringAsciiCase(n, "NIGHTS") ? 4 : -1; },
                          [](const std::string& n) { return SameNameIgnoringAsciiCase(n, "mail") ? 9 : -1; }});
    const std::string path = home.File("old.nvl");
    const auto ex = Generate(path, "legacy");
    const std::string original = ReadAll(path);
    LoadTestListFile(path, folders, tests, false);
    CheckAll(ex, folders, tests);
    EXPECT_EQ(folders.GetFolder(0)->Name, "Root");
    EXPECT_EQ(tests.GetTest(0)->CreatedTime, clock.Now());
    EXPECT_EQ(ReadAll(home.File("old.~nv")), original);
    // Rewritten in the current version.
    TFoldersList f2;
    TTestList t2;
    LoadTestListFile(path, f2, t2, false);
    EXPECT_EQ(t2.Count(), tests.Count());
    EXPECT_EQ(dynamic_cast<TPingTest&>(*t2.GetTest(0)).Rec.Host, "host-0");
}

TEST_F(TestListFile, InteractiveConversionAsksAndCopiesWhereTold) {
    const std::string path = home.File("seven.nvl");
    Generate(path, "7");
    prompt.answers = {mrYes};
    prompt.saveAnswers = {home.File("chosen.bak")};
    LoadTestListFile(path, folders, tests, true);
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_NE(prompt.asked[0].text.find("will be converted into the new format"), std::string::npos);
    EXPECT_TRUE(FileExists(home.File("chosen.bak")));
}

// Where the test block's first record starts in a version 8 file (after its count and last id).
size_t FirstTestAt(const std::string& bytes) {
    std::string b = bytes;
    auto s = TFileStreamEx::FromBytes(b);
    s.key = kTestListKey;
    s.ReadString();
    const int version = s.ReadWord();
    TFoldersList f;
    f.LoadFromStream(s, version);
    return static_cast<size_t>(s.Position()) + 8;
}

struct Damage {
    const char* name;
    std::function<std::string(const std::string& good)> make;
    const char* text;  // the error text; nullptr: any error
    int read = -1;     // tests left in the lists; -1: the lists stay as they were
};

// A file that is no test list leaves the lists alone; a fault inside the folders or tests leaves in them
// what was read before it (repaired as a whole file would be), so the user can be offered that part.
TEST_F(TestListFile, FailuresKeepTheListsOrWhatWasReadBeforeTheFault) {
    const std::string good_path = home.File("good.nvl");
    Generate(good_path, "8");
    const std::string good = ReadAll(good_path);
    auto headerOf = [](const std::string& sig, uint16_t version) {
        auto s = TFileStreamEx::InMemory();
        s.key = kTestListKey;
        s.WriteString(sig);
        s.WriteWord(version);
        return s.Bytes();
    };
    const std::string header8 = headerOf("YQNVL", 8);
    // A version 8 file whose folder block is the root alone, then the given 32-bit values.
    auto rootThen = [](std::initializer_list<int32_t> values) {
        auto s = TFileStreamEx::InMemory();
        s.key = kTestListKey;
        s.WriteString("YQNVL");
        s.WriteWord(8);
        TFoldersList f;
        TFolderRec root;
        InitRootFolder(root);
        f.AddCopy(root, true);
        f.SaveToStream(s);
        for (int32_t v : values) s.WriteInt32(v);
        return s.Bytes();
    };
    const Damage cases[] = {
        {"empty", [](const std::string&) { return std::string(); }, "File is empty"},
        {"letter case", [&](const std::string& g) { return headerOf("yqnvl", 8) + g.substr(11); },
         "File is corrupt, or is not a NVL file"},
        {"plain signature",
         [&](const std::string& g) { return std::string("\x05\0\0\0YQNVL", 9) + g.substr(9); },
         "File is corrupt, or is not a NVL file"},
        {"huge signature length", [](const std::string&) { return std::string("\xff\xff\xff\x7f" "abc", 7); },
         "File is corrupt, or is not a NVL file"},
        {"short signature", [](const std::string&) { return std::string("\x05\0\0\0YQ", 6); },
         "File is corrupt, or is not a NVL file"},
        {"version 9", [&](const std::string& g) { return headerOf("YQNVL", 9) + g.substr(11); },
         "Unsupported file version, please download the latest version of Norvane"},
        {"no folders", [&](const std::string&) { return header8 + std::string("\x03\0\0\0\0\0\0\0", 8); },
         "Cannot read list of folders. File may be damaged", 0},
        {"unknown method",
         [&](const std::string&) { return rootThen({1, 0, 38}); },
         "Unknown test method", 0},
        {"legacy bad method",
         [](const std::string&) {
             std::string r(1752, '\0');
             r[0] = 3;
             r[1136] = 22;
             return r;
         },
         "Unknown test method. File may be corrupt", 0},
        {"legacy partial record", [](const std::string&) { return std::string(1752 + 100, '\x01'); }, nullptr, 0},
        {"cut in the folders", [](const std::string& g) { return g.substr(0, 700); }, nullptr, 0},
        {"tests announced, none there",
         [&](const std::string&) { return rootThen({2, 0}); },
         "Cannot read list of tests. File may be damaged", 0},
        {"cut in the first test", [&](const std::string& g) { return g.substr(0, FirstTestAt(g) + 30); }, nullptr, 0},
    };
    TFoldersList goodFolders;
    TTestList goodTests;
    LoadTestListFile(good_path, goodFolders, goodTests, false);
    ASSERT_EQ(goodTests.Count(), 38);
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.name);
        // The lists hold a small list of their own.
        NewTestList(folders, tests);
        auto t = CreateTestByMethod(0);
        t->Title = "live";
        tests.AddTest(std::move(t), false);
        int deleted = 0;
        tests.OnDeleteTest = [&](TTestList&, TCustomTest&) { ++deleted; };
        const std::string path = home.File(std::string("bad-") + std::to_string(&d - cases) + ".nvl");
        const std::string bytes = d.make(good);
        WriteAll(path, bytes);
        try {
            LoadTestListFile(path, folders, tests, false);
            ADD_FAILURE() << "loaded";
        } catch (const Exception& e) {
            // A fault in the test block says what was read after its message.
            if (d.text) {
                EXPECT_EQ(std::string(e.what()).rfind(d.text, 0), 0u) << e.what();
            }
        }
        tests.OnDeleteTest = nullptr;  // the counter goes out of scope before the fixture's lists
        if (d.read < 0) {
            ASSERT_EQ(tests.Count(), 1);
            EXPECT_EQ(tests.GetTest(0)->Title, "live");
            EXPECT_EQ(folders.Count(), 1);
            EXPECT_EQ(deleted, 0);
        } else {
            EXPECT_EQ(deleted, 1);  // the views saw the old list leave
            ASSERT_EQ(tests.Count(), d.read);
            for (int i = 0; i < d.read && i < goodTests.Count() && bytes[0] > 3; ++i) {
                const TCustomTest& a = *tests.GetTest(i);
                const TCustomTest& b = *goodTests.GetTest(i);
                EXPECT_EQ(a.Title, b.Title);
                EXPECT_EQ(a.TestId, b.TestId);
                // Every test kept stands in a folder the lists hold.
                EXPECT_NE(folders.FindById(a.FolderId), nullptr) << a.Title;
            }
        }
        // A damaged file is never rewritten by its load, whatever its version.
        EXPECT_EQ(ReadAll(path), bytes);
    }
}

// The test block, case by case, read by LoadTestListFile from files of the independent generator (four
// folders, 38 tests) and changes of them:
// - a count below the tests held, or bytes after the counted tests: the counted tests, with the note;
// - a count below 0 with tests after it: every test the bytes hold (up to a record that cannot be
//   read, whose error heads the note), with the note;
// - a count of 0 or below and no test after it: the folders alone, with the note when bytes follow;
// - tests missing (the file ends, or a test record cannot be read, before the count is reached): the
//   error ("Cannot read list of tests. File may be damaged", or the record's own), what was read
//   after its text, naming no save, and the lists as far as they were filled.
// What was read names the four folders and the tests. Whatever was not read as its bytes stand is
// noted for its first save to keep its bytes (a note of tests in use says so); no load rewrites the
// file, nor converts an older one.
TEST_F(TestListFile, TheTestBlockGivesItsTestsWithANoteOrRaisesWhenTestsAreMissing) {
    const std::string goodPath = home.File("good.nvl");
    Generate(goodPath, "8");
    TFoldersList goodFolders;
    TTestList goodTests;
    ASSERT_EQ(LoadTestListFile(goodPath, goodFolders, goodTests, false), "");
    ASSERT_EQ(goodTests.Count(), 38);
    ASSERT_EQ(goodFolders.Count(), 4);
    EXPECT_FALSE(ListReadInPart(goodPath));
    const std::string good = ReadAll(goodPath);
    const size_t countAt = FirstTestAt(good) - 8;
    const auto withCount = [&](std::string bytes, int32_t count) {
        std::memcpy(&bytes[countAt], &count, 4);
        return bytes;
    };
    const std::string foldersOnly = good.substr(0, countAt + 8);  // the count and last id, no test
    const auto generated = [&](const std::string& mode) {
        const std::string path = home.File("generated.nvl");
        Generate(path, mode);
        return ReadAll(path);
    };
    const std::string fiveTests = generated("8 5");
    const std::string sixTests = generated("8 6");
    const std::string cutInTheSixth = sixTests.substr(0, (fiveTests.size() + sixTests.size()) / 2);
    const std::string size = std::to_string(good.size());
    const std::string notRead = ". Not read: the rest of the file";
    const std::string saveKeeps = "next save keeps its bytes beside it.";
    const struct {
        const char* name;
        std::string bytes;
        int tests;          // the tests loaded, or left in the lists by the error
        const char* error;  // the error's text; nullptr: no error
        std::string read;   // what the note, or the error after its text, says was read ("": no note);
                            // a refused load's error ends with it
        bool older = false;
    } cases[] = {
        // Counted tests, no error.
        {"count one below", generated("8 - lower"), 37, nullptr, "Read: 4 folders and 37 of 37 tests, the first "},
        {"version 7, count one below", generated("7 - lower"), 37, nullptr,
         "Read: 4 folders and 37 of 37 tests, the first ", true},
        {"a byte after the last test", good + '\x01', 38, nullptr,
         "Read: 4 folders and 38 of 38 tests, the first " + size + " of " + std::to_string(good.size() + 1) +
             " bytes" + notRead + "; the " + saveKeeps},
        // The folders were read, and the bytes as far as the count: the note says so.
        {"count 0, the tests after it", withCount(good, 0), 0, nullptr,
         "Read: 4 folders and no test, the first " + std::to_string(countAt + 8) + " of " + size + " bytes" + notRead +
             "; the " + saveKeeps},
        // A count below 0 with tests after it.
        {"count -1", generated("8 - -1"), 38, nullptr,
         "Read: 4 folders and 38 tests of a file whose header announces -1 tests, all " + size + " bytes of it. The " +
             saveKeeps},
        {"count 0x80000000", generated("8 - 0x80000000"), 38, nullptr,
         "Read: 4 folders and 38 tests of a file whose header announces -2147483648 tests, all "},
        {"count -1, cut in the sixth test", withCount(cutInTheSixth, -1), 5, nullptr,
         "Unexpected end of file.\r\nRead: 4 folders and 5 tests of a file whose header announces -1 tests, the "
         "first " +
             std::to_string(fiveTests.size()) + " of " + std::to_string(cutInTheSixth.size()) + " bytes."},
        // A count of 0 or below, no test after it.
        {"count 0, nothing after it", withCount(foldersOnly, 0), 0, nullptr, ""},
        {"count -1, nothing after it", withCount(foldersOnly, -1), 0, nullptr, ""},
        {"count 0, bytes after it", withCount(foldersOnly, 0) + "\x07trailer", 0, nullptr,
         "Read: 4 folders and no test, the first " + std::to_string(foldersOnly.size()) + " of " +
             std::to_string(foldersOnly.size() + 8) + " bytes" + notRead + "; the " + saveKeeps},
        {"count -1, a byte after it", withCount(foldersOnly, -1) + '\x01', 0, nullptr,
         "Unexpected end of file.\r\nRead: 4 folders and no test of a file whose header announces -1 tests, the "
         "first " +
             std::to_string(foldersOnly.size()) + " of " + std::to_string(foldersOnly.size() + 1) + " bytes."},
        // Tests missing: refused, what was read said in full and no save named.
        {"cut after the twelfth test", generated("8 12"), 12, "Cannot read list of tests. File may be damaged",
         "Read: all " + std::to_string(generated("8 12").size()) +
             " bytes of the file, which hold 4 folders and 12 of the 38 tests it announces."},
        {"count one above", withCount(good, 39), 38, "Cannot read list of tests. File may be damaged",
         "Read: all " + size + " bytes of the file, which hold 4 folders and 38 of the 39 tests it announces."},
        {"cut in the sixth test", cutInTheSixth, 5, "Unexpected end of file.",
         "Read: 4 folders and 5 of 38 tests, the first " + std::to_string(fiveTests.size()) + " of " +
             std::to_string(cutInTheSixth.size()) + " bytes" + notRead + "."},
        {"version 7, cut after the twelfth test", generated("7 12"), 12, "Cannot read list of tests. File may be damaged",
         "which hold 4 folders and 12 of the 38 tests it announces.", true},
        {"count 2, no test", withCount(foldersOnly, 2), 0, "Cannot read list of tests. File may be damaged",
         "Read: all " + std::to_string(foldersOnly.size()) +
             " bytes of the file, which hold 4 folders and none of the 2 tests it announces."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = home.File("block-" + std::to_string(&c - cases) + ".nvl");
        WriteAll(path, c.bytes);
        // The caller's lists hold a list of their own before.
        TFoldersList f;
        TTestList t;
        NewTestList(f, t);
        t.AddTest(CreateTestByMethod(0), false);
        std::string note, error;
        try {
            note = LoadTestListFile(path, f, t, false);
        } catch (const Exception& e) {
            error = e.what();
        }
        const std::string head = "TestList from file \"" + path + "\" was read in part\r\n";
        if (c.error) {
            EXPECT_EQ(note, "");
            // The error's own text, then what was read, and nothing of a save that nobody may make.
            EXPECT_EQ(error.rfind(std::string(c.error) + "\r\nRead: ", 0), 0u) << error;
            EXPECT_TRUE(error.ends_with(c.read)) << error;
            EXPECT_EQ(error.find("save"), std::string::npos) << error;
        } else {
            EXPECT_EQ(error, "");
            if (c.read.empty()) {
                EXPECT_EQ(note, "");
            } else {
                EXPECT_EQ(note.rfind(head, 0), 0u) << note;
                EXPECT_NE(note.find(c.read, head.size()), std::string::npos) << note;
                // The tests read are used: their list's first save keeps the file's bytes, and says so.
                EXPECT_TRUE(note.ends_with(saveKeeps)) << note;
                // A record's fault heads what was read.
                if (c.read.rfind("Read: ", 0) == 0) {
                    EXPECT_EQ(note.find("Read: "), head.size()) << note;
                }
            }
        }
        ASSERT_EQ(f.Count(), 4);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(f.GetFolder(i)->Name, goodFolders.GetFolder(i)->Name);
        ASSERT_EQ(t.Count(), c.tests);
        for (int i = 0; i < c.tests; ++i) {
            EXPECT_EQ(t.GetTest(i)->Title, goodTests.GetTest(i)->Title);
            EXPECT_EQ(t.GetTest(i)->TestId, goodTests.GetTest(i)->TestId);
            EXPECT_NE(f.FindById(t.GetTest(i)->FolderId), nullptr);
        }
        // Noted for its first save to keep its bytes unless it was read as its bytes stand.
        EXPECT_EQ(RecordsReadInPart(path), c.error || !c.read.empty() ? c.tests : kNotReadInPart);
        EXPECT_EQ(ReadAll(path), c.bytes);  // neither converted nor rewritten
        if (c.older) {
            EXPECT_EQ(ReadAll(ChangeFileExt(path, ".~nv")), c.bytes);  // the conversion's copy, made first
        }
    }
}

// A file of an older version whose conversion copy cannot be made (every backup name holds other bytes;
// or, asked, the place the operator chose cannot be written) is used as it is: its tests are loaded,
// the file stays unconverted byte for byte, the note says the copy could not be made, and the first
// save over the file keeps its bytes beside it.
TEST_F(TestListFile, AnOlderListWhoseCopyCannotBeMadeIsUsedUnconverted) {
    for (const bool asked : {false, true}) {
        SCOPED_TRACE(asked ? "asked" : "service");
        const std::string path = home.File(asked ? "asked.nvl" : "quiet.nvl");
        const std::string stem = ChangeFileExt(path, "");
        const auto ex = Generate(path, "7");
        const std::string v7 = ReadAll(path);
        if (asked) {
            prompt.answers = {mrYes};
            prompt.saveAnswers = {home.File("no such folder/copy.~nv")};
        } else {
            for (int n = 1; n <= 99; ++n)
                WriteAll(n == 1 ? stem + ".~nv" : stem + "-" + std::to_string(n) + ".~nv", "taken");
        }
        TFoldersList f;
        TTestList t;
        std::string note;
        ASSERT_NO_THROW(note = LoadTestListFile(path, f, t, asked));
        CheckAll(ex, f, t);
        EXPECT_EQ(note.rfind("The file \"" + path + "\" was not converted: no backup copy of it could be kept (", 0), 0u)
            << note;
        EXPECT_NE(note.find("\r\nThe list is used as the file holds it; the next save keeps its bytes beside it."),
                  std::string::npos)
            << note;
        EXPECT_EQ(note.find("was read in part"), std::string::npos) << note;
        EXPECT_EQ(ReadAll(path), v7);
        EXPECT_EQ(RecordsReadInPart(path), 38);
        EXPECT_FALSE(ListDamaged(path));
        // The save's line says what happened: the file was in an older format, not damaged.
        std::vector<std::string> logged;
        const auto before = SetDamagedListLog([&logged](const std::string& line) { logged.push_back(line); });
        SaveTestListFile(path, f, t);
        SetDamagedListLog(before);
        EXPECT_EQ(logged, std::vector<std::string>{"The list file \"" + path +
                                                   "\" was saved in the current format; its former bytes are kept in \"" +
                                                   stem + ".damaged.~nv\""});
        EXPECT_EQ(ReadAll(stem + ".damaged.~nv"), v7);
        EXPECT_EQ(nvtest::ReadNvlWithPython(path).size(), 38u);
        EXPECT_FALSE(ListReadInPart(path));
    }
}

// Every truncation and a spread of single-byte changes of a good file: an error or a list, never a
// crash (run under the sanitizers too).
TEST_F(TestListFile, DamagedFilesNeverCrash) {
    const std::string path = home.File("fuzz.nvl");
    Generate(path, "7");
    const std::string good = ReadAll(path);
    const std::string target = home.File("target.nvl");
    int errors = 0, loads = 0;
    auto attempt = [&](const std::string& bytes) {
        // Each attempt is another file of an older version: the copies of those before it go, or the
        // backup names would run out and refuse every later conversion.
        for (const auto& e : std::filesystem::directory_iterator(home.Path()))
            if (e.path().extension() == ".~nv") std::filesystem::remove(e.path());
        WriteAll(target, bytes);
        TFoldersList f;
        TTestList t;
        try {
            LoadTestListFile(target, f, t, false);
            ++loads;
        } catch (const Exception&) {
            ++errors;
        }
    };
    for (size_t len = 0; len < good.size(); len += 97) attempt(good.substr(0, len));
    for (size_t at = 0; at < good.size(); at += 61) {
        std::string b = good;
        b[at] = static_cast<char>(b[at] ^ 0xA5);
        attempt(b);
    }
    EXPECT_GT(errors, 0);
    EXPECT_GT(loads, 0);
}

TEST_F(TestListFile, OverlongTextsAreRefusedAndTheOldFileStays) {
    const std::string path = home.File("keep.nvl");
    NewTestList(folders, tests);
    SaveTestListFile(path, folders, tests);
    const std::string before = ReadAll(path);
    auto t = CreateTestByMethod(0);
    t->Comment = std::string(65536, 'x');
    tests.AddTest(std::move(t), false);
    EXPECT_THROW(SaveTestListFile(path, folders, tests), EStreamError);
    EXPECT_EQ(ReadAll(path), before);
    tests.GetTest(0)->Comment = std::string(65535, 'x');  // the longest text a reader takes
    SaveTestListFile(path, folders, tests);
    TFoldersList f2;
    TTestList t2;
    LoadTestListFile(path, f2, t2, false);
    EXPECT_EQ(t2.GetTest(0)->Comment.size(), 65535u);
}

// The root exactly once, first, and every other folder below it: no loop and no second root.
void ExpectOneRootAboveAll(const TFoldersList& f) {
    ASSERT_GT(f.Count(), 0);
    const TFolderRec& root = *f.GetFolder(0);
    EXPECT_EQ(root.ParentId, -1);
    for (int i = 1; i < f.Count(); ++i) {
        EXPECT_NE(f.GetFolder(i)->ParentId, -1) << f.GetFolder(i)->Name;
        EXPECT_TRUE(f.IsSubfolderOf(f.GetFolder(i)->Id, root.Id)) << f.GetFolder(i)->Name;
    }
}

// Files (built by the independent generator) whose folder block yields no folder without a parent: the
// root's parent id stored as 00 FF FF FF (versions 8 and 7), and a folder count of 0 with no folder
// record. Each loads its 38 tests with its root back and nothing else moved but the tests of folders it
// does not hold ("Lost&Found" under that root), after warnings; the file is noted read in part and left
// as it is (the older one not converted). The first save keeps the former bytes beside it, and what it
// wrote loads whole without a warning; with only the parent id damaged, it is the undamaged file saved.
TEST_F(TestListFile, AFileWithoutARootGetsItsRootBackAndLoadsWholeOnceSaved) {
    const std::string rootWarning = "Error detected in NVL file. No folder is the root of the list.";
    const struct {
        const char* version;
        const char* damage;
        int folders;
        std::vector<std::string> warnings;
    } cases[] = {
        {"8", "rootparent", 4, {rootWarning}},
        {"7", "rootparent", 4, {rootWarning}},
        {"8", "nofolders", 2,
         {"Error detected in NVL file. No folder could be read.",
          "Error detected in NVL file. 28 following tet(s) do not belong to any folder."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.damage) + " " + c.version);
        const std::string stem = home.File(std::string(c.damage) + c.version);
        const std::string path = stem + ".nvl";
        Generate(path, std::string(c.version) + " - " + c.damage);
        const std::string original = ReadAll(path);
        prompt.asked.clear();
        TFoldersList f;
        TTestList t;
        EXPECT_EQ(LoadTestListFile(path, f, t, false), "");
        ASSERT_EQ(prompt.asked.size(), c.warnings.size());
        for (size_t i = 0; i < c.warnings.size(); ++i)
            EXPECT_EQ(prompt.asked[i].text.rfind(c.warnings[i], 0), 0u) << prompt.asked[i].text;
        ASSERT_EQ(t.Count(), 38);
        ASSERT_EQ(f.Count(), c.folders);
        ExpectOneRootAboveAll(f);
        EXPECT_EQ(f.GetFolder(0)->Id, 0);
        EXPECT_EQ(f.GetFolder(0)->Name, "Root");
        for (int i = 0; i < t.Count(); ++i) EXPECT_NE(f.FindById(t.GetTest(i)->FolderId), nullptr);
        EXPECT_NO_THROW(for (int i = 0; i < f.Count(); ++i) f.GetColumns(*f.GetFolder(i)));
        EXPECT_TRUE(ListReadInPart(path));
        EXPECT_EQ(ReadAll(path), original);

        SaveTestListFile(path, f, t);
        EXPECT_EQ(ReadAll(stem + ".damaged.~nv"), original);
        TFoldersList f2;
        TTestList t2;
        ExpectLoadedWhole(path, f2, t2);
        EXPECT_EQ(t2.Count(), 38);
        EXPECT_EQ(f2.Count(), c.folders);
        ExpectOneRootAboveAll(f2);

        if (std::string(c.damage) == "rootparent") {
            const std::string goodPath = stem + "-good.nvl";
            Generate(goodPath, c.version);
            TFoldersList gf;
            TTestList gt;
            LoadTestListFile(goodPath, gf, gt, false);
            SaveTestListFile(goodPath, gf, gt);
            EXPECT_EQ(ReadAll(path), ReadAll(goodPath));
        }
    }
}

// Files whose root record is not read are refused as before, and what they hand over holds no loop: the
// folder count 0 over the folder records (which the test block then meets) hands over the "Root" made
// after its warning; the root's name length out of range and the file cut inside the root record stop
// in the folders before any was read, and hand over no folder and no warning (the refusal says it all).
// The file stays as it is.
TEST_F(TestListFile, AFileWhoseRootIsNotReadIsRefusedWithoutALoop) {
    const std::string goodPath = home.File("good.nvl");
    Generate(goodPath, "8");
    const std::string good = ReadAll(goodPath);
    const auto patched = [&](size_t at, int32_t value) {
        std::string b = good;
        std::memcpy(&b[at], &value, 4);
        return b;
    };
    const struct {
        const char* name;
        std::string bytes;
        bool root;  // whether a root is handed over
    } cases[] = {
        {"folder count 0", patched(11, 0), true},
        {"root name length out of range", patched(19, 0x7FFFFFFF), false},
        {"cut inside the root record", good.substr(0, 100), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = home.File("refused-" + std::to_string(&c - cases) + ".nvl");
        WriteAll(path, c.bytes);
        prompt.asked.clear();
        TFoldersList f;
        TTestList t;
        EXPECT_THROW(LoadTestListFile(path, f, t, false), EInOutError);
        EXPECT_EQ(t.Count(), 0);
        if (c.root) {
            ASSERT_EQ(f.Count(), 1);
            ExpectOneRootAboveAll(f);
            EXPECT_EQ(f.GetFolder(0)->Name, "Root");
            ASSERT_EQ(prompt.asked.size(), 1u);
            EXPECT_EQ(prompt.asked[0].text.rfind("Error detected in NVL file. No folder could be read.", 0), 0u);
        } else {
            EXPECT_EQ(f.Count(), 0);
            EXPECT_TRUE(prompt.asked.empty()) << prompt.asked.front().text;
        }
        EXPECT_EQ(ReadAll(path), c.bytes);
    }
}

// What a load hands over is a tree: the root first and alone without a parent, every id held once, no
// folder its own parent, every folder on a path up to the root and every test in a folder of the list.
void ExpectATree(const TFoldersList& f, const TTestList& t) {
    ExpectOneRootAboveAll(f);
    std::set<int32_t> ids;
    for (int i = 0; i < f.Count(); ++i) {
        const TFolderRec& r = *f.GetFolder(i);
        EXPECT_TRUE(ids.insert(r.Id).second) << r.Name << " repeats id " << r.Id;
        EXPECT_EQ(f.FindById(r.Id), &r) << r.Name;
        EXPECT_NE(r.ParentId, r.Id) << r.Name;
    }
    for (int i = 0; i < t.Count(); ++i) EXPECT_NE(f.FindById(t.GetTest(i)->FolderId), nullptr) << t.GetTest(i)->Title;
}

// Files built by the independent generator whose folders repeat an id or reach no root: "Servers" stored
// with the root's id 0 (its parent the root, so itself as read), the root's id stored as 0x7FFFFFFF, and
// a list as the program saves it with the root name's length's second byte 01 (the name takes the next
// 256 bytes; the three folders after it are read from the zeros of the records, id 0 and parent 0 each,
// and the test block from where that leaves: a count of 0 with bytes after it). Each loads as a tree,
// noted read in part, the file left as it is; a folder added afterwards gets an id above 0 that no other
// folder holds. The first save keeps the former bytes beside it, and what it wrote loads whole, the same
// folders under the same ids and the tests in the same folders.
TEST_F(TestListFile, FoldersThatRepeatAnIdOrAreMisreadLoadAsATreeThatSavesWhole) {
    const struct {
        const char* version;
        const char* damage;
        int tests;
        std::function<void(const TFoldersList&, const TTestList&)> check;
    } cases[] = {
        {"8", "dupzero", 38,
         [](const TFoldersList& f, const TTestList& t) {
             // "Servers" keeps its place and its own comment under an id of its own; its subfolder and
             // tests, stored under an id no folder holds now, are in "Lost&Found". The root's tests stay.
             const int at = f.FindByPath("Root\\Servers");
             ASSERT_GE(at, 0);
             const TFolderRec& servers = *f.GetFolder(at);
             EXPECT_NE(servers.Id, 0);
             EXPECT_EQ(servers.Comment, "comment of Servers\r\nline 2");
             EXPECT_EQ(f.GetFolder(0)->Id, 0);
             EXPECT_EQ(f.GetFolder(0)->Comment, "comment of Root\r\nline 2");
             EXPECT_GE(f.FindByPath("Root\\Lost&Found\\Web"), 0);
             int inRoot = 0;
             for (int i = 0; i < t.Count(); ++i) inRoot += t.GetTest(i)->FolderId == 0;
             EXPECT_EQ(inRoot, 10);  // tests 0, 4, ..., 36
         }},
        {"7", "dupzero", 38,
         [](const TFoldersList& f, const TTestList&) {
             EXPECT_GE(f.FindByPath("Root\\Servers"), 0);
             EXPECT_GE(f.FindByPath("Root\\Lost&Found\\Web"), 0);
         }},
        {"8", "rootmax", 38,
         [](const TFoldersList& f, const TTestList& t) {
             EXPECT_EQ(f.GetFolder(0)->Id, 0x7FFFFFFF);
             const int lostFound = f.FindByPath("Root\\Lost&Found");
             ASSERT_GE(lostFound, 0);
             EXPECT_EQ(f.GetFolder(lostFound)->Id, 3);  // the lowest id no folder holds
             EXPECT_GE(f.FindByPath("Root\\Lost&Found\\Servers\\Web"), 0);
             EXPECT_GE(f.FindByPath("Root\\Lost&Found\\Mail"), 0);
             for (int i = 0; i < t.Count(); ++i) EXPECT_NE(t.GetTest(i)->FolderId, 0);
         }},
        {"bare", "rootname", 0,
         [](const TFoldersList& f, const TTestList&) {
             ASSERT_EQ(f.Count(), 4);
             EXPECT_EQ(f.GetFolder(0)->Name.size(), 260u);
             EXPECT_EQ(f.GetFolder(0)->Name.substr(0, 4), "Root");
             for (int i = 1; i < 4; ++i) EXPECT_EQ(f.GetFolder(i)->ParentId, 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.damage) + " " + c.version);
        const std::string stem = home.File(std::string(c.damage) + c.version);
        const std::string path = stem + ".nvl";
        Generate(path, std::string(c.version) + " - " + c.damage);
        const std::string original = ReadAll(path);
        TFoldersList f;
        TTestList t;
        LoadTestListFile(path, f, t, false);
        ASSERT_EQ(t.Count(), c.tests);
        ExpectATree(f, t);
        c.check(f, t);
        EXPECT_TRUE(ListReadInPart(path));
        EXPECT_EQ(ReadAll(path), original);

        TFolderRec added{};
        added.Name = "added";
        added.ParentId = f.GetFolder(0)->Id;
        const int32_t addedId = f.GetFolder(f.AddCopy(added, false))->Id;
        EXPECT_GT(addedId, 0);
        ExpectATree(f, t);

        SaveTestListFile(path, f, t);
        EXPECT_EQ(ReadAll(stem + ".damaged.~nv"), original);
        TFoldersList f2;
        TTestList t2;
        ExpectLoadedWhole(path, f2, t2);
        ASSERT_EQ(t2.Count(), c.tests);
        ASSERT_EQ(f2.Count(), f.Count());
        for (int i = 0; i < f.Count(); ++i) {
            EXPECT_EQ(f2.GetFolder(i)->Id, f.GetFolder(i)->Id);
            EXPECT_EQ(f2.GetFolder(i)->ParentId, f.GetFolder(i)->ParentId);
            EXPECT_EQ(f2.GetFolder(i)->Name, f.GetFolder(i)->Name);
        }
        EXPECT_EQ(f2.FindById(addedId)->Name, "added");
        for (int i = 0; i < t.Count(); ++i) EXPECT_EQ(t2.GetTest(i)->FolderId, t.GetTest(i)->FolderId);
    }
}

TEST_F(TestListFile, OrphansOfAFileAreRepairedWithWarnings) {
    NewTestList(folders, tests);
    folders.AddCopy([] {
        TFolderRec f{};
        f.Name = "Stray";
        f.Id = 7;
        f.ParentId = 70;
        return f;
    }(), true);
    auto t = CreateTestByMethod(0);
    t->Title = "homeless";
    t->FolderId = 33;
    tests.AddTest(std::move(t), false);
    const std::string path = home.File("orphans.nvl");
    SaveTestListFile(path, folders, tests);
    TFoldersList f2;
    TTestList t2;
    LoadTestListFile(path, f2, t2, false);
    ASSERT_EQ(prompt.asked.size(), 2u);
    EXPECT_NE(prompt.asked[0].text.find("subfolder(s)"), std::string::npos);
    EXPECT_NE(prompt.asked[1].text.find("tet(s)"), std::string::npos);
    const int32_t lf = f2.GetFolder(f2.FindByPath("Root\\Lost&Found"))->Id;
    EXPECT_EQ(f2.FindById(7)->ParentId, lf);
    EXPECT_EQ(t2.GetTest(0)->FolderId, lf);
}

// A root whose id is not 0 (a damaged file's): the folders and tests under id 0 move into "Lost&Found"
// under that root, so the list saved after the repair loads whole, with no warning and nothing moved.
TEST_F(TestListFile, ARepairUnderARootOfAnotherIdLoadsWholeOnceSaved) {
    TFolderRec root;
    InitRootFolder(root);
    root.Id = 127;
    folders.AddCopy(root, true);
    TFolderRec mail{};
    mail.Name = "Mail";
    mail.Id = 3;
    mail.ParentId = 0;
    folders.AddCopy(mail, true);
    for (int32_t folderId : {0, 3}) {
        auto t = CreateTestByMethod(0);
        t->Title = "in " + std::to_string(folderId);
        t->FolderId = folderId;
        tests.AddTest(std::move(t), false);
    }
    const std::string path = home.File("root127.nvl");
    SaveTestListFile(path, folders, tests);

    TFoldersList f;
    TTestList t;
    EXPECT_EQ(LoadTestListFile(path, f, t, false), "");
    ASSERT_EQ(prompt.asked.size(), 2u);  // the folder and the test in the missing folder 0
    EXPECT_TRUE(ListReadInPart(path));
    const int at = f.FindByPath("Root\\Lost&Found");
    ASSERT_GE(at, 0);
    const int32_t lostFound = f.GetFolder(at)->Id;
    EXPECT_EQ(f.GetFolder(at)->ParentId, 127);
    EXPECT_EQ(f.FindById(3)->ParentId, lostFound);
    EXPECT_EQ(t.GetTest(0)->FolderId, lostFound);
    SaveTestListFile(path, f, t);

    TFoldersList f2;
    TTestList t2;
    ExpectLoadedWhole(path, f2, t2);
    ASSERT_EQ(f2.Count(), 3);
    EXPECT_EQ(f2.FindById(lostFound)->ParentId, 127);
    EXPECT_EQ(f2.FindById(3)->ParentId, lostFound);
    EXPECT_EQ(t2.GetTest(0)->FolderId, lostFound);
}

}  // namespace
