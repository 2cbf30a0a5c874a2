// The row values of a test: reply values and their units, the reply statistics, the alive and dead
// shares, the period texts; the rows of the test list and their sort.
#include "analyzer/test_statistics.h"

#include <gtest/gtest.h>

#include "analyzer/test_list_model.h"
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

// A test whose replies are sizes shows its average, minimum and maximum as the monitor writes such a
// reply ("231 Gb", not the 242221056 Kb it counts); times and plain numbers stay numbers. The log is
// written by the monitor's own text log writer and loaded as the program loads it; the rows then sort
// by unit before number.
TEST_F(StatisticsTest, SizeRepliesShowTheirUnitsAsTheMonitorWritesThem) {
    using nvtest::At;
    const struct {
        const char* test;
        std::vector<std::string> replies;
        std::vector<std::string> shown;  // average, min, max
    } cases[] = {
        {"drive", {"231 Gb", "231 Gb"}, {"231 Gb", "231 Gb", "231 Gb"}},
        {"folder", {"512 Kb", "12 Mb", "2 Gb"}, {"686 Mb", "512 Kb", "2048 Mb"}},
        {"share", {"900 Mb", "No answer"}, {"900 Mb", "900 Mb", "900 Mb"}},  // the last reply with a value decides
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
        const std::vector<std::string> items = SubItemsOf(*row);
        EXPECT_EQ(std::vector<std::string>(items.begin() + 4, items.end()), c.shown);
        // The same texts when one line is erased and the figures are computed again from the lines.
        TLogList& list = *store().Item(store().FindTest(c.test, "Drive"));
        int64_t avg, max, min;
        nv::tessaly::ReplyStatistics(store(), list, avg, max, min);
        const auto texts = nv::tessaly::ReplyFigureTexts(store(), list, avg, min, max);
        EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.end()), c.shown);
    }
    m.SortByColumn(7);  // max, ascending: numbers, then Kb, Mb and Gb
    std::vector<std::string> order;
    for (const auto& r : m.Rows) order.emplace_back(r.Caption());
    EXPECT_EQ(order, (std::vector<std::string>{"-- SysLog --", "down", "ping", "counter", "share", "folder", "drive"}));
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
