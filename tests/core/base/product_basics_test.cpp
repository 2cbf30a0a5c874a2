/*
 * Runs the base unit's small helpers through tables of inputs and wanted results: status and
 * method names, text lines, stamps, durations, date macros, reply numbers, URLs and HTML. Three
 * tests instead feed edge and random values to a Python script on its standard input and compare
 * its printed lines, one per value, with what our code gives. The clock and the format settings
 * are global, so a test that replaces them puts them back before it ends. Random inputs come from
 * fixed seeds, which keeps a failure repeatable.
 */
#include "core/base/product_basics.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <sstream>
#include <vector>

#include "core/base/exceptions.h"
#include "tests/support/run_tool.h"

using namespace nv;

namespace {

// Installs a fixed clock for the lifetime of the object.
class ScopedClock {
public:
    // SetClock gets a pointer, so the clock must outlive its installation. As a member, clock_ is
    // built before this body runs and lives as long as the object.
    explicit ScopedClock(TDateTime t) : clock_(t) { SetClock(&clock_); }
    // A destructor's body runs before the members are destroyed, so the global pointer is cleared
    // while clock_ still exists. It goes back to nullptr, not to an earlier clock, so two of these
    // objects must not overlap.
    ~ScopedClock() { SetClock(nullptr); }
    // Moves the installed clock in place, which lets a loop visit many dates with one object.
    void Set(TDateTime t) { clock_.Set(t); }
private:
    FixedClock clock_;
};

// Splits at line feeds. A line feed at the very end adds no empty entry, so the size equals the
// number of lines a script printed and can be compared with the number of inputs.
std::vector<std::string> Lines(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

}  // namespace

// A row's position is the status number, so the order of the rows is part of what is checked. Row
// 5, "Checking..", must satisfy IsStatusChecking and fail the other three predicates.
TEST(NvBasicTables, StatusNamesAndGroups) {
    enum Group { None, Good, Bad, Unknown, Checking };
    const struct { const char* name; Group group; } want[kStatusCount] = {
        {"Not tested", None}, {"Host is alive", Good}, {"No answer", Bad},     {"Unknown", Unknown},
        {"Unknown host", Unknown}, {"Checking..", Checking}, {"Searching in DNS..", Checking},
        {"Ok", Good}, {"Bad", Bad}, {"Disabled", None}, {"Bad contents", Bad}, {"Wait for Master", None},
        {"Out of schedule", None},
    };
    for (int s = 0; s < kStatusCount; ++s) {
        SCOPED_TRACE(s);
        EXPECT_STREQ(StatusNames[s], want[s].name);
        EXPECT_EQ(IsStatusGood(s), want[s].group == Good);
        EXPECT_EQ(IsStatusBad(s), want[s].group == Bad);
        EXPECT_EQ(IsStatusUnknown(s), want[s].group == Unknown);
        EXPECT_EQ(IsStatusChecking(s), want[s].group == Checking);
    }
    // Numbers outside 0..12 belong to no group. 256 + 5 has the low byte 5, a checking status, so
    // a predicate that narrowed its argument to a byte would wrongly answer true.
    EXPECT_FALSE(IsStatusGood(-1) || IsStatusBad(13) || IsStatusUnknown(255) || IsStatusChecking(256 + 5));
}

// Methods are found by position, so a name inserted in the middle shifts those after it. The
// samples spread over the table show such a shift, and the set below shows a name entered twice.
TEST(NvBasicTables, MethodNamesAndLogExtensions) {
    EXPECT_STREQ(TestMethodNames[0], "Ping");
    EXPECT_STREQ(TestMethodNames[14], "Postgre SQL server");
    EXPECT_STREQ(TestMethodNames[19], "NT Events log");
    EXPECT_STREQ(TestMethodNames[29], "Count Files");
    EXPECT_STREQ(TestMethodNames[31], "Performance Counter");
    EXPECT_STREQ(TestMethodNames[37], "Text Log");
    std::set<std::string> distinct(TestMethodNames.begin(), TestMethodNames.end());
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kTestMethodCount));
    EXPECT_EQ(std::vector<std::string>(LogFileExtensions.begin(), LogFileExtensions.end()),
              (std::vector<std::string>{".htm", ".txt", ".dbf", ".plg"}));
}

// Lines count from 1, and a number outside the text gives an empty string. Trailing blanks and the
// carriage return are cut from a line that ends in a line feed: " a \t\r\n" reads as " a", with
// its leading blank kept.
TEST(NvBasicLines, GetTextLine) {
    const struct { const char* text; int n; const char* want; } cases[] = {
        {"a\r\nb", 1, "a"},       {"a\r\nb", 2, "b"},     {"a\r\nb", 3, ""},
        {"a\r\nb", 0, ""},        {"a\r\nb", 100, ""},    {"a\r\nb", -1, ""},
        {" a \t\r\nb", 1, "a"},   {"a\nb \r", 2, "b \r"},  // the last line stays as it is
        {"a\n\nc", 2, ""},        {"a\n\nc", 3, "c"},     {"", 1, ""},
        {"", 2, ""},              {"x\n", 2, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(GetTextLine(c.text, c.n), c.want) << c.text << " #" << c.n;
    std::string many;
    for (int i = 1; i <= 100; ++i) many += "L" + std::to_string(i) + "\r\n";
    // The text has a hundred lines, yet 99 is the highest number that can be read; 100 gives an
    // empty string although "L100" is there.
    EXPECT_EQ(GetTextLine(many, 99), "L99");
    EXPECT_EQ(GetTextLine(many, 100), "");
}

TEST(NvBasicLines, SetTextLine) {
    const struct { const char* text; const char* line; int n; const char* want; } cases[] = {
        {"a", "x", 3, "a\r\n\r\nx"},
        {"a\r\nb\r\nc", "x", 2, "a\r\nx\r\nc"},
        {"a\r\nb", "x", 2, "a\r\nx"},
        {"\nb", "x", 1, "x\r\nb"},
        {"a", "x", 1, "x"},
        {"a\nb\n", "x", 3, "a\nb\nx"},
        {"a\nb", "x", 2, "a\nx"},
        {"a\nb\nc", "", 1, "\r\nb\nc"},
        {"a", "x", 0, "a"},
        {"a", "x", 100, "a"},
    };
    for (const auto& c : cases) EXPECT_EQ(SetTextLine(c.text, c.line, c.n), c.want) << c.text << " #" << c.n;
    // What one writes, the other reads back, for every line number.
    std::string t;
    for (int n : {5, 1, 99, 3, 5}) {
        t = SetTextLine(t, "line" + std::to_string(n), n);
        EXPECT_EQ(GetTextLine(t, n), "line" + std::to_string(n));
    }
    EXPECT_EQ(GetTextLine(t, 1), "line1");
    EXPECT_EQ(GetTextLine(t, 2), "");
}

TEST(NvBasicStamp, EdgeCases) {
    EXPECT_EQ(StampTextToDateTime("05032024"), EncodeDate(2024, 3, 5));
    EXPECT_DOUBLE_EQ(StampTextToDateTime("05032024143000"), EncodeDate(2024, 3, 5) + EncodeTime(14, 30, 0));
    EXPECT_EQ(StampTextToDateTime("0503202414300"), EncodeDate(2024, 3, 5));  // 13 characters: no time
    EXPECT_EQ(DateTimeToStampText(EncodeDate(2024, 3, 5) + EncodeTime(14, 30, 7)), "05032024143007");
    EXPECT_EQ(DateTimeToStampText(EncodeDate(1, 1, 1)), "01010001000000");
    // These cover a day, month or hour out of range, 29 February in a common year, and texts that
    // are too short. The sign, blank and letter cases matter because a lenient number reader could
    // accept part of them.
    for (const char* bad : {"32132024", "29022023", "00012024", "05032024246000", "0503202414x000", "0a032024",
                            "0503", "", "05-32024", "0503 024"}) {
        EXPECT_THROW(StampTextToDateTime(bad), EConvertError) << bad;
    }
}

TEST(NvBasicStamp, MatchesPythonDatetime) {
    std::mt19937 rng(20240305);
    std::uniform_int_distribution<int> day(0, 2958465);  // 1899-12-30 .. 9999-12-31
    std::uniform_int_distribution<int> sec(0, 86399);
    // The edges come first: day 0, the last second of 9999, the last second of 29 February 2024
    // (day 45351), and days 59 and 60, which are 27 and 28 February 1900.
    std::vector<std::pair<int, int>> values = {{0, 0}, {2958465, 86399}, {45351, 86399}, {60, 0}, {59, 43200}};
    for (int i = 0; i < 400; ++i) values.emplace_back(day(rng), sec(rng));
    std::string input;
    for (auto [d, s] : values) input += std::to_string(d) + " " + std::to_string(s) + "\n";
    const auto got = Lines(nvtest::RunPython(R"(
import sys, datetime
base = datetime.datetime(1899, 12, 30)
for line in sys.stdin:
    d, s = map(int, line.split())
    t = base + datetime.timedelta(days=d, seconds=s)
    print(f"{t.day:02d}{t.month:02d}{t.year:04d}{t.hour:02d}{t.minute:02d}{t.second:02d}")
)", {},
                                           input));
    // The loop below indexes got by the position in values, so a script that stopped early must
    // end the test here.
    ASSERT_EQ(got.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        // A second is 1/86400 of a day, which a double mostly cannot hold exactly. The sum may
        // fall just below the intended second, and the text must still show that second.
        const TDateTime dt = values[i].first + values[i].second / 86400.0;
        ASSERT_EQ(DateTimeToStampText(dt), got[i]) << values[i].first << " " << values[i].second;
        // 1e-9 day is about 0.09 ms: enough for rounding in the double, far too little to hide a
        // wrong second.
        EXPECT_NEAR(StampTextToDateTime(got[i]), dt, 1e-9) << got[i];
    }
}

TEST(NvBasicDateMacro, ExpandsFirstPatternWithTodaysDate) {
    // The time is not midnight on purpose: with 17:45:30 on the clock, "%hhnnss%" giving 000000
    // proves that the time part is dropped. 5 March 2024 lies in week 10, as 1 January opens week
    // 1 and each Sunday starts a new one.
    ScopedClock clock(EncodeDate(2024, 3, 5) + EncodeTime(17, 45, 30));
    const struct { const char* text; const char* want; } cases[] = {
        {"%mmyyyy%-log.txt", "032024-log.txt"},
        {"%ddmmyyyy%-log.htm", "05032024-log.htm"},
        {"week%ww%.htm", "week10.htm"},
        {"week%WW%.htm", "week10.htm"},
        {"%yyyyww%", "202410"},
        {"%hhnnss%", "000000"},  // date only
        {"a%%b", "ab"},
        {"no macro", "no macro"},
        {"half %dd", "half %dd"},
        {"%dd%-%mm%", "05-%mm%"},  // only the first pair
        {"%Ww%", "Ww"},
    };
    for (const auto& c : cases) EXPECT_EQ(ExpandDateMacro(c.text), c.want) << c.text;
}

TEST(NvBasicDateMacro, WeekMatchesPythonSundayWeeks) {
    // Python's %U counts Sunday weeks with the days before the first Sunday as week 0; our weeks count
    // the week holding 1 January as week 1.
    std::vector<TDateTime> dates;
    // The first and last eight days of a year are where week numbers go wrong. 2017 and 2023 begin
    // on a Sunday; 2000 and 2028 are leap years beginning on a Saturday, so 2 January is already
    // in week 2 and 31 December in week 54.
    for (int y : {1900, 1901, 1999, 2000, 2011, 2017, 2023, 2024, 2028, 2100}) {
        for (int d = 1; d <= 8; ++d) dates.push_back(EncodeDate(y, 1, d));
        for (int d = 24; d <= 31; ++d) dates.push_back(EncodeDate(y, 12, d));
    }
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> any(static_cast<int>(EncodeDate(1900, 1, 1)),
                                           static_cast<int>(EncodeDate(2100, 12, 31)));
    for (int i = 0; i < 300; ++i) dates.push_back(any(rng));
    std::string input;
    for (TDateTime d : dates) input += std::to_string(static_cast<int>(d)) + "\n";
    // The script adds 1 unless the year begins on a Sunday. 1 January 2024 is a Monday, where %U
    // gives 0 and 01 is printed; 1 January 2023 is a Sunday, where %U already gives 1.
    const auto got = Lines(nvtest::RunPython(R"(
import sys, datetime
base = datetime.date(1899, 12, 30)
for line in sys.stdin:
    t = base + datetime.timedelta(days=int(line))
    jan1_is_sunday = datetime.date(t.year, 1, 1).weekday() == 6
    print("%02d" % (int(t.strftime("%U")) + (0 if jan1_is_sunday else 1)))
)", {},
                                           input));
    ASSERT_EQ(got.size(), dates.size());
    ScopedClock clock(0);
    for (size_t i = 0; i < dates.size(); ++i) {
        // 0.75 sets the clock to 18:00, so rounding the date up to the next day would show as a
        // wrong week on Saturdays.
        clock.Set(dates[i] + 0.75);
        EXPECT_EQ(ExpandDateMacro("%ww%"), got[i]) << FormatDateTime("yyyy-mm-dd", dates[i]);
    }
}

TEST(NvBasicReplies, LeadingNumbersAndUnits) {
    // The number is the text before the first blank, after leading blanks are skipped, and -1
    // stands for no number. "12ms" has no blank and fails as a whole; "1.5 Gb" fails as an integer
    // but reads as 1.5; 99999999999 is too large for the integer but fits the double.
    const struct { const char* text; int i; double f; } numbers[] = {
        {"15 ms", 15, 15},     {"n/a", -1, -1},         {" 120 Mb\r\n", 120, 120}, {"1.5 Gb", -1, 1.5},
        {"-7", -7, -7},        {"+8 x", 8, 8},          {"", -1, -1},             {"12ms", -1, -1},
        {"1e3 s", -1, 1000},   {"99999999999", -1, 99999999999.0}, {"+-3", -1, -1},  {"inf", -1, -1},
        {"\t42\tx", -1, -1},  // a tab is not a blank: "42\tx" is not a number
    };
    for (const auto& c : numbers) {
        EXPECT_EQ(ParseLeadingInt(c.text), c.i) << c.text;
        EXPECT_DOUBLE_EQ(ParseLeadingFloat(c.text), c.f) << c.text;
    }
    // When several units occur, the larger one decides wherever it stands: "15 Kbms" gives 2 for
    // Kb, "3 Mb 2 Gb" gives 4 for Gb. Case matters, so "3 MB" holds no known unit.
    const struct { const char* text; int want; } units[] = {
        {"1.5 Gb", 4}, {"15 ms", -1}, {"15 Kbms", 2}, {"text", 0}, {"3 Mb 2 Gb", 4}, {"3 MB", 0}, {"msKbMb", 3},
    };
    for (const auto& c : units) EXPECT_EQ(UnitSuffixClass(c.text), c.want) << c.text;
}

TEST(NvBasicReplies, DecimalSeparatorOfTheSettings) {
    // This is a copy, so the SetFormatSettings call below cannot change it. The checks use EXPECT,
    // which lets the test run on to the restoring call after a mismatch; otherwise later tests
    // would read numbers with a comma.
    const auto saved = *FormatSettings();
    TFormatSettings fs = saved;
    fs.DecimalSeparator = ',';
    SetFormatSettings(fs);
    EXPECT_DOUBLE_EQ(ParseLeadingFloat("2,5 Mb"), 2.5);
    EXPECT_DOUBLE_EQ(ParseLeadingFloat("2.5 Mb"), -1);
    SetFormatSettings(saved);
}

TEST(NvBasicText, RemoveAllUncHostAndSeparator) {
    // Removal goes on until the part no longer occurs, including where the pieces left over join
    // up: "aabb" loses its inner "ab", becomes "ab" and then nothing. An empty part leaves the
    // text alone.
    const struct { const char* text; const char* part; const char* want; } removals[] = {
        {"aabb", "ab", ""}, {"xaxbx", "x", "ab"}, {"abc", "", "abc"}, {"abc", "d", "abc"},
        {"aaabbb", "ab", ""}, {"abcabc", "abc", ""}, {"a-b--c", "--", "a-bc"},
    };
    for (const auto& c : removals) EXPECT_EQ(RemoveAll(c.text, c.part), c.want) << c.text;
    // In these literals two backslashes stand for one. The host part keeps its two leading
    // backslashes and ends before the next one; a bare pair gives an empty result.
    const struct { const char* path; const char* want; } hosts[] = {
        {"\\\\server\\share\\x", "\\\\server"}, {"\\\\server", "\\\\server"}, {"\\\\", ""},
        {"ab", ""}, {"\\\\s\\", "\\\\s"}, {"\\\\\\x", "\\\\"},
    };
    for (const auto& c : hosts) EXPECT_EQ(UNCHostPart(c.path), c.want) << c.path;
    // The first separator counts if something follows it. "dd." ends with its dot and gives 0,
    // while "d.m" gives the dot.
    const struct { const char* format; char want; } seps[] = {
        {"dd/mm/yyyy", '/'}, {"hh:nn:ss", ':'}, {"yyyy-mm-dd", '-'}, {"ddmmyyyy", 0}, {"dd.", 0}, {"", 0},
        {".", 0}, {"d.m", '.'},
    };
    for (const auto& c : seps) EXPECT_EQ(FormatSeparatorChar(c.format), c.want) << c.format;
}

TEST(NvBasicUrl, EncodeAndDecode) {
    // "." and ":" are coded too: a form decoder reads "+" as a blank.
    EXPECT_EQ(URLEncode("a.b c"), "a%2Eb%20c");
    // Coding works byte by byte, so the two bytes of a UTF-8 letter become two codes.
    EXPECT_EQ(URLEncode("Az09:/?&=\xC3\xA9"), "Az09%3A%2F%3F%26%3D%C3%A9");
    // Letters past F go on counting, so z is 35 and %zz is 35 * 16 + 35 = 595, whose low byte 83
    // is "S". A code cut short by the end of the text stays as written.
    EXPECT_EQ(URLDecode("%4A%zz%4"), "JS%4");
    // In "%%41" the first percent sign has no code behind it and is kept, while the second one
    // starts %41.
    EXPECT_EQ(URLDecode("%41%4a%4A%%41%"), "AJJ%A%");
    EXPECT_EQ(URLDecode("%2f%20x%"), "/ x%");
    EXPECT_EQ(URLDecode("%G0"), std::string(1, '\0'));  // G counts 16; 256 -> byte 0
    // Every byte survives encoding and decoding.
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(URLDecode(URLEncode(all)), all);
}

TEST(NvBasicUrl, SplitURL) {
    // A missing or unreadable port falls back to the scheme's, and to 80 without a scheme. The
    // path comes without its leading separator, and a backslash ends the host just as a slash
    // does.
    const struct { const char* url; const char* host; const char* user; const char* password; const char* path;
                   int port; } cases[] = {
        {"https://user@srv:8443/a/b", "srv", "user", "", "a/b", 8443},
        {"ftp://host", "host", "", "", "", 21},
        {"host:abc/x", "host", "", "", "x", 80},
        {"HTTP://u:p@ss@h/x", "ss@h", "u", "p", "x", 80},  // the first '@' ends the user part
        {"gopher://g", "g", "", "", "", 70},
        {"https://h\\share\\f", "h", "", "", "share\\f", 443},
        {"http://h:/", "h", "", "", "", 80},
        {"srv:21", "srv", "", "", "", 21},
        {"http://h/p@q", "q", "h/p", "", "", 80},  // an '@' anywhere counts, even in the path
        {"", "", "", "", "", 80},
    };
    for (const auto& c : cases) {
        const TURLParts p = SplitURL(c.url);
        EXPECT_EQ(p.Host, c.host) << c.url;
        EXPECT_EQ(p.User, c.user) << c.url;
        EXPECT_EQ(p.Password, c.password) << c.url;
        EXPECT_EQ(p.Path, c.path) << c.url;
        EXPECT_EQ(p.Port, c.port) << c.url;
    }
    // A password is cut to its first 200 characters, here from 300, and the host after it is still
    // found.
    EXPECT_EQ(SplitURL("u:" + std::string(300, 'p') + "@h").Password, std::string(200, 'p'));
}

TEST(NvBasicHtml, ColorsEscapingAndMarkers) {
    EXPECT_EQ(ColorToHTML(0x0000FF), "#FF0000");
    // The colour value keeps red in its low byte and blue in the third, the reverse of HTML: in
    // 0x00FF8040 red is 40, green 80 and blue FF.
    EXPECT_EQ(ColorToHTML(0x00FF8040), "#4080FF");
    EXPECT_EQ(ColorToHTML(0), "#000000");
    EXPECT_EQ(ColorToHTML(kSystemColorBase | 5), "#FFFFFF");   // window background
    EXPECT_EQ(ColorToHTML(kSystemColorBase | 13), "#3399FF");  // highlight
    EXPECT_EQ(ColorToHTML(kSystemColorBase | 8), "#000000");   // window text

    // A CR LF pair makes one break and a lone CR or LF makes one too, so "\r\r\n\n" gives three.
    // The ampersand is not escaped, which leaves text that already looks like an entity unchanged.
    const struct { const char* text; const char* html; } esc[] = {
        {"a<b>\r\nc", "a&ltb&gt<br>c"}, {"\r\r\n\n", "<br><br><br>"}, {"\n\r", "<br><br>"}, {"&amp;", "&amp;"},
    };
    for (const auto& c : esc) EXPECT_EQ(TextToHTML(c.text), c.html) << c.text;
    EXPECT_EQ(HTMLToText("a&ltb&gt c&LT"), "a<b> c&LT");
    // The entities are written without a semicolon, so one that follows is ordinary text and
    // stays.
    EXPECT_EQ(HTMLToText("&lt;"), "<;");
    EXPECT_EQ(HTMLToText(TextToHTML("<x a='1'>")), "<x a='1'>");

    // Kind 2 is a test value, 1 a system message and 0 no marker. The text runs to the next marker
    // of the same kind or to the end of the line, and a test value wins when both kinds occur.
    const struct { const char* line; int kind; const char* text; } markers[] = {
        {"<tr><!--YQIM-->a&ltb<!--YQIM--></tr>", 2, "a<b"},
        {"<!--YQIM-->tail&gt", 2, "tail>"},
        // System messages are escaped by the writer and read back the same way as test values.
        {"x<!--YQSM-->sys &lt<!--YQSM-->y", 1, "sys <"},
        {"<!--YQSM-->connect: &lt!--YQSM--&gt refused<!--YQSM-->", 1, "connect: <!--YQSM--> refused"},
        {"<!--YQSM--><!--YQIM-->r<!--YQIM-->", 2, "r"},
        {"plain line", 0, "keep"},
        // Other "Y"s, and markers cut short, are no markers.
        {"Y <!--YQI Yes<!--YQIM-->v Y<!--YQIM-->", 2, "v Y"},
        {"Yx<!--YQSM", 0, "keep"},
        {"<!--YQIM-->open to the end Y", 2, "open to the end Y"},
    };
    for (const auto& c : markers) {
        // A line without a marker must leave the caller's text as it was, so it is reset to a
        // known word for each row.
        std::string text = "keep";
        EXPECT_EQ(ExtractLogMarkerText(c.line, text), c.kind) << c.line;
        EXPECT_EQ(text, c.text) << c.line;
    }
}

TEST(NvBasicDuration, EdgeCases) {
    // The span is in days. 0.4 ms short of a day counts as the whole day, while a full second
    // short still reads 23:59:59.
    const struct { TDateTime span; const char* want; } cases[] = {
        {0.5, "12:00:00"}, {1.5, "1 day 12:00:00"}, {3.25, "3 days 06:00:00"}, {2.0, "2 days 00:00:00"},
        {0.0, "00:00:00"},
        // A full day reads as a day, not as zero.
        {1.0, "1 day 00:00:00"},
        {1.0 - 0.4 / 86400000.0, "1 day 00:00:00"},
        {1.0 - 1.0 / 86400.0, "23:59:59"},
    };
    for (const auto& c : cases) EXPECT_EQ(DateTimeToDurationText(c.span), c.want) << c.span;
}

TEST(NvBasicDuration, MatchesPythonTimedelta) {
    // The fixed values sit on both sides of one second, one day and two days; the last one is
    // 10000 days.
    std::vector<long long> ms = {0, 999, 1000, 86399999, 86400000, 86400001, 172799999, 172800000, 864000000000};
    std::mt19937_64 rng(99);
    std::uniform_int_distribution<long long> any(0, 400LL * 86400000);
    for (int i = 0; i < 300; ++i) ms.push_back(any(rng));
    std::string input;
    for (long long v : ms) input += std::to_string(v) + "\n";
    // td.seconds leaves out the milliseconds, so 999 ms prints 00:00:00 and 86399999 ms prints
    // 23:59:59. Our text must cut to whole seconds in the same way, although the double it gets
    // may lie a little below the true value.
    const auto got = Lines(nvtest::RunPython(R"(
import sys, datetime
for line in sys.stdin:
    td = datetime.timedelta(milliseconds=int(line))
    s = td.seconds
    clock = "%02d:%02d:%02d" % (s // 3600, s // 60 % 60, s % 60)
    print(clock if td.days == 0 else "%d day%s %s" % (td.days, "s" if td.days > 1 else "", clock))
)", {},
                                           input));
    ASSERT_EQ(got.size(), ms.size());
    for (size_t i = 0; i < ms.size(); ++i)
        EXPECT_EQ(DateTimeToDurationText(static_cast<double>(ms[i]) / 86400000.0), got[i]) << ms[i];
}

TEST(NvBasicRandom, DigitStrings) {
    EXPECT_EQ(RandomDigitString(0), "");
    EXPECT_EQ(RandomDigitString(-3), "");
    // Equal strings of 40 evenly drawn digits would come up once in 10^40 pairs, so a match means
    // the generator repeats itself.
    const std::string a = RandomDigitString(40), b = RandomDigitString(40);
    EXPECT_EQ(a.size(), 40u);
    EXPECT_EQ(a.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_NE(a, b);
    // Every digit turns up in a long string.
    const std::string many = RandomDigitString(2000);
    EXPECT_EQ(std::set<char>(many.begin(), many.end()).size(), 10u);
}
