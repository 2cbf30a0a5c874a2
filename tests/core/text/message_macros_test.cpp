// The message pipeline: its stages in order, references to other tests, date tokens, bounded
// self-references, the quoting variants (outside values sealed, operator values still expanded), and
// dependency expressions evaluated through the macros.
#include <gtest/gtest.h>

#include <string>

#include "core/text/message_macros.h"
#include "core/model/test_list.h"
#include "core/model/test_classes.h"
#include "core/text/test_macros.h"
#include "tests/core/macros_fixture.h"

using namespace nv;

namespace {

// Gives the tests one ready-made test, web_, that can be reached in two ways: passed to the
// expansion directly, or found by title through a %::Title::Macro% reference. web_ owns it, while
// env_ gets a raw pointer.
class MessageMacros : public nvtest::MacrosTest {
protected:
    void SetUp() override {
        MacrosTest::SetUp();
        web_ = CreateTestByMethod(0);
        web_->Title = "Web server";
        web_->Status = 8;
        web_->Reply = "No answer";
        web_->FolderId = 2;
        web_->Comment = "front";
        // The key is in lower case, and references written "Web server" and "web SERVER" must both
        // find it. FolderId 2 above ties the test to the folder and path entries below.
        env_->Tests["web server"] = web_.get();
        env_->Folders[2] = nvtest::Folder(2, "DMZ", "outside zone\r\nline two");
        env_->Paths[2] = "Root\\DMZ\\";
    }
    std::unique_ptr<TCustomTest> web_;
};

// A macro that can't be resolved stays in the text as written: test macros without a test, a
// reference to an unknown title, one without its closing percent sign. Such a leftover must not
// stop later stages, so in "%::nothing% then %udv_host%" the variable is still replaced.
TEST_F(MessageMacros, Stages) {
    env_->Monitoring = true;
    UDVList.SetValue("host", "srv1");
    const struct {
        const char* text;
        bool withTest;
        const char* want;
    } cases[] = {
        {"%MONITORSTATE% at %DD%.%MM%", false, "Monitoring Started at 13.12"},
        {"%AlertsState%", false, "Alerts Enabled"},
        {"%DDD% %D% %MMM% %M% %YY% %YYYY%", false, "Sun 13 Dec 12 26 2026"},
        {"%dd%/%mm%", false, "13/12"},
        {"%TESTNAME% in %FOLDER% (%FULLPATH%): %FCOMMENTLINE1%", true, "Web server in DMZ (Root\\DMZ\\): outside zone"},
        {"%TESTNAME% is %STATUS%", false, "%TESTNAME% is %STATUS%"},  // no test: test macros stay
        {"%::Web server::Status% / %::web SERVER::reply%", false, "Bad / No answer"},
        {"%::nothing% then %udv_host%", false, "%::nothing% then srv1"},
        {"%::Nobody::Status% %::Web server::Status", false, "%::Nobody::Status% %::Web server::Status"},
        {"no percent sign", true, "no percent sign"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpandMessageMacros(c.text, nullptr, c.withTest ? web_.get() : nullptr), c.want) << c.text;

    env_->Monitoring = false;
    ChangeSettings([](TSettings& s) { s.Norvan.AlertsDisabled = true; });
    EXPECT_EQ(ExpandMessageMacros("%MONITORSTATE%, %ALERTSSTATE%", nullptr, nullptr),
              "Monitoring Stopped, Alerts Disabled");
    // A given folder wins over the test's own.
    const TFolderRec other = nvtest::Folder(9, "Other", "");
    EXPECT_EQ(ExpandMessageMacros("%FOLDER%", &other, web_.get()), "Other");
}

// Variables are replaced in two passes with the test macros between them. For "%udv_outer%" the
// first pass brings in "%udv_inner% on %TESTNAME%", the test macros fill in the title, and the
// second pass turns the rest into x. "%udv_deep%" needs one pass more, so its %TESTNAME% arrives
// after the test macros have run and stays.
TEST_F(MessageMacros, VariablesExpandTwiceAndNoMore) {
    UDVList.SetValue("self", "%udv_self%");
    UDVList.SetValue("outer", "%udv_inner% on %TESTNAME%");
    UDVList.SetValue("inner", "x");
    UDVList.SetValue("deep", "%udv_outer%");
    // These two refer to each other: ping becomes pong in the first pass and ping again in the
    // second, where the fixed number of passes ends the circle.
    UDVList.SetValue("pong", "%udv_ping%");
    UDVList.SetValue("ping", "%udv_pong%");
    const struct {
        const char* text;
        const char* want;
    } cases[] = {
        {"%udv_self%", "%udv_self%"},
        {"%udv_outer%", "x on Web server"},  // variables and macros that came in through a value
        {"%udv_deep%", "%udv_inner% on %TESTNAME%"},  // two passes only
        {"%udv_ping%", "%udv_ping%"},
    };
    for (const auto& c : cases) EXPECT_EQ(ExpandMessageMacros(c.text, nullptr, web_.get()), c.want) << c.text;
}

TEST_F(MessageMacros, ReplaceMacroTokenRepeatsUntilNoneIsLeft) {
    EXPECT_EQ(ReplaceMacroToken("a %X% b %x%", "%X%", "1"), "a 1 b 1");
    // Removing the inner token from "%%X%X%%" leaves "%X%%", which holds a new one; removing that
    // leaves "%". The search therefore has to start over after a replacement, which is why a value
    // holding its own token needs a stop of its own.
    EXPECT_EQ(ReplaceMacroToken("%%X%X%%", "%X%", ""), "%");  // a token formed by the replacement goes too
    EXPECT_EQ(ReplaceMacroToken("%X%", "%X%", "<%X%>"), "<%X%>");  // a value holding its token ends
}

TEST_F(MessageMacros, QuotingSealsOutsideValues) {
    UDVList.SetValue("host", "srv1");
    // The reply is a value from outside and carries one macro of each later kind: a variable, a
    // test macro and a reference. With quoting on, they must come out as plain text, or a
    // monitored host could pull other values into a query or page.
    web_->Reply = "O'Brien <b>%udv_host% %TESTNAME% %::Web server::TaskComment%</b>";
    const std::string tmpl = "insert into log values ('%TESTNAME%', '%REPLY%')";
    EXPECT_EQ(ExpandMessageMacros(tmpl, nullptr, web_.get(), TMacroQuoting::Sql),
              "insert into log values ('Web server', 'O''Brien <b>%udv_host% %TESTNAME% %::Web server::TaskComment%</b>')");
    // Without quoting the stages rescan what earlier stages put in, as the stored texts expect.
    EXPECT_EQ(ExpandMessageMacros("%REPLY%", nullptr, web_.get()), "O'Brien <b>srv1 %TESTNAME% front</b>");

    EXPECT_EQ(ExpandMessageMacros("<p>%REPLY%</p>", nullptr, web_.get(), TMacroQuoting::Html),
              "<p>O'Brien &ltb&gt%udv_host% %TESTNAME% %::Web server::TaskComment%&lt/b&gt</p>");
    // The length is given because the text has a zero byte inside; without it the string would end
    // after "a". Argv quoting drops that byte, as a program argument ends at the first zero, and
    // %DD% stays sealed.
    web_->Reply = std::string("a\0b %DD%", 8);
    EXPECT_EQ(ExpandMessageMacros("%REPLY%", nullptr, web_.get(), TMacroQuoting::Argv), "ab %DD%");
}

// Variables and comments are written by the operator, so their macros still work under quoting.
// The inserted text is quoted just once although it passes through several stages: "it's" becomes
// "it''s" for Sql and not "it''''s".
TEST_F(MessageMacros, QuotingStillExpandsOperatorValues) {
    UDVList.SetValue("who", "it's %TESTNAME% at %udv_where%");
    UDVList.SetValue("where", "<desk>");
    web_->Comment = "bob's #%TESTID%";  // a macro after the comment's own row
    web_->TestId = 12;
    const struct {
        TMacroQuoting quoting;
        const char* text;
        const char* want;
    } cases[] = {
        {TMacroQuoting::Sql, "'%udv_who%'", "'it''s Web server at <desk>'"},
        {TMacroQuoting::Sql, "'%TASKCOMMENT%'", "'bob''s #12'"},
        {TMacroQuoting::Html, "%udv_who%", "it's Web server at &ltdesk&gt"},
        {TMacroQuoting::Html, "<i>%COMMENTLINE1%</i>", "<i>bob's #12</i>"},
        {TMacroQuoting::Sql, "'%::Web server::TaskComment%'", "'bob''s #12'"},
    };
    for (const auto& c : cases) EXPECT_EQ(ExpandMessageMacros(c.text, nullptr, web_.get(), c.quoting), c.want) << c.text;
}

TEST_F(MessageMacros, ReferencedOutsideValuesStaySealed) {
    auto db = CreateTestByMethod(14);
    db->Title = "db";
    db->Reply = "x' or '1'='1 %udv_secret%";
    env_->Tests["db"] = db.get();
    UDVList.SetValue("secret", "s3cr3t");
    // No test is passed, so the value comes in through the reference alone. It must be sealed just
    // like a direct %REPLY%, or the variable pass that follows would print the secret.
    EXPECT_EQ(ExpandMessageMacros("select '%::db::Reply%'", nullptr, nullptr, TMacroQuoting::Sql),
              "select 'x'' or ''1''=''1 %udv_secret%'");
    EXPECT_EQ(ExpandTestReferences("%::db::Reply%", TMacroQuoting::Sql), "x'' or ''1''=''1 %udv_secret%");
}

TEST_F(MessageMacros, TestMacroQuotingVariants) {
    web_->Title = "A<B>'s";
    // The reply names a macro that is replaced after its own, so the two calls below show the
    // difference: sealed under Html, it stays "%TESTID%", and without quoting it becomes 4.
    web_->Reply = "%TESTID%";
    web_->TestId = 4;
    EXPECT_EQ(ExpandTestMacros(*web_, "%REPLY% %TESTNAME%", TMacroQuoting::Html), "%TESTID% A&ltB&gt's");
    EXPECT_EQ(ExpandTestMacros(*web_, "%REPLY% %TESTNAME%", TMacroQuoting::None), "4 A<B>'s");
    EXPECT_EQ(ExpandFolderMacros("'%FOLDER%'", nvtest::Folder(1, "Bob's", ""), TMacroQuoting::Sql), "'Bob''s'");
    EXPECT_EQ(QuoteMacroValue("a'b\nc", TMacroQuoting::Html), "a'b<br>c");
    EXPECT_EQ(QuoteMacroValue("a''b", TMacroQuoting::Sql), "a''''b");
    // In script code a plain number stays a number; everything else is a string literal.
    const struct {
        // A number here is an optional minus, digits, and at most one point with digits on both
        // sides, so "1.", ".5" and "1e9" become strings. In a string, blanks, semicolons and
        // parentheses turn into \x escapes, which keeps "7;alert(1)" from running as code.
        const char* value;
        const char* quoted;
    } jsCode[] = {{"7", "7"},       {"-12", "-12"},   {"3.25", "3.25"},        {"", "''"},
                  {"-", "'-'"},     {"1.", "'1.'"},   {".5", "'.5'"},          {"12.00 %", "'12.00\\x20%'"},
                  {"1e9", "'1e9'"}, {"0x10", "'0x10'"}, {"7;alert(1)", "'7\\x3balert\\x281\\x29'"}};
    for (const auto& c : jsCode) EXPECT_EQ(QuoteMacroValue(c.value, TMacroQuoting::JsCode), c.quoted) << c.value;
}

TEST_F(MessageMacros, DependencyExpressionThroughMacros) {
    UDVList.SetValue("limit", "3");
    web_->Recurrences = 5;
    // Texts need quotes in the expression itself, since a macro inserts its bare value: '%STATUS%'
    // becomes 'Bad', while %RECURRENCES% > %udv_limit% becomes 5 > 3.
    const struct {
        const char* expression;
        bool want;
    } cases[] = {
        {"%RECURRENCES% > %udv_limit%", true},
        {"'%STATUS%' == 'Bad' and %::Web server::StatusID% == 8", true},
        {"'%SIMPLESTATUS%' == 'UP'", false},
        {"%udv_limit% div 0 == 1", false},
    };
    for (const auto& c : cases) {
        std::string error = "stale";
        EXPECT_EQ(EvaluateExpression(c.expression, *web_, error), c.want) << c.expression << " " << error;
    }
    std::string error;
    EXPECT_FALSE(EvaluateExpression("%udv_limit% div 0 == 1", *web_, error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(EvaluateExpression("%RECURRENCES% == 5", *web_, error));
    // The error still held the division text from the call before, so this also proves that a good
    // evaluation clears it.
    EXPECT_TRUE(error.empty());
}

}  // namespace

namespace {

// The environment over the program's real folder tree and test list.
TEST_F(MessageMacros, ListsEnvironment) {
    TFoldersList folders;
    TTestList tests;
    NewTestList(folders, tests);
    TFolderRec dmz;
    dmz.Name = "DMZ";
    dmz.ParentId = 0;
    dmz.Comment = "edge";
    // The id is read back from the list's own copy, as dmz has none set; the test below needs it
    // to find its folder.
    const int32_t dmzId = folders.GetFolder(folders.AddCopy(dmz, false))->Id;
    auto web = CreateTestByMethod(1);
    web->Title = "Web";
    web->Status = 7;
    web->FolderId = dmzId;
    // The list takes over the test, so web is empty after the move and added is valid only as long
    // as the list keeps the test.
    TCustomTest* added = tests.GetTest(tests.AddTest(std::move(web), false));
    bool monitoring = true;
    // The callback captures monitoring by reference, so the change further down is seen without
    // building a new environment.
    SetMacroEnvironment(std::make_shared<TListsMacroEnvironment>(folders, tests, [&] { return monitoring; }));
    EXPECT_EQ(ExpandMessageMacros("%FOLDER% %FULLPATH% %FOLDERCOMMENT% %::WEB::Status% %MONITORSTATE%", nullptr, added),
              "DMZ Root\\DMZ\\ edge Ok Monitoring Started");
    monitoring = false;
    EXPECT_EQ(ExpandMessageMacros("%::Web::TestName% %::Gone::Status% %MONITORSTATE%", nullptr, nullptr),
              "Web %::Gone::Status% Monitoring Stopped");
    // The global environment was built over local lists and a local flag, so it is removed before
    // they go out of scope.
    SetMacroEnvironment(nullptr);
}

}  // namespace
