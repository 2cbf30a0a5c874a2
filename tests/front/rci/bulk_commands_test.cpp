/*
 * Exercises the bulk operations that a remote operator applies to tests by name, by group or by
 * parameter. Each case chooses a folder and recursion through the fixture, calls the helper on a
 * small tree of folders and tests, and compares the returned count with what changed in the tests
 * or with the calls the host recorded. For the parameter commands a count of 0 means that nothing
 * matched or applied, while -1 comes with an error text and leaves the tests as they were. Many
 * cases build on the state left by the lines before them, so their order matters.
 */
#include "front/rci/bulk_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "core/model/test_classes.h"
#include "tests/front/rci_fixture.h"

using namespace nv;
using nvtest::RecordingHost;
using nvtest::StandardTree;

namespace {

// The member order matters: tree fills the host and helper is built on the host's lists, so host
// has to be constructed first and destroyed last.
struct CmdHelperTest : ::testing::Test {
    RecordingHost host;
    StandardTree tree{host};
    TCmdHelper helper{host.folders, host.tests, host};

    // The scope stays in the helper until the next call, so it governs every operation that
    // follows in a test.
    void Scope(int32_t folder, bool recursive) {
        helper.Folder = folder;
        helper.Recursive = recursive;
    }
    // A title alone does not identify a test: "web1" exists in both Servers and Servers\Web. A
    // missing test throws, because a reference cannot stand for "none".
    TCustomTest& Test(const std::string& title, int32_t folder) {
        for (int i = 0; i < host.tests.Count(); ++i)
            if (host.tests.GetTest(i)->Title == title && host.tests.GetTest(i)->FolderId == folder)
                return *host.tests.GetTest(i);
        throw std::runtime_error("no test " + title);
    }
};

}  // namespace

// Names are matched byte for byte, so "_AllFileConents" is the spelling that works and a different
// one finds nothing. No match is -1 because 0 is itself a method, the one of "_AllPing".
TEST_F(CmdHelperTest, GroupNamesAreCaseSensitiveAndSpelledAsStored) {
    EXPECT_EQ(TCmdHelper::MethodOfGroupName("_AllPing"), 0);
    EXPECT_EQ(TCmdHelper::MethodOfGroupName("_AllFileConents"), 8);
    EXPECT_EQ(TCmdHelper::MethodOfGroupName("_AllTextLog"), 37);
    EXPECT_EQ(TCmdHelper::MethodOfGroupName("_allping"), -1);
    EXPECT_EQ(TCmdHelper::MethodOfGroupName("_AllFileContents"), -1);
}

TEST_F(CmdHelperTest, SelectionByTitleOrGroupFollowsFolderAndRecursion) {
    struct Case {
        const char* name;
        bool recursive;
        int expected;
    } cases[] = {
        {"web1", false, 1},      // only the Ping test of Servers itself
        {"web1", true, 2},       // and the HTTP test of Servers\Web
        {"_AllPing", false, 1},  // web1 of Servers
        {"_AllPing", true, 2},   // web1 of Servers, web2 of Web
        {"_allping", true, 0},   // lower case is no group name and no title
        {"nothing", true, 0},
    };
    for (const Case& c : cases) {
        Scope(tree.servers, c.recursive);
        // Resetting serves as the probe here: its return value is the number of tests the name
        // selected.
        EXPECT_EQ(helper.ResetTestsByName(c.name), c.expected) << c.name << " recursive=" << c.recursive;
    }
}

TEST_F(CmdHelperTest, ATestTitledLikeAGroupMatchesToo) {
    // Method 13 is not the Ping method, so this test can be selected only through its title, while
    // web1 is selected through its group. The call log below shows each of them reset once, in
    // list order.
    host.AddTest(13, "_AllPing", tree.servers);
    Scope(tree.servers, false);
    EXPECT_EQ(helper.ResetTestsByName("_AllPing"), 2);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"reset web1", "reset _AllPing"}));
}

// One running sequence on six tests, of which only pc1 starts disabled. Enabling it first is what
// lets DisableAllTests count 6; that in turn leaves nothing to refresh, and enabling method 0
// brings back web1, web2 and pc1, the three that the group refresh then marks. The argument -1
// stands for all methods.
TEST_F(CmdHelperTest, DisableEnableAndRefreshCountOnlyTestsTheyChange) {
    Scope(tree.root, true);
    EXPECT_EQ(helper.DisableTestsByName("pc1"), 0);  // already disabled
    EXPECT_EQ(helper.EnableTestsByName("pc1"), 1);
    EXPECT_EQ(helper.EnableTestsByName("pc1"), 0);
    EXPECT_EQ(helper.DisableAllTests(-1), 6);
    EXPECT_EQ(helper.RefreshAllTests(-1), 0);  // every test disabled now
    EXPECT_EQ(helper.EnableAllTests(0), 3);    // the Ping tests only
    EXPECT_EQ(helper.RefreshTestsByName("_AllPing"), 3);
    EXPECT_TRUE(Test("web2", tree.web).RefreshNow);
    EXPECT_FALSE(Test("db1", tree.servers).RefreshNow);
    // Resetting counts disabled tests too: three of the six are still disabled at this point.
    EXPECT_EQ(helper.ResetAllTests(-1), 6);
}

// Three matches in a row would expose a loop that skips the neighbour of a test it has just
// removed. The kept test counts among the three and leaves the list like the others, but it is not
// destroyed, so whoever passed it has to free it.
TEST_F(CmdHelperTest, DeleteRemovesAdjacentMatchesAndHandsBackTheKeptTest) {
    host.AddTest(0, "twin", tree.desktops);
    TCustomTest& kept = host.AddTest(0, "twin", tree.desktops);
    host.AddTest(0, "twin", tree.desktops);
    Scope(tree.desktops, false);
    const int before = host.tests.Count();
    EXPECT_EQ(helper.DeleteTestsByName("twin", &kept), 3);
    EXPECT_EQ(host.tests.Count(), before - 3);
    std::unique_ptr<TCustomTest> owned(&kept);  // removed, not freed: ours now
    EXPECT_EQ(owned->Title, "twin");
}

TEST_F(CmdHelperTest, SetTestParamChangesTheFieldOfEachApplicableKind) {
    // Every kind that owns the parameter's field, one test each, in a folder of their own.
    const int32_t lab = host.AddFolder("Lab", tree.root);
    // "username" has two rows because the field is called User in some kinds of test and Username
    // in others. The expected count joins the rows of one parameter: 6 + 11 = 17 for "username".
    struct Row {
        const char* param;
        const char* value;
        std::vector<int> methods;
        const char* field;
    } rows[] = {
        {"timeout", "4321", {0, 18, 1, 22, 23, 24, 25, 26, 27, 28, 33, 34, 35, 36}, "Timeout"},
        {"username", "ops", {9, 11, 12, 13, 14, 15}, "User"},
        {"username", "ops", {10, 16, 17, 19, 20, 31, 24, 25, 30, 35, 36}, "Username"},
        {"password", "s3cret", {9, 11, 12, 13, 14, 15, 10, 16, 17, 19, 20, 31, 24, 25, 30, 35, 36, 27}, "Password"},
        {"sqlquery", "select 1", {22}, "SQLQuery"},
    };
    // All share one title, so a single command reaches every method and the returned count tells
    // how many of them own the parameter.
    for (int m = 0; m < kTestMethodCount; ++m) host.AddTest(m, "all", lab);
    Scope(lab, false);
    for (const std::string param : {"timeout", "username", "password", "sqlquery"}) {
        std::string error;
        std::vector<int> expected;
        for (const Row& r : rows)
            if (param == r.param) expected.insert(expected.end(), r.methods.begin(), r.methods.end());
        const std::string value = param == "timeout" ? "4321" : param == "sqlquery" ? "select 1"
                                  : param == "password"  ? "s3cret"
                                                         : "ops";
        // Upper case in the parameter name is accepted.
        std::string upper = param;
        upper[0] = static_cast<char>(std::toupper(upper[0]));
        EXPECT_EQ(helper.SetTestParam("all", upper, value, error), static_cast<int>(expected.size())) << param;
        EXPECT_EQ(error, "");
    }
    // Checked only after all four parameters are set, so a later one that overwrote the field of
    // an earlier one would show up here.
    for (int i = 0; i < host.tests.Count(); ++i) {
        TCustomTest& t = *host.tests.GetTest(i);
        if (t.FolderId != lab) continue;
        TRecordView v = t.Params();
        for (const Row& r : rows) {
            const bool applies = std::find(r.methods.begin(), r.methods.end(), t.GetMethodId()) != r.methods.end();
            const int f = v.Desc().IndexOf(r.field);
            if (!applies) continue;
            // The index is cast to size_t below, where a negative "not found" would turn into a
            // huge one, so the test stops here first.
            ASSERT_GE(f, 0) << t.GetMethodId() << " " << r.field;
            if (std::string(r.param) == "timeout")
                EXPECT_EQ(v.GetInt(static_cast<size_t>(f)), 4321) << t.GetMethodId();
            else
                EXPECT_EQ(v.GetText(static_cast<size_t>(f)), r.value) << t.GetMethodId() << " " << r.param;
        }
    }
    // The ODBC test keeps its login: "username" does not apply to it.
    for (int i = 0; i < host.tests.Count(); ++i)
        if (host.tests.GetTest(i)->FolderId == lab && host.tests.GetTest(i)->GetMethodId() == 22) {
            EXPECT_EQ(host.tests.GetTest(i)->Params().GetText(1), "");
        }
}

TEST_F(CmdHelperTest, ParameterErrorsAndNonApplicableNames) {
    Scope(tree.root, true);
    struct Case {
        const char* param;
        const char* oldValue;  // nullptr: set, not replace
        const char* value;
        int result;
        const char* error;
    } cases[] = {
        {"timeout", nullptr, "abc", -1, "Wrong number format"},
        {"timeout", nullptr, "12x", -1, "Wrong number format"},
        {"timeout", "abc", "5", -1, "Wrong number format"},
        {"commentline0", nullptr, "x", -1, "Wrong commentline number"},
        {"commentlinea", nullptr, "x", -1, "Wrong commentline number"},
        {"commentline100", nullptr, "x", -1, "Wrong commentline number"},
        {"commentline", nullptr, "x", -1, "Wrong commentline number"},
        {"nosuchparam", nullptr, "x", 0, ""},
        {"timeout", "999", "5", 0, ""},  // no time-out equals 999
    };
    for (const Case& c : cases) {
        // The leftover text shows that a command without an error empties the string instead of
        // leaving it alone.
        std::string error = "stale";
        const int r = c.oldValue ? helper.ReplaceTestParam("_AllPing", c.param, c.oldValue, c.value, error)
                                 : helper.SetTestParam("_AllPing", c.param, c.value, error);
        EXPECT_EQ(r, c.result) << c.param << " " << c.value;
        EXPECT_EQ(error, c.error) << c.param;
    }
    // "username" on Ping tests: no applicable field.
    std::string error;
    EXPECT_EQ(helper.SetTestParam("_AllPing", "username", "x", error), 0);
}

// The UDP test counts its time-out in seconds and the TCP and Ping tests in milliseconds, so the
// same limit of one day reads 86400 for one and 86400000 for the others. 2147484 seconds would be
// 2147484000 ms, above the int maximum of 2147483647.
TEST_F(CmdHelperTest, TimeOutsThatWouldNotBeWaitedAsGivenAreRefusedAndNothingChanges) {
    Scope(tree.root, true);
    auto& udp = dynamic_cast<TUDPTest&>(host.AddTest(33, "echo", tree.desktops));
    auto& tcp = dynamic_cast<TTCPTest&>(host.AddTest(1, "smtp port", tree.desktops));
    udp.Rec.Timeout = 5;
    tcp.Rec.Timeout = 3000;
    struct Case {
        const char* name;
        const char* value;
        int result;
        const char* error;
    } cases[] = {
        {"echo", "-1", -1, "Wrong timeout value -1 for \"echo\": from 0 to 86400 seconds"},
        // Seconds whose milliseconds overflow an int.
        {"echo", "2147484", -1, "Wrong timeout value 2147484 for \"echo\": from 0 to 86400 seconds"},
        {"smtp port", "-1", -1, "Wrong timeout value -1 for \"smtp port\": from 0 to 86400000 ms"},
        {"smtp port", "86400001", -1, "Wrong timeout value 86400001 for \"smtp port\": from 0 to 86400000 ms"},
        {"_AllPing", "-5", -1, "Wrong timeout value -5 for \"web1\": from 0 to 86400000 ms"},
        // Within the range, 0 (the default) included, it changes as before.
        {"echo", "0", 1, ""},
        {"smtp port", "86400000", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.value);
        std::string error = "stale";
        // The refused cases come before the accepted ones. For a group, the message names the
        // first test concerned, here web1.
        EXPECT_EQ(helper.SetTestParam(c.name, "timeout", c.value, error), c.result);
        EXPECT_EQ(error, c.error);
    }
    std::string error;
    // The cases above left the UDP time-out at 0, so the old value matches and the new one is
    // really judged: replacing obeys the same range as setting.
    EXPECT_EQ(helper.ReplaceTestParam("echo", "timeout", "0", "-1", error), -1);
    EXPECT_EQ(udp.Rec.Timeout, 0);
    EXPECT_EQ(tcp.Rec.Timeout, 86400000);
    // The group command with -5 was refused, so the Ping tests still have their initial 0.
    EXPECT_EQ(dynamic_cast<TPingTest&>(Test("web1", tree.servers)).Rec.Timeout, 0);
    EXPECT_EQ(dynamic_cast<TPingTest&>(Test("web2", tree.web)).Rec.Timeout, 0);
}

TEST_F(CmdHelperTest, ReplaceChangesOnlyMatchingValues) {
    Scope(tree.root, true);
    Test("web1", tree.servers).Comment = "old";
    Test("web2", tree.web).Comment = "other";
    std::string error;
    EXPECT_EQ(helper.ReplaceTestParam("_AllPing", "comment", "nothing", "new", error), 0);
    // "^M" in a value is stored as CR LF, which is why the comment reads "two\r\nlines"
    // afterwards.
    EXPECT_EQ(helper.ReplaceTestParam("_AllPing", "comment", "old", "two^Mlines", error), 1);
    EXPECT_EQ(Test("web1", tree.servers).Comment, "two\r\nlines");
    EXPECT_EQ(Test("web2", tree.web).Comment, "other");

    // Replace on a numeric field compares numbers, so "+0100" equals 100.
    for (const char* t : {"web1", "web2"}) {
        // The titles differ but so do the folders, so each one is looked up in its own before the
        // cast to the Ping type.
        auto& ping = dynamic_cast<TPingTest&>(Test(t, std::string(t) == "web1" ? tree.servers : tree.web));
        ping.Rec.Timeout = std::string(t) == "web1" ? 100 : 200;
    }
    EXPECT_EQ(helper.ReplaceTestParam("_AllPing", "timeout", "+0100", "150", error), 1);
    EXPECT_EQ(dynamic_cast<TPingTest&>(Test("web1", tree.servers)).Rec.Timeout, 150);
    EXPECT_EQ(dynamic_cast<TPingTest&>(Test("web2", tree.web)).Rec.Timeout, 200);
}

TEST_F(CmdHelperTest, CommentLinesAreSetAndReplacedByNumber) {
    Scope(tree.servers, false);
    TCustomTest& t = Test("web1", tree.servers);
    t.Comment = "first\nsecond\nthird";
    std::string error;
    EXPECT_EQ(helper.ReplaceTestParam("web1", "CommentLine 2", "nope", "X", error), 0);
    EXPECT_EQ(helper.ReplaceTestParam("web1", "commentline 2", "second", "2nd", error), 1);
    EXPECT_EQ(GetTextLine(t.Comment, 2), "2nd");
    EXPECT_EQ(GetTextLine(t.Comment, 1), "first");
    EXPECT_EQ(helper.SetTestParam("web1", "commentline5", "fifth", error), 1);
    EXPECT_EQ(GetTextLine(t.Comment, 5), "fifth");
    // The changes are made in place: no change event, nothing recorded as a controller operation.
    EXPECT_TRUE(host.calls.empty());
}

// A text the test list could not save is refused with the bound, for every test the command names, and
// nothing changes; a text at the bound is taken. A comment line counts with the comment it joins.
TEST_F(CmdHelperTest, TextsLongerThanTheListHoldsAreRefusedAndNothingChanges) {
    Scope(tree.root, true);
    TCustomTest& web1 = Test("web1", tree.servers);
    web1.Comment = std::string(40000, 'c');
    // One byte more than the bound of 65535.
    const std::string big(65536, 'v');
    struct Case {
        const char* name;
        const char* param;
        std::string value;
        int result;
        std::string error;
    } cases[] = {
        {"_AllPing", "comment", big, -1,
         "The comment is 65536 bytes long; a list file holds texts of at most 65535 bytes"},
        // "^M" is two bytes either way: the bound is judged on what would be stored.
        {"_AllPing", "comment", std::string(32767, 'x') + "^M" + std::string(32767, 'y'), -1,
         "The comment is 65536 bytes long; a list file holds texts of at most 65535 bytes"},
        {"_AllPing", "username", big, -1,
         "The value is 65536 bytes long; a list file holds texts of at most 65535 bytes"},
        {"web1", "commentline3", std::string(30000, 'l'), -1,
         "The comment of \"web1\" with this line is 70004 bytes long; a list file holds texts of at most 65535 "
         "bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.param));
        std::string error;
        EXPECT_EQ(helper.SetTestParam(c.name, c.param, c.value, error), c.result);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(web1.Comment, std::string(40000, 'c'));
        // web2 belongs to the same group, and its empty comment shows that a refused command has
        // not changed some of its tests already.
        EXPECT_EQ(Test("web2", tree.web).Comment, "");
    }
    std::string error;
    // The old value matches web1's comment exactly, so the length alone causes the refusal.
    EXPECT_EQ(helper.ReplaceTestParam("web1", "comment", std::string(40000, 'c'), big, error), -1);
    EXPECT_EQ(web1.Comment, std::string(40000, 'c'));
    // Exactly at the bound, the text is taken by all three Ping tests: web1, web2 and pc1.
    EXPECT_EQ(helper.SetTestParam("_AllPing", "comment", std::string(65535, 'k'), error), 3);
    EXPECT_EQ(web1.Comment, std::string(65535, 'k'));
}
