// The sizes of the started monitor's windows on a virtual X display, driven with real clicks and keys: a
// test whose reply is long leaves the main window, its folder tree and its list where they were, so a
// double click on the row opens the test; the test properties dialog of every method fits the screen
// with its OK and Cancel buttons on it, its page warning wrapped inside it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QToolButton>
#include <iostream>
#include <sstream>
#include <string>

#include "core/base/datetime.h"
#include "core/files/test_list_file.h"
#include "core/model/folders_list.h"
#include "core/model/test_classes.h"
#include "core/model/test_list.h"
#include "dialogs/test_properties/norvan_dlg.h"
#include "front/main_form/main_form.h"
#include "front/ui/folder_tree_view.h"
#include "front/ui/info_pane.h"
#include "front/ui/main_window.h"
#include "front/ui/test_list_model.h"
#include "tests/front/startup/norvan_run.h"
#include "tests/support/x_input.h"

namespace {

using nvtest::Note;
using nvtest::WaitUntil;

QPoint Centre(QWidget* w) { return w->mapToGlobal(w->rect().center()); }

std::string Size(const QWidget& w) { return std::to_string(w.width()) + "x" + std::to_string(w.height()); }

// The row of the list's test of that title (-1 when there is none).
int RowOf(nv::ui::TMainWindow& w, const std::string& title) {
    for (int r = 0; r < w.ListModel().rowCount(); ++r)
        if (const nv::TCustomTest* t = w.ListModel().TestAt(r); t && t->Title == title) return r;
    return -1;
}

QPoint RowCentre(nv::ui::TMainWindow& w, int row) {
    QTableView& list = w.HostList();
    return list.viewport()->mapToGlobal(list.visualRect(w.ListModel().index(row, 0)).center());
}

// Whether the rectangle (in screen coordinates) lies on the screen.
bool OnScreen(const QRect& r) { return QGuiApplication::primaryScreen()->geometry().contains(r); }

QRect GlobalRect(QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

// Where a button is: "on screen" when it is shown and wholly on the screen, else its rectangle.
std::string Placed(QWidget* b) {
    if (!b) return "<none>";
    const QRect r = GlobalRect(b);
    if (b->isVisible() && OnScreen(r)) return "on screen";
    std::ostringstream out;
    out << (b->isVisible() ? "" : "hidden ") << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    return out.str();
}

// A reply of a database test at a silent server, made 300 characters long.
std::string LongReply() {
    std::string reply =
        "Error: [unixODBC]connection to server at \"db-reports.example.internal\" (192.0.2.10), port 5432 failed: "
        "timeout expired";
    while (reply.size() < 300) reply += " (connection to server at \"192.0.2.10\", port 5432 failed: timeout expired)";
    return reply.substr(0, 300);
}

void SaveList(const std::string& file) {
    nv::TFoldersList folders;
    nv::TTestList tests;
    nv::NewTestList(folders, tests);
    for (const char* title : {"alpha", "long", "omega"}) {
        auto t = std::make_unique<nv::TPingTest>();
        t->Title = title;
        t->Disabled = true;
        t->Interval = 600.0 / nv::kSecsPerDay;
        t->Rec.Host = "127.0.0.1";
        tests.AddTest(std::move(t), false);
    }
    nv::SaveTestListFile(file, folders, tests);
}

}  // namespace

// On a 1280x1024 screen: selecting a test whose reply is 300 characters long changes neither the main
// window's width, nor its folder tree's, nor where the list's rows are; the info pane holds the reply and
// cuts it; a double click on the row opens the test.
TEST(NorvanStartUnderX, ALongReplyLeavesTheWindowsSizeAloneAndADoubleClickOpensItsTest) {
    nvtest::VirtualDisplayForRuns display("1280x1024x24");
    if (!display.Usable()) GTEST_SKIP() << "no xdotool or no virtual X display (Xvfb)";
    nvtest::TempHome home;
    const std::string list = home.File("replies.nvl");
    SaveList(list);
    nvtest::NorvanWindowRun run = nvtest::XcbRunOfList(home, list);
    run.OnMainWindow = [](nv::ui::TMainWindow& w, nvtest::ModalDriver& driver) {
        Note("active", nvtest::ActivateOnDisplay(w) ? "yes" : "no");
        // The replies the tests' last runs left (monitoring is off: nothing replaces them).
        for (int r = 0; r < w.ListModel().rowCount(); ++r)
            if (nv::TCustomTest* t = w.ListModel().TestAt(r)) {
                t->Reply = t->Title == "long" ? LongReply() : "Reply from 127.0.0.1: 1 ms";
                t->LastReply = t->Reply;
                nv::MainForm()->TestUpdated(*t);
            }
        nv::MainForm()->SetModified(false);  // as after a run: no save question at the close
        const int shortRow = RowOf(w, "alpha");
        const int longRow = RowOf(w, "long");
        if (shortRow < 0 || longRow < 0) return Note("rows", "<missing>");
        nvtest::XClick(RowCentre(w, shortRow));
        WaitUntil([&w, shortRow] { return w.HostList().currentIndex().row() == shortRow; }, 5000);
        WaitUntil([] { return false; }, 500);
        const QPoint rowBefore = RowCentre(w, longRow);
        const auto sizes = [&w] {
            return Size(w) + " tree " + std::to_string(w.FoldersTree().width()) + " info " +
                   std::to_string(w.InfoPane().width());
        };
        Note("before", sizes());
        nvtest::Screenshot("long-reply-before");

        // A double click on the row of the long reply: its first click selects the test (the info pane
        // shows the reply), its second lands where the row was and opens the test.
        driver.Then([&w, longRow](QWidget* d) {
            auto* dialog = qobject_cast<nv::dialogs::TNorvanDlg*>(d);
            auto* title = d->findChild<QComboBox*>("HostTitleEd");
            Note("opened", dialog && title ? title->currentText().toStdString() : d->windowTitle().toStdString());
            Note("selected", w.HostList().currentIndex().row() == longRow ? "long" : "<other>");
            d->close();
        });
        nvtest::XClick(rowBefore, 2);
        WaitUntil([&driver] { return driver.Done(); }, 5000);
        WaitUntil([] { return QApplication::activeModalWidget() == nullptr; }, 10000);
        WaitUntil([] { return false; }, 800);  // any growth of the window laid out and drawn
        Note("after", sizes());
        Note("rowMoved", std::to_string((RowCentre(w, longRow) - rowBefore).manhattanLength()));
        Note("infoReply", w.InfoPane().Text("infoReply").toStdString());
        auto* replyLabel = w.InfoPane().findChild<QLabel*>("infoReply");
        Note("infoReply.inPane",
             replyLabel && w.InfoPane().rect().contains(QRect(replyLabel->mapTo(&w.InfoPane(), QPoint(0, 0)),
                                                              replyLabel->size()))
                 ? "yes"
                 : "no");
        nvtest::Screenshot("long-reply-after");
    };
    const bool ended = run.Run({});
    for (const auto& [key, value] : run.Notes) std::cout << key << "\t" << value << "\n";
    ASSERT_TRUE(ended);
    EXPECT_EQ(run.Note("active"), "yes");
    EXPECT_NE(run.Note("before"), "<none>");
    EXPECT_EQ(run.Note("after"), run.Note("before"));
    EXPECT_EQ(run.Note("rowMoved"), "0");
    EXPECT_EQ(run.Note("infoReply"), LongReply());
    EXPECT_EQ(run.Note("infoReply.inPane"), "yes");
    EXPECT_EQ(run.Note("opened"), "long");
    EXPECT_EQ(run.Note("selected"), "long");
    EXPECT_EQ(run.Note("modal.unexpected"), "") << run.Note("modal.unexpectedTexts");
}

// The new test dialog, opened with a real click on the Add button, on a screen of each size: the method
// "Performance Counter", chosen with real clicks and keys, shows its warning inside the dialog, which
// fits the screen with OK and Cancel on it; then every method in turn (the dialog does not shrink back
// after a wide page, so the order matters) fits too; Cancel is clicked where it is.
TEST(NorvanStartUnderX, TheTestDialogOfEveryMethodFitsTheScreenWithOkAndCancelOnIt) {
    for (const char* screen : {"1280x1024x24", "1024x768x24"}) {
        SCOPED_TRACE(screen);
        nvtest::VirtualDisplayForRuns display(screen);
        if (!display.Usable()) GTEST_SKIP() << "no xdotool or no virtual X display (Xvfb)";
        nvtest::TempHome home;
        nvtest::PrepareHome(home, {{"Misc", "PromptBeforeExit", "0"}});
        nvtest::NorvanWindowRun run(home);
        run.Platform = "xcb";
        const std::string shot = std::string(screen).substr(0, std::string(screen).rfind('x'));
        run.OnMainWindow = [shot](nv::ui::TMainWindow& w, nvtest::ModalDriver& driver) {
            Note("active", nvtest::ActivateOnDisplay(w) ? "yes" : "no");
            auto* add = w.findChild<QToolButton*>("AddBtn");
            if (!add) return Note("dialog", "<no Add button>");
            driver.Then([shot](QWidget* d) {
                auto* dialog = qobject_cast<nv::dialogs::TNorvanDlg*>(d);
                if (!dialog) return Note("dialog", d->windowTitle().toStdString());
                Note("dialog", "test properties");
                nvtest::ActivateOnDisplay(*dialog);
                Note("first", dialog->findChild<QComboBox*>("TestMethodRadio")->currentText().toStdString() + " " +
                                  Size(*dialog));
                auto* methods = dialog->findChild<QComboBox*>("TestMethodRadio");
                nvtest::XClick(Centre(methods));
                WaitUntil([methods] { return methods->view()->isVisible(); }, 3000);
                WaitUntil([] { return false; }, 300);
                nvtest::RunTool("timeout 10 xdotool type --delay 40 'Performance'");
                nvtest::XKey("Return");
                WaitUntil([dialog] { return dialog->SelectedMethod() == 31; }, 3000);
                WaitUntil([] { return false; }, 500);
                Note("perf.method", methods->currentText().toStdString());
                auto* warning = dialog->findChild<QWidget*>("WarnMemo");
                Note("perf.warning", warning && warning->isVisible() ? "shown" : "<not shown>");
                Note("perf.warningInside",
                     warning && dialog->rect().contains(QRect(warning->mapTo(dialog, QPoint(0, 0)), warning->size()))
                         ? "yes"
                         : "no");
                Note("perf.warningWhole",
                     warning && warning->height() >= warning->heightForWidth(warning->width()) ? "yes" : "no");
                Note("perf.size", Size(*dialog));
                Note("perf.dialog", OnScreen(dialog->frameGeometry()) ? "on screen" : "off screen");
                Note("perf.ok", Placed(dialog->OkButton()));
                nvtest::Screenshot("perf-counter-" + shot);

                // Every method, in the list's order.
                std::string misfits;
                int widest = 0, tallest = 0;
                for (int m = 0; m < methods->count(); ++m) {
                    methods->setCurrentIndex(m);
                    WaitUntil([] { return false; }, 120);
                    widest = std::max(widest, dialog->width());
                    tallest = std::max(tallest, dialog->height());
                    const std::string ok = Placed(dialog->OkButton()), cancel = Placed(dialog->CancelButton());
                    if (!OnScreen(dialog->frameGeometry()) || ok != "on screen" || cancel != "on screen")
                        misfits += methods->itemText(m).toStdString() + " " + Size(*dialog) + " OK " + ok +
                                   " Cancel " + cancel + "; ";
                }
                Note("misfits", misfits);
                methods->setCurrentIndex(0);
                WaitUntil([] { return false; }, 300);
                nvtest::Screenshot("ping-" + shot);
                nvtest::XClick(Centre(dialog->CancelButton()));
                Note("cancelled", WaitUntil([dialog] { return !dialog->isVisible(); }, 5000) ? "yes" : "no");
                if (dialog->isVisible()) dialog->reject();  // Cancel was not where it could be clicked
            });
            nvtest::XClick(Centre(add));
            WaitUntil([&driver] { return driver.Done(); }, 20000);
            WaitUntil([] { return QApplication::activeModalWidget() == nullptr; }, 60000);
        };
        const bool ended = run.Run({});
        for (const auto& [key, value] : run.Notes) std::cout << key << "\t" << value << "\n";
        ASSERT_TRUE(ended);
        EXPECT_EQ(run.Note("active"), "yes");
        EXPECT_EQ(run.Note("dialog"), "test properties");
        EXPECT_EQ(run.Note("perf.method"), "Performance Counter");
        EXPECT_EQ(run.Note("perf.warning"), "shown");
        EXPECT_EQ(run.Note("perf.warningInside"), "yes");
        EXPECT_EQ(run.Note("perf.warningWhole"), "yes");
        EXPECT_EQ(run.Note("perf.dialog"), "on screen");
        EXPECT_EQ(run.Note("perf.ok"), "on screen");
        EXPECT_EQ(run.Note("misfits"), "");
        EXPECT_EQ(run.Note("cancelled"), "yes");
        EXPECT_EQ(run.Note("modal.unexpected"), "") << run.Note("modal.unexpectedTexts");
    }
}
