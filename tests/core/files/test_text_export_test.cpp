// The export file, written out by hand from the format's tables: the head box, folder headers,
// separators, tail, the common lines and the method lines with their conditions, sizes, words and
// the keys that are spelled or padded their own way.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "core/model/test_classes.h"
#include "core/model/test_list.h"
#include "core/files/test_text_export.h"
#include "core/model/text_log_reply_mode.h"
#include "tests/core/text_io_env.h"

using namespace nv;

namespace {

// Exports one test into an in-memory stream and returns the raw bytes, so the comparisons cover
// line order, key padding and CR LF endings. The folder list decides whether a ";DestFolder" line
// appears: the ping test passes one and gets the line, while a null list gives none.
std::string Block(const TCustomTest& t, const TFoldersList* folders = nullptr) {
    TFileStreamEx s = TFileStreamEx::InMemory();
    t.ExportAsText(s, folders);
    return s.Bytes();
}

// Lines joined with CR LF, each line ended.
std::string Lines(std::initializer_list<const char*> lines) {
    std::string out;
    for (const char* l : lines) out += std::string(l) + "\r\n";
    return out;
}

// The method's own lines: everything after the specific-properties marker.
std::string Specific(const TCustomTest& t) {
    // Adding mark.size() steps over the marker and its CR LF, so the result starts at the first
    // line the method writes itself. It is an empty string for a method that writes none, which
    // the DLL case relies on.
    const std::string b = Block(t);
    const std::string mark = ";--- Test specific properties ---\r\n";
    return b.substr(b.find(mark) + mark.size());
}

// The factory hands back a base pointer; release() gives up its ownership and the new unique_ptr
// takes it over. The static_cast is unchecked, so T::MethodId must be the id for which
// CreateTestByMethod builds a T.
template <class T>
std::unique_ptr<T> Make() {
    return std::unique_ptr<T>(static_cast<T*>(CreateTestByMethod(T::MethodId).release()));
}

}  // namespace

TEST(TextExport, PingBlockWithEveryCommonLine) {
    nvtest::TextIoEnv env;
    TFoldersList folders;
    TTestList list;
    NewTestList(folders, list);
    // The order of adding fixes the indexes used further down: Gateway is test 0, Gone is test 1
    // and the ping test itself is test 2.
    auto master = Make<TTCPTest>();
    master->Title = "Gateway";
    list.AddTest(std::move(master), false);
    auto gone = Make<TTCPTest>();
    gone->Title = "Gone";
    list.AddTest(std::move(gone), false);

    auto p = Make<TPingTest>();
    p->Title = "Ping web";
    p->Comment = "a\r\nb";
    p->RelatedURL = "http://x/";
    p->AgentId = env.AgentId;
    p->ScheduleId = env.ScheduleId;
    // Intervals are stored as a fraction of a day and written in seconds, so 90 seconds divided by
    // the seconds in a day comes out as "Interval    = 90".
    p->Interval = 90.0 / kSecsPerDay;
    p->AlertProfileId = nvtest::TextIoEnv::kMailOps;
    p->UnknownIsBad = true;
    p->UseCommonLog = true;
    p->UsePrivateLog = true;
    p->PrivateLog = "p.log";
    p->PrivLogMode = 2;
    p->CommLogMode = 3;
    p->SetDisabled(true);
    p->Rec.Host = "www.example.org";
    p->Rec.Timeout = 3000;
    // The largest unsigned 16-bit value. It must come out as 65535; going through a signed 16-bit
    // type would print -1.
    p->Rec.Retries = 65535;
    p->Rec.MaxLostRatio = 40;
    p->Rec.DisplayMode = 1;
    // A zero packet size is expected to leave no PacketSize line, while the other numbers of the
    // record are all written.
    p->Rec.PacketSize = 0;
    // The reference is taken before the move because p is null afterwards; the object lives on,
    // owned by the list, and is still edited through ping.
    TPingTest& ping = *p;
    list.AddTest(std::move(p), false);
    ping.AddMasterTest(*list.GetTest(1), mcDead);       // deleted below: skipped
    ping.AddMasterTest(*list.GetTest(0), mcAliveOrUnknown);
    // Slots 0 and 1 were taken by the two AddMasterTest calls. This entry is written straight into
    // the array to carry a condition value of 7, so MasterCount has to be raised by hand.
    ping.Masters[2] = TMasterRec{list.GetTest(0)->TestId, 7};  // a condition past the table: skipped
    ping.MasterCount = 3;
    // The deletion comes after AddMasterTest, which needs the live test as its argument. Gateway
    // keeps index 0, and of the three master entries just its line remains in the expected text.
    list.Delete(1, true);

    // The Sync lines are written here although both flags are off, because the test has a master.
    // Without masters or an expression they vanish even when a flag is on, as a later test checks.
    EXPECT_EQ(Block(ping, &folders), Lines({
        "Method      = Ping",
        ";--- Common properties ---",
        ";DestFolder = Root\\",
        "OXAgent     = Agent One",
        "Title       = Ping web",
        "Disabled    = Yes",
        "Comment     = a^Mb",
        "RelatedURL  = http://x/",
        "ScheduleMode= Regular",
        "Schedule    = Work hours",
        "Interval    = 90",
        "Alerts      = Mail ops",
        "ReverseAlert= No",
        "UnknownIsBad= Yes",
        "UseCommonLog= Yes",
        "PrivateLog  = p.log",
        "PrivLogMode = Full",
        "CommLogMode = Reply",
        "SyncCounters= No",
        "SyncAlerts  = No",
        "DependsOn   = list",
        "MasterTest-AliveOrUnknown = Gateway",
        ";--- Test specific properties ---",
        "Host        = www.example.org",
        "Timeout     = 3000",
        "Retries     = 65535",
        "MaxLostRatio= 40",
        "DisplayMode = time",
    }));
}

// Weekly and monthly modes are both on, so the export writes two groups of ScheduleMode,
// ScheduleDay and ScheduleTime, the weekly one first. The Schedule and Interval lines of the
// regular mode are absent.
TEST(TextExport, ScheduleModesDependenciesAndMissingNames) {
    nvtest::TextIoEnv env;
    auto t = Make<TTCPTest>();
    t->Title = "w";
    t->ScheduleMode = 1;
    t->WeeklyMode = true;
    t->MonthlyMode = true;
    t->ScheduleDayWeek = 3;
    t->ScheduleTimeWeek = EncodeTime(7, 5, 9);
    t->ScheduleDayMonth = 14;
    t->ScheduleTimeMonth = EncodeTime(22, 0, 0);
    // DependsOn 1 selects the expression form: DpExpression and DpOStatus take the place of
    // MasterTest lines, and the Sync lines appear without any master in the list.
    t->DependsOn = 1;
    t->DpExpression = "%a% or %b%";
    t->DpOStatus = "Bad";
    t->SyncCounters = true;
    t->AgentId = 99;            // an agent that has left the list: no line
    t->AlertProfileId = 12345;  // unknown profile: empty value
    t->PrivLogMode = 9;         // outside the word table: no line
    t->Rec.Host = "h";
    t->Rec.Port = 8080;
    // Empty Comment, RelatedURL and Alerts still get a line with nothing after the equals sign,
    // whereas the agent and the private log mode drop out entirely. The method's own keys are
    // padded to 8 characters here, not to the 12 of the common lines.
    EXPECT_EQ(Block(*t), Lines({
        "Method      = Tcp",
        ";--- Common properties ---",
        "Title       = w",
        "Comment     = ",
        "RelatedURL  = ",
        "ScheduleMode= OneTestPerWeek",
        "ScheduleDay = 3",
        "ScheduleTime= 07:05:09",
        "ScheduleMode= OneTestPerMonth",
        "ScheduleDay = 14",
        "ScheduleTime= 22:00:00",
        "Alerts      = ",
        "ReverseAlert= No",
        "UnknownIsBad= No",
        "UseCommonLog= No",
        "CommLogMode = Default",
        "SyncCounters= Yes",
        "SyncAlerts  = No",
        "DependsOn   = expression",
        "DpExpression= %a% or %b%",
        "DpOStatus   = Bad",
        ";--- Test specific properties ---",
        "Host    = h",
        "Port    = 8080",
    }));
}

TEST(TextExport, NoMastersAndNoExpressionWriteNoDependencyLines) {
    nvtest::TextIoEnv env;
    auto t = Make<TTCPTest>();
    // Set on purpose: the flag alone must not bring out any dependency line. The search for "Sync"
    // below covers both SyncCounters and SyncAlerts.
    t->SyncCounters = true;
    const std::string b = Block(*t);
    EXPECT_EQ(b.find("Sync"), std::string::npos);
    EXPECT_EQ(b.find("DependsOn"), std::string::npos);
    EXPECT_NE(b.find("ScheduleMode= Regular\r\nSchedule    = \r\nInterval    = 0\r\n"), std::string::npos);
    EXPECT_EQ(b.find("Timeout"), std::string::npos);  // a connection test's zero timeout is left out
}

TEST(TextExport, SizesInKilobytesAndBytes) {
    nvtest::TextIoEnv env;
    struct Kb {
        int32_t v;
        const char* lines;
    };
    // Values are in kilobytes, and a line is written for each of M and G that divides the value
    // exactly; K is used when neither does. So 1048576 gives 1024M and 1G, 1500 stays in K, and 0
    // divides by both. As unsigned, -1024 is 4294966272, and divided by 1024 that is 4194303M.
    for (const Kb& c : {Kb{1048576, "MinFreeSpace= 1024M\r\nMinFreeSpace= 1G\r\n"},
                        Kb{1500, "MinFreeSpace= 1500K\r\n"},
                        Kb{2048, "MinFreeSpace= 2M\r\n"},
                        Kb{0, "MinFreeSpace= 0M\r\nMinFreeSpace= 0G\r\n"},
                        Kb{-1024, "MinFreeSpace= 4194303M\r\n"}}) {  // read as unsigned
        auto d = Make<TDiskSpaceTest>();
        d->Rec.Drive = "C";
        d->Rec.MinFreeSpace = c.v;
        EXPECT_EQ(Specific(*d), std::string("Drive       = C\r\n") + c.lines) << c.v;
    }
    struct Bytes {
        int64_t v;
        const char* lines;
    };
    // Values are in bytes, and here the K line is written along with the larger units. 3 << 30 is
    // 3221225472, which is 3145728K, 3072M and 3G; 5 << 20 stops at 5M; 1000 is no whole kilobyte
    // and is written without a suffix.
    for (const Bytes& c : {Bytes{3LL << 30, "MaxSize     = 3145728K\r\nMaxSize     = 3072M\r\nMaxSize     = 3G\r\n"},
                           Bytes{1000, "MaxSize     = 1000\r\n"},
                           Bytes{5 << 20, "MaxSize     = 5120K\r\nMaxSize     = 5M\r\n"}}) {
        auto f = Make<TFolderSizeTest>();
        f->Rec.File = "/srv";
        f->Rec.MaxSize = c.v;
        f->Rec.UseMacros.Value = 2;  // "Yes" only for a stored 1
        // The same stored 2 must read Yes here and No under UseMacros, so the two flags cannot
        // share one formatting rule.
        f->Rec.SubFolders.Value = 2;
        EXPECT_EQ(Specific(*f), std::string("File        = /srv\r\n") + c.lines +
                                    "SubFolders  = Yes\r\nUseMacros   = No\r\n");
    }
}

TEST(TextExport, MethodLinesWithTheirOwnSpellings) {
    nvtest::TextIoEnv env;
    auto tr = Make<TTraceTest>();
    tr->Rec.Host = "alpha";
    tr->Rec.Timeout = 5;
    tr->Rec.Retries = 2;
    tr->Rec.PacketSize = 64;
    tr->Rec.DisplayMode = 5;
    tr->Rec.CheckMode = 6;
    tr->Rec.CheckValueText = "10.0.0.1";
    // The text and the number are set to different values to show which one is written: the
    // CheckValue line carries CheckValueText, and the 4 appears nowhere.
    tr->Rec.CheckValue = 4;
    EXPECT_EQ(Specific(*tr), Lines({"host        =alpha", "timeout     =5", "retries     =2", "packetsize  =64",
                                    "DisplayMode =RouteBrief", "CheckMode   =TrafficBypass",
                                    "CheckValue  =10.0.0.1"}));

    // Keys from CheckContents on are padded to 14 characters, the earlier ones to 12. CRC is
    // printed as a signed number, unlike the ErrorLevel of the external program below.
    auto u = Make<TURLTest>();
    u->Rec.URL = "http://a/";
    u->Rec.CheckContents = true;
    u->Rec.ContentsMode = 1;
    u->Rec.Expression = "error";
    u->Rec.CheckCRC = true;
    u->Rec.CRC = -17;
    EXPECT_EQ(Specific(*u), Lines({"URL         = http://a/", "is302ok     = No", "IgnoreUnknCA= No",
                                   "CRC         = -17", "UseFrames   = No", "UseImages   = No",
                                   "CheckContents = notcontain", "Expression    = error", "CaseSensitive = No",
                                   "WholeWordsOnly= No"}));

    auto unc = Make<TUNCTest>();
    unc->Rec.UNC = "\\\\srv\\share";
    unc->Rec.TestMode = 2;
    // With InPercent on, the number is written as it stands with a percent sign, and the splitting
    // into K, M and G does not apply.
    unc->Rec.InPercent = true;
    unc->Rec.MinFreeSpace = 15;
    EXPECT_EQ(Specific(*unc), Lines({"UNC         = \\\\srv\\share", "test        = totalfreespace",
                                     "MinFreeSpace= 15%"}));

    auto x = Make<TExternalProgTest>();
    x->Rec.CommandLine = "check.sh";
    x->Rec.Condition = 3;
    // Written as an unsigned 32-bit number, so -1 becomes 4294967295.
    x->Rec.ErrorLevel = -1;
    x->Rec.WindowMode = 5;  // not a window mode of the table: no line
    EXPECT_EQ(Specific(*x), Lines({"CommandLine = check.sh", "Condition   = DifferentFrom",
                                   "ErrorLevel  = 4294967295"}));

    auto nt = Make<TNTLogTest>();
    // 0x19 is 1 + 8 + 16, so bits 0, 3 and 4 are set, and each set bit gives its own TypeList line
    // in bit order.
    nt->Rec.TypeSet = 0x19;  // Error, Success audit, Failure audit
    // Each CR LF turns into ^M, including the first and the last pair, so the list keeps its outer
    // line breaks within a single line of the file.
    nt->Rec.CompList = "\r\nweb1\r\nweb2\r\n";
    nt->Rec.CheckType = 3;
    const std::string ntLines = Specific(*nt);
    EXPECT_NE(ntLines.find("CompList    = ^Mweb1^Mweb2^M\r\nTypeList    = Error\r\nTypeList    = Success audit\r\n"
                           "TypeList    = Failure audit\r\nIDList      = \r\n"),
              std::string::npos);
    EXPECT_NE(ntLines.find("CheckType   = AllFromList\r\n"), std::string::npos);

    auto perf = Make<TPerfTest>();
    // Two decimals are written with rounding, so 0.666... becomes 0.67.
    perf->Rec.Value = 2.0 / 3.0;
    perf->Rec.Condition = 12;
    EXPECT_NE(Specific(*perf).find("Condition   = Increase/Sec\r\nValue       = 0.67\r\n"), std::string::npos);

    auto ntp = Make<TNTPTest>();
    ntp->Rec.UseDifferenceLimit = true;
    ntp->Rec.DifferenceLimit = 30;
    ntp->Rec.DisplayMode = 2;
    EXPECT_NE(Specific(*ntp).find("DisplayMode = DifferenceInTime\r\nDifferenceLimit = 30\r\n"), std::string::npos);

    auto r = Make<TRadiusTest>();
    r->Rec.Password = "pw";
    r->Rec.Secret = "s3";
    // The key is spelled "Passwrod" in the file format, and the comparison holds the export to
    // that spelling.
    EXPECT_NE(Specific(*r).find("Passwrod    = pw\r\nSecret      = s3\r\n"), std::string::npos);

    auto h = Make<THTTPTest>();
    // The record stores the proxy's id, but the file gets its name, so the proxy must be in the
    // list that env sets up.
    h->Rec.ProxyId = env.ProxyId;
    h->Rec.CheckContents = true;
    h->Rec.ContentsMode = 0;
    h->Rec.Username = "hidden without basic auth";
    h->Rec.ReservedStr1.Text = "never written";
    const std::string hs = Specific(*h);
    EXPECT_NE(hs.find("Proxy       = Office proxy\r\nRequest     = HEADER\r\n"), std::string::npos);
    EXPECT_NE(hs.find("CheckContents= mustcontain\r\n"), std::string::npos);
    EXPECT_EQ(hs.find("Username"), std::string::npos);
    EXPECT_EQ(hs.find("never written"), std::string::npos);

    auto dll = Make<TDLLTest>();
    dll->Rec.DLLFile = "x.so";
    EXPECT_EQ(Specific(*dll), "");
}

TEST(TextExport, FolderModesAndTheWholeFile) {
    nvtest::TextIoEnv env;
    TFoldersList folders;
    TTestList tests;
    NewTestList(folders, tests);
    // AddCopy returns a position, not an id; GetFolder turns it into the stored folder, whose Id
    // is what ParentId and FolderId refer to.
    auto addFolder = [&](const char* name, int32_t parent) {
        TFolderRec f;
        f.Name = name;
        f.ParentId = parent;
        return folders.GetFolder(folders.AddCopy(f, false))->Id;
    };
    const int32_t a = addFolder("A", 0);
    const int32_t b = addFolder("B", 0);
    const int32_t a1 = addFolder("A1", a);
    auto add = [&](const char* title, int32_t folder) {
        auto t = Make<TDLLTest>();
        t->Title = title;
        t->FolderId = folder;
        tests.AddTest(std::move(t), false);
    };
    // Tests are added in a different order from the folder tree, so a file that merely followed
    // the list would fail. The resulting indexes 0 to 3 are used again for the selected tests.
    add("in a1", a1);
    add("in root", 0);
    add("in a", a);
    add("in b", b);

    const std::string path = env.Home().File("out.txt");
    ASSERT_EQ(ExportTestsToFile(path, TExportMode::CurrentFolderAndSubfolders, tests, folders, a, {}, "/srv/t.lst"), 2);
    const std::string text = nvtest::TextIoEnv::Read(path);
    const std::string rule = ";" + std::string(77, '-') + "\r\n";
    // Box lines are filled with blanks up to a closing dash. The source line has 26 characters of
    // text, 51 blanks and the dash, 78 in all, as wide as the rule with its semicolon and 77
    // dashes.
    std::string head = rule;
    head += ";- Norvane`s export/import file" + std::string(46, ' ') + "-\r\n";
    head += ";- Generated by Norvane at 05/03/2024 14:07:09" + std::string(31, ' ') + "-\r\n";
    head += ";- Source file: /srv/t.lst" + std::string(51, ' ') + "-\r\n";
    head += ";- Generation mode: Current_Folder_And_Subfolders" + std::string(28, ' ') + "-\r\n";
    head += rule;
    auto folderHead = [&](const std::string& p) {
        return "\r\n" + rule + "; Folder: " + p + "\r\n" + rule +
               ";You may uncomment the following line to import tests exactly into src. folder\r\n"
               ";DefaultFolder = " + p + "\r\n";
    };
    // Test numbers have at least two digits and run on across folders: "in a" is 01 and "in a1" is
    // 02. Block gets no folder list because the folder header already names the place.
    auto test = [&](int n, const std::string& title) {
        char num[8];
        std::snprintf(num, sizeof num, "%02d", n);
        return "\r\n\r\n; ------- Test #" + std::string(num) + " -------\r\n\r\n\r\n" + Block(*tests.GetTest(tests.IndexOfName(title, 0)));
    };
    const std::string want = head + folderHead("Root\\A\\") + test(1, "in a") + folderHead("Root\\A\\A1\\") +
                             test(2, "in a1") + "\r\n" + rule + "; Exported 2 tests\r\n";
    EXPECT_EQ(text, want);
    for (size_t p = 0, e; (e = text.find("\r\n", p)) != std::string::npos && p < head.size(); p = e + 2) {
        const size_t len = e - p;
        EXPECT_TRUE(len == 78 || len == 74) << text.substr(p, len);  // the generated-at line is shorter
    }
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // the file holds passwords

    TFileStreamEx s = TFileStreamEx::InMemory();
    // Folder b is passed as the current folder, yet all four tests are counted: this mode does not
    // narrow by folder.
    EXPECT_EQ(ExportTestsToStream(s, TExportMode::AllTests, tests, folders, b, {}, "x"), 4);
    const std::string all = s.Bytes();
    EXPECT_NE(all.find(";- Generation mode: All_Tests"), std::string::npos);
    // Root, then A and its subfolder A1 depth first, then B; no ";DestFolder" lines in folder modes.
    const size_t r = all.find("; Folder: Root\\\r\n"), fa = all.find("; Folder: Root\\A\\\r\n"),
                 fa1 = all.find("; Folder: Root\\A\\A1\\\r\n"), fb = all.find("; Folder: Root\\B\\\r\n");
    // A missing header gives npos, the largest size_t, so it fails the chain wherever it is
    // followed by another comparison; fb comes last and needs its own check.
    EXPECT_TRUE(r < fa && fa < fa1 && fa1 < fb && fb != std::string::npos);
    EXPECT_EQ(all.find("DestFolder"), std::string::npos);
    EXPECT_NE(all.find("; Exported 4 tests\r\n"), std::string::npos);

    TFileStreamEx only = TFileStreamEx::InMemory();
    EXPECT_EQ(ExportTestsToStream(only, TExportMode::CurrentFolderOnly, tests, folders, a, {}, "x"), 1);
    EXPECT_EQ(only.Bytes().find("A1"), std::string::npos);

    TFileStreamEx sel = TFileStreamEx::InMemory();
    // The given order is kept, B's test before A1's, although the list holds them the other way
    // round. The current folder a has no effect, and ";DestFolder" lines replace the folder
    // headers.
    EXPECT_EQ(ExportTestsToStream(sel, TExportMode::SelectedTests, tests, folders, a,
                                  {tests.GetTest(3), tests.GetTest(0)}, "x"),
              2);
    const std::string selected = sel.Bytes();
    EXPECT_EQ(selected.find("; Folder:"), std::string::npos);
    EXPECT_LT(selected.find(";DestFolder = Root\\B\\\r\n"), selected.find(";DestFolder = Root\\A\\A1\\\r\n"));
}

TEST(TextLogReplyMode, OnePhrasePerSetting) {
    struct Case {
        uint8_t Mode, Filter;
        int32_t R1, R2;
        const char* Text;
    };
    // Modes 1 and 2 ignore the filter, and any other mode, such as 7, reads as "found line".
    // Filter 1 adds [R1], 2 adds [-R1], 3 adds [R1..R2] and 4 adds (R1..R2) in round brackets; 0
    // and an unknown 9 add nothing.
    for (const Case& c : {Case{1, 3, 2, 4, "line offset"}, Case{2, 0, 0, 0, "file size"},
                          Case{0, 0, 5, 6, "found line"}, Case{0, 1, 5, 6, "found line [5]"},
                          Case{0, 2, 5, 6, "found line [-5]"}, Case{7, 3, 2, 9, "found line [2..9]"},
                          Case{0, 4, -1, 12, "found line (-1..12)"}, Case{0, 9, 1, 2, "found line"}}) {
        TTextLogTest t;
        t.Rec.ReplyMode = c.Mode;
        t.Rec.ReplyFilter = c.Filter;
        t.Rec.ReplyRange1 = c.R1;
        t.Rec.ReplyRange2 = c.R2;
        EXPECT_EQ(GetReplyModeText(t), c.Text);
    }
}
