// The info pane of the started monitor on a virtual X display, driven with real clicks, keys and drags: a
// test that has run (three runs of a program test, and a test of 199 runs over twelve days read from the
// list file) shows every value of its Statistics, and every other value the program formats, whole
// beside its caption, in the window's default size on a large screen and on a 1024x768 one, with Test
// properties at least as wide as Statistics; with the folder tree dragged over half the window the pane
// scrolls sideways to the values past its edge and still cuts none of them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTableView>
#include <QToolButton>
#include <algorithm>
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

// Whether the label's text (as much of it as the label has room for) lies wholly in the part of the pane
// that is shown (its viewport, which clips what is scrolled away).
bool InView(nv::ui::TInfoPane& pane, const QLabel& label) {
    QWidget& view = *pane.viewport();
    const QRect room = label.contentsRect();
    const int text = std::min(room.width(), label.fontMetrics().horizontalAdvance(label.text()));
    return view.rect().contains(QRect(label.mapTo(&view, room.topLeft()), QSize(std::max(1, text), room.height())));
}

// The values of a group that are not shown whole: "name 'text' width<needed" for each, joined by "; ".
// A value is whole when it is shown, lies inside its group, is at least as wide as its text and its text
// lies in the pane's shown part (which clips it).
std::string Narrow(nv::ui::TInfoPane& pane, const char* group) {
    auto* g = pane.findChild<QGroupBox*>(group);
    if (!g || !g->isVisible()) return std::string("<") + group + " not shown>";
    std::string narrow;
    for (QLabel* label : g->findChildren<QLabel*>()) {
        if (label->objectName().isEmpty() || label->text().isEmpty()) continue;  // captions, empty values
        const int needed = label->fontMetrics().horizontalAdvance(label->text());
        const QRect inGroup(label->mapTo(g, QPoint(0, 0)), label->size());
        if (label->isVisible() && label->contentsRect().width() >= needed && InView(pane, *label) &&
            g->contentsRect().contains(inGroup))
            continue;
        narrow += label->objectName().toStdString() + " '" + label->text().toStdString() + "' " +
                  std::to_string(label->contentsRect().width()) + "<" + std::to_string(needed) + "; ";
    }
    return narrow;
}

std::string Size(const QWidget& w) { return std::to_string(w.width()) + "x" + std::to_string(w.height()); }

// "" when Test properties is at least as wide as Statistics, else both widths.
std::string PropertiesNarrower(nv::ui::TInfoPane& pane) {
    auto* stat = pane.findChild<QGroupBox*>("StatGroup");
    auto* properties = pane.findChild<QGroupBox*>("PropertiesGroup");
    if (!stat || !properties) return "<no group>";
    if (properties->width() >= stat->width()) return "";
    return "properties " + std::to_string(properties->width()) + " < statistics " + std::to_string(stat->width());
}

// The pane's horizontal scroll bar when it shows one.
QScrollBar* SideBar(nv::ui::TInfoPane& pane) {
    QScrollBar* bar = pane.horizontalScrollBar();
    return bar->isVisible() && bar->maximum() > 0 ? bar : nullptr;
}

// Where the scroll bar's slider is drawn, in the bar's coordinates.
QRect SliderRect(const QScrollBar& bar) {
    QStyleOptionSlider opt;
    opt.initFrom(&bar);
    opt.orientation = bar.orientation();
    if (bar.orientation() == Qt::Horizontal) opt.state |= QStyle::State_Horizontal;
    opt.minimum = bar.minimum();
    opt.maximum = bar.maximum();
    opt.sliderPosition = bar.sliderPosition();
    opt.sliderValue = bar.value();
    opt.singleStep = bar.singleStep();
    opt.pageStep = bar.pageStep();
    opt.upsideDown = bar.invertedAppearance();
    opt.subControls = QStyle::SC_All;
    return bar.style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, &bar);
}

// The values the program formats of a test: its status, counts, times, dates and figures.
constexpr const char* kFormattedValues[] = {
    "infoStatus",    "infoIterations", "infoLastTest",       "infoLastStatus", "infoStatusChanged",
    "statTests",     "statPassed",     "statFailed",         "statUnknown",    "statTime",
    "statAliveTime", "statDeadTime",   "statUnknTime",       "statChanges",    "statStatusInterval",
    "statMin",       "statMax",        "statAverage",        "infoInterval",   "infoCreated",
    "infoModified"};

// The formatted values that are narrower than their text, and the Statistics captions shorter than
// their wrapped lines: "name width<needed" for each.
std::string CutValues(nv::ui::TInfoPane& pane) {
    std::string cut;
    for (const char* name : kFormattedValues) {
        auto* label = pane.findChild<QLabel*>(name);
        if (!label) {
            cut += std::string(name) + " <none>; ";
            continue;
        }
        const int needed = label->fontMetrics().horizontalAdvance(label->text());
        if (label->contentsRect().width() < needed)
            cut += std::string(name) + " " + std::to_string(label->contentsRect().width()) + "<" +
                   std::to_string(needed) + "; ";
    }
    auto* stat = pane.findChild<QGroupBox*>("StatGroup");
    auto* form = stat ? qobject_cast<QFormLayout*>(stat->layout()) : nullptr;
    for (int row = 0; form && row < form->rowCount(); ++row) {
        auto* caption = qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::LabelRole)
                                                  ? form->itemAt(row, QFormLayout::LabelRole)->widget()
                                                  : nullptr);
        if (caption && caption->height() < caption->heightForWidth(caption->width()))
            cut += "caption '" + caption->text().toStdString() + "' " + std::to_string(caption->height()) + "<" +
                   std::to_string(caption->heightForWidth(caption->width())) + "; ";
    }
    return cut;
}

// The formatted values not wholly in the pane's shown part, joined by " ".
std::string OutOfView(nv::ui::TInfoPane& pane) {
    std::string out;
    for (const char* name : kFormattedValues)
        if (auto* label = pane.findChild<QLabel*>(name); !label || !label->isVisible() || !InView(pane, *label))
            out += std::string(out.empty() ? "" : " ") + name;
    return out;
}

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
                             std::to_string(w.InfoPane().findChild<QGroupBox*>("StatGroup")->width()) +
                             " properties " +
                             std::to_string(w.InfoPane().findChild<QGroupBox*>("PropertiesGroup")->width()));
            Note("ping.propertiesNarrower", PropertiesNarrower(w.InfoPane()));
            Note("ping.scrolls", SideBar(w.InfoPane()) ? "yes" : "no");
            Note("ping.upDown", w.InfoPane().verticalScrollBar()->isVisible() ? "scrolls" : "no");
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
        EXPECT_EQ(run.Note("ping.propertiesNarrower"), "");
        EXPECT_EQ(run.Note("ping.upDown"), "no");
        EXPECT_EQ(run.Note("window.after"), run.Note("window"));
        EXPECT_EQ(run.Note("modal.unexpected"), "") << run.Note("modal.unexpectedTexts");
    }
}

// On a 1280x1024 screen, the ping test of 199 runs selected: the folder tree's splitter dragged with the
// mouse to the middle of the window leaves the info pane narrower than its groups. Every value the
// program formats keeps the width of its text (and the Statistics captions their lines); the pane shows
// a horizontal scroll bar instead, and dragging its slider to the end brings the values past the pane's
// edge into view. The window keeps its size.
TEST(NorvanStartUnderX, TheInfoPaneScrollsSidewaysToItsValuesWhenTheTreeIsDraggedWide) {
    nvtest::VirtualDisplayForRuns display("1280x1024x24");
    if (!display.Usable()) GTEST_SKIP() << "no xdotool or no virtual X display (Xvfb)";
    nvtest::TempHome home;
    const std::string list = home.File("stats.nvl");
    SaveList(list);
    nvtest::NorvanWindowRun run = nvtest::XcbRunOfList(home, list);
    run.OnMainWindow = [](nv::ui::TMainWindow& w, nvtest::ModalDriver&) {
        Note("active", nvtest::ActivateOnDisplay(w) ? "yes" : "no");
        const int pingRow = RowOf(w, "ping");
        auto* splitter = w.findChild<QSplitter*>("Splitter1");
        if (pingRow < 0 || !splitter || splitter->count() < 2) return Note("parts", "<missing>");
        nv::ui::TInfoPane& pane = w.InfoPane();
        ClickRow(w, pingRow);
        Note("window", Size(w));
        Note("default.cut", CutValues(pane));
        Note("default.outOfView", OutOfView(pane));
        nvtest::Screenshot("info-pane-default");

        QSplitterHandle* handle = splitter->handle(1);
        const QPoint from = handle->mapToGlobal(handle->rect().center());
        const QPoint to(w.mapToGlobal(QPoint(w.width() / 2, 0)).x(), from.y());
        nvtest::XDrag(from, to);
        WaitUntil([&w] { return w.FoldersTree().width() >= w.width() / 2 - 20; }, 5000);
        WaitUntil([] { return false; }, 500);  // the pane laid out and drawn at its new width
        Note("tree", std::to_string(w.FoldersTree().width()) + " of " + std::to_string(w.width()));
        Note("pane", std::to_string(pane.width()));
        Note("dragged.window", Size(w));
        Note("dragged.cut", CutValues(pane));
        Note("dragged.propertiesNarrower", PropertiesNarrower(pane));
        // The scroll bar takes its own height: the groups need no scrolling up and down.
        Note("dragged.upDown", pane.verticalScrollBar()->isVisible() ? "scrolls" : "no");
        const std::string before = OutOfView(pane);
        Note("dragged.outOfView", before);
        nvtest::Screenshot("info-pane-dragged");

        QScrollBar* bar = SideBar(pane);
        Note("scrollBar", bar ? "shown" : "<none>");
        if (!bar) return;
        // The slider dragged past the bar's right end: the pane shows its right edge.
        const QPoint slider = bar->mapToGlobal(SliderRect(*bar).center());
        nvtest::XDrag(slider, bar->mapToGlobal(QPoint(bar->width() + 40, bar->height() / 2)));
        WaitUntil([bar] { return bar->value() == bar->maximum(); }, 3000);
        WaitUntil([] { return false; }, 300);
        Note("scrolled", bar->value() == bar->maximum() ? "to the end" : std::to_string(bar->value()));
        Note("scrolled.cut", CutValues(pane));
        // What was out of view at the start and is still out of view at the end.
        std::string unreached;
        for (const char* name : kFormattedValues)
            if (auto* label = pane.findChild<QLabel*>(name);
                (" " + before + " ").find(std::string(" ") + name + " ") != std::string::npos &&
                (!label || !InView(pane, *label)))
                unreached += std::string(unreached.empty() ? "" : " ") + name;
        Note("unreached", unreached);
        nvtest::Screenshot("info-pane-dragged-scrolled");
        nv::MainForm()->SetModified(false);  // no save question at the close
    };
    const bool ended = run.Run({});
    for (const auto& [key, value] : run.Notes) std::cout << key << "\t" << value << "\n";
    ASSERT_TRUE(ended);
    EXPECT_EQ(run.Note("active"), "yes");
    EXPECT_EQ(run.Note("default.cut"), "");
    EXPECT_EQ(run.Note("default.outOfView"), "");
    EXPECT_EQ(run.Note("dragged.window"), run.Note("window"));
    EXPECT_EQ(run.Note("dragged.cut"), "");
    EXPECT_EQ(run.Note("dragged.propertiesNarrower"), "");
    EXPECT_EQ(run.Note("dragged.upDown"), "no");
    // The drag leaves some values past the pane's edge (else it shows nothing of the scrolling).
    EXPECT_NE(run.Note("dragged.outOfView"), "");
    EXPECT_EQ(run.Note("scrollBar"), "shown");
    EXPECT_EQ(run.Note("scrolled"), "to the end");
    EXPECT_EQ(run.Note("scrolled.cut"), "");
    EXPECT_EQ(run.Note("unreached"), "");
    EXPECT_EQ(run.Note("modal.unexpected"), "") << run.Note("modal.unexpectedTexts");
}
