/*
 * Keeps the state of two kinds of on-screen notice, apart from the windows that draw them.
 * ShowPopupMessage copies a test's result into a new TMsgForm, which stays in the Popups list
 * until a tick or a button closes and frees it. ShowWakeUpWindow collects rows in one lasting
 * form, whose sound loop is stopped by the first click or when the window hides. Both kinds tell
 * their face of new state through Changed.
 */
#include "engine/senders/popup_windows.h"

#include <algorithm>
#include <list>

#include "core/base/datetime.h"
#include "core/base/product_basics.h"
#include "core/model/custom_test.h"
#include "core/settings/settings.h"
#include "core/settings/settings_helpers.h"

namespace nv {

namespace {

TMsgWindowFactory& MsgFactory() {
    static TMsgWindowFactory factory;
    return factory;
}

std::list<std::unique_ptr<TMsgForm>>& Popups() {
    static std::list<std::unique_ptr<TMsgForm>> popups;
    return popups;
}

std::string StatusName(const TCustomTest& test) {
    // A status beyond the table gives an empty name instead of reading past its end.
    const uint8_t status = test.GetStatus();
    return status < StatusNames.size() ? StatusNames[status] : std::string();
}

}  // namespace

void SetMsgWindowFactory(TMsgWindowFactory factory) { MsgFactory() = std::move(factory); }

TMsgForm::TMsgForm(const TCustomTest& test) {
    const TNorvanSettings& s = Settings()->Norvan;
    FixedPosition = s.MsgWinConstPos;
    X = s.MsgWinXPos;
    Y = s.MsgWinYPos;
    StayOnTop = s.MsgWinStayTop;
    // The texts are copied, so the popup goes on showing the event as it was when the test changes
    // later.
    Test = test.Title;
    Comment = test.Comment;
    Reply = test.Reply;
    Time = DateTimeToStr(Now());
    Method = test.GetMethodText();
    Caption = "Test " + test.Title + " ";
    if (test.IsGood()) {
        Caption += "alive";
        Tone = TStatusTone::Good;
    } else if (test.IsBad()) {
        Caption += "dead";
        Tone = TStatusTone::Bad;
    }
    Status = StatusName(test);
    Countdown = static_cast<uint16_t>(s.MsgWinTime);
    StopEnabled = CountdownVisible = TimerEnabled = s.MsgWinCloseAuto;
}

void TMsgForm::Changed() {
    if (face_) face_->Changed();
}

void TMsgForm::Timer1Timer() {
    if (!TimerEnabled) return;
    // With 10 seconds, the first tick shows 9 and the tenth reaches 0 and closes. FormClose frees
    // the object, so nothing may follow it here.
    --Countdown;
    if (Countdown != 0) {
        CountdownLabel = "this window will be closed in " + std::to_string(Countdown) + " sec";
        Changed();
        return;
    }
    FormClose();
}

void TMsgForm::StopBtnClick() {
    TimerEnabled = false;
    StopEnabled = false;
    CountdownVisible = false;
    Changed();
}

void TMsgForm::CloseBtnClick() { FormClose(); }

void TMsgForm::FormClose() {
    TimerEnabled = false;
    // The face is told first, while the popup still exists; the erase below destroys the face
    // along with it.
    if (face_) face_->Close();
    auto& popups = Popups();
    auto it = std::find_if(popups.begin(), popups.end(), [this](const auto& p) { return p.get() == this; });
    if (it != popups.end()) popups.erase(it);  // frees this popup
}

void ShowPopupMessage(const TCustomTest* test) {
    if (!test || !MsgFactory()) return;
    auto form = std::make_unique<TMsgForm>(*test);
    TMsgForm& f = *form;
    // Moving the pointer leaves the form where it is, so the reference taken above stays valid.
    Popups().push_back(std::move(form));
    f.SetFace(MsgFactory()(f));
}

std::vector<TMsgForm*> OpenPopups() {
    std::vector<TMsgForm*> out;
    for (const auto& p : Popups()) out.push_back(p.get());
    return out;
}

TWakeUpForm& WakeUpForm() {
    static TWakeUpForm form;
    return form;
}

void TWakeUpForm::SetFace(std::unique_ptr<TWakeUpWindowFace> face) {
    face_ = std::move(face);
    // Without a face the user has no button to press, so losing it also hides the form and stops
    // the sound.
    if (!face_ && Visible) FormHide();
}

void TWakeUpForm::Changed() {
    if (face_) face_->Changed();
}

void TWakeUpForm::StopBtnClick() {
    if (Clicks == 0) {
        Clicks = 1;
        StopCaption = "Close";
        StopSoundLoop();
        Changed();
        return;
    }
    FormHide();
}

void TWakeUpForm::FormHide() {
    // A hidden window has no button left to stop the sound with.
    StopSoundLoop();
    Visible = false;
    Changed();
}

void TWakeUpForm::FormDestroy() { StopSoundLoop(); }

void ShowWakeUpWindow(const TCustomTest* test, const std::string& soundFile) {
    TWakeUpForm& form = WakeUpForm();
    if (!form.HasFace()) return;
    // Only the change from hidden to shown resets the clicks and rows. Events that arrive while it
    // is shown add rows and do not restart a sound that the first click has stopped.
    if (!form.Visible) {
        form.Clicks = 0;
        form.Rows.clear();
        form.StopCaption = "Stop sound";
        form.Visible = true;
        PlaySoundLoop(soundFile);  // a sound already playing is not cut off, and this one does not start
    }
    TWakeUpRow row;
    row.Time = TimeToStr(Now());
    if (test) {
        row.Test = test->Title;
        row.Status = StatusName(*test);
        row.Method = test->GetShortMethodText();
    } else {
        row.Test = "Action by schedule";
    }
    form.Rows.push_back(std::move(row));
    form.Changed();
}

}  // namespace nv
