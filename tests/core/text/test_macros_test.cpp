// The test and folder macros: values, letter case, order, the macros that stay, comment lines, the
// reply substitution, interval and threshold texts.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <variant>
#include <vector>

#include "core/base/datetime.h"
#include "core/model/test_classes.h"
#include "core/text/test_macros.h"
#include "tests/core/macros_fixture.h"

using namespace nv;

namespace {

using Value = std::variant<int64_t, double, std::string>;
using Fields = std::map<std::string, Value>;

// Builds a test of the given method and sets its own fields by name through the record view, so
// the tables below can name fields of different test classes without casts.
std::unique_ptr<TCustomTest> MakeTest(int method, const std::string& title, const Fields& fields = {}) {
    auto t = CreateTestByMethod(method);
    t->Title = title;
    TRecordView v = t->Params();
    for (const auto& [name, value] : fields) {
        const int i = v.Desc().IndexOf(name);
        // An ASSERT macro can't be used in a function that returns a value, so an unknown name is
        // recorded as a failure and the field is skipped.
        EXPECT_GE(i, 0) << name;
        if (i < 0) continue;
        // The type held by the variant picks the setter, not the type of the field. That is why
        // the tables write int64_t{1}, and why a fraction such as 12.5 goes in as a double.
        if (std::holds_alternative<int64_t>(value)) v.SetInt(i, std::get<int64_t>(value));
        else if (std::holds_alternative<double>(value)) v.SetFloat(i, std::get<double>(value));
        else v.SetText(i, std::get<std::string>(value));
    }
    return t;
}

class TestMacros : public nvtest::MacrosTest {};

TEST_F(TestMacros, CommonValuesInAnyLetterCase) {
    // The title and comment hold numbers on purpose: %HOSTID% takes the 12 out of the title and
    // %COMMENTID% the 4 out of the comment.
    auto t = MakeTest(0, "Web 12 srv", {{"Host", std::string("10.0.0.7")}});
    t->Comment = "rack 4\r\nsecond line\nthird";
    t->Status = 7;
    t->Reply = "15 ms";
    t->LastStatus = 2;
    t->LastReply = "timeout";
    t->Recurrences = 3;
    // The counts have to fit together, as the unknown ones are what is left: 3 - 2 - 1 = 0. The
    // ratios come from the same numbers, 2 / 3 giving 66.67 % and 1 / 3 giving 33.33 %.
    t->TestsCount = 3;
    t->PassedCount = 2;
    t->FailedCount = 1;
    // Durations are in days, so 1.5 is one day and twelve hours.
    t->TotalTime = 1.5;
    t->AverageReply = 14.5;
    t->MinReply = 9;
    t->MaxReply = 31;
    t->StatusChanges = 4;
    t->TestId = 17;
    t->UsePrivateLog = true;
    t->PrivateLog = "/var/log/web.htm";
    t->RelatedURL = "http://web/";
    t->CreatedTime = EncodeDate(2026, 1, 2) + EncodeTime(3, 4, 5);
    t->LastTestTime = EncodeDate(2026, 12, 13) + EncodeTime(14, 0, 0);
    // The previous status lasted from its own change to this one: 12 December 12:00 to 13 December
    // 13:00 is 25 hours, or 90000 seconds. The current time plays no part in it.
    t->StatusChangedTime = EncodeDate(2026, 12, 13) + EncodeTime(13, 0, 0);
    t->PrevStatusChangedTime = EncodeDate(2026, 12, 12) + EncodeTime(12, 0, 0);
    t->Interval = EncodeTime(0, 1, 30);
    t->AgentId = 5;
    // The lookup is global and answers for agent 5 alone. It is taken away again at the end, so
    // other tests see no agent names.
    SetTestAgentNameLookup([](int32_t id) { return id == 5 ? std::string("branch-agent") : std::string(); });
    // The test is given no folder id and lands in folder 0, whose name and path come from these
    // two entries.
    env_->Folders[0] = nvtest::Folder(0, "Root", "");
    env_->Paths[0] = "Root\\";

    const struct {
        const char* text;
        const char* want;
    } cases[] = {
        {"%testname% / %HostName%", "Web 12 srv / Web 12 srv"},
        {"%DATETIME%|%DATE%|%TIME%", "13.12.2026 14:05:09|13.12.2026|14:05:09"},
        {"%HOSTID%-%COMMENTID%", "12-4"},
        {"%STATUS% %STATUSID% %SIMPLESTATUS%", "Ok 07 UP"},
        {"%TESTMETHOD%", "ping (timeout - 0 ms)"},
        {"%REPLY% / %LASTSTATUS% / %LASTREPLY%", "15 ms / No answer / timeout"},
        {"[%SERVICECOMP%%SERVICENAME%%TRACEFULL%%TRACEBRIEF%]", "[]"},
        {"%HOSTADDR%", "10.0.0.7"},
        {"%PRIVATELOG% %RELATEDURL%", "/var/log/web.htm http://web/"},
        {"%FOLDER%|%FULLPATH%", "Root|Root\\"},
        {"%RECURRENCES% %ITERATIONS% %TOTALTESTS%", "3 3 3"},
        {"%TOTALTIME%", "1 day 12:00:00"},
        {"%FAILEDCNT% %PASSEDCNT% %UNKNOWNCNT%", "1 2 0"},
        {"%ALIVERATIO%|%DEADRATIO%|%UNKNOWNRATIO%", "66.67 %|33.33 %|0.00 %"},
        {"%AVERAGEREPLY% %MINREPLY% %MAXREPLY%", "15 9 31"},  // 14.5 rounds away from zero
        {"%STATUSCHANGEDTIME%|%STATUSCHANGESCNT%", "13.12.2026 13:00:00|4"},
        {"%CREATEDTIME%|%MODIFIEDTIME%|", "02.01.2026 03:04:05||"},
        {"%LASTTESTTIME%", "13.12.2026 14:00:00"},
        {"%INTERVAL%", "00:01:30"},
        {"%PREVIOUSSTATUSTIME%|%PREVIOUSSTATUSDURATION%|%PREVIOUSSTATUSDURATION_SEC%",
         "12.12.2026 12:00:00|1 day 01:00:00|90000"},
        {"%AGENT% #%TESTID%", "branch-agent #17"},
        {"%NTEVENTTEXT% %NTEVENTID%", "%NTEVENTTEXT% %NTEVENTID%"},  // only event-log tests have them
        {"%MASTERTEST%|%SCHEDULENAME%|%ALERTPROFILE%", "||"},
        {"no macros at all", "no macros at all"},
        {"%unknown% 100%", "%unknown% 100%"},
    };
    for (const auto& c : cases) EXPECT_EQ(t->ExpandTestMacros(c.text), c.want) << c.text;
    SetTestAgentNameLookup(nullptr);
}

TEST_F(TestMacros, TitleThatIsItsOwnMacroExpandsOnce) {
    auto t = MakeTest(1, "%TESTNAME%");
    // The value holds the very token it replaces. Scanning it again would never end, so the
    // replacement stops after one round and the token stays visible.
    EXPECT_EQ(t->ExpandTestMacros("<%TESTNAME%>"), "<%TESTNAME%>");
    EXPECT_EQ(t->ExpandTestMacros("%HOSTNAME% %TestName%"), "%TESTNAME% %TESTNAME%");
    // A value is part of the text for the macros that come after its own.
    t->Title = "%reply%";
    t->Reply = "42";
    EXPECT_EQ(t->ExpandTestMacros("%TESTNAME%"), "42");
}

// Status 3 is UNKNOWN unless UnknownIsBad turns it into DOWN. Status 0 stays UNKNOWN even with
// that flag, and a disabled test is UNKNOWN whatever its status, as the last row shows with 7,
// which is otherwise UP.
TEST_F(TestMacros, SimpleStatus) {
    const struct {
        uint8_t status;
        bool unknownIsBad;
        bool disabled;
        const char* want;
    } cases[] = {
        {3, true, false, "DOWN"},  {3, false, false, "UNKNOWN"}, {0, true, false, "UNKNOWN"},
        {1, false, false, "UP"},   {7, false, false, "UP"},      {2, false, false, "DOWN"},
        {10, false, false, "DOWN"}, {7, false, true, "UNKNOWN"},
    };
    for (const auto& c : cases) {
        auto t = MakeTest(0, "x");
        t->Status = c.status;
        t->UnknownIsBad = c.unknownIsBad;
        t->Disabled = c.disabled;
        EXPECT_EQ(t->ExpandTestMacros("%SIMPLESTATUS%"), c.want) << int(c.status);
    }
}

// The address sits in a different field for each kind of test: Host, Server, Computer, Agent or
// UNC. From a UNC path the server part alone is used, so "\\srv\share\dir" gives "\\srv". Methods
// 2 and 37 supply no address, and the macro then stays in the text instead of becoming empty.
TEST_F(TestMacros, HostAddressByMethod) {
    const struct {
        int method;
        Fields fields;
        const char* want;
    } cases[] = {
        {0, {{"Host", std::string("pinged")}}, "pinged"},
        {28, {{"Host", std::string("traced")}}, "traced"},
        {12, {{"Server", std::string("mssql1")}}, "mssql1"},
        {27, {{"Server", std::string("ldap1")}}, "ldap1"},
        {17, {{"Computer", std::string("svc-host")}}, "svc-host"},
        {18, {{"Agent", std::string("snmp-agent")}}, "snmp-agent"},
        {10, {{"UNC", std::string("\\\\srv\\share\\dir")}}, "\\\\srv"},
        {2, {{"URL", std::string("http://x/")}}, "%HOSTADDR%"},
        {37, {{"File", std::string("/var/log/x")}}, "%HOSTADDR%"},
    };
    for (const auto& c : cases) {
        auto t = MakeTest(c.method, "t", c.fields);
        EXPECT_EQ(t->ExpandTestMacros("%HOSTADDR%"), c.want) << c.method;
    }
}

TEST_F(TestMacros, ServiceTraceAndEventValues) {
    auto svc = MakeTest(17, "s", {{"Computer", std::string("box")}, {"Service", std::string("cron")}});
    EXPECT_EQ(svc->ExpandTestMacros("%SERVICECOMP%/%SERVICENAME%"), "box/cron");

    auto trace = MakeTest(28, "t");
    // The cast is not checked at run time, so the method number given to MakeTest must be the one
    // that creates a TTraceTest. The route is a result and not a parameter, so it is written to
    // RunTime instead of being passed as a field.
    auto& route = static_cast<TTraceTest&>(*trace).RunTime;
    route.RouteFull = "1 gw 2 ms\r\n2 isp 9 ms";
    route.RouteBrief = "gw isp";
    EXPECT_EQ(trace->ExpandTestMacros("%TRACEBRIEF%|%TRACEFULL%"), "gw isp|1 gw 2 ms\r\n2 isp 9 ms");

    auto ev = MakeTest(19, "e");
    // Here too the method number and the class must belong together. Without such a test the event
    // macros stay as written, whereas the trace and service macros become empty for other methods.
    auto& info = static_cast<TNTLogTest&>(*ev).RunTime;
    info.Time = EncodeDate(2026, 12, 1) + EncodeTime(8, 0, 0);
    info.Source = "sshd";
    info.Computer = "gate";
    info.Type = "4";
    info.Id = 4625;
    info.Text = "login failed";
    info.User = "root";
    EXPECT_EQ(ev->ExpandTestMacros("%NTEVENTTIME% %NTEVENTSOURCE% %NTEVENTCOMP% %NTEVENTTYPE% %NTEVENTID% "
                                   "%NTEVENTTEXT% %NTEVENTUSER%"),
              "01.12.2026 08:00:00 sshd gate 4 4625 login failed root");
}

// Lines count from 1. A line past the end of the comment gives an empty text, but a name with
// three digits or with none is no macro and stays.
TEST_F(TestMacros, CommentLines) {
    auto t = MakeTest(0, "x");
    t->Comment = "first\r\nsecond";
    const struct {
        const char* text;
        const char* want;
    } cases[] = {
        {"[%COMMENTLINE1%]", "[first]"},
        {"[%commentline2%]", "[second]"},
        {"[%COMMENTLINE3%]", "[]"},
        {"%COMMENTLINE2%%COMMENTLINE1%", "secondfirst"},
        {"[%COMMENTLINE100%]", "[%COMMENTLINE100%]"},
        {"%COMMENTLINE%", "%COMMENTLINE%"},
    };
    for (const auto& c : cases) EXPECT_EQ(t->ExpandTestMacros(c.text), c.want) << c.text;
    // A lone \r and a lone \n each end a line, just as the pair \r\n does as one break in the
    // comment above.
    t->Comment = "a\rb\nc";
    EXPECT_EQ(t->ExpandTestMacros("%COMMENTLINE1%-%COMMENTLINE2%-%COMMENTLINE3%"), "a-b-c");
}

// The two settings are read as lists of single characters, paired by position. For "ab" to "bc"
// the first pair turns the reply "ab" into "bb", and the second turns both into c, giving "cc".
// Lists of different length have no full pairing, so nothing is replaced.
TEST_F(TestMacros, ReplySubstitution) {
    const struct {
        const char* from;
        const char* to;
        const char* reply;
        const char* want;
    } cases[] = {
        {"ab", "bc", "ab", "cc"},      // positions one after the other: replacements chain
        {"ab", "b", "ab", "ab"},       // lengths differ: unchanged
        {"", "", "ab", "ab"},
        {"\r\n", "  ", "x\r\ny", "x  y"},
        {"A", "z", "aA", "az"},        // case-sensitive
    };
    for (const auto& c : cases) {
        // The settings are changed before the expansion because the substitution happens when
        // %REPLY% is expanded; the stored reply keeps its text.
        ChangeSettings([&](TSettings& s) {
            s.Misc.SubstituteFieldFrom = c.from;
            s.Misc.SubstituteFieldTo = c.to;
        });
        auto t = MakeTest(0, "x");
        t->Reply = c.reply;
        EXPECT_EQ(t->ExpandTestMacros("%REPLY%"), c.want) << c.from << "->" << c.to;
        t->LastReply = c.reply;
        EXPECT_EQ(t->ExpandTestMacros("%LASTREPLY%"), c.reply);  // only the reply is substituted
    }
}

// In schedule mode 0 the interval is a fraction of a day shown as a clock time, so 1.0 / 24 is one
// hour, while a full day has no time part and gives "00:00:00". In mode 1 the weekly and monthly
// flags decide and the interval is ignored; with neither set the macro stays.
TEST_F(TestMacros, Interval) {
    const struct {
        uint8_t scheduleMode;
        bool weekly, monthly;
        double interval;
        const char* want;
    } cases[] = {
        {0, false, false, 1.0 / 24, "01:00:00"},
        {0, false, false, 1.0, "00:00:00"},
        {1, true, false, 0.5, "Weekly"},
        {1, false, true, 0.5, "Montly"},
        {1, false, false, 0.5, "%INTERVAL%"},
    };
    for (const auto& c : cases) {
        auto t = MakeTest(0, "x");
        t->ScheduleMode = c.scheduleMode;
        t->WeeklyMode = c.weekly;
        t->MonthlyMode = c.monthly;
        t->Interval = c.interval;
        EXPECT_EQ(t->ExpandTestMacros("%INTERVAL%"), c.want);
    }
}

TEST_F(TestMacros, PercentDigitsAndEmptyRatios) {
    auto t = MakeTest(0, "x");
    // No checks have been counted yet. The ratio is then empty, as there is nothing to divide by.
    EXPECT_EQ(t->ExpandTestMacros("[%ALIVERATIO%]"), "[]");
    t->TestsCount = 3;
    t->PassedCount = 2;
    // With no digits after the point, 2 / 3 is rounded to 67 and not cut to 66.
    ChangeSettings([](TSettings& s) { s.Environ.DigitsAfterDotStat = 0; });
    EXPECT_EQ(t->ExpandTestMacros("%ALIVERATIO%"), "67 %");
    // No previous status change: the three previous-status macros are empty.
    t->StatusChangedTime = 46000.5;
    EXPECT_EQ(t->ExpandTestMacros("[%PREVIOUSSTATUSTIME%%PREVIOUSSTATUSDURATION%%PREVIOUSSTATUSDURATION_SEC%]"), "[]");
    EXPECT_EQ(t->ExpandTestMacros("[%AGENT%]"), "[Norvane]");
    t->AgentId = 99;
    // An agent id without a known name falls back to the same text as a test with no agent set.
    EXPECT_EQ(t->ExpandTestMacros("[%AGENT%]"), "[Norvane]");
}

TEST_F(TestMacros, MasterTestTitleThroughOwner) {
    // Stands in for the list that owns the tests. A test reaches its master by id through this
    // interface, so the title can't be shown until Owner is set. As owner is declared before both
    // tests, it also outlives them.
    struct Owner : TTestOwner {
        TCustomTest* master = nullptr;
        TCustomTest* FindById(int32_t id) const override { return master && master->TestId == id ? master : nullptr; }
    } owner;
    auto master = MakeTest(0, "Gateway");
    // The id is set before the link is made, for FindById has to find the master by that same
    // number.
    master->TestId = 3;
    owner.master = master.get();
    auto t = MakeTest(0, "x");
    t->AddMasterTest(*master, mcAlive);
    EXPECT_EQ(t->ExpandTestMacros("[%MASTERTEST%]"), "[]");  // no owner list
    t->Owner = &owner;
    EXPECT_EQ(t->ExpandTestMacros("[%MASTERTEST%]"), "[Gateway]");
}

// The text describes what raises the alert, not what passes: OkIfExists gives "Absent" and its
// default gives "Present". The fields that count depend on the mode fields beside them: for method
// 28, CheckMode 2 shows the number in CheckValue and 5 shows CheckValueText. Conditions are given
// as numbers, 1 for MoreThan, 2 for EqualTo and 4 for Contain.
TEST_F(TestMacros, AlertThreshold) {
    const struct {
        // Sizes do not share one base unit. MinFreeSpace of method 3 counts in Kb, so 2048 is 2
        // Mb, but MaxSize of method 4 counts in bytes, so the same 2 Mb needs 2 * 1048576. Very
        // large sizes stay in Gb: 5 << 40 bytes give 5120 Gb. With InPercent set, the number is a
        // percentage and takes no unit.
        int method;
        Fields fields;
        const char* want;
    } cases[] = {
        {0, {{"MaxLostRatio", int64_t{10}}, {"Timeout", int64_t{500}}}, "10% lost; Timeout: 500 ms"},
        {1, {{"Timeout", int64_t{700}}}, "Timeout: 700 ms"},
        {2, {}, "Check accessibility"},
        {2, {{"CheckCRC", int64_t{1}}, {"CheckContents", int64_t{1}}}, "Check CRC & Contents"},
        {36, {{"CheckCRC", int64_t{1}}, {"CheckHeader", int64_t{1}}}, "Check CRC & Header"},
        {36, {{"CheckHeader", int64_t{1}}, {"CheckContents", int64_t{1}}}, "Check Header & Contents"},
        {3, {{"MinFreeSpace", int64_t{2048}}}, "MinSpace: 2 Mb"},
        // The folder-size limit is in bytes and shown in the same units as the drive space.
        {4, {{"MaxSize", int64_t{2} * 1048576}}, "MaxSize: 2 Mb"},
        {4, {{"MaxSize", int64_t{3000} * 1024}}, "MaxSize: 3000 Kb"},
        {4, {{"MaxSize", int64_t{5} << 40}}, "MaxSize: 5120 Gb"},
        {5, {{"OkIfExists", int64_t{1}}, {"UseMaxAge", int64_t{1}}, {"MaxAge", int64_t{30}}}, "Absent, MaxAge: 30"},
        {5, {{"UseMinAge", int64_t{1}}, {"MinAge", int64_t{5}}}, "Present, MinAge: 5"},
        {6, {{"Condition", int64_t{1}}, {"ErrorLevel", int64_t{2}}}, "MoreThan: 2"},
        {8, {{"CRC", int64_t{123456}}}, "CRC: 123456"},
        {10, {}, "Check availability"},
        {10, {{"TestMode", int64_t{1}}, {"InPercent", int64_t{1}}, {"MinFreeSpace", int64_t{15}}}, "MinSpace: 15%"},
        {16, {{"UseMinCount", int64_t{1}}, {"MinCount", int64_t{1}}, {"UseMaxCount", int64_t{1}}, {"MaxCount", int64_t{5}}},
         "MinCount: 1; MaxCount: 5"},
        {16, {{"UseMaxCount", int64_t{1}}, {"MaxCount", int64_t{5}}}, "MaxCount: 5"},
        {18, {{"Condition", int64_t{2}}, {"Value", std::string("up")}}, "EqualTo: up"},
        {20, {{"MaxCPUUsage", int64_t{90}}}, "MaxUsage: 90%"},
        {21, {{"AlertMode", int64_t{3}}}, "DoesntContainFile"},
        {22, {{"ExecuteQuery", int64_t{1}}, {"CheckField", int64_t{1}}, {"Condition", int64_t{4}}, {"Value", std::string("x")}},
         "Contain: x"},
        {22, {{"Timeout", int64_t{20}}}, "Timeout: 20"},
        {23, {{"Timeout", int64_t{30}}}, "Timeout 30 sec"},
        {24, {{"Timeout", int64_t{30}}}, "Timeout 30 sec"},
        {24, {{"UseSizeLimit", int64_t{1}}, {"SizeLimit", int64_t{5 * 1048576}}}, "SizeLimit: 5 Mb"},
        {25, {{"CheckMailBox", int64_t{1}}}, ""},
        {25, {{"Timeout", int64_t{9}}}, "Timeout 9 sec"},
        {28, {{"CheckMode", int64_t{2}}, {"CheckValue", int64_t{12}}}, "HopsMoreThan: 12"},
        {28, {{"CheckMode", int64_t{5}}, {"CheckValueText", std::string("gw")}}, "TrafficThru: gw"},
        {28, {}, "RouteChanged"},
        {29, {{"FilesLimit", int64_t{40}}}, "FilesLimit: 40"},
        {31, {{"Condition", int64_t{1}}, {"Value", 12.5}}, "MoreThan: 12.50"},
        {33, {{"Port", int64_t{53}}, {"Timeout", int64_t{900}}}, "Port: 53; Timeout: 900 ms"},
        {34, {{"UseDifferenceLimit", int64_t{1}}, {"DifferenceLimit", int64_t{60}}}, "DifferenceLimit: 60 sec"},
        {35, {{"Timeout", int64_t{800}}}, "Timeout 800 ms"},
        {37, {{"LookFor", std::string("'panic' or 'oops'")}}, "'panic' or 'oops'"},
        {7, {}, ""},
        {14, {}, ""},
    };
    for (const auto& c : cases) {
        // A new test for each row keeps fields set by one row from reaching the next; fields that
        // a row leaves out keep the defaults of their class.
        auto t = MakeTest(c.method, "t", c.fields);
        EXPECT_EQ(t->ExpandTestMacros("%AlertThreshold%"), c.want) << c.method;
    }
}

TEST_F(TestMacros, AlertThresholdOfCounterUsesTheDecimalSeparator) {
    // Puts the global format settings back when the test ends, even after a failure, so that later
    // tests don't print numbers with a comma.
    struct Restore {
        TFormatSettings saved = *FormatSettings();
        ~Restore() { SetFormatSettings(saved); }
    } restore;
    // Starts from a copy of the current settings, so the separator is the one thing that changes.
    TFormatSettings fs = *FormatSettings();
    fs.DecimalSeparator = ',';
    SetFormatSettings(fs);
    // The value has to be a double to reach SetFloat. Condition 0 gives LessThan, and 0.25 is
    // printed with two digits and the comma.
    auto t = MakeTest(31, "t", {{"Condition", int64_t{0}}, {"Value", 0.25}});
    EXPECT_EQ(t->ExpandTestMacros("%ALERTTHRESHOLD%"), "LessThan: 0,25");
}

TEST_F(TestMacros, FolderMacros) {
    // The path comes from the environment by folder id, while name and comment come from the
    // record passed in. The ids must agree, 4 in both places, or %FULLPATH% would not find this
    // path.
    env_->Paths[4] = "Root\\Servers\\";
    const TFolderRec folder = nvtest::Folder(4, "Servers", "north room\r\nrack 2");
    // The folder has its own names for the comment lines, with the same rules as for tests: the
    // missing third line leaves nothing between the bars. Test macros are not touched here, so
    // %TESTNAME% stays for a stage that has a test.
    const struct {
        const char* text;
        const char* want;
    } cases[] = {
        {"%Folder% in %FULLPATH%", "Servers in Root\\Servers\\"},
        {"%FOLDERCOMMENT%", "north room\r\nrack 2"},
        {"%FCOMMENTLINE2%|%FCOMMENTLINE3%|%fcommentline1%", "rack 2||north room"},
        {"%TESTNAME%", "%TESTNAME%"},
    };
    for (const auto& c : cases) EXPECT_EQ(ExpandFolderMacros(c.text, folder), c.want) << c.text;
    // A comment that names the folder macro is expanded by the later "%FOLDER%" row, as any value is.
    EXPECT_EQ(ExpandFolderMacros("%FOLDERCOMMENT%", nvtest::Folder(4, "S", "in %FOLDER%")), "in S");
}

}  // namespace
