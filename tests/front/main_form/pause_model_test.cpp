// The pause dialog's checks on a fixed clock: what activation shows for passed and future pauses, the
// refusals of OK in their order with their focus, the warning about profiles without scheduled actions,
// and the settings an accepted OK writes.
#include "front/main_form/pause_model.h"

#include <gtest/gtest.h>

#include "engine/actions/actions_list.h"
#include "engine/actions/actions_profile.h"
#include "front/list_files.h"
#include "tests/front/front_fixture.h"

namespace nv::testing {
namespace {

class PauseModelTest : public FrontTest {
protected:
    void SetUp() override {
        FrontTest::SetUp();
        // The clock is a member of the fixture, so TearDown takes it back before the fixture dies;
        // otherwise a dangling pointer would stay behind for later tests.
        SetClock(&clock);
        CreateActionsList();
        // The condition modes set the three profiles apart for the warning: 0 and 1 draw it, 0 and
        // 2 do not, and a profile without actions does not either.
        standard = AddProfile("Standard only", {0, 1});
        scheduled = AddProfile("Scheduled", {0, 2});
        empty = AddProfile("Empty", {});
    }
    void TearDown() override {
        DestroyActionsList();
        SetClock(nullptr);
        FrontTest::TearDown();
    }
    // Returns the profile's Id, which the settings and the model's slots hold. The combo boxes
    // work with list indexes, so the tests convert with IndexOfID.
    int32_t AddProfile(const std::string& name, std::vector<uint8_t> modes) {
        TActionsProfile& p = *ActionsList->Item(ActionsList->AddNew(name));
        for (uint8_t mode : modes) {
            auto a = CreateActionByMethod(0);
            a->ConditionMode = mode;
            a->BadList = 1;
            p.AddAction(std::move(a));
        }
        return p.Id;
    }
    // A TDateTime counts days, so 60 minutes are 60 / 1440, about 0.0417.
    static TDateTime Minutes(int n) { return n / (24.0 * 60.0); }

    // Members are initialized in the order of their declaration: now is built from today and the
    // clock from now, so these lines cannot change places.
    const TDateTime today = EncodeDate(2026, 12, 14);
    const TDateTime now = today + EncodeTime(10, 30, 15);
    FixedClock clock{now};
    int32_t standard = 0, scheduled = 0, empty = 0;
};

TEST_F(PauseModelTest, ActivationShowsFuturePausesAndTodayAndNowForPassedOnes) {
    Edit([&](TSettings& s) {
        // The values are the time, paused, use stop, use start, the stop profile and the start
        // profile. This pause ended an hour ago, so it is shown as off with the present date and
        // time, but its stop action stays ticked.
        s.MonitorPause = {now - Minutes(60), true, true, false, scheduled, -1};
        // One day and 90 minutes after 10:30:15 is 12:00:15 tomorrow. That is still ahead, so the
        // stored moment is shown, split into its date and its time.
        s.AlertsPause = {now + 1 + Minutes(90), true, false, true, -1, standard};
    });
    TPauseModel m;
    m.Activate();
    EXPECT_FALSE(m.Monitor.Paused);
    EXPECT_DOUBLE_EQ(m.Monitor.Date, today);
    EXPECT_NEAR(m.Monitor.Time, EncodeTime(10, 30, 15), 1e-9);
    EXPECT_DOUBLE_EQ(m.Monitor.MinDate, today);
    EXPECT_TRUE(m.Monitor.UseStop);
    EXPECT_TRUE(m.Alerts.Paused);
    EXPECT_DOUBLE_EQ(m.Alerts.Date, today + 1);
    // Taking the date off a sum of days leaves a rounding error in the fraction; 1e-6 of a day is
    // still under a tenth of a second.
    EXPECT_NEAR(m.Alerts.Time, EncodeTime(12, 0, 15), 1e-6);
    EXPECT_TRUE(m.Alerts.UseStart);
    EXPECT_EQ(m.ComboIndex(kMonStopSlot), ActionsList->IndexOfID(scheduled));
    EXPECT_EQ(m.ComboIndex(kAlertStartSlot), ActionsList->IndexOfID(standard));
    EXPECT_EQ(m.ComboIndex(kMonStartSlot), -1);
}

TEST_F(PauseModelTest, OkRefusesPastTimesAndUnchosenProfilesInOrder) {
    // A time equal to now is already refused. The second case has two bad times and gets the
    // monitor's focus, so the monitor is checked first; in the third the monitor's old time does
    // not matter, because its box is off.
    struct Case {
        bool monPaused;
        TDateTime monAt;
        bool alertsPaused;
        TDateTime alertsAt;
        // The boxes in slot order: monitor stop, monitor start, alerts stop, alerts start. The
        // focus is kCombo0 plus the first ticked slot without a profile, so {false, true, false,
        // true} gives kCombo0 + 1.
        bool uses[4];
        const char* message;
        int focus;
    } cases[] = {
        {true, now, false, 0, {}, "Time cannot be in the past", TPauseModel::kMonitorTime},
        {true, now - Minutes(1), true, now, {}, "Time cannot be in the past", TPauseModel::kMonitorTime},
        {false, now - 5, true, now, {}, "Time cannot be in the past", TPauseModel::kAlertsTime},
        {true, now + Minutes(1), false, 0, {false, true, false, true}, "Please, choose action profile",
         TPauseModel::kCombo0 + 1},
        // Refused even with both pause boxes off.
        {false, 0, false, 0, {false, false, false, true}, "Please, choose action profile", TPauseModel::kCombo0 + 3},
        {true, now + Minutes(1), true, now + 2, {}, "", TPauseModel::kNoFocus},
    };
    for (const Case& c : cases) {
        // Each case starts from default settings, so nothing written by an earlier OK reaches
        // Activate.
        PublishSettings(TSettings());
        TPauseModel m;
        m.Activate();
        m.Monitor.Paused = c.monPaused;
        m.Monitor.Date = DateOf(c.monAt);
        m.Monitor.Time = c.monAt - DateOf(c.monAt);
        m.Alerts.Paused = c.alertsPaused;
        m.Alerts.Date = DateOf(c.alertsAt);
        m.Alerts.Time = c.alertsAt - DateOf(c.alertsAt);
        m.Monitor.UseStop = c.uses[0];
        m.Monitor.UseStart = c.uses[1];
        m.Alerts.UseStop = c.uses[2];
        m.Alerts.UseStart = c.uses[3];
        const TPauseModel::TOkAnswer a = m.Ok();
        EXPECT_EQ(a.Message, c.message) << c.message << " focus " << c.focus;
        EXPECT_EQ(a.Focus, c.focus) << c.message;
        EXPECT_EQ(a.Accepted, std::string(c.message).empty());
        EXPECT_EQ(Settings()->MonitorPause.Paused, a.Accepted && c.monPaused);  // refused: nothing written
    }
}

TEST_F(PauseModelTest, ProfileChoiceWarnsOnlyForProfilesWithActionsButNoneScheduled) {
    TPauseModel m;
    m.Activate();
    EXPECT_EQ(m.ChooseProfile(kMonStopSlot, ActionsList->IndexOfID(standard)), TPauseModel::kNoScheduledWarning);
    // The warning does not refuse the choice: the slot holds the profile all the same.
    EXPECT_EQ(m.Profile[kMonStopSlot], standard);
    EXPECT_EQ(m.ChooseProfile(kMonStartSlot, ActionsList->IndexOfID(scheduled)), "");
    EXPECT_EQ(m.ChooseProfile(kAlertStopSlot, ActionsList->IndexOfID(empty)), "");
    EXPECT_EQ(m.ChooseProfile(kAlertStartSlot, -1), "");
    EXPECT_EQ(m.Profile[kAlertStartSlot], -1);
    // The editor's answer: -1 keeps the slot, a profile takes it.
    EXPECT_EQ(m.EditedProfile(kMonStartSlot, -1), "");
    EXPECT_EQ(m.Profile[kMonStartSlot], scheduled);
    EXPECT_EQ(m.EditedProfile(kMonStartSlot, standard), TPauseModel::kNoScheduledWarning);
    EXPECT_EQ(m.Profile[kMonStartSlot], standard);
}

TEST_F(PauseModelTest, AcceptedOkWritesBothSectionsIncludingUncheckedTimes) {
    TPauseModel m;
    m.Activate();
    m.Monitor.Paused = true;
    m.Monitor.Date = today + 1;
    m.Monitor.Time = EncodeTime(8, 0, 0);
    m.Alerts.Date = today;
    m.Alerts.Time = EncodeTime(9, 0, 0);  // passed, but the box is off
    m.Alerts.UseStop = true;
    m.ChooseProfile(kAlertStopSlot, ActionsList->IndexOfID(scheduled));
    ASSERT_TRUE(m.Ok().Accepted);
    const auto s = Settings();
    EXPECT_TRUE(s->MonitorPause.Paused);
    EXPECT_NEAR(s->MonitorPause.PausedTime, today + 1 + EncodeTime(8, 0, 0), 1e-9);
    EXPECT_FALSE(s->AlertsPause.Paused);
    EXPECT_NEAR(s->AlertsPause.PausedTime, today + EncodeTime(9, 0, 0), 1e-9);
    EXPECT_TRUE(s->AlertsPause.UseStopAction);
    EXPECT_EQ(s->AlertsPause.StopProfile, scheduled);
    // The monitor's stop slot was never given a profile and is written as -1.
    EXPECT_EQ(s->MonitorPause.StopProfile, -1);
}

}  // namespace
}  // namespace nv::testing
