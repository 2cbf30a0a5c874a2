// The row values of a test: reply values and their units, the reply statistics, the alive and dead
// shares, the period texts; the rows of the test list and their sort.
#include "analyzer/test_statistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "analyzer/test_list_model.h"
#include "core/base/strings.h"
#include "tests/analyzer/analyzer_fixture.h"

namespace {

using nv::tessaly::TLogList;
using nv::tessaly::TTestListModel;
using nv::tessaly::TTestRow;

std::vector<std::string> SubItemsOf(const TTestRow& row) {
    std::vector<std::string> items;
    for (size_t i = 0; i < row.SubItemCount(); ++i) items.emplace_back(row.SubItem(i));
    return items;
}

class StatisticsTest : public nvtest::AnalyzerFixture {
protected:
    // A test list of result lines "date TAB status TAB reply".
    TLogList& AddTest(const std::string& name, const std::string& method,
                      const std::vector<std::array<std::string, 3>>& lines) {
        auto& s = store();
        if (s.Count() == 0) {
            s.LoadLog(Write("empty.txt", ""));  // the system list
        }
        const int i = s.AddTest(name, method);
        for (const auto& l : lines) s.AddLine(*s.Item(i), l[0] + "\t" + l[1] + "\t" + l[2]);
        return *s.Item(i);
    }
};

TEST_F(StatisticsTest, ReplyValueReadsTheLastNumberWithItsUnit) {
    const struct {
        const char* line;
        std::optional<int64_t> value;
    } cases[] = {
        {"01/03/2026 10:00:00\tOk\t15 ms", 15},
        {"01/03/2026 10:00:00\tOk\t1234 Kb", 1234},
        {"01/03/2026 10:00:00\tOk\t12 Mb", 12288},
        {"01/03/2026 10:00:00\tOk\t2 Gb", 2097152},
        {"01/03/2026 10:00:00\tOk\t1.5 Gb", 2 * 1048576},  // rounded first, halves to even
        {"01/03/2026 10:00:00\tOk\t2.5 Kb", 2},
        {"01/03/2026 10:00:00\tOk\t250", 250},
        {"01/03/2026 10:00:00\tOk\t", std::nullopt},
        {"01/03/2026 10:00:00\tOk\tOk", std::nullopt},
        {"01/03/2026 10:00:00\tNo answer\t", std::nullopt},
        {"01/03/2026 10:00:00\tOk\t3 gb", 3},  // units are case-sensitive
        // A damaged line: a value no 64-bit integer holds once its unit is applied is none.
        {"01/03/2026 10:00:00\tOk\t9000000000000000 Gb", std::nullopt},
        {"01/03/2026 10:00:00\tOk\t-9000000000000000 Gb", std::nullopt},
        {"01/03/2026 10:00:00\tOk\t-9000000000000000 Mb", -9216000000000000000},
        {"01/03/2026 10:00:00\tOk\t8796093022207 Gb", int64_t(8796093022207) * 1048576},
    };
    for (const auto& c : cases) EXPECT_EQ(nv::tessaly::ReplyValue(c.line), c.value) << c.line;
}

TEST_F(StatisticsTest, ReplyStatisticsSkipLinesWithoutValue) {
    int64_t avg, max, min;
    TLogList& l = AddTest("t", "Ping",
                          {{"01/03/2026 10:00:00", "Ok", "10 ms"}, {"01/03/2026 10:01:00", "Ok", "20 ms"},
                           {"01/03/2026 10:02:00", "Ok", ""}});
    nv::tessaly::ReplyStatistics(store(), l, avg, max, min);
    EXPECT_EQ(avg, 15);
    EXPECT_EQ(min, 10);
    EXPECT_EQ(max, 20);
    TLogList& disk = AddTest("d", "Drive free space", {{"01/03/2026 10:00:00", "Ok", "2 Gb"}, {"01/03/2026 10:01:00", "Ok", "512 Kb"}});
    nv::tessaly::ReplyStatistics(store(), disk, avg, max, min);
    EXPECT_EQ(max, 2097152);
    EXPECT_EQ(min, 512);
    // Replies near the 64-bit limit: their sum does not, their average is theirs.
    TLogList& huge = AddTest("h", "Ping",
                             {{"01/03/2026 10:00:00", "Ok", "9000000000000000000 ms"},
                              {"01/03/2026 10:01:00", "Ok", "9000000000000000000 ms"},
                              {"01/03/2026 10:02:00", "Ok", "9000000000000000 Gb"}});
    nv::tessaly::ReplyStatistics(store(), huge, avg, max, min);
    EXPECT_EQ(avg, 9000000000000000000);
    EXPECT_EQ(max, 9000000000000000000);
    EXPECT_EQ(min, 9000000000000000000);
    TLogList& none = AddTest("n", "Ping", {{"01/03/2026 10:00:00", "No answer", ""}});
    TTestRow row;
    nv::tessaly::FillTestRow(store(), none, row);
    EXPECT_EQ(SubItemsOf(row), (std::vector<std::string>{"Ping", "", "", "", "", "", ""}));
}

// Average, Min and Max are the log's own figures as decimal integers, sizes in Kb included (231 Gb is
// 242221056): a unit text would round the exact figure away. The log is written by the monitor's own
// text log writer and loaded as the program loads it; the rows then sort by the numbers, past 32 bits
// too (a drive of more than 2 TB free).
TEST_F(StatisticsTest, ReplyFiguresAreTheLogsNumbersAsDecimalIntegers) {
    using nvtest::At;
    const struct {
        const char* test;
        std::vector<std::string> replies;
        std::vector<std::string> shown;  // average, min, max
    } cases[] = {
        {"drive", {"231 Gb", "231 Gb"}, {"242221056", "242221056", "242221056"}},
        {"big drive", {"2100 Gb", "2101 Gb"}, {"2202533888", "2202009600", "2203058176"}},
        {"folder", {"512 Kb", "12 Mb", "2 Gb"}, {"703317", "512", "2097152"}},  // the average truncated
        {"share", {"900 Mb", "No answer"}, {"921600", "921600", "921600"}},
        {"ping", {"10 ms", "20 ms", ""}, {"15", "10", "20"}},
        {"counter", {"250", "350"}, {"300", "250", "350"}},
        {"down", {"", ""}, {"", "", ""}},
    };
    std::vector<nvtest::TLogEntry> entries;
    for (const auto& c : cases)
        for (size_t i = 0; i < c.replies.size(); ++i)
            entries.push_back({At(2026, 3, 1, 10, static_cast<int>(i)), c.test, c.replies[i].empty() ? "No answer" : "Ok", c.replies[i],
                               "Drive", ""});
    store().LoadLog(Write("sizes.txt", nvtest::TextLogOf(entries)));
    TTestListModel m;
    m.RefreshTestList(store());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.test);
        const auto row = std::find_if(m.Rows.begin(), m.Rows.end(), [&](const TTestRow& r) { return r.Caption() == c.test; });
        ASSERT_NE(row, m.Rows.end());
        const auto items = SubItemsOf(*row);
        EXPECT_EQ(std::vector<std::string>(items.begin() + 4, items.end()), c.shown);
        // The same texts when one line is erased and the figures are computed again from the lines.
        TLogList& list = *store().Item(store().FindTest(c.test, "Drive"));
        int64_t avg, max, min;
        nv::tessaly::ReplyStatistics(store(), list, avg, max, min);
        const auto texts = nv::tessaly::ReplyFigureTexts(avg, min, max);
        EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.end()), c.shown);
    }
    m.SortByColumn(7);  // max, ascending
    std::vector<std::string> order;
    for (const auto& r : m.Rows) order.emplace_back(r.Caption());
    EXPECT_EQ(order, (std::vector<std::string>{"-- SysLog --", "down", "ping", "counter", "share", "folder", "drive", "big drive"}));
}

TEST_F(StatisticsTest, SharesCountEachIntervalByTheStatusThatBeginsIt) {
    TLogList& l = AddTest("t", "Ping",
                          {{"01/03/2026 10:00:00", "Ok", "1 ms"}, {"01/03/2026 10:30:00", "No answer", ""},
                           {"01/03/2026 11:00:00", "Ok", "1 ms"}});
    TTestRow row;
    nv::tessaly::FillTestRow(store(), l, row);
    EXPECT_EQ(row.SubItem(2), "50.00%");
    EXPECT_EQ(row.SubItem(3), "50.00%");
    TLogList& single = AddTest("s", "Ping", {{"01/03/2026 10:00:00", "Ok", "1 ms"}});
    nv::tessaly::FillTestRow(store(), single, row);
    EXPECT_EQ(row.SubItem(1), "");
    EXPECT_EQ(row.SubItem(2), "");
    EXPECT_EQ(row.SubItem(3), "");
}

TEST_F(StatisticsTest, PeriodTexts) {
    const struct {
        const char* first;
        const char* last;
        const char* period;
    } cases[] = {
        {"01/03/2026 10:00:00", "01/03/2026 10:00:45", "45 sec"},
        {"01/03/2026 10:00:00", "01/03/2026 11:05:00", "1 hour 5 min"},
        {"01/03/2026 10:00:00", "03/03/2026 13:25:00", "2 days 03:25"},
        {"01/01/2026 10:00:00", "03/02/2026 10:00:00", "1 month 2 days "},
        {"01/03/2026 10:00:00", "01/03/2026 10:00:00", ""},
        {"01/03/2026 10:00:00", "01/03/2026 12:00:00", "2 hours "},
        {"bad date", "01/03/2026 12:00:00", "bad date - 01/03/2026 12:00:00"},
    };
    for (const auto& c : cases) {
        TLogList& l = AddTest(c.last, "Ping", {{c.first, "Ok", ""}, {c.last, "Ok", ""}});
        EXPECT_EQ(nv::tessaly::PeriodText(store(), l, l.Count() - 1, 2), c.period) << c.first << " .. " << c.last;
    }
    // With the filter on and one record in range, the period is empty.
    TLogList& f = AddTest("f", "Ping", {{"01/03/2026 10:00:00", "Ok", ""}, {"05/03/2026 10:00:00", "Ok", ""}});
    nv::tessaly::FilterActive = true;
    store().DateFrom = nvtest::At(2026, 3, 4);
    store().DateTo = nvtest::At(2026, 3, 6);
    EXPECT_EQ(nv::tessaly::PeriodText(store(), f, f.Count() - 1, 2), "");
}

TEST_F(StatisticsTest, SystemRowFirstAscendingAndLastDescending) {
    AddTest("beta", "Ping", {{"01/03/2026 10:00:00", "Ok", "1 ms"}, {"01/03/2026 10:30:00", "No answer", ""},
                             {"01/03/2026 11:00:00", "Ok", ""}});                                           // 50%
    AddTest("alpha", "Ping", {{"01/03/2026 10:00:00", "Ok", "1 ms"}, {"01/03/2026 10:54:00", "No answer", ""},
                              {"01/03/2026 11:00:00", "Ok", ""}});                                          // 90%
    AddTest("gamma", "Ping", {{"01/03/2026 10:00:00", "Ok", "1 ms"}, {"01/03/2026 10:03:00", "No answer", ""},
                              {"01/03/2026 11:00:00", "Ok", ""}});                                          // 5%
    store().AddLine(*store().SystemList(), "01/03/2026 09:00:00\tStarted");
    TTestListModel m;
    m.RefreshTestList(store());
    auto captions = [&] {
        std::vector<std::string> c;
        for (const auto& r : m.Rows) c.emplace_back(r.Caption());
        return c;
    };
    EXPECT_EQ(captions(), (std::vector<std::string>{"-- SysLog --", "alpha", "beta", "gamma"}));
    EXPECT_EQ(m.ColumnCaption(0), "Test <<");
    m.SortByColumn(3);  // alive time, ascending: 5% < 50% < 90%
    EXPECT_EQ(captions(), (std::vector<std::string>{"-- SysLog --", "gamma", "beta", "alpha"}));
    m.SortByColumn(3);
    EXPECT_EQ(captions(), (std::vector<std::string>{"alpha", "beta", "gamma", "-- SysLog --"}));
    EXPECT_EQ(m.ColumnCaption(3), "Alive time >>");
    EXPECT_EQ(m.ColumnCaption(0), "Test");
    // The selection follows its test through a rebuild.
    m.Selected = 1;
    m.RefreshTestList(store());
    EXPECT_EQ(m.Rows[static_cast<size_t>(m.Selected)].Caption(), "beta");
}

namespace {

// The list's comparison as the rules of the test list read, compared text by text: the system row
// first; the test column by name, then method; the shares by their integer with the "%" and the first
// decimal separator removed; the reply figures by unit class, then the number before the first blank
// (-1 when none); every other column as text; negated when descending.
int ReferenceCompare(const TTestRow& a, const TTestRow& b, int c, bool descending) {
    auto sign = [](auto v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
    auto leading = [](std::string t) -> int64_t {
        t = nv::Trim(t);
        t = t.substr(0, t.find(' '));
        if (t.size() > 1 && t[0] == '+' && t[1] != '-') t.erase(0, 1);
        try {
            size_t used = 0;
            const long long v = std::stoll(t, &used);
            return used == t.size() && !std::isspace(static_cast<unsigned char>(t[0])) ? v : -1;
        } catch (const std::exception&) {
            return -1;
        }
    };
    auto share = [&](std::string t) {
        if (!t.empty()) t.pop_back();
        if (const size_t dot = t.find('.'); dot != std::string::npos) t.erase(dot, 1);
        return leading(t);
    };
    auto unit = [](const std::string& t) {
        return t.find("Gb") != std::string::npos   ? 4
               : t.find("Mb") != std::string::npos ? 3
               : t.find("Kb") != std::string::npos ? 2
               : t.find("ms") != std::string::npos ? -1
                                                   : 0;
    };
    int r;
    if (a.IsSystemRow() || b.IsSystemRow()) {
        r = a.IsSystemRow() && b.IsSystemRow() ? 0 : a.IsSystemRow() ? -1 : 1;
    } else if (c == 0) {
        r = sign(a.Caption().compare(b.Caption()));
        if (r == 0) r = sign(a.SubItem(0).compare(b.SubItem(0)));
    } else {
        const std::string x(a.SubItem(static_cast<size_t>(c - 1))), y(b.SubItem(static_cast<size_t>(c - 1)));
        if (c == 3 || c == 4) {
            r = sign(share(x) - share(y));
        } else if (c >= 5 && c <= 7) {
            r = unit(x) - unit(y);
            if (r == 0) r = sign(leading(x) < leading(y) ? -1 : leading(x) > leading(y) ? 1 : 0);
        } else {
            r = sign(x.compare(y));
        }
    }
    return descending ? -r : r;
}

}  // namespace

// Every column sorts in both directions as the comparison rules say, with rows of equal keys in the
// order they had (the sort is stable), and the selected test stays selected: rows with ties, empty
// texts, texts whose first 16 bytes are equal (of 16 and more bytes, some ending in NULs), bytes above
// 127, two system rows, share and reply texts of every form, figures past 32 bits; from a mixed order
// and again after each sort.
TEST(TestListSort, EveryColumnInBothDirectionsKeepsTheRulesAndTheOrderOfTies) {
    const std::string longName(20, 'w');
    std::vector<TTestRow> rows = {
        {"-- SysLog --", {""}},
        {"web", {"HTTP", "1 hour", "50.00%", "30.00%", "15", "10", "20"}},
        {"web", {"Ping", "1 hour", "50.00%", "30.00%", "15", "10", "20"}},
        {"Web", {"HTTP", "45 sec", " 5.00%", "95.00%", "", "", ""}},
        {longName + "b", {"TCP", "2 days 03:25", "100.00%", " 0.00%", "2202533888", "2202009600", "2203058176"}},
        {longName + "a", {"TCP", "2 days 03:25", "", "", "242221056", "242221056", "242221056"}},
        {longName, {"TCP", "", "", "", "-1", "0", "9223372036854775807"}},
        {"\xc3\xa9t\xc3\xa9", {"Drive", "1 month 2 days ", "50.00%", "50.00%", "15 ms", "3 Gb", "+7"}},
        {"", {"Ping", "", " 5.00%", " 5.00%", "15", "ten", "12 Mb"}},
        {"gateway", {"", "45 sec", "50.00%", "30.00%", "703317", "512", "2097152"}},
        {"-- SysLog --", {""}},
        {"alpha", {"Ping", "1 hour", "50.00%", "30.00%", "15", "10", "20"}},
        {"zulu", {"Ping", "1 hour 5 min", "12.50%", "12.50%", "9223372036854775808", "-5", " 20"}},
        {"sixteen", {"0123456789abcdefX", std::string("ab\0", 3), "", "", "", "", ""}},
        {"sixteen", {"0123456789abcdef", "ab", "", "", "", "", ""}},
        {"sixteen", {std::string("0123456789abcdef\0", 17), std::string("ab\0", 3), "", "", "", "", ""}},
    };
    TTestListModel m;
    std::vector<TTestRow> expected = rows;
    m.Rows = rows;
    auto key = [](const TTestRow& r) { return std::string(r.Caption()) + "|" + std::string(r.SubItem(0)) + "|" + std::string(r.SubItem(1)); };
    auto keys = [&](const std::vector<TTestRow>& list) {
        std::vector<std::string> out;
        for (const auto& r : list) out.push_back(key(r));
        return out;
    };
    for (int column = 0; column <= 8; ++column)
        for (bool descending : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "column " << column << (descending ? " descending" : " ascending"));
            m.SortColumn = column;
            m.Descending = descending;
            m.Selected = 4;
            const std::string selected = key(m.Rows[4]);
            std::stable_sort(expected.begin(), expected.end(),
                             [&](const TTestRow& a, const TTestRow& b) { return ReferenceCompare(a, b, column, descending) < 0; });
            m.Sort();
            EXPECT_EQ(keys(m.Rows), keys(expected));
            ASSERT_GE(m.Selected, 0);
            EXPECT_EQ(key(m.Rows[static_cast<size_t>(m.Selected)]), selected);
        }
}

// A list long enough to be sorted by ranges on several threads sorts as one stable sort, in every column
// and both directions: many ties (rows that differ only where the sort does not look), names of which
// only a few differ within their first 16 bytes, and two system rows.
TEST(TestListSort, ALongListSortedInPiecesIsOneStableSort) {
    std::vector<TTestRow> rows;
    for (int i = 0; i < 60000; ++i) {
        const int k = (i * 7919) % 60000;
        const std::string share = std::to_string(k % 7) + ".50%";
        rows.emplace_back((k % 3 ? "server-with-a-long-name-" : "s-") + std::to_string(k % 20000),
                          std::vector<std::string>{k % 4 ? "Ping" : "HTTP", k % 5 ? "1 hour" : "", share, share, std::to_string(k % 50),
                                                   std::to_string(k % 9), k % 11 ? std::to_string(i) : ""});
        if (i == 30000 || i == 59000) rows.emplace_back("-- SysLog --", std::vector<std::string>{""});
    }
    TTestListModel m;
    m.Rows = rows;
    std::vector<TTestRow> expected = rows;
    auto same = [](const TTestRow& a, const TTestRow& b) {
        for (size_t k = 0; k < 7; ++k)
            if (a.SubItem(k) != b.SubItem(k)) return false;
        return a.Caption() == b.Caption();
    };
    for (int column = 0; column <= 7; ++column)
        for (bool descending : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "column " << column << (descending ? " descending" : " ascending"));
            m.SortColumn = column;
            m.Descending = descending;
            std::stable_sort(expected.begin(), expected.end(),
                             [&](const TTestRow& a, const TTestRow& b) { return ReferenceCompare(a, b, column, descending) < 0; });
            m.Sort();
            ASSERT_EQ(m.Rows.size(), expected.size());
            size_t differ = 0;
            for (size_t i = 0; i < expected.size(); ++i) differ += !same(m.Rows[i], expected[i]);
            EXPECT_EQ(differ, 0u);
        }
}

// A row keeps its texts packed in one block: each reads back whole whatever the lengths (empty ones,
// and rows whose texts pass 64 KB together, as a name read from a damaged log may), a copy stays
// whole after its source changes, and setting a figure past the row's end adds empty ones before it.
TEST(TestRowTexts, EveryTextReadsBackWholeAfterCopiesAndChanges) {
    const std::string huge(70000, 'n');
    const struct {
        std::string caption;
        std::vector<std::string> items;
    } cases[] = {
        {"web", {"HTTP", "1 hour", "50.00%", "30.00%", "5", "4", "6"}},
        {"", {"", "", "", "", "", "", ""}},
        {"-- SysLog --", {""}},
        {huge, {"Ping", huge, "", "1.00%", "12 ms", "", std::string(65535, 'x')}},
        {std::string(65535, 'c'), {}},
    };
    for (const auto& c : cases) {
        TTestRow row(c.caption, c.items);
        EXPECT_EQ(row.Caption(), c.caption);
        EXPECT_EQ(SubItemsOf(row), c.items);
        EXPECT_EQ(row.SubItem(c.items.size()), "");
        EXPECT_EQ(row.IsSystemRow(), c.caption == "-- SysLog --");
        TTestRow copy = row;
        row.SetSubItem(9, "last");
        EXPECT_EQ(copy.Caption(), c.caption);
        EXPECT_EQ(SubItemsOf(copy), c.items);
        std::vector<std::string> padded = c.items;
        padded.resize(10);
        padded[9] = "last";
        EXPECT_EQ(row.Caption(), c.caption);
        EXPECT_EQ(SubItemsOf(row), padded);
        row.SetSubItem(0, huge);
        padded[0] = huge;
        EXPECT_EQ(SubItemsOf(row), padded);
        copy = row;
        EXPECT_EQ(SubItemsOf(copy), padded);
    }
    EXPECT_EQ(TTestRow().Caption(), "");
    EXPECT_EQ(TTestRow().SubItem(0), "");
}

}  // namespace
