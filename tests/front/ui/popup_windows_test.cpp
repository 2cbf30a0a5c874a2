// The popup of "Show message" and the "WakeUp !" window of "Play sound", opened through the actions as the
// program runs them; the wake-up's sound goes through the real aplay into ALSA's file plugin.
#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QWindow>
#include <QTreeWidget>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/base/atomic_file.h"
#include "core/model/custom_test.h"
#include "core/model/test_methods.h"
#include "core/settings/settings.h"
#include "core/settings/settings_helpers.h"
#include "engine/actions/actions_list.h"
#include "engine/actions/custom_action.h"
#include "front/ui/main_window_face.h"
#include "front/ui/msg_form.h"
#include "engine/senders/pager_sender.h"
#include "front/ui/wake_up_form.h"
#include "tests/front/ui/main_window_fixture.h"
#include "tests/support/qt_app.h"
#include "tests/support/temp_home.h"

using namespace nv;
using namespace nvtest;

namespace {

std::vector<TMsgWindow*> Popups() {
    std::vector<TMsgWindow*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = dynamic_cast<TMsgWindow*>(w); f && f->isVisible()) out.push_back(f);
    return out;
}

// The one popup open now that was not in before.
TMsgWindow* NewPopup(const std::vector<TMsgWindow*>& before) {
    TMsgWindow* found = nullptr;
    for (TMsgWindow* w : Popups())
        if (std::find(before.begin(), before.end(), w) == before.end()) found = w;
    return found;
}

void Settle() {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class PopupWindows : public ::testing::Test {
protected:
    void SetUp() override {
        QtApp();
        saved_ = *Settings();
        InstallMsgWindow();
    }
    void TearDown() override {
        for (TMsgForm* f : OpenPopups()) f->CloseBtnClick();
        Settle();
        SetMsgWindowFactory({});
        PublishSettings(saved_);
    }
    void Publish(bool constPos, bool closeAuto) {
        TSettings s = saved_;
        s.Norvan.MsgWinTime = 8;
        s.Norvan.MsgWinCloseAuto = closeAuto;
        s.Norvan.MsgWinConstPos = constPos;
        s.Norvan.MsgWinXPos = 33;
        s.Norvan.MsgWinYPos = 44;
        PublishSettings(s);
    }
    static void Fire(TCustomTest* test) {
        auto action = CreateActionByMethod(0);
        action->Execute(nullptr, test);
    }
    TSettings saved_;
};

TEST_F(PopupWindows, CaptionAndStatusColourFollowTheTestsStatus) {
    Publish(true, true);
    auto test = CreateTestByMethod(0);
    test->Title = "web";
    test->Comment = "front page";
    test->SetStatus(2, "Request timed out", 0);
    Fire(test.get());
    ASSERT_EQ(Popups().size(), 1u);
    TMsgWindow* dead = Popups()[0];
    EXPECT_EQ(dead->windowTitle(), "Test web dead");
    EXPECT_EQ(dead->TestEdit->text(), "web");
    EXPECT_EQ(dead->MethodEdit->text().toStdString(), test->GetMethodText());
    EXPECT_EQ(dead->ReplyEdit->text(), "Request timed out");
    EXPECT_EQ(dead->StatusLabel->text(), "No answer");
    EXPECT_EQ(dead->StatusLabel->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_TRUE(dead->StatusLabel->font().bold());
    EXPECT_EQ(dead->pos(), QPoint(33, 44));  // MsgWinConstPos
    SaveShot(*dead, "msg_form_dead");

    test->SetStatus(3, "", 0);  // Unknown: neither alive nor dead
    auto before = Popups();
    Fire(test.get());
    ASSERT_EQ(Popups().size(), 2u);
    TMsgWindow* unknown = NewPopup(before);
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->windowTitle(), "Test web ");
    EXPECT_EQ(unknown->StatusLabel->text(), "Unknown");
    EXPECT_EQ(unknown->StatusLabel->palette().color(QPalette::WindowText),
              QApplication::palette().color(QPalette::WindowText));
    SaveShot(*unknown, "msg_form_unknown");

    test->SetStatus(1, "12 ms", 0);
    before = Popups();
    Fire(test.get());
    ASSERT_EQ(Popups().size(), 3u);
    TMsgWindow* alive = NewPopup(before);
    ASSERT_TRUE(alive);
    EXPECT_EQ(alive->windowTitle(), "Test web alive");
    EXPECT_EQ(alive->StatusLabel->palette().color(QPalette::WindowText), QColor(0, 128, 0));

    // A scheduled run has no test to show.
    Fire(nullptr);
    EXPECT_EQ(Popups().size(), 3u);
}

// A name from outside in the popup's title, which the window manager and the task bar show too: its TAB,
// line breaks, control bytes and direction override as \xNN; a "[*]" in it shows as typed.
TEST_F(PopupWindows, TheTitleShowsAnOutsideNameEscaped) {
    Publish(true, false);
    const struct {
        const char* name;
        const char* title;
    } cases[] = {
        {"Weird\tTAB\rCR\nLF \x01\x07\x1b[31mRED\x1b[0m",
         "Test Weird\\x09TAB\\x0DCR\\x0ALF \\x01\\x07\\x1B[31mRED\\x1B[0m dead"},
        {"evil\xe2\x80\xaetxt.exe", "Test evil\\xE2\\x80\\xAEtxt.exe dead"},
        {"db[*]1", "Test db[*]1 dead"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        auto test = CreateTestByMethod(0);
        test->Title = c.name;
        test->SetStatus(2, "Request timed out", 0);
        const auto before = Popups();
        Fire(test.get());
        TMsgWindow* popup = NewPopup(before);
        ASSERT_TRUE(popup);
        Settle();
        // What the window system is given, after the window's own handling of its title.
        ASSERT_TRUE(popup->windowHandle());
        EXPECT_EQ(popup->windowHandle()->title().toStdString(), c.title);
        SaveShot(*popup, "msg_form_outside_name");
    }
}

TEST_F(PopupWindows, CountdownClosesAfterItsSecondsUnlessStopped) {
    Publish(false, true);
    auto test = CreateTestByMethod(0);
    test->Title = "db";
    test->SetStatus(2, "", 0);
    Fire(test.get());
    QPointer<TMsgWindow> window = Popups().at(0);
    ASSERT_TRUE(window->Timer1.isActive());
    ASSERT_EQ(OpenPopups().size(), 1u);
    TMsgForm* form = OpenPopups()[0];
    form->Timer1Timer();
    EXPECT_EQ(window->CountdownLabel->text(), "this window will be closed in 7 sec");
    EXPECT_TRUE(window->CountdownLabel->isVisible());
    SaveShot(*window, "msg_form_countdown");
    for (int i = 0; i < 6; ++i) form->Timer1Timer();
    EXPECT_EQ(window->CountdownLabel->text(), "this window will be closed in 1 sec");
    form->Timer1Timer();  // the eighth second
    Settle();
    EXPECT_FALSE(window);
    EXPECT_TRUE(OpenPopups().empty());

    Fire(test.get());
    window = Popups().at(0);
    form = OpenPopups().at(0);
    window->StopBtn->click();
    EXPECT_FALSE(window->StopBtn->isEnabled());
    EXPECT_FALSE(window->CountdownLabel->isVisible());
    EXPECT_FALSE(window->Timer1.isActive());
    for (int i = 0; i < 10; ++i) form->Timer1Timer();
    Settle();
    ASSERT_TRUE(window);
    // Closed by its frame: freed, and the next popup opens where this one was.
    window->move(70, 80);
    const QPoint last = window->pos();
    window->close();
    Settle();
    EXPECT_FALSE(window);
    EXPECT_TRUE(OpenPopups().empty());
    Fire(test.get());
    EXPECT_EQ(Popups().at(0)->pos(), last);
    window = Popups().at(0);
    window->CloseBtn->click();
    Settle();
    EXPECT_FALSE(window);
}

TEST_F(PopupWindows, WithoutCloseAutoThereIsNoCountdown) {
    Publish(false, false);
    auto test = CreateTestByMethod(0);
    test->SetStatus(1, "", 0);
    Fire(test.get());
    TMsgWindow* window = Popups().at(0);
    EXPECT_FALSE(window->StopBtn->isEnabled());
    EXPECT_FALSE(window->CountdownLabel->isVisible());
    EXPECT_FALSE(window->Timer1.isActive());
}

// The seconds as norvan.ini holds them: one the options page cannot give (0 and below would wrap the
// 16-bit countdown round to 65,535 s) counts down from the default 8.
TEST_F(PopupWindows, ASettingOutOfRangeCountsDownFromTheDefault) {
    const struct {
        const char* value;
        int label;  // the seconds the label shows after the first one
    } rows[] = {{"0", 7}, {"-1", 7}, {"-30", 7}, {"65536", 7}, {"601", 7}, {"x", 7}, {"1", 0}, {"3", 2}, {"600", 599}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        TempHome home;
        WriteFileAtomic(home.File("norvan.ini"),
                        std::string("[Norvan]\nMsgWinCloseAuto=1\nMsgWinTime=") + row.value + "\n");
        TSettings s;
        LoadSettingsFile(s, home.File("norvan.ini"), nullptr);
        PublishSettings(s);
        auto test = CreateTestByMethod(0);
        test->SetStatus(2, "", 0);
        Fire(test.get());
        ASSERT_EQ(OpenPopups().size(), 1u);
        QPointer<TMsgWindow> window = Popups().at(0);
        OpenPopups()[0]->Timer1Timer();
        if (row.label == 0) {
            Settle();
            EXPECT_FALSE(window);  // one second: closed at the first tick
        } else {
            ASSERT_TRUE(window);
            EXPECT_EQ(window->CountdownLabel->text().toStdString(),
                      "this window will be closed in " + std::to_string(row.label) + " sec");
        }
        for (TMsgForm* f : OpenPopups()) f->CloseBtnClick();
        Settle();
    }
}

// aplay alone on PATH, its default device ALSA's file plugin appending to a file at a paced rate.
class WakeUpWindow : public ::testing::Test {
protected:
    void SetUp() override {
        QtApp();
        if (!std::filesystem::exists("/usr/bin/aplay") || !std::filesystem::exists("/usr/bin/sox"))
            GTEST_SKIP() << "alsa-utils and sox are needed";
        const std::string bin = home_.File("bin");
        std::filesystem::create_directories(bin);
        std::filesystem::create_symlink("/usr/bin/aplay", bin + "/aplay");
        oldPath_ = std::getenv("PATH");
        oldHome_ = std::getenv("HOME") ? std::getenv("HOME") : "";
        setenv("PATH", bin.c_str(), 1);
        setenv("HOME", home_.Path().c_str(), 1);
        std::ofstream(home_.File(".asoundrc"))
            << "pcm.!default { type file; slave.pcm \"null\"; format \"raw\"; file \"| /bin/sleep 0.1; /bin/cat >> '"
            << Output() << "'\" }\n";
        sound_ = home_.File("alarm.wav");
        const std::string make = "/usr/bin/sox -n -r 8000 -c 1 -b 16 '" + sound_ + "' synth 0.1 sine 440";
        ASSERT_EQ(std::system(make.c_str()), 0);
        window_ = InstallWakeUpWindow();
    }
    void TearDown() override {
        delete window_.data();
        for (int i = 0; i < 200 && SoundPlaying(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!oldPath_.empty()) setenv("PATH", oldPath_.c_str(), 1);
        if (!oldHome_.empty()) setenv("HOME", oldHome_.c_str(), 1);
    }
    std::string Output() const { return home_.File("out.raw"); }
    uintmax_t OutputSize() const {
        std::error_code ec;
        const auto size = std::filesystem::file_size(Output(), ec);
        return ec ? 0 : size;
    }
    void Fire(TCustomTest* test) const {
        auto action = CreateActionByMethod(1);
        auto& sound = static_cast<TSoundAction&>(*action);
        sound.Rec.SoundFile = sound_;
        sound.Rec.WakeUp = 1;
        action->Execute(nullptr, test);
    }
    static bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return done();
    }
    TempHome home_;
    std::string oldPath_, oldHome_, sound_;
    QPointer<TWakeUpWindow> window_;
};

TEST_F(WakeUpWindow, EventsShareOneWindowAndOneLoopingSoundUntilStopped) {
    auto web = CreateTestByMethod(0);
    web->Title = "web";
    web->SetStatus(2, "", 0);
    auto db = CreateTestByMethod(1);
    db->Title = "db";
    db->SetStatus(8, "", 0);
    Fire(web.get());
    Fire(db.get());
    Fire(nullptr);  // a scheduled run
    ASSERT_TRUE(window_->isVisible());
    EXPECT_EQ(window_->windowTitle(), "WakeUp !");
    ASSERT_EQ(window_->EventList->topLevelItemCount(), 3);
    EXPECT_EQ(window_->EventList->topLevelItem(0)->text(1), "web");
    EXPECT_EQ(window_->EventList->topLevelItem(0)->text(2), "No answer");
    EXPECT_EQ(window_->EventList->topLevelItem(0)->text(3).toStdString(), web->GetShortMethodText());
    EXPECT_EQ(window_->EventList->topLevelItem(1)->text(1), "db");
    EXPECT_EQ(window_->EventList->topLevelItem(2)->text(1), "Action by schedule");
    EXPECT_EQ(window_->EventList->topLevelItem(2)->text(2), "");
    SaveShot(*window_, "wake_up_form");

    // One player loops: the output keeps growing, one file's worth (1600 bytes) per round.
    ASSERT_TRUE(SoundPlaying());
    ASSERT_TRUE(WaitFor([&] { return OutputSize() >= 3 * 1600; })) << OutputSize();
    // A plain "Play sound" does not cut the loop off, nor does it start.
    EXPECT_FALSE(PlaySoundFile(sound_));

    window_->StopBtn->click();
    EXPECT_EQ(window_->StopBtn->text(), "Close");
    EXPECT_TRUE(window_->isVisible());
    ASSERT_TRUE(WaitFor([] { return !SoundPlaying(); }));
    const auto stopped = OutputSize();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(OutputSize(), stopped) << "the sound goes on after Stop sound";
    // Further events only add rows; the sound does not start again.
    Fire(web.get());
    EXPECT_EQ(window_->EventList->topLevelItemCount(), 4);
    EXPECT_FALSE(SoundPlaying());
    window_->StopBtn->click();
    EXPECT_FALSE(window_->isVisible());

    // Shown again: a fresh list and the sound again.
    Fire(db.get());
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(window_->EventList->topLevelItemCount(), 1);
    EXPECT_EQ(window_->StopBtn->text(), "Stop sound");
    EXPECT_TRUE(SoundPlaying());
    // The program ends: the window goes and takes the sound with it.
    delete window_.data();
    EXPECT_TRUE(WaitFor([] { return !SoundPlaying(); }));
}

TEST_F(WakeUpWindow, WithoutWindowsNothingPlays) {
    delete window_.data();
    Fire(nullptr);
    EXPECT_FALSE(SoundPlaying());
    EXPECT_TRUE(WakeUpForm().Rows.empty() || !WakeUpForm().Visible);
}

}  // namespace

namespace nv::testing {
namespace {

// The program's window face installs both windows when it opens the main window.
TEST_F(MainWindowTest, TheProgramsWindowLetsTheActionsOpenPopupsAndTheWakeUpWindow) {
    SetMsgWindowFactory({});
    WakeUpForm().SetFace(nullptr);
    std::shared_ptr<void> handle = ui::MainWindowFace().OpenMainWindow(*form);
    TCustomTest& t = AddTest("gateway", 0);
    t.SetStatus(2, "", 0);
    CreateActionByMethod(0)->Execute(nullptr, &t);
    ASSERT_EQ(OpenPopups().size(), 1u);
    OpenPopups()[0]->CloseBtnClick();
    auto sound = CreateActionByMethod(1);
    static_cast<TSoundAction&>(*sound).Rec.WakeUp = 1;  // no file: the window without a sound
    sound->Execute(nullptr, &t);
    EXPECT_TRUE(WakeUpForm().Visible);
    EXPECT_EQ(WakeUpForm().Rows.size(), 1u);
    WakeUpForm().FormHide();
    handle.reset();
    SetMsgWindowFactory({});
    WakeUpForm().SetFace(nullptr);
}

// The numeric pager through the program's own window set-up: its window opens and keeps the error of a
// port that cannot be opened.
TEST_F(MainWindowTest, TheProgramsWindowLetsThePagerActionsShowTheirWindow) {
    SetPagerWindowFactory({});
    const TSettings saved = *Settings();
    TSettings s = saved;
    s.Misc.FixedPagingPort = "/nonexistent/ttyS9";
    s.Pagers.pgWaitFreeDevice = false;
    s.Pagers.pgCloseWindow = false;
    PublishSettings(s);
    std::shared_ptr<void> handle = ui::MainWindowFace().OpenMainWindow(*form);
    TCustomTest& t = AddTest("gateway", 0);
    CreateActionByMethod(7)->Execute(nullptr, &t);
    ASSERT_EQ(PagerForms().size(), 1u);
    TPPStatusForm* pager = PagerForms()[0];
    EXPECT_TRUE(pager->Visible);
    EXPECT_EQ(pager->Log.back(), "Error: Cannot open /nonexistent/ttyS9: No such file or directory");
    EXPECT_EQ(pager->Status, "Status: Idle");
    pager->CloseBtnClick();
    EXPECT_TRUE(PagerForms().empty());
    handle.reset();
    SetPagerWindowFactory({});
    PublishSettings(saved);
}

}  // namespace
}  // namespace nv::testing
