// The two kinds that work on the test itself: "Repeat test" and "Change test interval".
#include <gtest/gtest.h>

#include "core/model/custom_test.h"
#include "core/settings/settings.h"
#include "core/model/test_methods.h"
#include "engine/actions/action_host.h"
#include "engine/actions/custom_action.h"

using namespace nv;

namespace {

// Stands in for the system log and the test list; the test list marks itself modified on an edit
// unless an action made it, as the main window's handler does.
class RecordingHost : public TActionHost {
public:
    std::vector<std::string> Lines;
    int Edits = 0;
    bool ListModified = false;
    void WriteLog(const std::string& text) override { Lines.push_back(text); }
    void NotifyTestEdited(TCustomTest&) override {
        ++Edits;
        // EditedByAction is a flag outside this class that the action holds raised during the
        // notification. ListModified therefore stays false for edits made by actions.
        if (!EditedByAction) ListModified = true;
    }
};

class TestActions : public ::testing::Test {
protected:
    void SetUp() override {
        // Settings are shared by the whole process, so a copy is kept here and published again in
        // TearDown. Otherwise the logging switch would carry over into later tests.
        saved_ = *Settings();
        TSettings s = saved_;
        s.Logging.LogSuccessActions = true;
        PublishSettings(s);
        SetActionHost(&host);
        test->Title = "web";
        test->Interval = 1.0 / 24;  // one hour
    }
    void TearDown() override {
        // The host is a member of this fixture and dies with it, so the global pointer is cleared
        // first.
        SetActionHost(nullptr);
        PublishSettings(saved_);
    }
    // Builds an action for one of three modes: 0 restores the saved interval, 1 sets NewInterval,
    // and 2 takes Percentage of the current interval. Intervals are in days, so 5.0 / 1440 is five
    // minutes.
    std::unique_ptr<TNewIntervalAction> Interval(uint8_t mode, int32_t percentage = 0, double newInterval = 0) {
        auto a = std::make_unique<TNewIntervalAction>();
        a->Rec.Mode = mode;
        a->Rec.Percentage = percentage;
        a->Rec.NewInterval = newInterval;
        return a;
    }
    RecordingHost host;
    std::unique_ptr<TCustomTest> test = CreateTestByMethod(0);

private:
    TSettings saved_;
};

TEST_F(TestActions, HalvingTwiceKeepsTheFirstOriginalAndRestoringBringsItBack) {
    const double original = test->Interval;
    auto half = Interval(2, 50);
    half->Execute(nullptr, test.get());
    half->Execute(nullptr, test.get());
    // The percentage applies to the current interval each time: 60 minutes become 30, then 15.
    // SavedInterval is filled by the first change only and stays at 60 minutes.
    EXPECT_DOUBLE_EQ(test->Interval, original / 4);
    EXPECT_DOUBLE_EQ(test->SavedInterval, original);

    auto restore = Interval(0);
    restore->Execute(nullptr, test.get());
    EXPECT_DOUBLE_EQ(test->Interval, original);
    // Zero means that nothing is saved. That is why the second restore leaves the interval, the
    // log and the edit count alone.
    EXPECT_EQ(test->SavedInterval, 0);
    restore->Execute(nullptr, test.get());  // nothing saved: nothing happens
    EXPECT_DOUBLE_EQ(test->Interval, original);

    EXPECT_EQ(host.Lines, (std::vector<std::string>{"New interval for test \"web\" has been set",
                                                    "New interval for test \"web\" has been set",
                                                    "Original interval for test \"web\" has been restored"}));
    EXPECT_EQ(host.Edits, 3);
    EXPECT_FALSE(host.ListModified);
    EXPECT_FALSE(EditedByAction);
}

TEST_F(TestActions, SetToATimeAfterAPercentageKeepsTheOriginal) {
    const double original = test->Interval;
    Interval(2, 200)->Execute(nullptr, test.get());
    EXPECT_DOUBLE_EQ(test->Interval, original * 2);
    // The interval is two hours at this point and one hour is saved. Saving again here would lose
    // the real original.
    Interval(1, 0, 5.0 / 1440)->Execute(nullptr, test.get());
    EXPECT_DOUBLE_EQ(test->Interval, 5.0 / 1440);
    EXPECT_DOUBLE_EQ(test->SavedInterval, original);
}

TEST_F(TestActions, SuccessLinesFollowTheLoggingSetting) {
    TSettings s = *Settings();
    s.Logging.LogSuccessActions = false;
    PublishSettings(s);
    Interval(2, 50)->Execute(nullptr, test.get());
    EXPECT_TRUE(host.Lines.empty());
    EXPECT_EQ(host.Edits, 1);  // the change is still announced
}

TEST_F(TestActions, WithoutATestNothingHappens) {
    Interval(2, 50)->Execute(nullptr, nullptr);
    TReCheckAction().Execute(nullptr, nullptr);
    EXPECT_TRUE(host.Lines.empty());
    EXPECT_EQ(host.Edits, 0);
}

TEST_F(TestActions, RepeatTestAsksForARunAtTheNextTick) {
    EXPECT_FALSE(test->RefreshNow);
    // The action only raises RefreshNow and does not run the test itself. It writes no line
    // either, although success logging is on.
    TReCheckAction().Execute(nullptr, test.get());
    EXPECT_TRUE(test->RefreshNow);
    EXPECT_TRUE(host.Lines.empty());
}

TEST_F(TestActions, TheEditFlagIsLoweredWhenTheHandlerThrows) {
    // Throws from inside the notification, at the moment when the action has the edit flag raised.
    class Throwing : public RecordingHost {
        void NotifyTestEdited(TCustomTest&) override { throw Exception("handler failed"); }
    } throwing;
    SetActionHost(&throwing);
    EXPECT_THROW(Interval(2, 50)->Execute(nullptr, test.get()), Exception);
    // A flag left raised would make later edits by the user look like edits by an action, and the
    // list would not be marked as modified.
    EXPECT_FALSE(EditedByAction);
}

}  // namespace
