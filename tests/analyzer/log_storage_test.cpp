// The log store against an independent Python reader of the same files (text and HTML logs written by
// the monitor's own writers, DBF logs built with python3-dbf), and the rules of loading: extensions,
// the wrong-date warning, tests keyed by name and method, sorting on appended loads, the date filter.
#include "analyzer/log_storage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sys/stat.h>

#include "analyzer/test_statistics.h"

#include "tests/analyzer/analyzer_fixture.h"
#include "core/base/strings.h"

namespace {

using nvtest::At;
using nvtest::TLogEntry;

std::string Field(std::string_view line, int n) { return nv::GetField(std::string(line), n, '\t'); }

// The store in the Python reader's layout.
std::string Dump(const nv::tessaly::TLogStorage& s) {
    std::string out;
    if (const auto* sys = s.SystemList())
        for (int k = 0; k < sys->Count(); ++k) out += "S\t" + std::string((*sys)[k]) + "\n";
    for (int i = 1; i < s.Count(); ++i) out += "T\t" + std::string((*s.Item(i))[0]) + "\t" + std::string((*s.Item(i))[1]) + "\n";
    for (int i = 1; i < s.Count(); ++i)
        for (int k = 2; k < s.Item(i)->Count(); ++k) out += "R\t" + std::to_string(i - 1) + "\t" + std::string((*s.Item(i))[k]) + "\n";
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

std::string PythonDump(const std::string& kind, const std::string& path) {
    std::string out = nvtest::DebianPython(nv::ReadWholeFile(NV_SOURCE_DIR "/tests/analyzer/log_reader.py"), kind + " " + path);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

const std::vector<TLogEntry> kEntries = {
    {At(2026, 3, 2, 10, 0, 0), "", "", "", "", "Monitoring started"},
    {At(2026, 3, 2, 10, 0, 5), "gateway", "Host is alive", "15 ms", "Ping", ""},
    {At(2026, 3, 2, 10, 0, 6), "web <1>", "Ok", "1234 Kb", "HTTP", ""},
    {At(2026, 3, 2, 10, 0, 7), "gateway", "No answer", "", "TCP", ""},
    {At(2026, 3, 2, 10, 30, 5), "gateway", "Ok", "12 ms", "Ping", ""},
    {At(2026, 3, 2, 10, 30, 9), "", "", "", "", "Line\twith a tab & <b>"},
    {At(2026, 3, 2, 11, 0, 5), "web <1>", "Bad contents", "2 Gb", "HTTP", ""},
};

class LogStorageTest : public nvtest::AnalyzerFixture {};

TEST_F(LogStorageTest, EachKindMatchesAnIndependentReader) {
    const std::string txt = Write("common.txt", nvtest::TextLogOf(kEntries));
    const std::string htm = Write("common.HTM", nvtest::HtmlLogOf(kEntries));
    store().LoadLog(txt);
    EXPECT_EQ(Dump(store()), PythonDump("txt", txt));
    // The same name with another method is another test.
    EXPECT_EQ(store().Count(), 4);
    EXPECT_NE(store().FindTest("gateway", "Ping"), store().FindTest("gateway", "TCP"));
    EXPECT_EQ(store().FindTest("gateway", "ping"), -1);

    store().Clear();
    store().LoadLog(htm);  // capitals in the extension: still the HTML kind
    EXPECT_EQ(Dump(store()), PythonDump("htm", htm));
    EXPECT_EQ((*store().Item(1))[2], "02/03/2026 10:00:05\tHost is alive\t15 ms");
    EXPECT_TRUE(Messages().empty());
}

TEST_F(LogStorageTest, DbfLogsMatchPythonIncludingReplyFallbacks) {
    const std::string withReply = home.File("new.dbf"), old = home.File("old.dbf");
    nvtest::DebianPython(R"PY(
import dbf, sys, datetime
rows = [  # sysmsg, host, status_cod, status_str, reply, replytime, diskspace, method, hhnnss
  (True, "Monitoring started", 0, "", "", 0, 0, "", "100000"),
  (False, "gateway", 1, "Host is alive", "15 ms", 15, 0, "Ping", "100005"),
  (False, "disk", 7, "Ok", "512 Kb", 0, 524288, "Drive free space", "100006"),
  (False, "svc", 7, "Ok", "", 0, 0, "Service", "100007"),
  (False, "alive", 1, "Host is alive", "", 0, 0, "Ping", "100008"),
  (False, "quiet", 1, "", "", 0, 0, "Ping", "100009"),
  (False, "down", 2, "No answer", "", 0, 0, "Ping", "100010"),
]
for path, with_reply in ((sys.argv[1], True), (sys.argv[2], False)):
    spec = "date D; time C(6); SysMsg L; host C(60); status_cod N(6,0); status_str C(20); "
    spec += ("reply C(15); " if with_reply else "") + "replytime N(11,0); diskspace N(19,0); testmethod C(40)"
    t = dbf.Table(path, spec, codepage="cp1252")
    t.open(dbf.READ_WRITE)
    for s, host, code, st, reply, rt, ds, method, hms in rows:
        rec = dict(date=datetime.date(2026, 3, 2), time=hms, sysmsg=s, host=host, status_cod=code,
                   status_str=st, replytime=rt, diskspace=ds, testmethod=method)
        if with_reply:
            rec["reply"] = reply
        t.append(rec)
    t.close()
)PY", withReply + " " + old);
    store().LoadLog(withReply);
    EXPECT_EQ(Dump(store()), PythonDump("dbf", withReply));
    store().Clear();
    store().LoadLog(old);
    EXPECT_EQ(Dump(store()), PythonDump("dbf", old));
    // Without "reply": replytime, else diskspace, else "0" for Ok/Bad/Bad contents and a named alive
    // status, else nothing.
    auto reply = [&](const char* name, const char* method) {
        return Field((*store().Item(store().FindTest(name, method)))[2], 3);
    };
    EXPECT_EQ(reply("gateway", "Ping"), "15");
    EXPECT_EQ(reply("disk", "Drive free space"), "524288");
    EXPECT_EQ(reply("svc", "Service"), "0");
    EXPECT_EQ(reply("alive", "Ping"), "0");
    EXPECT_EQ(reply("quiet", "Ping"), "");
    EXPECT_EQ(reply("down", "Ping"), "");
}

TEST_F(LogStorageTest, ExtensionsOutsideTheThreeKindsAreRefused) {
    const std::string html = Write("common.html", nvtest::HtmlLogOf(kEntries));
    const std::string plg = Write("common.plg", "x");
    store().LoadLog(html);
    store().LoadLog(plg);
    EXPECT_EQ(store().Count(), 0);
    ASSERT_EQ(Messages().size(), 2u);
    EXPECT_EQ(Messages()[0], "Sorry, the current version of Quillet does not support this type of log file (.html)");
    EXPECT_EQ(Messages()[1], "Sorry, the current version of Quillet does not support plug-ins");
    // A missing file is the caller's error.
    EXPECT_THROW(store().LoadLog(home.File("missing.txt")), nv::Exception);
}

TEST_F(LogStorageTest, EmptyLogLeavesAnEmptySystemList) {
    store().LoadLog(Write("empty.txt", ""));
    ASSERT_EQ(store().Count(), 1);
    EXPECT_EQ(store().SystemList()->Count(), 0);
}

TEST_F(LogStorageTest, DamagedStampKeepsTheShownDateAndWarnsOnceAfterTheFile) {
    std::string html = nvtest::HtmlLogOf(kEntries);
    // Two records with impossible stamps (month 13).
    for (int i = 0; i < 2; ++i) {
        const size_t at = html.find("<!--YQFD-", i == 0 ? 0 : html.find("<!--YQFD-") + 1);
        html.replace(at + 9, 14, "02132026100005");
    }
    struct CountingProgress : nv::tessaly::TLoadProgress {
        std::vector<std::string> operations;
        void SetOperation(const std::string& t) override { operations.push_back(t); }
        void SetMaximum(int64_t) override {}
        void SetPosition(int64_t) override {}
        void SetCount(const std::string&) override {}
    } progress;
    store().Progress = &progress;
    store().LoadLog(Write("damaged.htm", html));
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0],
              "Warning: Wrong date format encountered in the log file\r\nThe system default date format may have been changed");
    // The displayed date of the writer stands in: still a readable date here.
    EXPECT_EQ(Field((*store().SystemList())[0], 1), "02/03/2026 10:00:00");
    EXPECT_EQ(progress.operations, std::vector<std::string>{"Loading .."});
}

// The lines of each test stand in date order whatever the order of the records in the files: one load
// of records out of order (a clock set back, logs joined by hand), of either kind, and two appends
// later-first hold the lists and figures of one load of the same records in order; records of one
// date-time keep the order they were read in. A log in order is not sorted (no "Sorting .." shown);
// one out of order sorts only its tests out of order.
TEST_F(LogStorageTest, LinesStandInDateOrderWhateverTheOrderOfTheRecords) {
    // gateway: out of order, two records of one second; web: in order; dns: one record.
    const std::vector<TLogEntry> later = {{At(2026, 3, 3, 9, 0, 0), "gateway", "Host is alive", "9 ms", "Ping", ""},
                                          {At(2026, 3, 1, 9, 0, 0), "gateway", "No answer", "", "Ping", ""},
                                          {At(2026, 3, 1, 9, 0, 0), "gateway", "Host is alive", "7 ms", "Ping", ""},
                                          {At(2026, 3, 1, 8, 0, 0), "web", "Ok", "1 Kb", "HTTP", ""},
                                          {At(2026, 3, 1, 10, 0, 0), "web", "Ok", "2 Kb", "HTTP", ""}};
    const std::vector<TLogEntry> earlier = {{At(2026, 3, 2, 9, 0, 0), "gateway", "No answer", "", "Ping", ""},
                                            {At(2026, 3, 2, 9, 0, 0), "dns", "Ok", "3 ms", "DNS", ""}};
    std::vector<TLogEntry> joined = later, sorted;
    joined.insert(joined.end(), earlier.begin(), earlier.end());
    sorted = joined;
    std::stable_sort(sorted.begin(), sorted.end(), [](const TLogEntry& a, const TLogEntry& b) { return a.Time < b.Time; });
    struct SortingProgress : nv::tessaly::TLoadProgress {
        std::vector<std::string> operations;
        int64_t maximum = 0;
        void SetOperation(const std::string& t) override { operations.push_back(t); }
        void SetMaximum(int64_t m) override { maximum = m; }
        void SetPosition(int64_t) override {}
        void SetCount(const std::string&) override {}
    };
    // Each test's lines and figures, by name.
    auto tests = [&] {
        std::string out;
        for (const auto& [name, method] : {std::pair{"gateway", "Ping"}, {"web", "HTTP"}, {"dns", "DNS"}}) {
            const auto* list = store().Item(store().FindTest(name, method));
            if (!list) return out + "no " + name;
            out += name;
            for (int k = 2; k < list->Count(); ++k) out += "|" + std::string((*list)[k]);
            const auto f = nv::tessaly::TestFigures(store(), *list);
            out += "|" + std::to_string(f.Average) + "|" + std::to_string(f.Max) + "|" + std::to_string(f.Min) + "|" +
                   std::to_string(f.AliveShare) + "|" + std::to_string(f.DeadShare) + "\n";
        }
        return out;
    };
    store().LoadLog(Write("sorted.txt", nvtest::TextLogOf(sorted)));
    const std::string want = tests();
    // The gateway's replies in date order, the two of one second as they came.
    const auto* gateway = store().Item(store().FindTest("gateway", "Ping"));
    ASSERT_EQ(gateway->Count(), 6);
    EXPECT_EQ(Field((*gateway)[2], 2), "No answer");
    EXPECT_EQ(Field((*gateway)[3], 3), "7 ms");
    EXPECT_EQ(Field((*gateway)[4], 2), "No answer");
    EXPECT_EQ(Field((*gateway)[5], 3), "9 ms");
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;  // name, bytes: the first loaded, the others appended
        std::vector<std::string> operations;
        int64_t sorted;  // the maximum of the sort's progress
    } cases[] = {
        {"in order: no sort", {{"sorted.txt", nvtest::TextLogOf(sorted)}}, {"Loading .."}, 0},
        {"one text log out of order", {{"joined.txt", nvtest::TextLogOf(joined)}}, {"Loading ..", "Sorting .."}, 1},
        {"one HTML log out of order", {{"joined.htm", nvtest::HtmlLogOf(joined)}}, {"Loading ..", "Sorting .."}, 1},
        {"two appends later first",
         {{"later.txt", nvtest::TextLogOf(later)}, {"earlier.txt", nvtest::TextLogOf(earlier)}},
         {"Loading ..", "Sorting ..", "Loading ..", "Sorting .."},
         4},  // every list is looked at after an append
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        store().Clear();
        SortingProgress progress;
        store().Progress = &progress;
        for (const auto& [name, bytes] : c.files) store().LoadLog(Write(name, bytes));
        store().Progress = nullptr;
        EXPECT_EQ(tests(), want);
        EXPECT_EQ(progress.operations, c.operations);
        if (c.sorted) {
            EXPECT_EQ(progress.maximum, c.sorted);
        }
    }
}

// What is there but is no regular file is refused by name before it is opened, whatever its kind by
// extension (a FIFO would hold the load until a writer came; a device would never end): the window and
// a refresh load through here. The records loaded before stay.
TEST_F(LogStorageTest, WhatIsNoRegularFileIsRefusedUnread) {
    store().LoadLog(Write("common.txt", nvtest::TextLogOf(kEntries)));
    const std::string before = Dump(store());
    ASSERT_EQ(::mkfifo(home.File("pipe.txt").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(home.File("pipe.dbf").c_str(), 0600), 0);
    std::filesystem::create_directory(home.File("folder.htm"));
    for (const std::string& path : {home.File("pipe.txt"), home.File("pipe.dbf"), home.File("folder.htm"), std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        try {
            store().LoadLog(path);
            ADD_FAILURE() << "loaded";
        } catch (const nv::Exception& e) {
            EXPECT_EQ(std::string(e.what()), "File \"" + path + "\" is not a regular file");
        }
        EXPECT_EQ(Dump(store()), before);
    }
}

TEST_F(LogStorageTest, TextLogLinesOfEachKind) {
    const std::string path = Write("hand.txt",
                                   "not a record\r\n"
                                   "[02/03/2026 10:00:00]\tSys\tMessage\twith tab\r\n"
                                   "[02/03/2026 10:00:01]\t   \tname padded       \tOk\t5 ms\tPing\textra\r\n"
                                   "[02/03/2026 10:00:02]\t   \tshort\tOk\r\n"
                                   "[no date]\t   \tbad\tOk\t\tPing\r\n");
    store().LoadLog(path);
    EXPECT_EQ((*store().SystemList())[0], "02/03/2026 10:00:00\tMessage\twith tab");
    EXPECT_EQ((*store().Item(store().FindTest("name padded", "Ping")))[2], "02/03/2026 10:00:01\tOk\t5 ms");
    EXPECT_EQ((*store().Item(store().FindTest("short", "")))[2], "02/03/2026 10:00:02\tOk\t");
    EXPECT_EQ(Messages().size(), 1u);  // "no date" is no date
    // The system tag found however many TABs come before it.
    std::string many = "[02/03/2026 10:00:03]\t";
    for (int i = 0; i < 70; ++i) many += "x\t";
    store().LoadLog(Write("many.txt", many + "Sys\tlate tag\r\n"));
    EXPECT_EQ((*store().SystemList())[store().SystemList()->Count() - 1], "02/03/2026 10:00:03\tlate tag");
}

TEST_F(LogStorageTest, TextLinesOfEveryLengthMatchTheIndependentReader) {
    // Lines are split and their TABs found 64 bytes at a time: records of every length from a few bytes
    // to several blocks put each LF, CR and TAB on and around the block edges. Hand-made lines add a CR
    // inside a line, a test whose fields run out early, a system tag after a test tag, many TABs
    // before a tag, and a last line without its line end.
    std::string text;
    for (int i = 0; i < 300; ++i) {
        const std::string name = "n" + std::string(static_cast<size_t>(i % 37), 'a' + i % 26) + (i % 5 ? "" : "  ");
        const std::string reply = std::string(static_cast<size_t>((i * 7) % 150), 'r');
        const std::string date = "[0" + std::to_string(1 + i % 9) + "/03/2026 10:" + std::to_string(10 + i % 50) + ":00]";
        text += date + "\t   \t" + name + "\tOk\t" + reply + "\t" + (i % 3 ? "Ping" : "HTTP") + (i % 4 ? "\r\n" : "\n");
        if (i % 17 == 0) text += date + "\tSys\tmessage " + std::string(static_cast<size_t>(i % 90), 'm') + "\r\n";
        if (i % 29 == 0) text += std::string(static_cast<size_t>(i % 70), '\t') + "no record\n";
    }
    text += "[02/03/2026 10:00:00]\t   \tcr\rinside\tOk\t1 ms\tPing\r\n";
    text += "[02/03/2026 10:00:01]\t   \tfew fields\r\n";
    text += "[02/03/2026 10:00:02]\t   \tx\tOk\tSys\t\tPing\r\n";
    text += "[02/03/2026 10:00:03]\t   \tboth\tSys\tthe message wins\r\n";
    std::string many = "[02/03/2026 10:00:04]";
    for (int i = 0; i < 150; ++i) many += "\tx";
    text += many + "\tSys\tlate tag\r\n";
    text += "[02/03/2026 10:00:05]\t   \tlast\tOk\t9 ms\tPing";
    const std::string path = Write("lengths.txt", text);
    store().LoadLog(path);
    EXPECT_EQ(Dump(store()), PythonDump("txt", path));
    EXPECT_EQ((*store().SystemList())[store().SystemList()->Count() - 1], "02/03/2026 10:00:04\tlate tag");
    EXPECT_NE(store().FindTest("last", "Ping"), -1);
}

TEST_F(LogStorageTest, RecordsNearTheMonitorsLayoutMatchTheIndependentReaderAndTheirFiguresEachLine) {
    // Lines as the monitor writes them are taken by their TABs' places at once; these stand at the
    // edges of that: padded and unpadded names, blanks around any field, "Sys" as a name, status or
    // reply, dates that are long or unreadable, fields that run out or run over, lines of every length around 64 and 128 bytes, and replies whose value is the
    // word before a one-word ending (the time of the date, or a number standing there).
    const std::vector<std::string> dates = {"01/03/2026 10:00:0", "1/3/2026 10:00:0", "no date ", "01/03/2026 10:00:05 ",
                                            "01/03/2026 10:00:00 and a long tail of words "};
    const std::vector<std::string> names = {"gateway", "  lead", "Sys", "web <1>", std::string(40, 'n'), "a b ", ""};
    const std::vector<std::string> statuses = {"Ok", "Host is alive", "No answer", "Sys", " Ok ", "Bad contents", "Ok   ", ""};
    const std::vector<std::string> replies = {"", "15 ms", "3 Mb", "Ok", "12", "Mb", "1,5 Kb", "  ", " 9 ", "Sys", std::string(70, 'r')};
    const std::vector<std::string> methods = {"Ping", "HTTP", "", " TCP ", "Ping\textra", "Ping\tSys\tx"};
    std::mt19937 random(72);
    auto pick = [&random](const std::vector<std::string>& from) { return from[random() % from.size()]; };
    std::string text;
    for (int i = 0; i < 4000; ++i) {
        std::string name = pick(names);
        if (random() % 3) name.resize(std::max<size_t>(name.size(), 20 + random() % 3), ' ');
        std::string date = pick(dates);
        if (date.back() == '0') date += std::to_string(i % 10);
        if (date.back() == ' ') date += std::to_string(i % 7);
        std::string line = "[" + date + "]\t" + (random() % 30 ? "   " : "Sys") + "\t" + name + "\t" + pick(statuses) + "\t" +
                           pick(replies) + "\t" + pick(methods);
        if (random() % 50 == 0) line.resize(date.size() + 2 + random() % (line.size() - date.size() - 2));
        line += std::string(random() % 60 == 0 ? 1 : 0, ' ');
        text += line + (random() % 5 ? "\r\n" : "\n");
    }
    const std::string path = Write("near.txt", text);
    // The sort waits (its dates are out of order): the lines and figures as read are what is looked at.
    store().LoadLog(path, true);
    EXPECT_EQ(Dump(store()), PythonDump("txt", path));
    // The figures kept up while the lines came in are those of the lines read one by one.
    for (int i = 1; i < store().Count(); ++i) {
        const auto& list = *store().Item(i);
        int64_t sum = 0, count = 0, max = -1, min = -1;
        for (int k = 2; k < list.Count(); ++k) {
            const auto v = nv::tessaly::ReplyValue(list[k]);
            if (!v || *v == -1) continue;
            sum += *v;
            ++count;
            max = std::max(max, *v);
            min = min == -1 ? *v : std::min(min, *v);
        }
        const auto f = nv::tessaly::TestFigures(store(), list);
        EXPECT_EQ(f.Average, count ? sum / count : 0) << list[0] << " " << list[1];
        EXPECT_EQ(f.Max, max) << list[0];
        EXPECT_EQ(f.Min, min) << list[0];
    }
}

TEST_F(LogStorageTest, TestsStayFoundByTheirKeyWhateverHappensToTheirLines) {
    // Thousands of tests (the index grows many times) of more methods than share a stored method line,
    // holding none to six result lines (a list's first lines stand in the list itself, later ones in a
    // block); then lines are deleted and sorted, the name and method lines too.
    auto& s = store();
    constexpr int kTests = 5000;
    auto name = [](int i) { return "t" + std::to_string(i % 1700); };
    auto method = [](int i) { return "m" + std::to_string(i % 97); };
    auto lines = [](int i) { return i % 7; };
    s.LoadLog(Write("empty.txt", ""));  // the system list
    for (int i = 0; i < kTests; ++i) {
        ASSERT_EQ(s.AddTest(name(i), method(i)), i + 1);
        for (int k = 0; k < lines(i); ++k)
            s.AddLine(*s.Item(i + 1), "0" + std::to_string(1 + (k * 5 + i) % 9) + "/03/2026 10:00:00\tOk\t" + std::to_string(i + k) + " ms");
    }
    EXPECT_EQ(s.AddTest(name(0), method(0)), kTests + 1);  // a second list of a key: the first stays the one found
    for (int i = 0; i < kTests; ++i) {
        ASSERT_EQ(s.FindTest(name(i), method(i)), i + 1) << i;
        const auto& list = *s.Item(i + 1);
        ASSERT_EQ(list.Count(), 2 + lines(i)) << i;
        EXPECT_EQ(list[0], name(i));
        EXPECT_EQ(list[1], method(i));
        for (int k = 0; k < lines(i); ++k) EXPECT_EQ(Field(list[2 + k], 3), std::to_string(i + k) + " ms");
    }
    EXPECT_EQ(s.FindTest(name(0), method(1)), -1);
    EXPECT_EQ(s.FindTest("t", "m0"), -1);

    for (int i = 0; i < kTests; i += 3) {
        auto& list = *s.Item(i + 1);
        const int count = list.Count();
        list.Delete(-1);
        list.Delete(count);
        ASSERT_EQ(list.Count(), count) << "an index outside the list removes nothing";
        switch (i % 4) {
            case 0: list.Delete(0); break;
            case 1: list.Delete(1); break;
            case 2: list.SortByDate(0); break;
            default: list.Delete(count - 1); break;
        }
    }
    for (int i = 0; i < kTests; ++i) {
        const auto& list = *s.Item(i + 1);
        EXPECT_EQ(s.FindTest(name(i), method(i)), i + 1) << i;
        // The figures follow what the lists hold now: those of their lines from 2 on, read one by one.
        int64_t sum = 0, count = 0, max = -1;
        for (int k = 2; k < list.Count(); ++k)
            if (const auto v = nv::tessaly::ReplyValue(list[k]); v && *v != -1) {
                sum += *v;
                ++count;
                max = std::max(max, *v);
            }
        const auto f = nv::tessaly::TestFigures(s, list);
        EXPECT_EQ(f.Average, count ? sum / count : 0) << i;
        EXPECT_EQ(f.Max, max) << i;
    }
    EXPECT_EQ((*s.Item(1))[0], method(0)) << "line 0 was deleted";
    EXPECT_EQ((*s.Item(10))[1], "01/03/2026 10:00:00\tOk\t9 ms") << "line 1 was deleted";

    // A new load after Clear shares none of the lines of the last one.
    s.Clear();
    EXPECT_EQ(s.FindTest(name(1), method(1)), -1);
    s.LoadLog(Write("again.txt", nvtest::TextLogOf({{At(2026, 3, 2, 10, 0, 5), "gateway", "Ok", "15 ms", "m1", ""}})));
    ASSERT_EQ(s.FindTest("gateway", "m1"), 1);
    EXPECT_EQ((*s.Item(1))[1], "m1");
}

// The hash of the test index under its key: the reference vectors of SipHash-2-4 (key 00..0f, message
// 00 01 .. of each length) and of SipHash-1-3 (key of zeros), which the index uses.
TEST(LogStorageIndexHash, SipHashGivesTheReferenceValues) {
    std::string message;
    for (int i = 0; i < 64; ++i) message += static_cast<char>(i);
    const uint64_t k0 = 0x0706050403020100ULL, k1 = 0x0f0e0d0c0b0a0908ULL;
    const std::pair<size_t, uint64_t> sip24[] = {
        {0, 0x726fdb47dd0e0e31ULL}, {1, 0x74f839c593dc67fdULL}, {7, 0xab0200f58b01d137ULL},
        {8, 0x93f5f5799a932462ULL}, {15, 0xa129ca6149be45e5ULL}, {63, 0x958a324ceb064572ULL},
    };
    for (const auto& [length, value] : sip24)
        EXPECT_EQ((nv::tessaly::SipHash<2, 4>(k0, k1, std::string_view(message).substr(0, length))), value) << length;
    EXPECT_EQ((nv::tessaly::SipHash<1, 3>(0, 0, "")), 0xd1fba762150c532cULL);
    EXPECT_EQ((nv::tessaly::SipHash<1, 3>(0, 0, std::string_view(message).substr(0, 1))), 0x68a914128e01e473ULL);
}

TEST_F(LogStorageTest, DateFilterComparesWholeDays) {
    auto& s = store();
    const struct {
        nv::TDateTime from, to;
        const char* line;
        bool in;
    } cases[] = {
        {At(2026, 3, 1), At(2026, 3, 2), "02/03/2026 23:59:59\tOk\t", true},
        {At(2026, 3, 1), At(2026, 3, 2), "03/03/2026 00:00:00\tOk\t", false},
        {At(2026, 3, 1), At(2026, 3, 2), "28/02/2026 23:59:59\tOk\t", false},
        // A time in the from-date does not drop the rest of its day.
        {At(2026, 3, 1, 12), At(2026, 3, 2), "01/03/2026 08:00:00\tOk\t", true},
        {At(2026, 3, 1), 0, "09/09/2030 08:00:00\tOk\t", true},
        {0, At(2026, 3, 2), "unreadable\tOk\t", false},
        {0, 0, "unreadable\tOk\t", true},
    };
    for (const auto& c : cases) {
        s.DateFrom = c.from;
        s.DateTo = c.to;
        EXPECT_EQ(s.InDateRange(std::string(c.line)), c.in) << c.line;
    }
}

}  // namespace
