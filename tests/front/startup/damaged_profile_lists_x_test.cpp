// Profile lists read only in part, through the monitor's real start-up on a virtual X display: users.lst
// with the fifth of eight operators and RepPList.lst with the first of three profiles named over the
// length bound (built by Python). The start-up's box says what was read and what was not; OK in
// Options > Operators... and in Reports > Report manager..., clicked as a user does, writes what was read
// and keeps each damaged file beside it, named in the system log. A test list read in part shows the
// tests read, its box saying what was read; one whose tests are missing asks the load's question.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

#include "core/base/atomic_file.h"
#include "core/files/test_list_file.h"
#include "core/model/test_list.h"
#include "core/model/test_methods.h"
#include "dialogs/editor_dialog.h"
#include "front/custom_menus.h"
#include "front/ui/main_menu.h"
#include "front/ui/main_window.h"
#include "front/ui/test_list_model.h"
#include "tests/front/startup/norvan_run.h"
#include "tests/support/nvl_reader.h"
#include "tests/support/damaged_list_folder.h"
#include "tests/support/oversized_record_lists.h"
#include "tests/support/run_tool.h"
#include "tests/support/x_input.h"

namespace {

namespace fs = std::filesystem;
using nvtest::DamagedListSavedLine;
using nvtest::Note;
using nvtest::SystemLogOf;
using nvtest::WaitUntil;

// In the child: the editor's title noted under key, then a real click on its OK button once the driver's
// step has returned.
nvtest::ModalDriver::Step ClickOk(const std::string& key) {
    return [key](QWidget* w) {
        Note(key, w->windowTitle().toStdString());
        QPointer<nv::dialogs::TEditorDialog> editor = qobject_cast<nv::dialogs::TEditorDialog*>(w);
        if (!editor) return Note(key + ".ok", "<not an editor>");
        QTimer::singleShot(150, qApp, [editor, key] {
            if (!editor) return;
            nvtest::ActivateOnDisplay(*editor);
            nvtest::Screenshot("damaged-" + key);
            QPushButton* ok = editor->OkButton();
            nvtest::XClick(ok->mapToGlobal(ok->rect().center()));
            WaitUntil([editor] { return !editor || !editor->isVisible(); }, 10000);
            Note(key + ".ok", editor && editor->isVisible() ? "open" : "closed");
        });
    };
}

}  // namespace

TEST(NorvanStartUnderX, OperatorsAndReportProfilesReadInPartKeepTheirBytesWhenTheirEditorsSave) {
    nvtest::VirtualDisplayForRuns display;
    if (!display.Usable()) GTEST_SKIP() << "no xdotool or no virtual X display (Xvfb)";
    nvtest::TempHome home;
    nvtest::PrepareHome(home, {{"Misc", "PromptBeforeExit", "0"},
                               {"Logging", "SysLogSameFile", "0"},
                               {"Logging", "SysLogFileName", "system.txt"}});
    const auto& files = nvtest::OversizedRecordLists();
    const std::string users = home.File("users.lst");
    const std::string reports = home.File("RepPList.lst");
    nv::WriteFileAtomic(users, files.at("users"));
    nv::WriteFileAtomic(reports, files.at("reports"));

    nvtest::NorvanWindowRun run(home);
    run.Platform = "xcb";
    run.ModalSteps = [](nvtest::ModalDriver& d) {
        d.Then([](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            Note("startup", box ? box->text().toStdString() : "<not a message box>");
            nvtest::ActivateOnDisplay(*w);
            nvtest::Screenshot("damaged-startup");
            nvtest::XKey("Return");
        });
    };
    run.OnMainWindow = [](nv::ui::TMainWindow& w, nvtest::ModalDriver& driver) {
        Note("active", nvtest::ActivateOnDisplay(w) ? "yes" : "no");
        driver.Then(ClickOk("operators"));
        Note("operators.menu", nvtest::ClickMenuItem(*w.menuBar(), "Options2", "Operators1") ? "yes" : "no");
        WaitUntil([&driver] { return driver.Done(); }, 30000);
        WaitUntil([] { return QApplication::activeModalWidget() == nullptr; }, 20000);
        driver.Then(ClickOk("reports"));
        Note("reports.menu", nvtest::ClickMenuItem(*w.menuBar(), "Reports1", "ReportManager1") ? "yes" : "no");
        WaitUntil([&driver] { return driver.Done(); }, 30000);
        WaitUntil([] { return QApplication::activeModalWidget() == nullptr; }, 20000);
    };
    const bool ended = run.Run({});
    for (const auto& [key, value] : run.Notes) std::cout << key << "\t" << value.substr(0, 300) << "\n";
    ASSERT_TRUE(ended);
    EXPECT_EQ(run.ExitCode, 0);

    // The notes show a line break as the characters \r\n.
    const std::string notRead = ". Not read: the rest of the file; the next save keeps its bytes beside it.";
    const std::string startup = run.Note("startup");
    EXPECT_NE(startup.find("Error: Cannot load report profiles\\r\\nString is too long. File may be corrupt.\\r\\nRead: "
                           "no record of the file's " +
                           std::to_string(files.at("reports").size()) + " bytes" + notRead),
              std::string::npos)
        << startup;
    EXPECT_NE(startup.find("Error: Cannot load user list\\r\\nString is too long. File may be corrupt.\\r\\nRead: 4 of 8 "
                           "records, the first " +
                           files.at("users_read") + " of " + std::to_string(files.at("users").size()) + " bytes" +
                           notRead),
              std::string::npos)
        << startup;
    EXPECT_EQ(run.Note("operators.menu"), "yes");
    EXPECT_EQ(run.Note("operators"), "User profiles");
    EXPECT_EQ(run.Note("operators.ok"), "closed");
    EXPECT_EQ(run.Note("reports.menu"), "yes");
    EXPECT_EQ(run.Note("reports.ok"), "closed");
    EXPECT_EQ(run.Note("modal.unexpected"), "") << run.Note("modal.unexpectedTexts");

    EXPECT_EQ(nv::ReadWholeFile(users), files.at("users_saved"));
    EXPECT_EQ(nv::ReadWholeFile(home.File("users.damaged.~nv")), files.at("users"));
    EXPECT_EQ(nv::ReadWholeFile(reports), files.at("reports_saved"));
    EXPECT_EQ(nv::ReadWholeFile(home.File("RepPList.damaged.~nv")), files.at("reports"));
    const std::string log = SystemLogOf(home);
    EXPECT_NE(log.find(DamagedListSavedLine(users, "with the 4 records read", home.File("users.damaged.~nv"))),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(DamagedListSavedLine(reports, "with no records, as none was read",
                                            home.File("RepPList.damaged.~nv"))),
              std::string::npos)
        << log;
}

// A test list with one byte after its last test, named by "/list=" and loaded at the monitor's real
// start on a virtual X display: the main window shows the four tests read and the start-up's one box, a
// warning, says the file was read in part and what was read, the folder and the tests. The system log
// does not: the load's texts go where a failed load's go. Closed, the window's quiet statistics save
// writes the list after keeping its former bytes beside it, and the system log names the copy.
TEST(NorvanStartUnderX, ATestListReadInPartShowsItsTestsAndTheBoxSaysWhatWasRead) {
    nvtest::VirtualDisplayForRuns display;
    if (!display.Usable()) GTEST_SKIP() << "no xdotool or no virtual X display (Xvfb)";
    nvtest::TempHome home;
    const std::string list = home.File("hosts.nvl");
    {
        nv::TFoldersList folders;
        nv::TTestList tests;
        nv::NewTestList(folders, tests);
        for (const char* title : {"alpha", "beta", "gamma", "delta"}) {
            auto t = nv::CreateTestByMethod(0);
            t->Title = title;
            t->Disabled = true;
            tests.AddTest(std::move(t), false);
        }
        nv::SaveTestListFile(list, folders, tests);
    }
    const std::string damaged = nv::ReadWholeFile(list) + '\x01';
    nv::WriteFileAtomic(list, damaged);
    // No list in the settings: the switch alone names it.
    nvtest::PrepareHome(home, {{"Misc", "PromptBeforeExit", "0"},
                               {"Logging", "SysLogSameFile", "0"},
                               {"Logging", "SysLogFileName", "system.txt"}});
    nvtest::NorvanWindowRun run(home);
    run.Platform = "xcb";
    run.ModalSteps = [](nvtest::ModalDriver& d) {
        d.Then([](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            Note("box", box ? box->text().toStdString() : "<not a message box>");
            Note("icon", box && box->icon() == QMessageBox::Warning ? "warning" : "other");
            nvtest::ActivateOnDisplay(*w);
            nvtest::Screenshot("test-list-read-in-part-box");
            nvtest::XKey("Return");
        });
    };
    run.OnMainWindow = [](nv::ui::TMainWindow& w, nvtest::ModalDriver&) {
        nvtest::ActivateOnDisplay(w);
        // The rows of tests (a folder's row ends with its path's backslash), each by its first cell.
        std::string titles;
        int rows = 0;
        for (int row = 0; row < w.ListModel().rowCount(); ++row) {
            const std::string first = w.ListModel().index(row, 0).data().toString().toStdString();
            if (first.ends_with('\\')) continue;
            ++rows;
            titles += first + "|";
        }
        Note("rows", std::to_string(rows));
        Note("titles", titles);
        nvtest::Screenshot("test-list-read-in-part");
    };
    const bool ended = run.Run({"/list=" + list});
    for (const auto& [key, value] : run.Notes) std::cout << key << "\t" << value.substr(0, 300) << "\n";
    ASSERT_TRUE(ended);
    EXPECT_EQ(run.ExitCode, 0);
    // The notes show a line break as the characters \r\n.
    EXPECT_EQ(run.Note("box"), "TestList from file \"" + list +
                                   "\" was read in part\\r\\nRead: 1 folder and 4 of 4 tests, the first " +
                                   std::to_string(damaged.size() - 1) + " of " + std::to_string(damaged.size()) +
                                   " bytes. Not read: the rest of the file; the next save keeps its bytes beside it.");
    EXPECT_EQ(run.Note("icon"), "warning");
    EXPECT_EQ(run.Note("rows"), "4");
    EXPECT_EQ(run.Note("titles"), "alpha|beta|gamma|delta|");
    EXPECT_EQ(run.Note("modal.unexpected"), "") << run.Note("modal.unexpectedTexts");
    EXPECT_EQ(nv::ReadWholeFile(home.File("hosts.damaged.~nv")), damaged);
    EXPECT_EQ(nvtest::ReadNvlWithPython(list).size(), 4u);
    const std::string log = SystemLogOf(home);
    EXPECT_NE(log.find(DamagedListSavedLine(list, "with the 4 tests read", home.File("hosts.damaged.~nv"))),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("read in part"), std::string::npos) << log;
    EXPECT_EQ(log.find("Read: "), std::string::npos) << log;
}

// A test list broken off after its twelfth test (the independent generator's), loaded at the monitor's
// real start on a virtual X display: the load raises, and the question box shows its error, what was
// read and "Only 12 tests was loaded ... Do you want to see saved tests". Yes, clicked as a user does,
// shows the twelve under the file's name, and File > Save, clicked, keeps the file's former bytes in
// "cut.damaged.~nv" before it writes the twelve; No shows a new empty list and leaves the file as it was.
TEST(NorvanStartUnderX, ATestListCutInsideItsTestsAsksAndKeepsWhatTheOperatorChooses) {
    nvtest::VirtualDisplayForRuns display;
    if (!display.Usable()) GTEST_SKIP() << "no xdotool or no virtual X display (Xvfb)";
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "Yes" : "No");
        nvtest::TempHome home;
        const std::string list = home.File("cut.nvl");
        const std::string original = nvtest::WriteListCutAfterItsTwelfthTest(list);
        nvtest::PrepareHome(home, {{"Environ", "FileLoadMode", "1"},
                                   {"Environ", "LoadFileName", list},
                                   {"Misc", "PromptBeforeExit", "0"},
                                   {"Logging", "SysLogSameFile", "0"},
                                   {"Logging", "SysLogFileName", "system.txt"}});
        nvtest::NorvanWindowRun run(home);
        run.Platform = "xcb";
        run.ModalSteps = [keep](nvtest::ModalDriver& d) {
            d.Then([keep](QWidget* w) {
                QPointer<QMessageBox> box = qobject_cast<QMessageBox*>(w);
                if (!box) return Note("question", "<not a message box>");
                Note("question", (box->windowTitle() + "|" + box->text()).toStdString());
                QTimer::singleShot(150, qApp, [box, keep] {
                    if (!box) return;
                    nvtest::ActivateOnDisplay(*box);
                    nvtest::Screenshot(keep ? "test-list-cut-question" : "test-list-cut-question-no");
                    QAbstractButton* answer = nullptr;
                    std::string buttons;
                    for (QAbstractButton* b : box->buttons()) {
                        const QString text = b->text().remove('&');
                        buttons += text.toStdString() + "|";
                        if (text == (keep ? "Yes" : "No")) answer = b;
                    }
                    Note("buttons", buttons);
                    if (answer) nvtest::XClick(answer->mapToGlobal(answer->rect().center()));
                    WaitUntil([box] { return !box || !box->isVisible(); });
                    Note("question.closed", box && box->isVisible() ? "no" : "yes");
                });
            });
        };
        run.OnMainWindow = [keep](nv::ui::TMainWindow& w, nvtest::ModalDriver&) {
            nvtest::ActivateOnDisplay(w);
            Note("title", w.windowTitle().toStdString());
            Note("rows", std::to_string(nvtest::TestRowsOf(w)));
            nvtest::Screenshot(keep ? "test-list-cut-kept" : "test-list-cut-refused");
            if (!keep) return;
            QAction* save = nv::ui::FindMenuItem(*w.menuBar(), "Save1");
            Note("save before", save && save->isEnabled() ? "enabled" : "disabled");
            Note("clicked", nvtest::ClickMenuItem(*w.menuBar(), "File1", "Save1") ? "yes" : "no");
            if (save) WaitUntil([save] { return !save->isEnabled(); }, 10000);
            Note("save after", save && save->isEnabled() ? "enabled" : "disabled");
        };
        const bool ended = run.Run({});
        // Flushed, or the next run's child would print them again.
        for (const auto& [key, value] : run.Notes) std::cout << key << "\t" << value.substr(0, 300) << "\n";
        std::cout << std::flush;
        ASSERT_TRUE(ended);
        EXPECT_EQ(run.ExitCode, 0);
        // The notes show a line break as the characters \r\n.
        EXPECT_EQ(run.Note("question"), nvtest::CutListQuestionNote(list, original.size()));
        EXPECT_NE(run.Note("buttons").find("Yes|"), std::string::npos) << run.Note("buttons");
        EXPECT_NE(run.Note("buttons").find("No|"), std::string::npos) << run.Note("buttons");
        EXPECT_EQ(run.Note("question.closed"), "yes");
        EXPECT_EQ(run.Note("modal.unexpected"), "") << run.Note("modal.unexpectedTexts");
        if (keep) {
            nvtest::ExpectCutListKept(run, list, original);
            EXPECT_EQ(run.Note("clicked"), "yes");
            EXPECT_EQ(run.Note("save after"), "disabled");
            const std::string saved =
                DamagedListSavedLine(list, "with the 12 tests read", home.File("cut.damaged.~nv"));
            EXPECT_NE(SystemLogOf(home).find(saved), std::string::npos) << SystemLogOf(home);
        } else {
            nvtest::ExpectCutListRefused(run, list, original);
        }
    }
}

// Every list file damaged at once (tests/support/damaged_list_folder.h, and custmenu.lst with bytes after
// its two items), through the monitor's real start-up on a virtual X display: the start-up's one box
// says more lines than a box shows; "Show Details..." clicked as a user does shows every file's line,
// the lists after the action profiles among them, each named as read in part (none of them lacks a
// record it announces) with what was read of it; OK closes it. The system log holds none of these
// lines: they come before the test list is loaded.
TEST(NorvanStartUnderX, EveryListDamagedAtOnceIsNamedInTheStartBoxDetailsNotTheSystemLog) {
    nvtest::VirtualDisplayForRuns display;
    if (!display.Usable()) GTEST_SKIP() << "no xdotool or no virtual X display (Xvfb)";
    nvtest::TempHome home;
    nvtest::PrepareHome(home, {{"Misc", "PromptBeforeExit", "0"},
                               {"Logging", "SysLogSameFile", "0"},
                               {"Logging", "SysLogFileName", "system.txt"}});
    auto files = nvtest::WriteEveryListDamaged(home.File(""));
    {
        nv::TMenuList menus;
        for (const char* name : {"one", "two"}) {
            nv::TMenuRec r;
            r.Name = name;
            r.CommandLine = "true";
            menus.Add(r, false);
        }
        const std::string path = home.File("custmenu.lst");
        menus.SaveToFile(path);
        const std::string bytes = nv::ReadWholeFile(path);
        nv::WriteFileAtomic(path, bytes + nvtest::kDamagedListTail);
        files.push_back({"custmenu.lst", "", bytes + nvtest::kDamagedListTail, 2,
                         "the first " + std::to_string(bytes.size()) + " of " +
                             std::to_string(bytes.size() + nvtest::kDamagedListTail.size()) +
                             " bytes. Not read: the rest of the file"});
    }

    nvtest::NorvanWindowRun run(home);
    run.Platform = "xcb";
    run.ModalSteps = [](nvtest::ModalDriver& d) {
        d.Then([](QWidget* w) {
            QPointer<QMessageBox> box = qobject_cast<QMessageBox*>(w);
            if (!box) return Note("startup", "<not a message box>");
            Note("startup", box->text().toStdString());
            Note("startup.icon", box->icon() == QMessageBox::Warning ? "warning" : "other");
            QTimer::singleShot(150, qApp, [box] {
                if (!box) return;
                nvtest::ActivateOnDisplay(*box);
                QAbstractButton* details = nullptr;
                QAbstractButton* ok = nullptr;
                for (QAbstractButton* b : box->buttons()) {
                    if (box->buttonRole(b) == QMessageBox::ActionRole) details = b;
                    if (box->buttonRole(b) == QMessageBox::AcceptRole) ok = b;
                }
                Note("details.button", details ? details->text().toStdString() : "<none>");
                if (details) nvtest::XClick(details->mapToGlobal(details->rect().center()));
                QTextEdit* shown = nullptr;
                WaitUntil([&] {
                    shown = box ? box->findChild<QTextEdit*>() : nullptr;
                    return shown && shown->isVisible();
                });
                Note("details", shown && shown->isVisible() ? shown->toPlainText().toStdString() : "<not shown>");
                nvtest::Screenshot("every-list-damaged-startup");
                if (box && ok) nvtest::XClick(ok->mapToGlobal(ok->rect().center()));
                WaitUntil([box] { return !box || !box->isVisible(); });
                Note("startup.closed", box && box->isVisible() ? "no" : "yes");
            });
        });
    };
    run.OnMainWindow = [](nv::ui::TMainWindow&, nvtest::ModalDriver&) {};
    const bool ended = run.Run({});
    for (const auto& [key, value] : run.Notes) std::cout << key << "\t" << value.substr(0, 300) << "\n";
    ASSERT_TRUE(ended);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Note("details.button"), "Show Details...");
    EXPECT_EQ(run.Note("startup.icon"), "warning");
    EXPECT_EQ(run.Note("startup.closed"), "yes");
    EXPECT_EQ(run.Note("modal.unexpected"), "") << run.Note("modal.unexpectedTexts");

    const std::string details = run.Note("details");
    const std::string log = SystemLogOf(home);
    size_t last = 0;
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const std::string path = "The list file \"" + home.File(f.name) + "\" was read in part";
        // Every record announced is there: no load fails, each file is named as read in part.
        const size_t named = details.find("Warning: " + path);
        ASSERT_NE(named, std::string::npos) << details;
        if (!f.error.empty()) {
            EXPECT_EQ(details.find(f.error), std::string::npos) << details;
        }
        EXPECT_GE(named, last) << "named out of order";
        last = named;
        EXPECT_NE(details.find(f.whatWasRead, named), std::string::npos) << details;
        EXPECT_EQ(log.find(path), std::string::npos) << log;
        if (!f.error.empty()) {
            EXPECT_EQ(log.find(f.error), std::string::npos) << log;
        }
        EXPECT_EQ(log.find(f.whatWasRead), std::string::npos) << log;
    }
    // The box itself stays short: it shows the first of them.
    EXPECT_NE(run.Note("startup").find("Warning: The list file \"" + home.File(files.front().name) + "\" was read in part"),
              std::string::npos)
        << run.Note("startup");
}
