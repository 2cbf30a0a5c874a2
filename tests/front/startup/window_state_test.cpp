// The main window's state after the real start-up: the window-state switches and [Environ]
// WinStatusMode, and the state, place and info-pane heights a second start brings back from the last
// close; the current folder's column widths kept at close.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QSplitterHandle>
#include <QSplitter>
#include <QTableView>
#include <QWindow>
#include <iomanip>
#include <iostream>

#include "core/settings/settings.h"
#include "front/ui/info_pane.h"
#include "core/model/folders_list.h"
#include "front/main_form/main_form.h"
#include "front/ui/test_list_model.h"
#include "front/ui/main_window.h"
#include "tests/front/startup/norvan_run.h"
#include "tests/support/qt_app.h"
#include "tests/support/run_tool.h"

namespace {

using nvtest::Note;

// Indexed by the state number, which the table below uses for WindowStateNumber(), WinStatusMode
// and the saved State alike: 0 minimized, 1 maximized, 2 normal.
const char* const kStateNames[] = {"minimized", "maximized", "normal"};

// Compares the text before std::stoi, so a note that is no state number cannot throw: "1" gives
// "maximized", while "7" gives "<7>" and stays visible in the printed table.
std::string StateName(const std::string& number) {
    if (number == "0" || number == "1" || number == "2") return kStateNames[std::stoi(number)];
    return "<" + number + ">";
}

// Notes the window's state and shows it as a picture.
void NoteState(nv::ui::TMainWindow& w, const std::string& shot) {
    // Kept as text under a key, because the test body reads the notes back by that key once the
    // run has ended.
    Note("state", std::to_string(w.WindowStateNumber()));
    Note("visible", w.isVisible() ? "1" : "0");
    if (!shot.empty()) nvtest::SaveShot(w, shot.c_str());
}

// Drags the handle between the test list and the info pane as a mouse does, leaving the pane height
// high.
void DragPaneTo(QSplitter& split, int height) {
    // QSplitter's handle 0 is always hidden; handle 1 is the one between the first widget and the
    // second.
    QSplitterHandle* handle = split.handle(1);
    const QPointF from(handle->width() / 2.0, handle->height() / 2.0);
    // The pane lies below the handle, so moving up makes it higher. With the pane at 150 and a
    // wanted height of 210 the offset is 150 - 210 = -60, that is 60 pixels up.
    const QPointF to = from + QPointF(0, split.sizes().value(1) - height);
    // sendEvent delivers at once, so the splitter has handled each step before the next is sent.
    // `buttons` is the state after the event: the handle ignores a move without the left button
    // held, and a release reports none.
    const auto send = [handle](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, handle->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(handle, &e);
    };
    // The press must come first: the handle remembers where it was grabbed and measures the move
    // from that point.
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// An INI value read by Python's configparser.
std::string IniValue(const std::string& file, const std::string& section, const std::string& key) {
    return nvtest::RunTool("python3 -c \"import configparser,sys;c=configparser.ConfigParser(interpolation=None,"
                           "strict=False);c.optionxform=str;c.read(sys.argv[1]);print(c[sys.argv[2]].get(sys.argv[3],"
                           "'<none>'))\" '" + file + "' '" + section + "' '" + key + "'");
}

TEST(NorvanStart, WindowStateSwitchesAndWinStatusModeAsATable) {
    struct Case {
        std::vector<std::string> args;
        int winStatusMode;
        int expected;
    };
    // The first row gives each switch with mode 3, the second each mode without a switch. The
    // third shows that case does not matter and a switch beats the setting, that the first of two
    // switches wins ("/normal", "/minimized" gives 2), and that a switch works after /list.
    const std::vector<Case> cases = {
        {{"/minimized"}, 3, 0},  {{"/maximized"}, 3, 1},          {{"/normal"}, 3, 2},
        {{}, 0, 0},              {{}, 1, 1},                      {{}, 2, 2},
        {{"/MAXIMIZED"}, 2, 1},  {{"/normal", "/minimized"}, 1, 2}, {{"/list=<file>", "/maximized"}, 0, 1},
    };
    std::ostringstream table;
    table << std::left << std::setw(40) << "switch or setting" << std::setw(12) << "after start"
          << "after a second start with WinStatusMode=3\n";
    for (const Case& c : cases) {
        // A new home for each case, so no placement saved by an earlier case reaches this one;
        // both starts of the case share it.
        nvtest::TempHome home;
        nvtest::PrepareHome(home, {{"Environ", "WinStatusMode", std::to_string(c.winStatusMode)}});
        std::string label;
        for (const std::string& a : c.args) label += a + " ";
        label += "WinStatusMode=" + std::to_string(c.winStatusMode);
        std::vector<std::string> args = c.args;
        // The list's path is known only now that the home exists. Only the copy is changed, so the
        // label keeps the short placeholder.
        for (std::string& a : args)
            if (a == "/list=<file>") a = "/list=" + home.File("sample.nvl");
        nvtest::NorvanWindowRun first(home);
        // Pictures only for the three plain switches with mode 3; substr(1) drops the slash, so
        // "/minimized" gives "main_window_minimized".
        const std::string shot = c.args.size() == 1 && c.winStatusMode == 3 ? "main_window_" + c.args[0].substr(1) : "";
        first.OnMainWindow = [shot](nv::ui::TMainWindow& w, nvtest::ModalDriver&) { NoteState(w, shot); };
        ASSERT_TRUE(first.Run(args)) << label;
        EXPECT_EQ(first.ExitCode, 0) << label;
        EXPECT_EQ(first.Note("state"), std::to_string(c.expected)) << label;
        EXPECT_EQ(first.Note("modal.unexpected"), "") << label << first.Note("modal.unexpectedTexts");
        // The second start restores the state of the last close.
        nvtest::PrepareHome(home, {{"Environ", "WinStatusMode", "3"}});
        nvtest::NorvanWindowRun second(home);
        second.OnMainWindow = [](nv::ui::TMainWindow& w, nvtest::ModalDriver&) { NoteState(w, ""); };
        // Started without switches, so the expected state can only come from what the first run
        // saved.
        ASSERT_TRUE(second.Run({})) << label;
        EXPECT_EQ(second.Note("state"), std::to_string(c.expected)) << label;
        // setw holds for one item only and is repeated for each column, while std::left stays in
        // force.
        table << std::setw(40) << label << std::setw(12) << StateName(first.Note("state"))
              << StateName(second.Note("state")) << "\n";
    }
    std::cout << table.str();
}

TEST(NorvanStart, PlaceSizeAndInfoPaneHeightsComeBackAfterACloseAndAStart) {
    nvtest::TempHome home;
    nvtest::PrepareHome(home, {{"Environ", "WinStatusMode", "3"},
                               {"Environ", "FileLoadMode", "1"},
                               {"Environ", "LoadFileName", "sample.nvl"},
                               {"Environ", "AutoSave", "1"}});
    nvtest::NorvanWindowRun first(home);
    first.OnMainWindow = [](nv::ui::TMainWindow& w, nvtest::ModalDriver&) {
        auto* split = w.findChild<QSplitter*>("Splitter2");
        // Normal: placed and sized by hand, the info pane 210 high.
        w.setGeometry(130, 90, 700, 500);
        // The drag is computed from the splitter's current sizes, so the new geometry has to be in
        // place first.
        nvtest::WaitUntil([&] { return w.geometry() == QRect(130, 90, 700, 500); }, 3000);
        DragPaneTo(*split, 210);
        // Maximised: the info pane 230 high.
        w.showMaximized();
        // The maximised flag may be set before the new size arrives; a height above 520 cannot be
        // the old 500.
        nvtest::WaitUntil([&] { return w.isMaximized() && w.height() > 520; }, 3000);
        QApplication::processEvents();
        DragPaneTo(*split, 230);
        Note("maxHeight", std::to_string(w.InfoPaneHeightMax()));
        // The first column of the current folder at a width of its own.
        w.HostList().horizontalHeader()->resizeSection(0, 333);
        // Read while still maximised: the second drag must leave the normal height at 210.
        Note("normalHeight", std::to_string(w.InfoPaneHeight()));
    };
    ASSERT_TRUE(first.Run({}));
    EXPECT_EQ(first.Note("normalHeight"), "210");
    EXPECT_EQ(first.Note("maxHeight"), "230");
    const std::string ini = home.File("norvan.ini");
    // The window was closed maximised, yet the place and size stored are those of its normal
    // state; only State tells that it was maximised.
    EXPECT_EQ(IniValue(ini, "Placement", "Left"), "130\n");
    EXPECT_EQ(IniValue(ini, "Placement", "Top"), "90\n");
    EXPECT_EQ(IniValue(ini, "Placement", "Width"), "700\n");
    EXPECT_EQ(IniValue(ini, "Placement", "Height"), "500\n");
    EXPECT_EQ(IniValue(ini, "Placement", "State"), "1\n");
    EXPECT_EQ(IniValue(ini, "Interface", "InfoPaneHeight"), "210\n");
    EXPECT_EQ(IniValue(ini, "Interface", "InfoPaneHeightMax"), "230\n");

    nvtest::NorvanWindowRun second(home);
    second.OnMainWindow = [](nv::ui::TMainWindow& w, nvtest::ModalDriver&) {
        auto* split = w.findChild<QSplitter*>("Splitter2");
        Note("state", std::to_string(w.WindowStateNumber()));
        // If the wait runs out, the height reached is still noted, so the check below fails with
        // the real number.
        nvtest::WaitUntil([&] { return split->sizes().value(1) == 230; }, 3000);
        Note("maxPane", std::to_string(split->sizes().value(1)));
        Note("column0", std::to_string(w.HostList().horizontalHeader()->sectionSize(0)));
        nvtest::SaveShot(w, "main_window_restored_maximized");
        // Leaving the maximised state must bring back the normal rectangle and the other pane
        // height, 210 instead of 230; differing heights would reveal a mix-up.
        w.showNormal();
        nvtest::WaitUntil([&] { return !w.isMaximized() && split->sizes().value(1) == 210; }, 3000);
        const QRect g = w.geometry();
        Note("normal", std::to_string(g.x()) + "," + std::to_string(g.y()) + " " + std::to_string(g.width()) + "x" +
                           std::to_string(g.height()));
        Note("normalPane", std::to_string(split->sizes().value(1)));
        nvtest::SaveShot(w, "main_window_restored_normal");
    };
    ASSERT_TRUE(second.Run({}));
    EXPECT_EQ(second.Note("state"), "1");
    EXPECT_EQ(second.Note("maxPane"), "230");
    EXPECT_EQ(second.Note("normal"), "130,90 700x500");
    EXPECT_EQ(second.Note("normalPane"), "210");
    EXPECT_EQ(second.Note("column0"), "333") << "the width set before the close is the folder's";
}

}  // namespace
