// The performance-counter test's verdict on a value: the limits of conditions 0-3 and the change
// conditions 6-14 against the previous reply, which the test keeps as text with the program's decimal
// separator.
#include <gtest/gtest.h>

#include "core/base/datetime.h"
#include "core/model/test_classes.h"
#include "engine/checks/perf_test_thread.h"

using namespace nv;

namespace {

// A TDateTime counts days, so one second is this fraction of 1.
constexpr double kSecond = 1.0 / 86400.0;

struct Verdict {
    uint8_t status;
    std::string reply;
};

// Puts the earlier reply, its time and the status into a thread object and calls CheckValue
// directly, so no counter is read and no thread runs. The status starts at 3, and the rows with
// conditions 4 and 5 expect to get that 3 back.
Verdict Check(int condition, double limit, double value, const std::string& previous = "",
              TDateTime previousTime = 0.0, uint8_t before = 3) {
    TPerfTest test;
    test.TestId = 31;
    test.AgentId = -1;
    test.Rec.Condition = condition;
    test.Rec.Value = limit;
    TPerfTestThread thread(test);
    thread.PreviousValue = previous;
    thread.PreviousTime = previousTime;
    thread.Status = before;
    thread.CheckValue(test.Rec, value);
    return {thread.Status, thread.Reply};
}

}  // namespace

TEST(PerfCheckValue, LimitsAndChanges) {
    const TDateTime now = Now();
    // A limit is passed by going over it. Condition 9 takes 106 after 100 as 6 percent, over 5,
    // and condition 12 divides by the time: (160 - 100) / 10 is 6 a second, while 40 in the same
    // time is 4. The values keep clear of the limit because slightly more than 10 seconds have
    // gone by when the check reads the clock.
    const struct {
        int condition;
        double limit, value;
        std::string previous;
        TDateTime previousTime;
        uint8_t status;
        const char* reply;
    } cases[] = {
        {0, 10, 10, "", 0, 7, "10.00"},   {0, 10, 9.99, "", 0, 8, "9.99"},
        {1, 10, 10.01, "", 0, 8, "10.01"}, {1, 10, 10, "", 0, 7, "10.00"},
        {2, 10, 10, "", 0, 8, "10.00"},   {2, 10, 10.5, "", 0, 7, "10.50"},
        {3, 10, 10.5, "", 0, 8, "10.50"}, {3, 10, 10, "", 0, 7, "10.00"},
        {4, 10, 10, "", 0, 3, "10.00"},   {5, 10, 10, "", 0, 3, "10.00"},  // no text conditions here
        {6, 5, 107, "100.00", 0, 7, "107.00"},                 // first run: no previous time
        {6, 5, 107, "100.00", now - 10 * kSecond, 8, "107.00"},
        {6, 5, 104, "100.00", now - 10 * kSecond, 7, "104.00"},
        {7, 5, 7, "0.00", now - 10 * kSecond, 7, "7.00"},       // previous 0 gives 7
        {9, 5, 7, "0.00", now - 10 * kSecond, 7, "7.00"},       // a percentage of 0 cannot be judged
        {9, 5, 106, "100.00", now - 10 * kSecond, 8, "106.00"},
        {10, 5, 96, "100.00", now - 10 * kSecond, 7, "96.00"},
        {11, 5, 94, "100.00", now - 10 * kSecond, 8, "94.00"},
        {12, 5, 160, "100.00", now - 10 * kSecond, 8, "160.00"},   // 6 a second
        {12, 5, 140, "100.00", now - 10 * kSecond, 7, "140.00"},
        {14, 5, 1, "0.00", now, 7, "1.00"},                      // s = 0 counts as 1 second
        {14, 5, 6, "0.00", now, 8, "6.00"},
        {13, 5, 7, "Checking..", now - kSecond, 7, "7.00"},      // a previous reply that is no number
    };
    for (const auto& c : cases) {
        const Verdict v = Check(c.condition, c.limit, c.value, c.previous, c.previousTime);
        EXPECT_EQ(v.status, c.status) << c.condition << " " << c.value << " after " << c.previous;
        EXPECT_EQ(v.reply, c.reply) << c.condition;
    }
}

TEST(PerfCheckValue, RepliesRoundTripWithACommaSeparator) {
    // These settings are shared by the whole program, so the last line puts the defaults back. The
    // checks between are EXPECTs, which do not leave the test before that.
    TFormatSettings fs;
    fs.DecimalSeparator = ',';
    SetFormatSettings(fs);
    const Verdict first = Check(0, 0, 1234.5678);
    EXPECT_EQ(first.reply, "1234,57");
    // A comma that could not be read would make the earlier reply no number and give 7, so the 8
    // proves the reading. The change, 1236.57 - 1234.57 = 2.00, lies between the two limits 1.5
    // and 2.5.
    const Verdict next = Check(6, 1.5, 1236.57, first.reply, Now() - 5 * kSecond);
    EXPECT_EQ(next.status, 8) << "the previous reply read back with its comma: a change of 2.00";
    const Verdict small = Check(6, 2.5, 1236.57, first.reply, Now() - 5 * kSecond);
    EXPECT_EQ(small.status, 7);
    SetFormatSettings(TFormatSettings());
}
