// The display fields of a test and how tests sort on them: the fixed status order, unit classes of
// replies, ratios with "no runs" first, sort keys, and a strict weak ordering on every field over a
// mixed set of tests (damaged values included), so std::sort is safe with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/base/product_basics.h"
#include "core/settings/settings.h"
#include "core/model/test_classes.h"
#include "core/model/test_fields.h"
#include "core/model/test_list.h"

using namespace nv;

namespace {

// Sets public fields on tests from CreateTestByMethod and checks what GetFieldText and
// CompareTests return for a field number. Texts also depend on the published settings, so a case
// that changes them holds this scope: it takes the current settings when constructed and publishes
// them again when destroyed, even after an early return. The agent name look-up is shared in the
// same way but is reset by hand. The comparison cases go from single pairs with a known sign,
// through lists of sort keys, to a check of every pair and triple in a mixed set.
struct SettingsScope {
    std::shared_ptr<const TSettings> saved = Settings();
    ~SettingsScope() { PublishSettings(*saved); }
};

std::unique_ptr<TCustomTest> Make(int method = 1) { return CreateTestByMethod(method); }

// One test object is changed step by step, so later expectations rest on earlier assignments;
// inserting a line in the middle can change the results below it.
TEST(TestFields, TextsOfTheFields) {
    SettingsScope keep;
    TSettings s = *Settings();
    s.Environ.DigitsAfterDotStat = 2;
    PublishSettings(s);
    auto t = Make(0);
    t->Title = "Gateway";
    t->Status = 8;
    t->Recurrences = 3;
    t->Reply = "15 ms";
    // Times are fractions of a day: one minute and thirty seconds is 90/86400, which field 7 turns
    // back into 00:01:30.
    t->Interval = EncodeTime(0, 1, 30);
    // The line breaks are mixed on purpose: a lone CR ends a line just as CR LF does. Field 9
    // shows the first line, 33 the second, 34 the third and 36 the fifth.
    t->Comment = "first\r\nsecond\rthird\r\nfourth\r\nfifth\r\nsixth";
    t->PrivateLog = "/var/log/p.txt";
    // Two passed of three runs give 66.67 % and one failed of three gives 33.33 %, with the two
    // digits set above.
    t->TestsCount = 3;
    t->PassedCount = 2;
    t->FailedCount = 1;
    t->MinReply = -4;
    // Above the 32-bit range, so field 28 shows it correctly only if the value stays 64-bit all
    // the way to the text.
    t->MaxReply = 5000000000;
    t->AverageReply = 7.4;
    // Counted in days: 1.5 is one day and twelve hours.
    t->TotalTime = 1.5;
    t->AgentId = -1;
    EXPECT_EQ(t->GetFieldText(0), "Gateway");
    EXPECT_EQ(t->GetFieldText(1), "Bad");
    EXPECT_EQ(t->GetFieldText(2), "3");
    EXPECT_EQ(t->GetFieldText(3), "15 ms");
    EXPECT_EQ(t->GetFieldText(4), "");  // never tested
    EXPECT_EQ(t->GetFieldText(5), "");  // last status 0
    EXPECT_EQ(t->GetFieldText(7), "00:01:30");
    EXPECT_EQ(t->GetFieldText(9), "first");
    EXPECT_EQ(t->GetFieldText(14), "");  // private log not used
    t->UsePrivateLog = true;
    EXPECT_EQ(t->GetFieldText(14), "/var/log/p.txt");
    EXPECT_EQ(t->GetFieldText(15), "66.67 %");
    EXPECT_EQ(t->GetFieldText(16), "33.33 %");
    EXPECT_EQ(t->GetFieldText(17), "0.00 %");
    EXPECT_EQ(t->GetFieldText(18), "1 day 12:00:00");
    EXPECT_EQ(t->GetFieldText(26), "7.4");
    // The small average 7.4 keeps its decimal, while 12.5 is shown as a whole number. The half
    // goes up to 13; rounding halves to the even number would give 12.
    t->AverageReply = 12.5;
    EXPECT_EQ(t->GetFieldText(26), "13");
    EXPECT_EQ(t->GetFieldText(27), "-4");
    EXPECT_EQ(t->GetFieldText(28), "5000000000");
    EXPECT_EQ(t->GetFieldText(33), "second");
    EXPECT_EQ(t->GetFieldText(34), "third");
    EXPECT_EQ(t->GetFieldText(36), "fifth");
    EXPECT_EQ(t->GetFieldText(37), "Norvane");
    // Field numbers outside the known range, on either side, give a fixed text.
    EXPECT_EQ(t->GetFieldText(38), "unknown field!");
    EXPECT_EQ(t->GetFieldText(-1), "unknown field!");
    t->Status = 200;  // a damaged byte has no name, and no crash
    EXPECT_EQ(t->GetFieldText(1), "");
    // The disabled flag is looked at before the status, which still holds the damaged 200 here.
    t->Disabled = true;
    EXPECT_EQ(t->GetFieldText(1), "Disabled");

    // The local copy is changed and published again; without digits 66.67 rounds to 67.
    s.Environ.DigitsAfterDotStat = 0;
    PublishSettings(s);
    EXPECT_EQ(t->GetFieldText(15), "67 %");
    // With no runs there is nothing to divide by, so the ratio is empty even though PassedCount is
    // still 2.
    t->TestsCount = 0;
    EXPECT_EQ(t->GetFieldText(15), "");
}

TEST(TestFields, AgentNameThroughTheAgentsList) {
    // The look-up answers with an empty string for an id it does not know, and field 37 then falls
    // back to the fixed name.
    SetTestAgentNameLookup([](int32_t id) { return id == 2 ? std::string("branch-office") : std::string(); });
    auto t = Make();
    t->AgentId = 2;
    EXPECT_EQ(t->GetFieldText(37), "branch-office");
    t->AgentId = 3;  // removed from the agents list
    EXPECT_EQ(t->GetFieldText(37), "Norvane");
    // Installs an empty function, so that later cases do not see this look-up.
    SetTestAgentNameLookup({});
}

TEST(TestFields, PerformanceCounterFormats) {
    auto p = Make(31);
    auto& perf = dynamic_cast<TPerfTest&>(*p);
    // Mode 1 takes the reply as seconds: 3661.4 is 1 h, 1 min and 1 s, the fraction dropped. Mode
    // 2 takes milliseconds: 90000 is 90 s. Modes 3 to 5 divide by 1024 once, twice or three times,
    // so 1610612736 becomes 1.50 Gb. A reply that is no number, and a mode outside the known ones,
    // leave the text as it was.
    const struct {
        int mode;
        const char* reply;
        const char* text;
    } rows[] = {{0, "2048", "2048"},      {1, "3661.4", "01:01:01"}, {2, "90000", "00:01:30"},
                {3, "2048", "2.00 Kb"},   {4, "3145728", "3.00 Mb"}, {5, "1610612736", "1.50 Gb"},
                {3, "n/a", "n/a"},        {9, "2048", "2048"}};
    for (const auto& r : rows) {
        perf.Rec.DisplayMode = r.mode;
        EXPECT_EQ(FormatPerfReply(*p, r.reply), r.text) << r.mode << " " << r.reply;
        // The same text must come out of the reply field, which applies the display mode by
        // itself.
        p->Reply = r.reply;
        EXPECT_EQ(p->GetFieldText(3), r.text);
    }
    // The numeric statistics follow the display mode too: a maximum of 4096 is 4096/1024 = 4.00
    // Kb.
    perf.Rec.DisplayMode = 3;
    p->MaxReply = 4096;
    EXPECT_EQ(p->GetFieldText(28), "4.00 Kb");
    // A test of another method has no display mode, so its reply passes through unchanged.
    auto other = Make(0);
    EXPECT_EQ(FormatPerfReply(*other, "2048"), "2048");
}

// One test for each status from 0 to 12. The title is the status name, so a sorted list can be
// read off by its titles, and Status and LastStatus are equal, so fields 1 and 5 must give the
// same order.
std::vector<std::unique_ptr<TCustomTest>> StatusTests() {
    std::vector<std::unique_ptr<TCustomTest>> v;
    for (uint8_t s = 0; s < 13; ++s) {
        auto t = Make();
        t->Status = s;
        t->LastStatus = s;
        t->Title = StatusNames[s];
        v.push_back(std::move(t));
    }
    return v;
}

TEST(TestFields, FixedStatusOrderBothWays) {
    auto v = StatusTests();
    std::vector<TCustomTest*> p;
    // Sorting moves plain pointers; v keeps the ownership and has to outlive p.
    for (auto& t : v) p.push_back(t.get());
    for (int field : {1, 5}) {
        std::sort(p.begin(), p.end(), [&](auto* a, auto* b) { return CompareTests(*a, *b, field) < 0; });
        std::vector<std::string> order;
        for (auto* t : p) order.push_back(t->Title);
        EXPECT_EQ(order, (std::vector<std::string>{"No answer", "Bad", "Unknown host", "Bad contents", "Unknown",
                                                   "Checking..", "Searching in DNS..", "Disabled", "Wait for Master",
                                                   "Out of schedule", "Host is alive", "Ok", "Not tested"}))
            << field;
        // A key is a field number and a direction, where 1 turns the order round. The count of 1
        // passed below limits the comparison to this key.
        TSortKeys keys{};
        keys[0] = {static_cast<uint8_t>(field), 1};
        std::sort(p.begin(), p.end(), [&](auto* a, auto* b) { return CompareTestsBySortKeys(*a, *b, keys, 1) < 0; });
        EXPECT_EQ(p.front()->Title, "Not tested");
        EXPECT_EQ(p.back()->Title, "No answer");
    }
}

TEST(TestFields, CompareTable) {
    // The setters are lambdas without captures, which convert to plain function pointers. The
    // expected value is exactly -1, 0 or 1, not just a sign.
    struct Row {
        int field;
        int method_a, method_b;
        void (*setA)(TCustomTest&);
        void (*setB)(TCustomTest&);
        int expected;
        const char* why;
    };
    // Several pairs are chosen so that a simpler comparison fails. As text "10 ms" would come
    // before "9 ms", and by number alone 2 Mb before 900 Kb. 705032704 is 5000000000 minus 2^32,
    // so a minimum cut to 32 bits would compare equal instead of greater.
    const Row rows[] = {
        {3, 1, 1, [](TCustomTest& t) { t.Reply = "900 Kb"; }, [](TCustomTest& t) { t.Reply = "2 Mb"; }, -1,
         "unit class decides first"},
        {3, 1, 1, [](TCustomTest& t) { t.Reply = "15 ms"; }, [](TCustomTest& t) { t.Reply = "3"; }, -1,
         "ms before no unit"},
        {3, 1, 1, [](TCustomTest& t) { t.Reply = "9 ms"; }, [](TCustomTest& t) { t.Reply = "10 ms"; }, -1, "integer"},
        {3, 1, 1, [](TCustomTest& t) { t.Reply = "1.5"; }, [](TCustomTest& t) { t.Reply = "0"; }, -1,
         "no integer reads -1"},
        {3, 31, 31, [](TCustomTest& t) { t.Reply = "1.5"; }, [](TCustomTest& t) { t.Reply = "1.25"; }, 1,
         "performance counters compare floats"},
        {6, 1, 1, [](TCustomTest& t) { t.LastReply = "3 Gb"; }, [](TCustomTest& t) { t.LastReply = "4 Mb"; }, 1,
         "last reply likewise"},
        {15, 1, 1, [](TCustomTest& t) { t.TestsCount = 0; },
         [](TCustomTest& t) { t.TestsCount = 5; t.PassedCount = 0; }, -1, "no runs before 0 %"},
        {16, 1, 1, [](TCustomTest& t) { t.TestsCount = 4; t.FailedCount = 1; },
         [](TCustomTest& t) { t.TestsCount = 3; t.FailedCount = 1; }, -1, "25 % before 33 %"},
        {0, 1, 1, [](TCustomTest& t) { t.Title = "alpha"; }, [](TCustomTest& t) { t.Title = "BETA"; }, -1,
         "case-insensitive"},
        {0, 1, 1, [](TCustomTest& t) { t.Title = "Same"; }, [](TCustomTest& t) { t.Title = "same"; }, 0,
         "equal ignoring case"},
        {9, 1, 1, [](TCustomTest& t) { t.Comment = "x\r\nb"; }, [](TCustomTest& t) { t.Comment = "x\r\na"; }, 1,
         "whole comment"},
        {33, 1, 1, [](TCustomTest& t) { t.Comment = "1\r\n  b \r\n"; }, [](TCustomTest& t) { t.Comment = "1\nc"; }, -1,
         "comment line trimmed"},
        {27, 1, 1, [](TCustomTest& t) { t.MinReply = 5000000000; }, [](TCustomTest& t) { t.MinReply = 705032704; }, 1,
         "64-bit minimum"},
        {2, 1, 1, [](TCustomTest& t) { t.Recurrences = -1; }, [](TCustomTest& t) { t.Recurrences = 2; }, -1,
         "integer"},
        {7, 1, 1, [](TCustomTest& t) { t.Interval = 0.5; }, [](TCustomTest& t) { t.Interval = 0.25; }, 1, "float"},
        {8, 0, 1, [](TCustomTest&) {}, [](TCustomTest&) {}, 0, "method text"},
        {50, 1, 1, [](TCustomTest& t) { t.Title = "a"; }, [](TCustomTest& t) { t.Title = "b"; }, 0,
         "unknown field"},
    };
    for (const Row& r : rows) {
        auto a = Make(r.method_a), b = Make(r.method_b);
        r.setA(*a);
        r.setB(*b);
        // The order here depends on the method texts, so the expected column is not used; only the
        // opposite results of the two directions are checked.
        if (r.field == 8) {
            a->Title = b->Title;
            const int e = CompareTests(*a, *b, 8);
            EXPECT_EQ(e, -CompareTests(*b, *a, 8));
            continue;
        }
        EXPECT_EQ(CompareTests(*a, *b, r.field), r.expected) << r.why;
        EXPECT_EQ(CompareTests(*b, *a, r.field), -r.expected) << r.why;
    }
}

TEST(TestFields, SortKeysTakeTheFirstDifference) {
    auto a = Make(), b = Make();
    a->Title = "x";
    b->Title = "x";
    a->Recurrences = 1;
    b->Recurrences = 2;
    TSortKeys keys{};
    // Title first, which ties, then recurrences reversed. One key gives 0; with two, 1 against 2
    // would be -1 and the reversal makes it 1. No keys at all means equal.
    keys[0] = {0, 0};
    keys[1] = {2, 1};
    EXPECT_EQ(CompareTestsBySortKeys(*a, *b, keys, 1), 0);
    EXPECT_EQ(CompareTestsBySortKeys(*a, *b, keys, 2), 1);
    EXPECT_EQ(CompareTestsBySortKeys(*a, *b, keys, 0), 0);
    EXPECT_EQ(CompareTestsBySortKeys(*a, *b, keys, 99), 1);  // counts past ten are bounded
}

// A mixed set: every method class, statuses, NaN times, replies with and without units, floats in
// non-float tests, performance counters beside others, equal titles in other letter case.
std::vector<std::unique_ptr<TCustomTest>> MixedSet() {
    std::vector<std::unique_ptr<TCustomTest>> v;
    const char* replies[] = {"15 ms", "1.5", "1.2", "1", "", "2 Mb", "900 Kb", "abc", "-3", "7 Gb", "1e3"};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Two rounds over the 38 methods. The other values repeat with different periods, so two tests
    // of the same method still differ elsewhere.
    for (int i = 0; i < 76; ++i) {
        auto t = Make(i % 38);
        t->Title = (i % 3 == 0) ? "Name" : (i % 3 == 1 ? "name" : "other" + std::to_string(i % 5));
        t->Status = static_cast<uint8_t>(i % 14);  // 13 is no status
        t->LastStatus = static_cast<uint8_t>((i * 7) % 13);
        t->Reply = replies[i % 11];
        t->LastReply = replies[(i * 3) % 11];
        // NaN is neither less than nor greater than any number. A comparison that called it equal
        // to everything would make 0.01 and 0.02 both equal to NaN yet different from each other,
        // which breaks the ordering.
        t->Interval = (i % 5 == 0) ? nan : i * 0.01;
        t->AverageReply = (i % 7 == 0) ? nan : i % 4;
        // Every fourth test has no runs, and some counts contradict each other: at i = 5 there is
        // one run with two passed.
        t->TestsCount = i % 4;
        t->PassedCount = i % 3;
        t->FailedCount = 1;
        // The lowest 64-bit value overflows when another value is subtracted from it, so it tells
        // a real comparison from a difference.
        t->MinReply = (i % 2) ? INT64_MIN : i;
        t->Comment = (i % 2) ? "a\r\n b\r\nC" : "a\nB";
        t->Disabled = i % 9 == 0;
        if (auto* p = dynamic_cast<TPerfTest*>(t.get())) p->Rec.DisplayMode = i % 6;
        v.push_back(std::move(t));
    }
    return v;
}

TEST(TestFields, StrictWeakOrderingOnEveryField) {
    auto v = MixedSet();
    const size_t n = v.size();
    for (int field = 0; field < kDisplayFieldCount; ++field) {
        // All results are computed once per field, 76 x 76 = 5776 calls; the triple loop then only
        // reads the matrix.
        std::vector<std::vector<int>> c(n, std::vector<int>(n));
        for (size_t i = 0; i < n; ++i)
            for (size_t j = 0; j < n; ++j) c[i][j] = CompareTests(*v[i], *v[j], field);
        for (size_t i = 0; i < n; ++i) {
            ASSERT_EQ(c[i][i], 0) << field;
            for (size_t j = 0; j < n; ++j) {
                ASSERT_EQ(c[i][j], -c[j][i]) << "field " << field << " " << i << " " << j;
                for (size_t k = 0; k < n; ++k) {
                    // less is transitive, and so is equivalence
                    if (c[i][j] < 0 && c[j][k] < 0) {
                        ASSERT_LT(c[i][k], 0) << "field " << field;
                    }
                    if (c[i][j] == 0 && c[j][k] == 0) {
                        ASSERT_EQ(c[i][k], 0) << "field " << field;
                    }
                }
            }
        }
        // Reached only when the checks above held, since a failed ASSERT leaves the function.
        // std::sort has undefined behaviour with an inconsistent comparison.
        std::vector<TCustomTest*> p;
        for (auto& t : v) p.push_back(t.get());
        std::sort(p.begin(), p.end(), [&](auto* a, auto* b) { return CompareTests(*a, *b, field) < 0; });
        EXPECT_TRUE(std::is_sorted(p.begin(), p.end(), [&](auto* a, auto* b) { return CompareTests(*a, *b, field) < 0; }));
    }
}

}  // namespace
