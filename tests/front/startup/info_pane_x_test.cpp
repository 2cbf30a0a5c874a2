// The info pane of the started monitor on a virtual X display, driven with real clicks and keys: a test
// that has run (three runs of a program test, and a test of 199 runs over twelve days read from the
// list file) shows every value of its Statistics, and every other value the program formats, whole
// beside its caption, in the window's default size on a large screen and on a 1024x768 one.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QScreen>
#include <QTableView>
#include <QToolButton>
#include <iostream>
#include <string>

#include "core/base/datetime.h"
#include "core/files/test_list_file.h"
#include "core/model/folders_list.h"
#include "core/model/test_classes.h"
#include "core/model/test_list.h"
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

int RowOf(nv::ui::TMainWindow& w, const std::string& title) {
    for (int r = 0; r < w.ListModel().rowCount(); ++r)
        if (const nv::TCustomTest* t = w.ListModel().TestAt(r); t && t->Title == title) return r;
    return -1;
}

void ClickRow(nv::ui::TMainWindow& w, int row) {
    QTableView& list = w.HostList();
    nvtest::XClick(list.viewport()->mapToGlobal(list.visualRect(w.ListModel().index(row, 0)).center()));
    WaitUntil([&list, row] { return list.currentIndex().row() == row; }, 5000);
    WaitUntil([] { return false; }, 400);  // the pane refilled and laid out
}

// The values of a group that are not shown whole: "name 'text' width<needed" for each, joined by "; ".
// A value is whole when it is shown, lies inside its group and the pane (which clip it) and is at least as
// wide as its text.
std::string Narrow(nv::ui::TInfoPane& pane, const char* group) {
    auto* g = pane.findChild<QGroupBox*>(group);
    if (!g || !g->isVisible()) return std::string("<") + group + " not shown>";
    std::string narrow;
    for (QLabel* label : g->findChildren<QLabel*>()) {
        if (label->objectName().isEmpty() || label->text().isEmpty()) continue;  // captions, empty values
        const int needed = label->fontMetrics().horizontalAdvance(label->text());
        const QRect inPane(label->mapTo(&pane, QPoint(0, 0)), label->size());
        const QRect inGroup(label->mapTo(g, QPoint(0, 0)), label->size());
        if (label->isVisible() && label->contentsRect().width() >= needed && pane.rect().contains(inPane) &&
            g->contentsRect().contains(inGroup))
            continue;
        narrow += label->objectName().toStdString() + " '" + label->text().toStdString() + "' " +
                  std::to_string(label->contentsRect().width()) + "<" + std::to_string(needed) + "; ";
    }
    return narrow;
}

std::string Size(const QWidget& w) { return std::to_string(w.width()) + "x" + std::to_string(w.height()); }

// A list of a program test that has not run yet and a ping test with the statistics of 199 runs.
void SaveList(const std::string& file) {
    nv::TFoldersList folders;
    nv::TTestList tests;
    nv::NewTestList(folders, tests);
    auto program = std::make_unique<nv::TExternalProgTest>();
    program->Title = "program";
    program->Interval = 600.0 / nv::kSecsPerDay;
    program->Rec.CommandLine = "/bin/true";
    tests.AddTest(std::move(program), false);
    auto ping = std::make_unique<nv::TPingTest>();
    ping->Title = "ping";
    ping->Disabled = true;  // monitoring leaves its 199 runs alone
    ping->Interval = 600.0 / nv::kSecsPerDay;
    ping->Rec.Host = "127.0.0.1";
    ping->Reply = "12 ms";
    ping->LastReply = "Connection timed out";  // an error reply of ordinary length
    ping->LastTestTime = ping->StatusChangedTime = nv::EncodeDate(2024, 11, 28) + nv::EncodeTime(23, 58, 47);
    ping->TestsCount = 199;
    ping->PassedCount = 153;
    ping->FailedCount = 41;
    ping->UnknownCount = 5;
    ping->TotalTime = 12 + (3 * 3600 + 4 * 60 + 5) / nv::kSecsPerDay;
    ping->AliveTime = ping->TotalTime * 0.77;
    ping->DeadTime = ping->TotalTime * 0.2;
    ping->UnknownTime = ping->TotalTime * 0.03;
    ping->StatusChanges = 57;
    ping->RepliesCount = 153;
    ping->AverageReply = 12.3;
    ping->MinReply = 1;
    ping->MaxReply = 2047;
    tests.AddTest(std::move(ping), false);
    nv::SaveTestListFile(file, folders, tests);
}

}  // namespace

TEST(NorvanStartUnderX, TheInfoPaneShowsTheStatisticsOfATestThatHasRunWhole) {
    for (const char* screen : {"1280x1024x24", "1024x768x24"}) {
        SCOPED_TRACE(screen);
        nvtest::VirtualDisplayForRuns display(screen);
        if (!display.Usable()) GTEST_SKIP() << "no xdotool or no virtual X display (Xvfb)";
        nvtest::TempHome home;
        const std::string list = home.File("stats.nvl");
        SaveList(list);
        nvtest::NorvanWindowRun run = nvtest::XcbRunOfList(home, list);
        const std::string shot = std::string(screen).substr(0, std::string(screen).rfind('x'));
        run.OnMainWindow = [shot](nv::ui::TMainWindow& w, nvtest::ModalDriver&) {
            Note("active", nvtest::ActivateOnDisplay(w) ? "yes" : "no");
            Note("window", Size(w));
            const QRect screenRect = QGuiApplication::primaryScreen()->geometry();
            Note("screen", std::to_string(screenRect.width()) + "x" + std::to_string(screenRect.height()));
            const int programRow = RowOf(w, "program"), pingRow = RowOf(w, "ping");
            if (programRow < 0 || pingRow < 0) return Note("rows", "<missing>");
            nv::TCustomTest* program = w.ListModel().TestAt(programRow);

            // The program test: run by the start of monitoring, then refreshed twice with the Space key
            // (the Refresh command).
            ClickRow(w, programRow);
            auto* start = w.findChild<QToolButton*>("NorvanOnOffBtn");
            if (!start) return Note("start", "<no button>");
            nvtest::XClick(start->mapToGlobal(start->rect().center()));
            for (int i = 1; i <= 3; ++i) {
                if (i > 1) nvtest::XKey("space");
                WaitUntil([program, i] { return program->TestsCount >= i && !program->IsChecking(); }, 10000);
            }
            WaitUntil([] { return false; }, 500);
            Note("program.runs", std::to_string(program->TestsCount));
            Note("program.statTests", w.InfoPane().Text("statTests").toStdString());
            for (const char* group : {"CurrStatGroup", "StatGroup", "ReplyGroup", "PropertiesGroup"})
                Note(std::string("program.") + group, Narrow(w.InfoPane(), group));
            nvtest::Screenshot("info-pane-program-" + shot);

            ClickRow(w, pingRow);
            Note("ping.statTests", w.InfoPane().Text("statTests").toStdString());
            Note("ping.statStatusInterval", w.InfoPane().Text("statStatusInterval").toStdString());
            for (const char* group : {"CurrStatGroup", "StatGroup", "ReplyGroup", "PropertiesGroup"})
                Note(std::string("ping.") + group, Narrow(w.InfoPane(), group));
            Note("window.after", Size(w));
            Note("tree", std::to_string(w.FoldersTree().width()));
            Note("pane", std::to_string(w.InfoPane().width()) + " stat " +
                             std::to_string(w.InfoPane().findChild<QGroupBox*>("StatGroup")->width()));
            nvtest::Screenshot("info-pane-ping-" + shot);
            nv::MainForm()->SetModified(false);  // no save question at the close
        };
        const bool ended = run.Run({});
        for (const auto& [key, value] : run.Notes) std::cout << key << "\t" << value << "\n";
        ASSERT_TRUE(ended);
        EXPECT_EQ(run.Note("active"), "yes");
        EXPECT_EQ(run.Note("program.runs"), "3");
        EXPECT_EQ(run.Note("program.statTests"), "3");
        EXPECT_EQ(run.Note("ping.statTests"), "199");
        EXPECT_NE(run.Note("ping.statStatusInterval"), "");
        for (const char* test : {"program.", "ping."})
            for (const char* group : {"CurrStatGroup", "StatGroup", "ReplyGroup", "PropertiesGroup"})
                EXPECT_EQ(run.Note(test + std::string(group)), "") << test << group;
        EXPECT_EQ(run.Note("window.after"), run.Note("window"));
        EXPECT_EQ(run.Note("modal.unexpected"), "") << run.Note("modal.unexpectedTexts");
    }
}
