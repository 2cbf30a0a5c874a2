// The text import, one small hand-written file per message: what is reported (with the error flag),
// what is counted, and what the tests that come out hold. The import runs with the new-test values the
// program installs at start-up, so what is checked is what the program's import gives.
#include <gtest/gtest.h>

#include "core/model/test_classes.h"
#include "core/model/test_list.h"
#include "core/files/test_text_import.h"
#include "core/base/datetime.h"
#include "dialogs/install_editor_slots.h"
#include "dialogs/test_properties/new_test_defaults.h"
#include "tests/core/text_io_env.h"
#include "tests/dialogs/saved_editor_hooks.h"
#include "tests/support/qt_app.h"

using namespace nv;

namespace {

// Runs hand-written import files through ImportTestsFromFile and compares messages, count and
// resulting tests. TextImport::Import writes the text to a file, imports it and sorts the messages
// by their error flag into this Result. Errors is the import's own return value and can be lower
// than the number of Problems, because some messages are reported without being counted. New tests
// go into one list while a second holds a test that was there before, and Test and As read the new
// ones by position. Line numbers in messages start at 1 and include blank and comment lines.
struct Result {
    int32_t Errors = 0;
    std::vector<std::string> Problems;  // messages with the error flag
    std::vector<std::string> Progress;  // messages without it
};

// The surroundings of one import: a folder Web under the root, an existing list holding the TCP
// test "Old gateway", and an empty list for the new tests. GoogleTest builds a fresh fixture for
// each test, so nothing carries over except within a test that imports several times.
class TextImport : public ::testing::Test {
protected:
    TextImport() {
        nvtest::QtApp();
        // Runs in the constructor's body, when the members already exist, so hooks_ has been built
        // before this call changes the hooks.
        nv::dialogs::InstallEditorSlots();
        // Comes before the folder and the test below, which are added to the lists prepared here;
        // Web hangs under folder 0.
        NewTestList(folders_, existing_);
        TFolderRec f;
        f.Name = "Web";
        f.ParentId = 0;
        webId_ = folders_.GetFolder(folders_.AddCopy(f, false))->Id;
        auto old = CreateTestByMethod(1);
        old->Title = "Old gateway";
        existing_.AddTest(std::move(old), false);
        // Numbers the new tests from 101, so an id from the new list is easy to tell from one of
        // the existing list.
        imported_.LastId = 100;
    }

    // Adds to imported_ without clearing it, so a test that imports in a loop calls Clear(true)
    // before each round. The file always has the same name, and each call writes it anew.
    Result Import(const std::string& text) {
        Result r;
        const std::string path = env_.Write("in.nvi", text);
        r.Errors = ImportTestsFromFile(
            path, imported_, existing_,
            [&](const std::string& m, bool isError) { (isError ? r.Problems : r.Progress).push_back(m); },
            folders_);
        return r;
    }
    // Position follows the order in the file, and a test the import leaves out leaves no gap. The
    // pointer is not checked here, so callers assert Count first.
    TCustomTest& Test(int i) { return *imported_.GetTest(i); }
    // Casts to the method's own class to reach its record. A test of another method makes the
    // reference cast throw std::bad_cast, which ends the test as failed instead of reading a wrong
    // record.
    template <class T>
    T& As(int i) {
        return dynamic_cast<T&>(Test(i));
    }

    nvtest::SavedEditorHooks hooks_;  // put back after the test, before the slots are installed
    nvtest::TextIoEnv env_;
    TFoldersList folders_;
    TTestList existing_;
    TTestList imported_;
    int32_t webId_ = 0;
};

}  // namespace

TEST_F(TextImport, MissingFileReturnsOneWithItsMessage) {
    Result r;
    const std::string path = env_.Home().File("none.txt");
    // Called directly, since Import would first create the file that has to be missing.
    r.Errors = ImportTestsFromFile(path, imported_, existing_,
                                   [&](const std::string& m, bool e) { if (e) r.Problems.push_back(m); }, folders_);
    EXPECT_EQ(r.Errors, 1);
    ASSERT_EQ(r.Problems.size(), 1u);
    EXPECT_EQ(r.Problems[0], "Error: cannot open input file \"" + path + "\"!");
    EXPECT_EQ(imported_.Count(), 0);
}

TEST_F(TextImport, CommentsOnlyAndProgressLines) {
    // The last line would start a test if it were not for its semicolon, and the line of blanks
    // counts as empty, not as a line without an equals sign.
    const Result r = Import("; nothing here\r\n\r\n   \r\n;Method = Ping\r\n");
    EXPECT_EQ(r.Errors, 0);
    EXPECT_TRUE(r.Problems.empty());
    const std::string path = env_.Home().File("in.nvi");
    // Exactly these two messages in this order; an empty import adds no closing line.
    EXPECT_EQ(r.Progress, (std::vector<std::string>{"Opening input file \"" + path + "\" .. Ok", "Reading .. "}));
    EXPECT_EQ(imported_.Count(), 0);
}

// Each file gives exactly these problem messages and this count.
struct Case {
    const char* Name;
    const char* File;
    std::vector<std::string> Problems;
    // Kept apart from Problems because not every message counts: the case of names not found has
    // six messages and the count 0.
    int32_t Errors;
};

TEST_F(TextImport, EveryMessageAndWhetherItCounts) {
    const std::vector<Case> cases = {
        {"no equals sign", "method = ping\ntitle = a\nhost www\n= x\n",
         {"  Unrecognized parameter name in line #3", "  Unrecognized parameter name in line #4"}, 2},
        {"key before method", "title = a\nmethod = ping\ntitle = b\n",
         {"  Test method must be the first test parameter (line #1)"}, 1},
        {"unknown method and its keys", "method = Pong\ntitle = a\nmethod = ping\ntitle = b\n",
         {"  Wrong test method in line #1", "  Test method must be the first test parameter (line #2)"}, 2},
        {"unknown key", "method = ping\ntitle = a\nport = 80\n", {"  Wrong parameter in line #3"}, 1},
        {"missing titles", "method = ping\nhost = a\nmethod = tcp\nmethod = udp\ntitle = t\n",
         {"  Required parameter (Title) missing for the previous test (line #3)",
          "  Required parameter (Title) missing for the previous test (line #4)"},
         2},
        {"missing title at the end", "method = ping\n;c\n\n",
         {"  Required parameter (Title) missing for the previous test (line #3)"}, 1},
        {"names not found are not counted",
         "defaultschedule = Nights\ndefaultalertprofile = Nobody\nmethod = ping\ntitle = a\nschedule = Nope\n"
         "alerts = Nope\noxagent = Nope\nmethod = http\ntitle = h\nproxy = Nope\n",
         {"  Wrong schedule name (line #1)", "  Wrong action profile name (line #2)",
          "  Wrong schedule name (line #5)", "  Wrong action profile name (line #6)", "  Wrong agent name (line #7)",
          "  Wrong proxy name (line #10)"},
         0},
        {"readers", "method = ping\ntitle = a\ntimeout = 1.5\nretries = 70000\ndisabled = maybe\n"
                    "schedulemode = onetestperweek\nscheduletime = 25:00\nmethod = drivespace\ntitle = d\n"
                    "minfreespace = 10\nmethod = filesize\ntitle = f\nmaxsize = 5x\nmethod = perfcounter\n"
                    "title = p\nvalue = 1,2,3\ndefaultinterval = soon\n",
         {"  Wrong number format in line #3", "  Wrong number format in line #4", "  Wrong boolean format in line #5",
          "  Wrong time format in line #7", "  Wrong size format in line #10", "  Wrong size format in line #13",
          "  Wrong number format in line #16", "  Wrong number format in line #17"},
         8},
        {"common words", "method = ping\ntitle = a\nprivlogmode = loud\ncommlogmode = x\ndependson = both\n"
                         "schedulemode = daily\nschedulemode = onetestperweek\nscheduleday = 7\n",
         {"  Wrong PrivLogMode value in line #3", "  Wrong CommLogMode value in line #4",
          "  Wrong DependsOn value in line #5", "  Wrong ScheduleMode value in line #6",
          "  Wrong ScheduleDay value in line #8"},
         5},
        {"folders", "defaultfolder = Root\\Nowhere\nmethod = ping\ntitle = a\nmethod = ping\ntitle = b\n"
                    "destfolder = Root\\Nowhere\\\n",
         {"  Invalid folder name (line #1)", "  Invalid folder name (line #6)"}, 2},
        {"masters", "method = ping\ntitle = A\nmethod = ping\ntitle = B\nmastertest-alive = a\n"
                    "mastertest-dead = A\nmastertest-dead = Later\nmastertest-alive = Nobody\n"
                    "method = ping\ntitle = Later\nmastertest-alive = Later\n",
         {"  Test A already set as a Masters test. Line #6", "  Unknown test name in line #8",
          "  Test Later cannot be its own Masters test. Line #11"},
         3},
        {"unreadable checksum file", "method = filecrc\ntitle = c\nfile = /nonexistent/x.bin\n",
         {"  I/O Error: Cannot read file \"/nonexistent/x.bin\" specified in line #3"}, 1},
        {"method words",
         "method = ping\ntitle = a\ndisplaymode = fast\nmethod = url\ntitle = u\ncheckcontents = maybe\n"
         "method = externalprg\ntitle = x\ncondition = IncreaseBy\nwindowmode = huge\nmethod = interbase\ntitle = i\n"
         "protocol = ipx\nmethod = unc\ntitle = n\ntest = speed\nmethod = snmp\ntitle = s\ncondition = Sometimes\n"
         "method = ntlog\ntitle = l\ncheckcomp = none\nchecktype = none\ncheckid = none\ncheckdescr = none\n"
         "typelist = Critical\nreportmode = first\nmethod = cpu\ntitle = c\nos = beos\nmethod = comparefiles\n"
         "title = f\nalertmode = x\nmethod = odbc\ntitle = o\ncheckfield = Near\nemptystatus = 3\n"
         "method = http\ntitle = h\nrequest = PUT\nauthmethod = NTLM\ncheckheader = x\ncheckcontents = y\n"
         "method = trace\ntitle = t\ncheckmode = x\ndisplaymode = y\ncheckvalue = 3\nmethod = countfiles\n"
         "title = cf\ncountmode = x\nmethod = udp\ntitle = ud\nalertmode = x\nmethod = ntp\ntitle = nt\n"
         "displaymode = x\nmethod = textlog\ntitle = tl\nlookmode = x\nalertmode = x\nreplymode = x\n"
         "replyfilter = x\nmethod = perfcounter\ntitle = p\ncondition = Contain\ndisplaymode = x\n",
         {"  Wrong DisplayMode value in line #3",   "  Wrong CheckContents value in line #6",
          "  Wrong Condition value in line #9",     "  Wrong WindowMode value in line #10",
          "  Wrong Protocol value in line #13",     "  Wrong Test value in line #16",
          "  Wrong Condition value in line #19",    "  Wrong CheckComp value in line #22",
          "  Wrong CheckType value in line #23",    "  Wrong CheckID value in line #24",
          "  Wrong CheckDescr value in line #25",   "  Wrong TypeList value in line #26",
          "  Wrong ReportMode value in line #27",   "  Wrong OS value in line #30",
          "  Wrong AlertMode value in line #33",    "  Wrong Condition value in line #36",
          "  Wrong Emptystatus value in line #37",  "  Wrong Request value in line #40",
          "  Wrong AuthMethod value in line #41",   "  Wrong CheckHeader value in line #42",
          "  Wrong CheckContents value in line #43", "  Wrong CheckMode value in line #46",
          "  Wrong DisplayMode value in line #47",  "  Wrong parameter in line #48",
          "  Wrong CountMode value in line #51",    "  Wrong AlertMode value in line #54",
          "  Wrong DisplayMode value in line #57",  "  Wrong LookMode value in line #60",
          "  Wrong AlertMode value in line #61",    "  Wrong ReplyMode value in line #62",
          "  Wrong ReplyFilter value in line #63",  "  Wrong Condition value in line #66",
          "  Wrong DisplayMode value in line #67"},
         33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Titles such as a and t recur from case to case; tests left from the case before would
        // remain in the list and could answer to a name.
        imported_.Clear(true);
        const Result r = Import(c.File);
        // Comparing whole vectors fails on a missing, an additional or a misplaced message alike.
        EXPECT_EQ(r.Problems, c.Problems);
        EXPECT_EQ(r.Errors, c.Errors);
    }
}

TEST_F(TextImport, TooManyMastersIsReportedWithItsLine) {
    std::string file;
    for (int i = 0; i < 21; ++i) file += "method = ping\ntitle = m" + std::to_string(i) + "\n";
    file += "method = ping\ntitle = child\n";
    for (int i = 0; i < 21; ++i) file += "mastertest-alive = m" + std::to_string(i) + "\n";
    const Result r = Import(file);
    EXPECT_EQ(r.Problems, std::vector<std::string>{"  Too many master tests. Line #65"});
    EXPECT_EQ(r.Errors, 1);
    // Index 21 is the child, after m0 to m20. The masters that fit are kept; only the surplus one
    // is dropped.
    EXPECT_EQ(Test(21).MasterCount, kMaxMasters);
}

// The default lines stand after the first test on purpose: they apply to tests that start below
// them, so the first keeps the built-in values, the second takes the defaults and the third
// overrides some of them. The second test also repeats keys and gives related keys in an order
// that matters.
TEST_F(TextImport, DefaultsCommonKeysAndTheirOrder) {
    const Result r = Import(
        "  METHOD  =  PING  \r\n"
        "Title = Web  server  \r\n"
        "disabled = 1\r\n"
        "defaultinterval = 120\r\n"
        "defaultcomment = one^Mtwo\r\n"
        "defaultschedule = WORK HOURS\r\n"
        "defaultalertprofile = page admins\r\n"
        "defaultfolder = root\\web\r\n"
        "method = tcp\r\n"
        "title = second\r\n"
        "interval = often\r\n"
        "oxagent = agent one\r\n"
        "synccounters = no\r\n"
        "syncalerts = yes\r\n"
        "privatelog = p.log\r\n"
        "privatelog =\r\n"
        "schedulemode = onetestpermonth\r\n"
        "scheduleday = 30\r\n"
        "scheduletime = 6:05:04\r\n"
        "dependson = Expression\r\n"
        "method = externalprg\r\n"
        "title = third\r\n"
        "destfolder =\r\n"
        "disabled = 0\r\n");
    EXPECT_EQ(r.Problems, std::vector<std::string>{"  Wrong number format in line #11"});
    EXPECT_EQ(r.Errors, 1);
    ASSERT_EQ(imported_.Count(), 3);

    TCustomTest& a = Test(0);
    // Blanks around the key and at the ends of the value are dropped, the two inside the title are
    // kept.
    EXPECT_EQ(a.Title, "Web  server");
    EXPECT_TRUE(a.Disabled);
    EXPECT_EQ(a.TestId, 101);  // ids continue the new list's counter
    // Intervals are stored as parts of a day: 300 / 86400. The default of 120 seconds comes too
    // late for this test.
    EXPECT_DOUBLE_EQ(a.Interval, 300.0 / kSecsPerDay);
    EXPECT_EQ(a.Comment, "");
    EXPECT_EQ(a.ScheduleId, -1);
    EXPECT_EQ(a.AlertProfileId, -1);
    EXPECT_EQ(a.FolderId, -1);
    EXPECT_TRUE(a.UnknownIsBad);
    EXPECT_TRUE(a.UseCommonLog);
    EXPECT_EQ(a.AgentId, -1);
    EXPECT_DOUBLE_EQ(a.CreatedTime, Now());

    TCustomTest& b = Test(1);
    EXPECT_DOUBLE_EQ(b.Interval, 300.0 / kSecsPerDay);  // unreadable: 300 seconds, not the default
    // The two characters ^M in a value stand for a line break and are stored as CR LF.
    EXPECT_EQ(b.Comment, "one\r\ntwo");
    EXPECT_EQ(b.ScheduleId, env_.ScheduleId);
    EXPECT_EQ(b.AlertProfileId, nvtest::TextIoEnv::kPageAdmins);
    // The path root\web finds the folder Web under the root: letter case does not matter in folder
    // names.
    EXPECT_EQ(b.FolderId, webId_);
    EXPECT_EQ(b.AgentId, env_.AgentId);
    EXPECT_FALSE(b.SyncAlerts);  // without synchronised counters
    // The second privatelog line empties the name, but the flag set by the key stays on.
    EXPECT_TRUE(b.UsePrivateLog);
    EXPECT_EQ(b.PrivateLog, "");
    EXPECT_TRUE(b.MonthlyMode);
    EXPECT_FALSE(b.WeeklyMode);
    // Day and time go into the month's fields because the monthly mode was chosen above them; the
    // weekly fields have values of their own.
    EXPECT_EQ(b.ScheduleDayMonth, 30);
    EXPECT_DOUBLE_EQ(b.ScheduleTimeMonth, EncodeTime(6, 5, 4));
    EXPECT_EQ(b.DependsOn, 1);

    TCustomTest& c = Test(2);
    // 120 / 86400: the unreadable interval of the second test spoiled only that test, not the
    // default.
    EXPECT_DOUBLE_EQ(c.Interval, 120.0 / kSecsPerDay);
    EXPECT_EQ(c.FolderId, -1);  // an empty destination: the caller's folder
    EXPECT_FALSE(c.Disabled);
    // The file has no windowmode line for this test, so 1 is what such a test starts with.
    EXPECT_EQ(As<TExternalProgTest>(2).Rec.WindowMode, 1);
}

// The keys of the file read as they would into an empty new test; only what the file leaves out takes
// the values the program gives a new test (weekly on day 2 at 9:00, its page's event types).
TEST_F(TextImport, LeftOutKeysTakeTheNewTestValuesAndGivenOnesReadAsWritten) {
    // The expected values come from the program's own defaults for method 19, the event log test,
    // instead of being written out here, so a changed default does not break the cases.
    auto program = CreateTestByMethod(19);
    nv::dialogs::FillNewTestDefaults(*program);
    const TCustomTest& n = *program;
    ASSERT_TRUE(n.WeeklyMode);  // what makes the cases below tell the two readings apart
    struct Schedule {
        const char* Name;
        const char* Keys;
        uint8_t Mode;
        bool Weekly, Monthly;
        int32_t DayWeek, DayMonth;
        double TimeWeek, TimeMonth;
    };
    // Without a schedulemode line, a day or a time alone is read as if into an empty test: both
    // flags go off and the value lands in the month's field, while the fields not mentioned still
    // take the new test's values. In the weekly row, day 5 goes into the week's field and the
    // time, left out, stays the new test's. An explicit "regular" changes neither flag.
    const Schedule cases[] = {
        {"no schedule keys", "", 0, n.WeeklyMode, n.MonthlyMode, n.ScheduleDayWeek, n.ScheduleDayMonth,
         n.ScheduleTimeWeek, n.ScheduleTimeMonth},
        {"a day alone is a day of the month", "scheduleday = 15\n", 0, false, false, n.ScheduleDayWeek, 15,
         n.ScheduleTimeWeek, n.ScheduleTimeMonth},
        {"a time alone is the month's", "scheduletime = 7:00:00\n", 0, false, false, n.ScheduleDayWeek,
         n.ScheduleDayMonth, n.ScheduleTimeWeek, EncodeTime(7, 0, 0)},
        {"weekly", "schedulemode = onetestperweek\nscheduleday = 5\n", 1, true, false, 5, n.ScheduleDayMonth,
         n.ScheduleTimeWeek, n.ScheduleTimeMonth},
        {"regular keeps the new test's flags", "schedulemode = regular\n", 0, n.WeeklyMode, n.MonthlyMode,
         n.ScheduleDayWeek, n.ScheduleDayMonth, n.ScheduleTimeWeek, n.ScheduleTimeMonth},
    };
    for (const Schedule& c : cases) {
        SCOPED_TRACE(c.Name);
        imported_.Clear(true);
        const Result r = Import(std::string("method = ntlog\ntitle = t\n") + c.Keys);
        EXPECT_EQ(r.Problems, std::vector<std::string>{});
        EXPECT_EQ(r.Errors, 0);
        ASSERT_EQ(imported_.Count(), 1);
        const TCustomTest& t = Test(0);
        EXPECT_EQ(t.ScheduleMode, c.Mode);
        EXPECT_EQ(t.WeeklyMode, c.Weekly);
        EXPECT_EQ(t.MonthlyMode, c.Monthly);
        EXPECT_EQ(t.ScheduleDayWeek, c.DayWeek);
        EXPECT_EQ(t.ScheduleDayMonth, c.DayMonth);
        EXPECT_DOUBLE_EQ(t.ScheduleTimeWeek, c.TimeWeek);
        EXPECT_DOUBLE_EQ(t.ScheduleTimeMonth, c.TimeMonth);
        EXPECT_EQ(t.SyncCounters, n.SyncCounters);  // left out everywhere
        // The event types: none given, the new test's; given, exactly those.
        EXPECT_EQ(As<TNTLogTest>(0).Rec.TypeSet, dynamic_cast<const TNTLogTest&>(n).Rec.TypeSet);
    }
    imported_.Clear(true);
    Import("method = ntlog\ntitle = t\ntypelist = Warning\n");
    ASSERT_EQ(imported_.Count(), 1);
    // Exactly the one bit of Warning, 1 << 1 = 2. Were the given types added to those of the new
    // test, more bits would be set.
    EXPECT_EQ(As<TNTLogTest>(0).Rec.TypeSet, 1 << 1);
}

TEST_F(TextImport, MasterNamedBeforeItsTestAndInTheTarget) {
    const Result r = Import("method = ping\ntitle = child\nmastertest-deadorunknown = parent\n"
                            "mastertest-alive = OLD GATEWAY\nsynccounters = yes\nsyncalerts = yes\n"
                            "method = ping\ntitle = parent\n");
    EXPECT_EQ(r.Errors, 0);
    ASSERT_EQ(imported_.Count(), 2);
    const TCustomTest& child = Test(0);
    ASSERT_EQ(child.MasterCount, 2);
    // The order differs from the file: "parent" is named first, yet the test of the existing list
    // comes first here. The search covers both lists, and OLD GATEWAY finds "Old gateway".
    EXPECT_EQ(child.Masters[0].MasterId, existing_.GetTest(0)->TestId);
    EXPECT_EQ(child.Masters[0].Condition, mcAlive);
    EXPECT_EQ(child.Masters[1].MasterId, Test(1).TestId);
    EXPECT_EQ(child.Masters[1].Condition, mcDeadOrUnknown);
    // Kept because synccounters is on as well; in the test of the defaults, the same line without
    // synchronised counters has no effect.
    EXPECT_TRUE(child.SyncAlerts);
}

TEST_F(TextImport, MasterLoopsAndTestsLeftOutWithTheirReferences) {
    const Result r = Import("method = ping\ntitle = a\nmastertest-alive = b\n"
                            "method = ping\ntitle = b\nmastertest-alive = a\n"
                            "method = ping\ntitle = lost\ndestfolder = Root\\None\nmastertest-alive = nobody\n");
    EXPECT_EQ(r.Problems, (std::vector<std::string>{"  Invalid folder name (line #9)",
                                                    "  Test b depends on a; a loop of Masters tests is not allowed. "
                                                    "Line #3"}));
    EXPECT_EQ(r.Errors, 2);
    // a and b both stay although their loop was reported; only "lost" is missing.
    ASSERT_EQ(imported_.Count(), 2);
}

TEST_F(TextImport, MethodKeysAndWhatTheySwitchOn) {
    // Written before the import, which reads this file to work out the checksum of the filecrc
    // test.
    const std::string crcFile = env_.Write("c.bin", "abc");
    // The tests are read back below by their position in this text, so a test inserted in the
    // middle shifts each later index and the line numbers of the messages.
    const Result r = Import(
        "method = ping\ntitle = p\nmaxlostratio = 0\nretries = 7\ndisplaymode = RECEIVED\n"
        "method = ping\ntitle = p2\nmaxlostratio = 250\n"
        "method = unc\ntitle = u\nminfreespace = 150 %\nusername = bob\n"
        "method = unc\ntitle = u2\nminfreespace = 0%\n"
        "method = unc\ntitle = u3\nminfreespace = -3%\n"
        "method = unc\ntitle = u4\nminfreespace = 2G\n"
        "method = filesize\ntitle = f\nmaxsize = 10\n"
        "method = filesize\ntitle = f2\nmaxsize = 10k\n"
        "method = trace\ntitle = t\ncheckvalue = 5\ncheckmode = hopsmorethan\ncheckvalue = 9\n"
        "method = ntlog\ntitle = n\ntypelist = Error\ntypelist = WARNING\ntypelist = Failure audit\n"
        "complist = a^Mb\nidlist = ^M\n"
        "method = dns\ntitle = d\nprotocol = anything\n"
        "method = dns\ntitle = d2\nprotocol = tcp\ncheckresult = 1.2.3.4\n"
        "method = url\ntitle = u5\ncrc = abc\ntimeout = x\ncheckcontents = expression\n"
        "method = filecrc\ntitle = c\nfile = " + crcFile + "\n"
        "method = fileexists\ntitle = e\nminage = 0\nmaxage = 5\n"
        "method = script\ntitle = s\nexternalfile = /x.js\nscript = a^Mb\n"
        "method = odbc\ntitle = o\nsqlquery = select 1\ncheckfield = doesntcontain\nemptystatus = 2\n"
        "method = http\ntitle = h\nproxy = OFFICE PROXY\nauthdata = token\npostdata = a=1^Mb=2\n"
        "method = pop3\ntitle = m\nsizelimit = 3m\nmsgslimit = bad\n");
    EXPECT_EQ(r.Problems, (std::vector<std::string>{"  Wrong parameter in line #30", "  Wrong number format in line #49",
                                                    "  Wrong number format in line #50",
                                                    "  Wrong number format in line #76"}));
    EXPECT_EQ(r.Errors, 4);
    ASSERT_EQ(imported_.Count(), 19);
    // Written as 0 and kept as 100; the 250 of the next test ends at 100 too.
    EXPECT_EQ(As<TPingTest>(0).Rec.MaxLostRatio, 100);
    EXPECT_EQ(As<TPingTest>(0).Rec.Retries, 7);
    EXPECT_EQ(As<TPingTest>(0).Rec.DisplayMode, 4);
    EXPECT_EQ(As<TPingTest>(1).Rec.MaxLostRatio, 100);
    // Percentages are held between 1 and 99: 150 % becomes 99 here, and 0% becomes 1 in the next
    // test.
    EXPECT_EQ(As<TUNCTest>(2).Rec.MinFreeSpace, 99);
    EXPECT_TRUE(As<TUNCTest>(2).Rec.InPercent);
    // No key switches this on directly; giving a user name is enough.
    EXPECT_TRUE(As<TUNCTest>(2).Rec.UseUser);
    EXPECT_EQ(As<TUNCTest>(3).Rec.MinFreeSpace, 1);
    EXPECT_EQ(As<TUNCTest>(4).Rec.MinFreeSpace, 99);  // a negative percentage, taken unsigned
    // Free space is kept in kilobytes, so 2G is 2 x 1048576 = 2097152. The file size limit below
    // is in bytes, where 10k gives 10240.
    EXPECT_EQ(As<TUNCTest>(5).Rec.MinFreeSpace, 2097152);
    EXPECT_FALSE(As<TUNCTest>(5).Rec.InPercent);
    EXPECT_EQ(As<TFolderSizeTest>(6).Rec.MaxSize, 10);
    EXPECT_EQ(As<TFolderSizeTest>(7).Rec.MaxSize, 10240);
    EXPECT_EQ(As<TTraceTest>(8).Rec.CheckMode, 2);
    EXPECT_EQ(As<TTraceTest>(8).Rec.CheckValue, 9);
    // Repeated typelist lines add up: 0x13 is 1 + 2 + 16, one bit for each of the three lines,
    // with Warning as the 2.
    EXPECT_EQ(As<TNTLogTest>(9).Rec.TypeSet, 0x13);
    // A list is stored with a line break before its first and after its last entry. An empty one,
    // as the idlist below, is a single line break and not two.
    EXPECT_EQ(As<TNTLogTest>(9).Rec.CompList, "\r\na\r\nb\r\n");
    EXPECT_EQ(As<TNTLogTest>(9).Rec.IDList, "\r\n");
    // Any word is taken for the protocol here: "anything" brings no message and the test uses UDP,
    // while tcp in the next test switches UDP off.
    EXPECT_TRUE(As<TDnsTest>(10).Rec.UseUDP);
    EXPECT_EQ(As<TDnsTest>(10).Rec.QueryFlags, 1);
    EXPECT_EQ(As<TDnsTest>(10).Rec.QueryType, 1);
    EXPECT_FALSE(As<TDnsTest>(11).Rec.UseUDP);
    // The one key does two things: it switches the comparison on and stores the expected answer.
    EXPECT_EQ(As<TDnsTest>(11).Rec.CheckResult, 1);
    EXPECT_EQ(As<TDnsTest>(11).Rec.ExpectedResult, "1.2.3.4");
    EXPECT_TRUE(As<TURLTest>(12).Rec.CheckCRC);  // also when the number could not be read
    // Differs from the checksum above: an unreadable time-out leaves its flag off.
    EXPECT_FALSE(As<TURLTest>(12).Rec.UseTimeout);
    EXPECT_TRUE(As<TURLTest>(12).Rec.CheckContents);
    EXPECT_EQ(As<TURLTest>(12).Rec.ContentsMode, 2);
    // The usual CRC-32 of "abc" is 0x352441C2; with all bits inverted it is the value expected
    // here.
    EXPECT_EQ(As<TFileCRCTest>(13).Rec.CRC, 0xCADBBE3DLL);  // register form of "abc"
    // An age of 0 means no limit and leaves the flag off, while the 5 of maxage switches its own
    // on.
    EXPECT_FALSE(As<TFileExistsTest>(14).Rec.UseMinAge);
    EXPECT_TRUE(As<TFileExistsTest>(14).Rec.UseMaxAge);
    EXPECT_EQ(As<TScriptTest>(15).Rec.ScriptFile, "/x.js");
    EXPECT_EQ(As<TScriptTest>(15).Rec.Script, "a\r\nb");
    EXPECT_FALSE(As<TScriptTest>(15).Rec.ExternalFile);  // the later key decides
    // Giving a query switches its execution on, and checkfield likewise sets both the check and
    // its condition.
    EXPECT_EQ(As<TODBCTest>(16).Rec.ExecuteQuery, 1);
    EXPECT_EQ(As<TODBCTest>(16).Rec.CheckField, 1);
    EXPECT_EQ(As<TODBCTest>(16).Rec.Condition, 5);
    EXPECT_EQ(As<TODBCTest>(16).Rec.EmptyStatus, 2);
    EXPECT_EQ(As<THTTPTest>(17).Rec.ProxyId, env_.ProxyId);
    EXPECT_EQ(As<THTTPTest>(17).Rec.ReservedStr1.Text, "token");
    EXPECT_EQ(As<THTTPTest>(17).Rec.PostData, "a=1\r\nb=2");
    // In bytes: 3 x 1048576 = 3145728.
    EXPECT_EQ(As<TPopTest>(18).Rec.SizeLimit, 3 * 1048576);
    EXPECT_TRUE(As<TPopTest>(18).Rec.UseMsgsLimit);  // switched on whatever the reader said
}

TEST_F(TextImport, WordsTheExportWritesAreReadBack) {
    const Result r = Import("method = snmp\ntitle = s\ncondition = Contain\nmethod = snmp\ntitle = s2\n"
                            "condition = NotContain\nmethod = snmp\ntitle = s3\ncondition = DoesntContain\n"
                            "method = odbc\ntitle = o\ncheckfield = Contain\nmethod = cpu\ntitle = c\n"
                            "os = AutoDetect\nmethod = ntlog\ntitle = n\ncheckcomp = AllFromList\n"
                            "checkid = AllFromList\nchecktype = AnyExceptList\nmethod = Plugin-DLL\ntitle = d\n");
    // The streamed front() is evaluated only when the check fails, that is, when there is a first
    // problem to show.
    EXPECT_TRUE(r.Problems.empty()) << r.Problems.front();
    ASSERT_EQ(imported_.Count(), 7);
    EXPECT_EQ(As<TSNMPTest>(0).Rec.Condition, 4);
    EXPECT_EQ(As<TSNMPTest>(1).Rec.Condition, 5);
    // NotContain and DoesntContain are two spellings of one condition, so both have to give 5.
    EXPECT_EQ(As<TSNMPTest>(2).Rec.Condition, 5);
    EXPECT_EQ(As<TODBCTest>(3).Rec.Condition, 4);
    EXPECT_EQ(As<TCPUTest>(4).Rec.OS, 0);
    EXPECT_EQ(As<TNTLogTest>(5).Rec.CheckComp, 3);
    EXPECT_EQ(As<TNTLogTest>(5).Rec.CheckID, 3);
    EXPECT_EQ(As<TNTLogTest>(5).Rec.CheckType, 2);
    // Plugin-DLL is accepted as a method word and gives method 7.
    EXPECT_EQ(Test(6).GetMethodId(), 7);
}

TEST_F(TextImport, SizesThatDoNotFitTheirFieldAreRefused) {
    // Several keys are given twice or more in one test, so the checks below also show what a
    // refused line does to a value read before it: nothing.
    const Result r = Import("method = drivespace\ntitle = d\nminfreespace = 4G\nminfreespace = 4096G\n"
                            "minfreespace = -1K\nmethod = filesize\ntitle = f\nmaxsize = 9999999999G\n"
                            "method = tcp\ntitle = t\nport = 65536\nport = -1\ntimeout = 2147483648\n"
                            "method = mysql\ntitle = m\nport = 4294967295\n");
    EXPECT_EQ(r.Problems, (std::vector<std::string>{"  Wrong size format in line #4", "  Wrong size format in line #5",
                                                    "  Wrong size format in line #8",
                                                    "  Wrong number format in line #11",
                                                    "  Wrong number format in line #12",
                                                    "  Wrong number format in line #13"}));
    EXPECT_EQ(As<TDiskSpaceTest>(0).Rec.MinFreeSpace, 4 * 1048576);
    // 9999999999G is about 1.07e19 bytes, more than a signed 64-bit number holds (about 9.22e18),
    // so the size stays at 0.
    EXPECT_EQ(As<TFolderSizeTest>(1).Rec.MaxSize, 0);
    // 65536 is one past the largest port and -1 lies below the range; neither is cut to 16 bits,
    // so nothing is stored.
    EXPECT_EQ(As<TTCPTest>(2).Rec.Port, 0);
    // 4294967295 is the unsigned reading of a 32-bit -1. This field takes it back as -1, although
    // the TCP port above refuses a written -1.
    EXPECT_EQ(As<TMySQLTest>(3).Rec.Port, -1);  // written unsigned by the export, read back
}

// A value the test list could not save is refused with its line, as a value of a wrong format is; one
// at the bound is taken. A list value counts with the line breaks the import puts around it.
TEST_F(TextImport, TextsLongerThanTheListHoldsAreRefusedWithTheirLine) {
    // One byte past the limit of 65535; the text below it is exactly at the limit.
    const std::string big(65536, 'x');
    const std::string fits(65535, 'y');
    const Result r = Import("method = ping\ntitle = " + big + "\ntitle = p\ncomment = " + big + "\nhost = " + fits +
                            "\nmethod = ntlog\ntitle = n\ncomplist = " + std::string(65532, 'z') +
                            "\ndefaultcomment = " + big + "\nidlist = " + std::string(65531, '7') + "\n");
    EXPECT_EQ(r.Problems, (std::vector<std::string>{"  Value longer than 65535 bytes in line #2",
                                                    "  Value longer than 65535 bytes in line #4",
                                                    "  Value longer than 65535 bytes in line #8",
                                                    "  Value longer than 65535 bytes in line #9"}));
    EXPECT_EQ(r.Errors, 4);
    ASSERT_EQ(imported_.Count(), 2);
    EXPECT_EQ(Test(0).Title, "p");
    EXPECT_EQ(Test(0).Comment, "");
    EXPECT_EQ(As<TPingTest>(0).Rec.Host, fits);
    EXPECT_EQ(As<TNTLogTest>(1).Rec.CompList, "");
    EXPECT_EQ(As<TNTLogTest>(1).Rec.IDList, "\r\n" + std::string(65531, '7') + "\r\n");
}

TEST_F(TextImport, LineEndsOfEveryKind) {
    // Mixes a lone CR, a lone LF and CR LF in one file, and the last line has no end at all but
    // still gives its title.
    const Result r = Import("method = ping\rtitle = a\nhost = h\r\nmethod = ping\ntitle = b");
    EXPECT_EQ(r.Errors, 0);
    ASSERT_EQ(imported_.Count(), 2);
    EXPECT_EQ(As<TPingTest>(0).Rec.Host, "h");
    EXPECT_EQ(Test(1).Title, "b");
}

// The scan only counts, so it is less strict than the import: the second test of the first row has
// no title and is counted without an error.
TEST_F(TextImport, ScanCountsTestsAndFolders) {
    struct Scan {
        const char* File;
        bool Ok;
        int Tests;
        int Folders;
        const char* Error;
    };
    const std::vector<Scan> scans = {
        {"method = ping\ntitle = a\nmethod = ping\n", true, 2, 0, ""},
        {"destfolder = root\\web\nmethod = ping\nmethod = ping\ndestfolder = root\n", true, 2, 2, ""},
        {"defaultfolder = root\\web\nmethod = ping\nmethod = ping\n", true, 2, 1, ""},
        {"method = ping\ndestfolder = Root\\Web\\\nmethod = ping\n", true, 2, 2, ""},
        {"method = ping\nmethod = ping\ndestfolder = Root\\Gone\nmethod = ping\n", false, 2, 2,
         "Invalid folder name (line #3)"},
        {"; only comments\n", true, 0, 0, ""},
    };
    for (const Scan& s : scans) {
        SCOPED_TRACE(s.File);
        const std::string path = env_.Write("scan.txt", s.File);
        // Starts with an old text and with counts of -1, so a scan that leaves one of its results
        // unset is noticed, also where the right answer is an empty text or 0.
        std::string error = "old";
        int tests = -1, folders = -1;
        EXPECT_EQ(ScanImportFile(path, 0, folders_, error, tests, folders), s.Ok);
        EXPECT_EQ(error, s.Error);
        EXPECT_EQ(tests, s.Tests);
        EXPECT_EQ(folders, s.Folders);
    }
    std::string error;
    int tests = 0, folders = 0;
    EXPECT_FALSE(ScanImportFile(env_.Home().File("missing"), 0, folders_, error, tests, folders));
    EXPECT_NE(error.find("Cannot open file"), std::string::npos);
}

TEST(TextImportLines, KeyAndValue) {
    // Key and value are split at the first equals sign, so the second one belongs to the value.
    // The key is put into lower case and trimmed, but keeps its inner blank.
    EXPECT_EQ(ImportLineKey("  Host Name \t= a = b "), "host name");
    EXPECT_EQ(ImportLineValue("  Host Name \t= a = b "), "a = b");
    // A line without the sign and one with nothing before it both give an empty key; the two get
    // the same message in the import.
    EXPECT_EQ(ImportLineKey("no equals"), "");
    EXPECT_EQ(ImportLineValue("no equals"), "");
    EXPECT_EQ(ImportLineKey("=x"), "");
    EXPECT_EQ(ImportLineValue("k ="), "");
}

TEST_F(TextImport, TimeOutsThatWouldNotBeWaitedAsWrittenAreNamedAndGiveTheDefault) {
    // Each test's time-out as written and what the import keeps: a value below 0 or past the longest wait
    // (a day) is named with its line and stored as 0, the method's default. Where the line also switches
    // a flag on: a URL test given a wrong one has no time-out of its own (with the flag and 0 every run
    // would end No answer); an external program still ends, at the default.
    const struct {
        const char* method;
        const char* key;
        const char* value;
        // In the unit of the method's own field. The longest wait of a day is 86400000 for tcp but
        // 86400 for udp, which counts in seconds; that is why 100000 is refused for dns and kept
        // for snmp.
        int64_t stored;
        bool named;
        int flag = -1;  // the flag the line switches: 0 off, 1 on, -1 none
    } rows[] = {
        {"tcp", "timeout", "-1", 0, true},
        {"tcp", "timeout", "0", 0, false},
        {"tcp", "timeout", "86400000", 86400000, false},
        {"tcp", "timeout", "86400001", 0, true},
        {"udp", "timeout", "-1", 0, true},
        {"udp", "timeout", "2147484", 0, true},  // seconds whose milliseconds overflow an int
        {"udp", "timeout", "86400", 86400, false},
        {"ping", "timeout", "-2147483648", 0, true},
        {"dns", "timeout", "100000", 0, true},
        {"snmp", "timeout", "100000", 100000, false},  // milliseconds
        {"radius", "timeout", "-5", 0, true},
        {"externalprg", "killafter", "-5", 0, true, 1},
        {"script", "timeout", "30000", 30000, false},
        {"url", "timeout", "-1", 0, true, 0},
        {"url", "timeout", "86400001", 0, true, 0},
        {"url", "timeout", "100000", 100000, false, 1},
    };
    // All rows go into one file with three lines for each test, so the import also has to keep
    // going after each refused value.
    std::string text;
    std::vector<std::string> problems;
    int line = 0;
    for (const auto& row : rows) {
        text += std::string("method = ") + row.method + "\ntitle = " + row.method + "\n" + row.key + " = " + row.value +
                "\n";
        line += 3;
        if (row.named) {
            // The key as the method's export writes it.
            const std::string key = std::string(row.key) == "killafter" ? "KillAfter" : "Timeout";
            problems.push_back("  Wrong " + key + " value in line #" + std::to_string(line));
        }
    }
    const Result r = Import(text);
    EXPECT_EQ(r.Problems, problems);
    EXPECT_EQ(r.Errors, static_cast<int32_t>(problems.size()));
    // A refused time-out does not drop its test, so test i belongs to row i in the loop below.
    ASSERT_EQ(imported_.Count(), static_cast<int>(std::size(rows)));
    for (int i = 0; i < imported_.Count(); ++i) {
        SCOPED_TRACE(std::string(rows[i].method) + " " + rows[i].value);
        // Reads the field by its name through the record's description, so one loop serves the
        // records of all these methods without a cast for each.
        TRecordView v = Test(i).Params();
        const bool kill = std::string(rows[i].key) == "killafter";
        const std::string field = kill ? "KillAfter" : "Timeout";
        EXPECT_EQ(v.GetInt(static_cast<size_t>(v.Desc().IndexOf(field))), rows[i].stored);
        // Rows with -1 are skipped: their line switches no flag, so there is none to look up.
        if (rows[i].flag >= 0) {
            EXPECT_EQ(v.GetInt(static_cast<size_t>(v.Desc().IndexOf(kill ? "UseKillAfter" : "UseTimeout"))),
                      rows[i].flag);
        }
    }
}
