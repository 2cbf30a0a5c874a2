// Every window of the started monitor on a small screen, opened as a user opens it (real clicks on the
// menus of the window on a virtual X display): its frame lies inside the screen's available area and
// its OK, Cancel, Close and Help buttons are shown whole on it, at 800x600, 1024x768 and 1280x1024; a
// main window and a list manager whose saved placement came from a larger screen open inside it too;
// the report profiles window scrolls its panel at 800x600 only; a maximised first start at 800x600 without
// a window manager lies inside the screen.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/datetime.h"
#include "core/files/test_list_file.h"
#include "core/model/folders_list.h"
#include "core/model/test_classes.h"
#include "core/model/test_list.h"
#include "front/main_form/main_form.h"
#include "front/ui/main_window.h"
#include "front/ui/test_list_model.h"
#include "tests/front/startup/norvan_run.h"
#include "tests/support/x_input.h"
#include "widgets/screen_fit_scroll.h"

namespace {

using nvtest::Note;
using nvtest::WaitUntil;

std::string Text(const QRect& r) {
    std::ostringstream out;
    out << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    return out.str();
}

// A widget's rectangle in screen coordinates.
QRect GlobalRect(QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

// "inside" when the window's frame lies in its screen's available area and each of its shown OK, Cancel,
// Close and Help buttons is whole on it (not cut by the screen or by what holds it); else what is not.
std::string Reach(QWidget* window) {
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    std::string misfit;
    if (!area.contains(window->frameGeometry()))
        misfit += "frame " + Text(window->frameGeometry()) + " on " + Text(area) + "; ";
    static const std::set<QString> wanted = {"OK", "Cancel", "Close", "Help"};
    int buttons = 0;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (!wanted.count(b->text().remove('&')) || !b->isVisibleTo(window) || b->window() != window) continue;
        ++buttons;
        const QRect global(b->mapToGlobal(QPoint(0, 0)), b->size());
        if (!area.contains(global) || b->visibleRegion().boundingRect() != b->rect())
            misfit += b->text().remove('&').toStdString() + " " + Text(global) + " shown " +
                      Text(b->visibleRegion().boundingRect()) + "; ";
    }
    if (!buttons && qobject_cast<QDialog*>(window)) misfit += "no button; ";
    return misfit.empty() ? "inside" : misfit;
}

// Looks at a window once it is drawn, notes its reach under `label` and closes it.
void LookAndClose(const std::string& label, QWidget* window, const std::string& shot) {
    WaitUntil([] { return false; }, 400);  // placed, laid out and drawn
    Note(label, Reach(window));
    Note(label + ".title", window->windowTitle().toStdString());
    const QPoint off = window->frameGeometry().center() - QGuiApplication::primaryScreen()->availableGeometry().center();
    Note(label + ".centre", std::abs(off.x()) <= 1 && std::abs(off.y()) <= 1 ? "centred" : Text(window->frameGeometry()));
    if (!shot.empty()) nvtest::Screenshot(shot);
    if (auto* d = qobject_cast<QDialog*>(window)) d->reject();
    else window->close();
}

struct MenuWindow {
    const char* Menu;
    const char* Item;
    const char* Label;
};

// The windows of the menus, in the order they are opened; the selected test's editor first.
const std::vector<MenuWindow>& MenuWindows() {
    static const std::vector<MenuWindow> windows = {
        {"Test1", "Edit1", "test editor"},
        {"Options2", "Options1", "options"},
        {"Options2", "Schedules1", "schedules"},
        {"Options2", "Actionsprofiles1", "action profiles"},
        {"Options2", "Colorschemes1", "colour schemes"},
        {"Options2", "Mailprofiles1", "mail profiles"},
        {"Options2", "Reportprofiles1", "report profiles"},
        {"Options2", "Popupmenuprofiles1", "custom menus"},
        {"Options2", "Globalmacrovariables1", "macro variables"},
        {"Options2", "Operators1", "operators"},
        {"Options2", "Loginas1", "login"},
        {"Reports1", "ReportManager1", "report manager"},
        {"Reports1", "AutoGenerate1", "autogenerate"},
        {"Folder1", "FolderProperties1", "folder properties"},
        {"Monitoring1", "Pausemonitoring1", "pause"},
        {"View1", "Find1", "find"},
        {"View1", "Viewlog1", "log viewer"},
        {"Tools1", "LocalInfo1", "local info"},
        {"Tools1", "Trace1", "trace"},
        {"Tools1", "Telnet1", "telnet"},
        {"Tools1", "IPMonitor1", "ip monitor"},
        {"Tools1", "RSIStatus1", "rci status"},
        {"Help1", "About1", "about"},
    };
    return windows;
}

void SaveList(const std::string& file) {
    nv::TFoldersList folders;
    nv::TTestList tests;
    nv::NewTestList(folders, tests);
    auto t = std::make_unique<nv::TPingTest>();
    t->Title = "loopback";
    t->Disabled = true;
    t->Interval = 600.0 / nv::kSecsPerDay;
    t->Rec.Host = "127.0.0.1";
    tests.AddTest(std::move(t), false);
    nv::SaveTestListFile(file, folders, tests);
}

std::set<QWidget*> ShownWindows() {
    std::set<QWidget*> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !qobject_cast<QMenu*>(w) && w->windowType() != Qt::ToolTip) shown.insert(w);
    return shown;
}

}  // namespace

// Each window of the menus, opened with real clicks on a screen of each size, lies inside the screen
// with its buttons on it, and the dialogs whose place is kept for the run open centred on the screen of
// 1280x1024; pictures of them at 800x600 and 1024x768 with NORVANE_UI_SHOTS.
TEST(NorvanStartUnderX, EveryWindowOfTheMenusOpensInsideTheScreenWithItsButtons) {
    for (const char* screen : {"800x600x24", "1024x768x24", "1280x1024x24"}) {
        SCOPED_TRACE(screen);
        nvtest::VirtualDisplayForRuns display(screen);
        if (!display.Usable()) GTEST_SKIP() << "no xdotool or no virtual X display (Xvfb)";
        nvtest::TempHome home;
        const std::string list = home.File("one.nvl");
        SaveList(list);
        nvtest::NorvanWindowRun run = nvtest::XcbRunOfList(home, list);
        // Pictures of the two smaller screens.
        const std::string shots = std::string(screen).rfind("1280", 0) == 0 ? "" : "x" + std::string(screen).substr(0, std::string(screen).find('x')) + "-";
        run.OnMainWindow = [shots](nv::ui::TMainWindow& w, nvtest::ModalDriver& driver) {
            Note("active", nvtest::ActivateOnDisplay(w) ? "yes" : "no");
            Note("main", Reach(&w));
            QTableView& rows = w.HostList();
            for (int r = 0; r < w.ListModel().rowCount(); ++r)
                if (w.ListModel().TestAt(r)) {
                    nvtest::XClick(rows.viewport()->mapToGlobal(rows.visualRect(w.ListModel().index(r, 0)).center()));
                    Note("selected", WaitUntil([&rows, r] { return rows.currentIndex().row() == r; }, 5000) ? "yes" : "no");
                    break;
                }
            // The window being opened: a step left waiting by a window that was not modal serves the next.
            static std::string label, shot;
            for (const MenuWindow& m : MenuWindows()) {
                label = m.Label;
                shot = shots.empty() ? "" : shots + label;
                for (char& c : shot) c = c == ' ' ? '-' : c;
                // A modal window comes to the driver's step; a window beside the main one is looked for.
                const std::set<QWidget*> before = ShownWindows();
                if (driver.Done()) driver.Then([](QWidget* d) { LookAndClose(label, d, shot); });
                nvtest::ActivateOnDisplay(w);
                if (!nvtest::ClickMenuItem(*w.menuBar(), m.Menu, m.Item)) {
                    Note(label, "<no menu item>");
                    continue;
                }
                QWidget* opened = nullptr;
                WaitUntil([&] {
                    for (QWidget* s : ShownWindows())
                        if (!before.count(s) && s != QApplication::activeModalWidget()) opened = s;
                    return opened || (driver.Done() && !QApplication::activeModalWidget());
                }, 10000);
                if (opened && !QApplication::activeModalWidget()) LookAndClose(label, opened, shot);
                WaitUntil([] { return QApplication::activeModalWidget() == nullptr; }, 20000);
                WaitUntil([] { return false; }, 100);
            }
            nv::MainForm()->SetModified(false);
        };
        const bool ended = run.Run({});
        for (const auto& [key, value] : run.Notes) std::cout << key << "\t" << value << "\n";
        ASSERT_TRUE(ended);
        EXPECT_EQ(run.Note("active"), "yes");
        EXPECT_EQ(run.Note("main"), "inside");
        EXPECT_EQ(run.Note("selected"), "yes");
        for (const MenuWindow& m : MenuWindows())
            EXPECT_EQ(run.Note(m.Label), "inside") << m.Label << " (" << run.Note(std::string(m.Label) + ".title") << ")";
        // The dialogs whose place is kept for the run open centred on the screen the first time, where
        // the screen has room for them.
        if (std::string(screen).rfind("1280", 0) == 0) {
            for (const char* kept : {"test editor", "options", "schedules", "action profiles", "colour schemes", "mail profiles",
                                     "report profiles", "custom menus", "macro variables", "operators", "folder properties"})
                EXPECT_EQ(run.Note(std::string(kept) + ".centre"), "centred") << kept;
        }
        EXPECT_EQ(run.Note("modal.unexpected"), "") << run.Note("modal.unexpectedTexts");
    }
}

// A main window and a list manager whose placement was saved on a screen of 1900x1200 pixels (at
// 1500,900) open inside a 1024x768 screen with their whole frame.
TEST(NorvanStartUnderX, APlacementSavedOnALargerScreenOpensInsideTheScreen) {
    nvtest::VirtualDisplayForRuns display("1024x768x24");
    if (!display.Usable()) GTEST_SKIP() << "no xdotool or no virtual X display (Xvfb)";
    nvtest::TempHome home;
    nvtest::PrepareHome(home, {{"Environ", "WinStatusMode", "2"},
                               {"Misc", "PromptBeforeExit", "0"},
                               {"Placement", "Left", "1500"},
                               {"Placement", "Top", "900"},
                               {"Placement", "Width", "1900"},
                               {"Placement", "Height", "1200"},
                               {"Placement", "State", "2"}});
    std::ofstream(home.File("NVL_Mgr.ini")) << "[Placement]\nLeft=1500\nTop=900\nWidth=1900\nHeight=1200\n";
    nvtest::NorvanWindowRun run(home);
    run.Platform = "xcb";
    run.OnMainWindow = [](nv::ui::TMainWindow& w, nvtest::ModalDriver&) {
        WaitUntil([] { return false; }, 400);
        Note("main", Reach(&w));
        Note("main.frame", Text(w.frameGeometry()));
        nvtest::Screenshot("x1024-saved-placement-main");
    };
    ASSERT_TRUE(run.Run({}));
    std::cout << "main frame " << run.Note("main.frame") << "\n";
    EXPECT_EQ(run.Note("main"), "inside");

    nvtest::NorvanWindowRun manager(home);
    manager.Platform = "xcb";
    manager.OnListManager = [](QWidget& w, nvtest::ModalDriver&) {
        WaitUntil([] { return false; }, 400);
        Note("manager", Reach(&w));
        Note("manager.frame", Text(w.frameGeometry()));
    };
    ASSERT_TRUE(manager.Run({"/nvlmanager"}));
    std::cout << "list manager frame " << manager.Note("manager.frame") << "\n";
    EXPECT_EQ(manager.Note("manager"), "inside");
}

// "/maximized" on a new program folder (no placement saved) on a screen of 800x600 without a window
// manager, which leaves a maximised window at its own size: that size was fitted to the screen before
// the window showed, as at every other start. The window's place and size as the X server holds them
// (xwininfo) lie on the screen, and so do the list with its scroll bar's edge and the status bar.
TEST(NorvanStartUnderX, AMaximisedFirstStartOnASmallScreenOpensInsideIt) {
    nvtest::VirtualDisplayForRuns display("800x600x24");
    if (!display.Usable()) GTEST_SKIP() << "no xdotool or no virtual X display (Xvfb)";
    nvtest::TempHome home;
    nvtest::PrepareHome(home, {{"Misc", "PromptBeforeExit", "0"}});
    nvtest::NorvanWindowRun run(home);
    run.Platform = "xcb";
    run.OnMainWindow = [](nv::ui::TMainWindow& w, nvtest::ModalDriver&) {
        WaitUntil([] { return false; }, 600);
        Note("maximized", w.isMaximized() ? "yes" : "no");
        Note("main", Reach(&w));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        Note("list", screen.contains(GlobalRect(&w.HostList())) ? "on screen" : Text(GlobalRect(&w.HostList())));
        Note("status bar", screen.contains(GlobalRect(w.statusBar())) ? "on screen" : Text(GlobalRect(w.statusBar())));
        std::string x = nvtest::RunTool("xwininfo -id " + std::to_string(w.winId()) +
                                        " | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} /Width:/ {wd=$2}"
                                        " /Height:/ {h=$2} END {printf \"%s %s %s %s\", x, y, wd, h}'");
        Note("x", x);
        nvtest::Screenshot("x800-maximized-first-start");
    };
    ASSERT_TRUE(run.Run({"/maximized"}));
    std::cout << "main window as the X server holds it: " << run.Note("x") << "\n";
    EXPECT_EQ(run.Note("maximized"), "yes");
    EXPECT_EQ(run.Note("main"), "inside");
    EXPECT_EQ(run.Note("list"), "on screen");
    EXPECT_EQ(run.Note("status bar"), "on screen");
    std::istringstream x(run.Note("x"));
    int left = -1, top = -1, width = 0, height = 0;
    ASSERT_TRUE(x >> left >> top >> width >> height) << run.Note("x");
    EXPECT_GE(left, 0);
    EXPECT_GE(top, 0);
    EXPECT_LE(left + width, 800);
    EXPECT_LE(top + height, 600);
}

namespace {

// The whole bytes of a file ("" when missing).
std::string Bytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

}  // namespace

// The report profiles window, opened from the Options menu with real clicks (a first profile added with
// New). On a screen of 800x600 it lies inside the screen with OK, Cancel and Help whole, and its
// profile's panel scrolls sideways: clicks on the scroll bar bring the field list (its right column)
// whole into view, where a click and Space change a field's check; a click on Cancel then closes the
// window and leaves the profile file as it was. On a screen of 1024x768 nothing scrolls and the field
// list is whole from the start.
TEST(NorvanStartUnderX, TheReportProfilesWindowScrollsItsPanelOnlyOnAScreenTooSmallForIt) {
    for (const std::string screen : {"800x600", "1024x768"}) {
        SCOPED_TRACE(screen);
        nvtest::VirtualDisplayForRuns display(screen + "x24");
        if (!display.Usable()) GTEST_SKIP() << "no xdotool or no virtual X display (Xvfb)";
        nvtest::TempHome home;
        const std::string list = home.File("one.nvl");
        SaveList(list);
        nvtest::NorvanWindowRun run = nvtest::XcbRunOfList(home, list);
        const std::string profiles = Bytes(home.File("RepPList.lst"));
        const std::string shot = "x" + screen + "-report-profiles";
        run.OnMainWindow = [shot](nv::ui::TMainWindow& w, nvtest::ModalDriver& driver) {
            driver.Then([shot](QWidget* d) {
                WaitUntil([] { return false; }, 400);  // placed, laid out and drawn
                Note("reach", Reach(d));
                Note("size", std::to_string(d->width()) + "x" + std::to_string(d->height()));
                auto* scroll = d->findChild<nv::TScreenFitScroll*>();
                auto* fields = d->findChild<QListWidget*>("FieldsList");
                auto* cancel = d->findChild<QPushButton*>("CancelBtn");
                auto* add = d->findChild<QPushButton*>("NewBtn");
                // The program folder has no report profile yet: New, and its name typed in.
                if (add && fields && fields->count() == 0) {
                    // The name box runs its own event loop inside the click's handling (and inside this
                    // step, which the driver's timer does not enter again): a timer of its own answers it.
                    QTimer answer;
                    answer.setInterval(50);
                    QObject::connect(&answer, &QTimer::timeout, [&answer, d] {
                        QWidget* box = QApplication::activeModalWidget();
                        if (!box || box == d || !box->isVisible()) return;
                        answer.stop();
                        Note("name.box", box->windowTitle().toStdString() + (nvtest::ActivateOnDisplay(*box) ? "" : " (not active)"));
                        nvtest::RunTool("timeout 10 xdotool type --delay 50 Daily");
                        nvtest::XKey("Return");
                    });
                    answer.start();
                    nvtest::XClick(add->mapToGlobal(add->rect().center()));
                    WaitUntil([fields] { return fields->count() > 0 && fields->isEnabled(); }, 10000);
                    WaitUntil([] { return false; }, 300);
                }
                nvtest::Screenshot(shot);
                if (!scroll || !fields || !cancel || fields->count() == 0) {
                    Note("controls", "missing");
                    static_cast<QDialog*>(d)->reject();
                    return;
                }
                Note("yields", scroll->Yields() ? "yes" : "no");
                QScrollBar* bar = scroll->horizontalScrollBar();
                Note("bars", std::string(bar->isVisible() ? "across" : "") + (scroll->verticalScrollBar()->isVisible() ? "down" : ""));
                const auto fieldsShown = [scroll, fields] {
                    const QRect in(fields->mapTo(scroll->viewport(), QPoint(0, 0)), fields->size());
                    return scroll->viewport()->rect().contains(in) ? "whole" : "cut";
                };
                Note("fields", fieldsShown());
                // A click on the bar's groove right of its handle moves a page on, as often as it takes.
                for (int i = 0; i < 10 && bar->isVisible() && bar->value() < bar->maximum(); ++i) {
                    nvtest::XClick(bar->mapToGlobal(QPoint(bar->width() - bar->height() * 3 / 2, bar->height() / 2)));
                    WaitUntil([] { return false; }, 150);
                }
                Note("fields.scrolled", fieldsShown());
                nvtest::Screenshot(shot + "-scrolled");
                const Qt::CheckState was = fields->item(0)->checkState();
                nvtest::XClick(fields->viewport()->mapToGlobal(fields->visualItemRect(fields->item(0)).center()));
                WaitUntil([] { return false; }, 150);
                nvtest::XKey("space");
                Note("field.changed", WaitUntil([fields, was] { return fields->item(0)->checkState() != was; }, 3000) ? "yes" : "no");
                Note("cancel", Reach(d));
                nvtest::XClick(cancel->mapToGlobal(cancel->rect().center()));
                Note("closed", WaitUntil([d] { return !d->isVisible(); }, 5000) ? "yes" : "no");
            });
            nvtest::ActivateOnDisplay(w);
            Note("menu", nvtest::ClickMenuItem(*w.menuBar(), "Options2", "Reportprofiles1") ? "yes" : "no");
            WaitUntil([&driver] { return driver.Done() && !QApplication::activeModalWidget(); }, 60000);
            nv::MainForm()->SetModified(false);
        };
        const bool ended = run.Run({});
        for (const auto& [key, value] : run.Notes) std::cout << key << "\t" << value << "\n";
        ASSERT_TRUE(ended);
        EXPECT_EQ(run.Note("menu"), "yes");
        EXPECT_EQ(run.Note("reach"), "inside");
        EXPECT_EQ(run.Note("controls"), "<none>");
        const bool small = screen == "800x600";
        EXPECT_EQ(run.Note("yields"), small ? "yes" : "no");
        EXPECT_EQ(run.Note("bars"), small ? "across" : "");
        EXPECT_EQ(run.Note("fields"), small ? "cut" : "whole");
        EXPECT_EQ(run.Note("fields.scrolled"), "whole");
        EXPECT_EQ(run.Note("field.changed"), "yes");
        EXPECT_EQ(run.Note("cancel"), "inside");
        EXPECT_EQ(run.Note("closed"), "yes");
        EXPECT_EQ(Bytes(home.File("RepPList.lst")), profiles);
        EXPECT_EQ(run.Note("modal.unexpected"), "") << run.Note("modal.unexpectedTexts");
    }
}
