// Save in the options dialog of the running monitor applies at once what the Preferences page says of
// the main window: stay-on-top, the tray icon's animation while monitoring runs, and the tray icon on or
// off; on a real X display (a virtual one started by the test) the window system sees the window kept
// above the others.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCheckBox>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <filesystem>

#include "front/ui/main_menu.h"
#include "front/ui/main_window.h"
#include "tests/front/startup/norvan_run.h"
#include "tests/support/qt_app.h"
#include "tests/support/virtual_display.h"

namespace {

using nvtest::Note;
using nvtest::VirtualDisplay;

struct TWindowOptions {
    bool OnTop, Animate, Tray;
};

// In the child: the options dialog opened from the menu, the three boxes of its Preferences page set
// and saved.
void SaveWindowOptions(nv::ui::TMainWindow& w, nvtest::ModalDriver& driver, TWindowOptions o, const char* shot) {
    driver.Then([=](QWidget* dialog) {
        dialog->findChild<QCheckBox*>("AlwaysTopChk")->setChecked(o.OnTop);
        dialog->findChild<QCheckBox*>("AnimateIconChk")->setChecked(o.Animate);
        dialog->findChild<QCheckBox*>("MinToTrayChk")->setChecked(o.Tray);
        if (shot) nvtest::SaveShot(*dialog, shot);
        QTimer::singleShot(0, dialog->findChild<QPushButton*>("FinishBtn"), &QPushButton::click);
    });
    nv::ui::FindMenuItem(*w.menuBar(), "Options1")->trigger();
    nvtest::WaitUntil([&] { return driver.Done(); }, 5000);
    nvtest::WaitUntil([&] { return w.isVisible(); }, 2000);
}

std::string State(nv::ui::TMainWindow& w) {
    return std::string(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint) ? "top" : "normal") +
           (w.TrayAnimating() ? ",animating" : ",still") + (w.TrayIconActive() ? ",tray" : ",notray") +
           (w.isVisible() ? ",shown" : ",hidden");
}

TEST(NorvanStart, SaveAppliesStayOnTopTrayAnimationAndTrayIconAtOnce) {
    nvtest::TempHome home;
    nvtest::PrepareHome(home, {{"Environ", "StayFormTop", "0"}, {"Environ", "AnimateIcon", "1"},
                               {"Environ", "MinToTray", "1"}, {"Environ", "StartStopMode", "0"},
                               {"SMTP", "SMTPServer", "mail.example.org"}});
    nvtest::NorvanWindowRun run(home);
    run.OnMainWindow = [&](nv::ui::TMainWindow& w, nvtest::ModalDriver& driver) {
        Note("start", State(w));
        SaveWindowOptions(w, driver, {true, false, true}, "options_preferences_on_top");
        Note("onTop", State(w));
        nvtest::SaveShot(w, "main_window_on_top");
        SaveWindowOptions(w, driver, {false, true, false}, nullptr);
        Note("noTray", State(w));
        SaveWindowOptions(w, driver, {false, true, true}, nullptr);
        Note("back", State(w));
        // Stopped monitoring: the icon rests whatever the box says.
        nv::ui::FindMenuItem(*w.menuBar(), "StopMonitoring1")->trigger();
        SaveWindowOptions(w, driver, {false, true, true}, nullptr);
        Note("stopped", State(w));
    };
    ASSERT_TRUE(run.Run({}));
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Note("start"), "normal,animating,tray,shown");
    EXPECT_EQ(run.Note("onTop"), "top,still,tray,shown");
    EXPECT_EQ(run.Note("noTray"), "normal,still,notray,shown");
    EXPECT_EQ(run.Note("back"), "normal,animating,tray,shown");
    EXPECT_EQ(run.Note("stopped"), "normal,still,tray,shown");
    EXPECT_EQ(run.Note("modal.unexpected"), "") << run.Note("modal.unexpectedTexts");
}

// In the child: the window's _NET_WM_STATE as the window system holds it (of the native window the
// window has now: a change of its flags may give it a new one).
std::string WmState(nv::ui::TMainWindow& w) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start("xprop", {"-id", QString::number(w.windowHandle()->winId()), "_NET_WM_STATE"});
    p.waitForFinished(5000);
    return p.readAllStandardOutput().trimmed().toStdString();
}

TEST(NorvanStartUnderX, TheWindowSystemSeesTheWindowKeptAboveAfterSave) {
    if (!std::filesystem::exists("/usr/bin/xprop")) GTEST_SKIP() << "xprop missing";
    nvtest::VirtualDisplay display;
    if (display.Name().empty()) GTEST_SKIP() << "no virtual X display (Xvfb)";
    const char* old = std::getenv("DISPLAY");
    const std::string saved = old ? old : "";
    ::setenv("DISPLAY", display.Name().c_str(), 1);
    nvtest::TempHome home;
    nvtest::PrepareHome(home, {{"Environ", "StayFormTop", "0"}, {"SMTP", "SMTPServer", "mail.example.org"}});
    nvtest::NorvanWindowRun run(home);
    run.Platform = "xcb";
    run.OnMainWindow = [&](nv::ui::TMainWindow& w, nvtest::ModalDriver& driver) {
        nvtest::WaitUntil([&] { return w.isVisible(); }, 3000);
        Note("start", WmState(w));
        SaveWindowOptions(w, driver, {true, true, true}, nullptr);
        nvtest::WaitUntil([&] { return WmState(w).find("_NET_WM_STATE_ABOVE") != std::string::npos; }, 3000);
        Note("onTop", WmState(w));
        SaveWindowOptions(w, driver, {false, true, true}, nullptr);
        nvtest::WaitUntil([&] { return WmState(w).find("_NET_WM_STATE_ABOVE") == std::string::npos; }, 3000);
        Note("normal", WmState(w));
    };
    const bool ended = run.Run({});
    if (old) ::setenv("DISPLAY", saved.c_str(), 1);
    else ::unsetenv("DISPLAY");
    ASSERT_TRUE(ended);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Note("start").find("_NET_WM_STATE_ABOVE"), std::string::npos) << run.Note("start");
    EXPECT_NE(run.Note("onTop").find("_NET_WM_STATE_ABOVE"), std::string::npos) << run.Note("onTop");
    EXPECT_EQ(run.Note("normal").find("_NET_WM_STATE_ABOVE"), std::string::npos) << run.Note("normal");
    EXPECT_EQ(run.Note("modal.unexpected"), "") << run.Note("modal.unexpectedTexts");
}

}  // namespace
