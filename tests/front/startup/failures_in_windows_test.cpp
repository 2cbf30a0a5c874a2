// Failures inside the monitor's windows, through the real start-up (offscreen, a child process of its
// own): an exception that escapes a menu command is shown in a box by the program's handler and the
// program goes on, its list saved at close; the script test's editor under every state of its file
// says why in a box and keeps the editor, its text and the program, and leaves the files as they were.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/base/atomic_file.h"
#include "core/base/exceptions.h"
#include "core/base/ini_file.h"
#include "core/files/test_list_file.h"
#include "core/model/folders_list.h"
#include "core/model/test_classes.h"
#include "core/model/test_list.h"
#include "dialogs/test_subdialogs/script_form.h"
#include "front/list_manager/nvl_form.h"
#include "front/ui/main_menu.h"
#include "front/ui/main_window.h"
#include "front/ui/test_list_model.h"
#include "front/ui/nvl_window.h"
#include "front/ui/test_commands.h"
#include "tests/front/startup/norvan_run.h"
#include "tests/support/nvl_reader.h"
#include "tests/support/qt_app.h"
#include "tests/support/run_tool.h"
#include "tests/support/temporary_files.h"
#include "tests/support/x_input.h"

namespace {

namespace fs = std::filesystem;
using nvtest::DamagedListSavedLine;
using nvtest::Note;
using nvtest::SystemLogOf;

// A list of one ping test in the root folder.
void WriteList(const std::string& path, const std::string& title = "gateway") {
    nv::TFoldersList folders;
    nv::TTestList tests;
    nv::NewTestList(folders, tests);
    auto t = nv::CreateTestByMethod(0);
    t->Title = title;
    t->FolderId = folders.GetFolder(0)->Id;
    t->Interval = 60.0 / 86400;
    tests.AddTest(std::move(t), false);
    nv::SaveTestListFile(path, folders, tests);
}

// In the child: notes a message box's caption and text under key, pictures it, and presses the button
// of that caption (the first one when none is named); then runs after (if any) once it has closed.
nvtest::ModalDriver::Step AnswerBox(const std::string& key, const std::string& shot, const QString& button = {},
                                    std::function<void()> after = {}) {
    return [=](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box) {
            Note(key, "<not a message box: " + w->windowTitle().toStdString() + ">");
            return qobject_cast<QDialog*>(w) ? qobject_cast<QDialog*>(w)->reject() : (void)w->close();
        }
        Note(key, (box->windowTitle() + "|" + box->text()).toStdString());
        if (!shot.empty()) nvtest::SaveShot(*box, shot.c_str());
        QAbstractButton* press = box->buttons().isEmpty() ? nullptr : box->buttons().first();
        for (QAbstractButton* b : box->buttons())
            if (!button.isEmpty() && b->text().remove('&') == button) press = b;
        QTimer::singleShot(0, box, [press] {
            if (press) press->click();
        });
        if (after) QTimer::singleShot(150, qApp, after);
    };
}

TEST(NorvanStart, AnExceptionOfAMenuCommandIsShownInABoxAndTheListIsSavedAtClose) {
    nvtest::TempHome home;
    const std::string list = home.File("watch.nvl");
    WriteList(list);
    nvtest::PrepareHome(home, {{"Environ", "FileLoadMode", "1"}, {"Environ", "LoadFileName", list}});
    nvtest::NorvanWindowRun run(home);
    run.OnMainWindow = [](nv::ui::TMainWindow& w, nvtest::ModalDriver& driver) {
        // An unsaved change first: every test of the folder disabled, as its menu command does.
        w.TestCommands().Disablethisfolder1Click();
        // A command of the menu that fails (a test-only item: the program's own commands do not throw).
        QAction* failing = w.menuBar()->addAction("Failing command");
        QObject::connect(failing, &QAction::triggered, [] {
            throw nv::EInOutError("Cannot write file \"/srv/outside/list.nvl\": Permission denied");
        });
        driver.Then(AnswerBox("box", "exception_of_a_menu_command"));
        QTimer::singleShot(0, failing, [failing] { failing->trigger(); });
        nvtest::WaitUntil([&] { return driver.Done(); }, 10000);
        nvtest::WaitUntil([] { return QApplication::activeModalWidget() == nullptr; }, 5000);
        // The program goes on: its window is there, and a second failure is shown the same way.
        Note("window", w.isVisible() ? "shown" : "gone");
        driver.Then(AnswerBox("again", ""));
        QTimer::singleShot(0, failing, [failing] { failing->trigger(); });
        nvtest::WaitUntil([&] { return driver.Done(); }, 10000);
        // The close asks about the unsaved change: Yes.
        driver.Then(AnswerBox("close", "", "Yes"));
    };
    ASSERT_TRUE(run.Run({}));
    EXPECT_EQ(run.ExitCode, 0);
    const std::string said = "Error|Cannot write file \"/srv/outside/list.nvl\": Permission denied";
    EXPECT_EQ(run.Note("box"), said);
    EXPECT_EQ(run.Note("window"), "shown");
    EXPECT_EQ(run.Note("again"), said);
    EXPECT_EQ(run.Note("close"), "Confirm|Changes to the TestList have not been saved. Save now?");
    EXPECT_EQ(run.Note("modal.unexpected"), "") << run.Note("modal.unexpectedTexts");
    // The list file, read by the independent reader, holds the change made before the failure.
    const auto tests = nvtest::ReadNvlWithPython(list);
    ASSERT_EQ(tests.size(), 1u);
    EXPECT_EQ(tests[0].Common.at("Title"), "gateway");
    EXPECT_EQ(tests[0].Common.at("Disabled"), "1");
}

// A save that fails in window mode (the list's folder went away before the close saves the change) is
// said in a box and named in the monitor's own log, where it stays after the box has gone.
TEST(NorvanStart, ASaveThatFailsAtCloseIsNamedInTheSystemLog) {
    nvtest::TempHome home;
    fs::create_directories(home.File("lists"));
    const std::string list = home.File("lists/watch.nvl");
    WriteList(list);
    nvtest::PrepareHome(home, {{"Environ", "FileLoadMode", "1"},
                               {"Environ", "LoadFileName", list},
                               {"Logging", "SysLogSameFile", "0"},
                               {"Logging", "SysLogFileName", "system.txt"}});
    nvtest::NorvanWindowRun run(home);
    run.OnMainWindow = [&home](nv::ui::TMainWindow& w, nvtest::ModalDriver& driver) {
        w.TestCommands().Disablethisfolder1Click();
        fs::remove_all(home.File("lists"));
        driver.Then(AnswerBox("close", "", "Yes")).Then(AnswerBox("failed", ""));
    };
    ASSERT_TRUE(run.Run({}));
    EXPECT_EQ(run.Note("close"), "Confirm|Changes to the TestList have not been saved. Save now?");
    EXPECT_EQ(run.Note("failed").rfind("Error|Cannot save TestList to file \"" + list + "\"", 0), 0u)
        << run.Note("failed");
    EXPECT_EQ(run.Note("modal.unexpected"), "") << run.Note("modal.unexpectedTexts");
    const std::string logFile = home.File("system.txt");
    const std::string log = fs::exists(logFile) ? nv::ReadWholeFile(logFile) : "";
    EXPECT_NE(log.find("\tCannot save TestList to file \"" + list + "\": Cannot create file"), std::string::npos)
        << log;
}

// The list file of the settings broken off after its twelfth test, loaded by the real start-up: the
// question names the twelve, after the load's error and what was read; Yes keeps them under the file's
// name, the File menu's Save enabled without a change, and the Save keeps the damaged bytes in
// "cut.damaged.~nv" before it writes the twelve; No starts with a new list and writes nothing.
TEST(NorvanStart, AListCutAfterItsTwelfthTestIsOfferedAtStartUp) {
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "Yes" : "No");
        nvtest::TempHome home;
        const std::string list = home.File("cut.nvl");
        const std::string original = nvtest::WriteListCutAfterItsTwelfthTest(list);
        nvtest::PrepareHome(home, {{"Environ", "FileLoadMode", "1"}, {"Environ", "LoadFileName", list}});
        nvtest::NorvanWindowRun run(home);
        run.ModalSteps = [keep](nvtest::ModalDriver& d) {
            d.Then(AnswerBox("question", keep ? "partial_list_question" : "", keep ? "Yes" : "No"));
        };
        run.OnMainWindow = [keep](nv::ui::TMainWindow& w, nvtest::ModalDriver&) {
            Note("title", w.windowTitle().toStdString());
            Note("rows", std::to_string(nvtest::TestRowsOf(w)));
            if (!keep) return;
            // A change, then the File menu's Save as a user gives it.
            QAction* save = nv::ui::FindMenuItem(*w.menuBar(), "Save1");
            Note("save before", save && save->isEnabled() ? "enabled" : "disabled");
            w.TestCommands().Disablethisfolder1Click();
            if (save) nvtest::WaitUntil([save] { return save->isEnabled(); }, 5000);
            Note("save", save && save->isEnabled() ? "enabled" : "disabled");
            if (save) save->trigger();
        };
        ASSERT_TRUE(run.Run({}));
        EXPECT_EQ(run.ExitCode, 0);
        // The notes show a line break as the characters \r\n.
        EXPECT_EQ(run.Note("question"), nvtest::CutListQuestionNote(list, original.size())) << run.Note("question");
        EXPECT_EQ(run.Note("modal.unexpected"), "") << run.Note("modal.unexpectedTexts");
        if (keep) {
            nvtest::ExpectCutListKept(run, list, original);
            EXPECT_EQ(run.Note("save"), "enabled");
        } else {
            nvtest::ExpectCutListRefused(run, list, original);
        }
    }
}

// The monitor keeps a damaged list's bytes at its save; the list manager, started after it with "Create
// backup files" on, backs the list up before its own save. The backup goes to "cut.~nv" and never over
// the damaged bytes: they are still on disk byte for byte, in "cut.damaged.~nv", which the system log
// names.
TEST(NorvanStart, TheListManagersBackupLeavesTheDamagedBytesTheMonitorKept) {
    nvtest::TempHome home;
    const std::string list = home.File("cut.nvl");
    const std::string damaged = nvtest::WriteListCutAfterItsTwelfthTest(list);
    nvtest::PrepareHome(home, {{"Environ", "FileLoadMode", "1"},
                               {"Environ", "LoadFileName", list},
                               {"Logging", "SysLogSameFile", "0"},
                               {"Logging", "SysLogFileName", "system.txt"}});
    // The monitor: Yes keeps the twelve, File > Save writes them.
    nvtest::NorvanWindowRun monitor(home);
    monitor.ModalSteps = [](nvtest::ModalDriver& d) { d.Then(AnswerBox("question", "", "Yes")); };
    monitor.OnMainWindow = [](nv::ui::TMainWindow& w, nvtest::ModalDriver&) {
        QAction* save = nv::ui::FindMenuItem(*w.menuBar(), "Save1");
        if (save) nvtest::WaitUntil([save] { return save->isEnabled(); }, 5000);
        if (save) save->trigger();
        Note("saved", save && !save->isEnabled() ? "yes" : "no");
    };
    ASSERT_TRUE(monitor.Run({}));
    EXPECT_EQ(monitor.ExitCode, 0);
    EXPECT_EQ(monitor.Note("saved"), "yes");
    const std::string savedByMonitor = nv::ReadWholeFile(list);
    ASSERT_EQ(nvtest::ReadNvlWithPython(list).size(), 12u);

    // The list manager with the list in its left pane and backups on: a test deleted, then File > Save.
    nv::TIniFile ini(home.File("NVL_Mgr.ini"));
    ini.WriteString("TestViewLeft", "File", list);
    ini.WriteBool("Options", "CreateBackupFiles", true);
    ini.UpdateFile();
    nvtest::NorvanWindowRun manager(home);
    manager.OnListManager = [](QWidget& w, nvtest::ModalDriver& driver) {
        auto& window = static_cast<nv::ui::TNVLWindow&>(w);
        nv::TNVLForm& form = window.Form();
        for (nv::TNVLViewItem& item : form.Panes[nv::TNVLForm::kLeft].Items)
            if (item.TestId >= 0) {
                item.Selected = true;
                break;
            }
        driver.Then(AnswerBox("delete", "", "Yes"));
        Note("deleted", std::to_string(form.DeleteSelectedTests(nv::TNVLForm::kLeft)));
        form.FocusedPane = nv::TNVLForm::kLeft;
        window.Command("Save1")->trigger();
        Note("modified", form.Panes[nv::TNVLForm::kLeft].Modified ? "yes" : "no");
    };
    ASSERT_TRUE(manager.Run({"/nvlmanager"}));
    EXPECT_EQ(manager.ExitCode, 0);
    EXPECT_EQ(manager.Note("deleted"), "1");
    EXPECT_EQ(manager.Note("modified"), "no");
    EXPECT_EQ(manager.Note("modal.unexpected"), "") << manager.Note("modal.unexpectedTexts");

    EXPECT_EQ(nvtest::ReadNvlWithPython(list).size(), 11u);
    EXPECT_EQ(nv::ReadWholeFile(home.File("cut.~nv")), savedByMonitor);
    EXPECT_EQ(nv::ReadWholeFile(home.File("cut.damaged.~nv")), damaged);
    const std::string saved = DamagedListSavedLine(list, "with the 12 tests read", home.File("cut.damaged.~nv"));
    EXPECT_NE(SystemLogOf(home).find(saved), std::string::npos) << SystemLogOf(home);
}

// The same list on a real window system (a virtual X display): after Yes the list, unchanged, is saved
// by a real click on File > Save, or by the keys Ctrl+S, and is whole on disk (the independent reader
// reads its twelve), so the next start asks nothing. The operator's older backup in "cut.~nv" stays as
// it was: the damaged bytes go to "cut.damaged.~nv", and the system log says so.
TEST(NorvanStartUnderX, ADamagedListKeptIsSavedByFileSaveAndByCtrlS) {
    nvtest::VirtualDisplayForRuns display;
    if (!display.Usable()) GTEST_SKIP() << "no xdotool or no virtual X display (Xvfb)";
    for (const bool byKeys : {false, true}) {
        SCOPED_TRACE(byKeys ? "Ctrl+S" : "File > Save");
        nvtest::TempHome home;
        const std::string list = home.File("cut.nvl");
        const std::string damaged = nvtest::WriteListCutAfterItsTwelfthTest(list);
        const std::string olderBackup = "the operator's own older backup\n";
        nv::WriteFileAtomic(home.File("cut.~nv"), olderBackup);
        nvtest::PrepareHome(home, {{"Environ", "FileLoadMode", "1"},
                                   {"Environ", "LoadFileName", list},
                                   {"Logging", "SysLogSameFile", "0"},
                                   {"Logging", "SysLogFileName", "system.txt"}});
        nvtest::NorvanWindowRun run(home);
        run.Platform = "xcb";
        run.ModalSteps = [](nvtest::ModalDriver& d) { d.Then(AnswerBox("question", "", "Yes")); };
        run.OnMainWindow = [byKeys](nv::ui::TMainWindow& w, nvtest::ModalDriver&) {
            QAction* save = nv::ui::FindMenuItem(*w.menuBar(), "Save1");
            Note("active", nvtest::ActivateOnDisplay(w) ? "yes" : "no");
            Note("before", save->isEnabled() ? "enabled" : "disabled");
            if (byKeys)
                nvtest::XKey("ctrl+s");
            else
                Note("clicked", nvtest::ClickMenuItem(*w.menuBar(), "File1", "Save1") ? "yes" : "no");
            // Saved whole: nothing left to save.
            nvtest::WaitUntil([save] { return !save->isEnabled(); }, 10000);
            Note("after", save->isEnabled() ? "enabled" : "disabled");
            if (!byKeys) nvtest::SaveShot(w, "main_window_damaged_list_saved");
        };
        ASSERT_TRUE(run.Run({}));
        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_EQ(run.Note("active"), "yes");
        EXPECT_NE(run.Note("question").find("Only 12 tests was loaded"), std::string::npos) << run.Note("question");
        EXPECT_EQ(run.Note("before"), "enabled");
        if (!byKeys) {
            EXPECT_EQ(run.Note("clicked"), "yes");
        }
        EXPECT_EQ(run.Note("after"), "disabled");
        EXPECT_EQ(run.Note("modal.unexpected"), "") << run.Note("modal.unexpectedTexts");
        // On disk: the list whole, the older backup untouched, the damaged bytes under a name of their own.
        EXPECT_EQ(nvtest::ReadNvlWithPython(list).size(), 12u);
        EXPECT_EQ(nv::ReadWholeFile(home.File("cut.~nv")), olderBackup);
        EXPECT_EQ(nv::ReadWholeFile(home.File("cut.damaged.~nv")), damaged);
        const std::string saved = DamagedListSavedLine(list, "with the 12 tests read", home.File("cut.damaged.~nv"));
        EXPECT_NE(SystemLogOf(home).find(saved), std::string::npos) << SystemLogOf(home);

        // The next start loads the list without a question.
        nvtest::NorvanWindowRun again(home);
        again.Platform = "xcb";
        again.OnMainWindow = [](nv::ui::TMainWindow& w, nvtest::ModalDriver&) {
            Note("title", w.windowTitle().toStdString());
        };
        ASSERT_TRUE(again.Run({}));
        EXPECT_EQ(again.ExitCode, 0);
        EXPECT_EQ(again.Note("modal.seen"), "");
        EXPECT_EQ(again.Note("title"), "YQ-Norvane  [" + list + "]");
        EXPECT_EQ(nvtest::ReadNvlWithPython(list).size(), 12u);
    }
}

// --- the script test's editor ---

enum class TAct { Save, SaveAs };

struct TEditorRow {
    const char* name;
    const char* file;           // the script file named on the page, in the program folder
    TAct act;                   // what the editor does once open
    const char* expectedBox;    // the reason, "<file>" standing for the file's path
    bool opens = true;          // the editor opens (the file could be read)
    bool missingAtEdit = false; // the file is not there at Edit (the template comes, with its notice)
};

const std::string kOriginal = "function performtest()\r\n{ return 'Ok:original'; }\r\n";
const std::string kTarget = "function performtest()\r\n{ return 'Ok:kept'; }\r\n";
const char kTyped[] = "function performtest()\n{ return 'Ok:typed'; }";
const std::string kTypedInFile = "function performtest()\r\n{ return 'Ok:typed'; }";

const TEditorRow kEditorRows[] = {
    {"unreadable at Edit", "unreadable.js", TAct::Save, "Cannot open file \"<file>\": Permission denied", false},
    {"a folder at Edit", "folder.js", TAct::Save, "File \"<file>\" is not a regular file", false},
    {"a FIFO at Edit", "pipe.js", TAct::Save, "File \"<file>\" is not a regular file", false},
    {"a link to /dev/zero at Edit", "zero.js", TAct::Save, "File \"<file>\" is not a regular file", false},
    {"read-only at Save", "readonly.js", TAct::Save, "Cannot write file \"<file>\": Permission denied"},
    {"in a folder that cannot be written", "locked/script.js", TAct::Save,
     "Cannot create file \"<file>\": Permission denied"},
    {"a folder by the time of Save", "later.js", TAct::Save, "Cannot write file \"<file>\": Is a directory", true, true},
    {"a read-only Save as target", "source.js", TAct::SaveAs, "Cannot write file \"<target>\": Permission denied"},
    {"writable", "writable.js", TAct::Save, ""},
};

std::string Expanded(std::string text, const std::string& file, const std::string& target) {
    for (const auto& [mark, value] : {std::pair<std::string, std::string>{"<file>", file}, {"<target>", target}})
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
            text.replace(at, mark.size(), value);
    return text;
}

// The files of a row as the test makes them (as root, before the program folder is handed over, the
// modes set afterwards).
void MakeRowFiles(const nvtest::TempHome& home) {
    nv::WriteFileAtomic(home.File("unreadable.js"), kOriginal);
    fs::create_directory(home.File("folder.js"));
    nv::WriteFileAtomic(home.File("folder.js/inside.txt"), "kept");
    // No writer ever opens the FIFO: an editor that waited on it would hold the window for good.
    ::mkfifo(home.File("pipe.js").c_str(), 0644);
    fs::create_symlink("/dev/zero", home.File("zero.js"));
    nv::WriteFileAtomic(home.File("readonly.js"), kOriginal);
    fs::create_directory(home.File("locked"));
    nv::WriteFileAtomic(home.File("locked/script.js"), kOriginal);
    nv::WriteFileAtomic(home.File("source.js"), kOriginal);
    nv::WriteFileAtomic(home.File("target.js"), kTarget);
    nv::WriteFileAtomic(home.File("writable.js"), kOriginal, 0640, true);
}

void SetRowModes(const nvtest::TempHome& home) {
    ::chmod(home.File("unreadable.js").c_str(), 0);
    ::chmod(home.File("readonly.js").c_str(), 0444);
    ::chmod(home.File("locked").c_str(), 0555);
    ::chmod(home.File("target.js").c_str(), 0444);
}

ino_t InodeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A picture's file name: the row's name with underscores for blanks.
std::string ShotName(const std::string& prefix, std::string key) {
    for (char& c : key)
        if (c == ' ') c = '_';
    return prefix + key;
}

nv::TScriptForm* OpenEditor() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<nv::TScriptForm*>(w); f && f->isVisible()) return f;
    return nullptr;
}

QPushButton* ButtonCaptioned(QWidget* w, const QString& caption) {
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->text().remove('&') == caption) return b;
    return nullptr;
}

// In the child: one row, from Test > New > Script test to the test dialog's Cancel.
void RunEditorRow(nvtest::ModalDriver& driver, const TEditorRow& row, const std::string& home) {
    const std::string key = row.name;
    const std::string file = home + "/" + row.file;
    const std::string target = home + "/target.js";
    auto dialog = std::make_shared<QPointer<QWidget>>();
    // After the reason was said: whether the editor is still open and what it holds, then Cancel there
    // and in the test dialog.
    const auto finish = [key, dialog] {
        nv::TScriptForm* editor = OpenEditor();
        Note(key + ".editor", editor ? "open" : "closed");
        if (editor) {
            Note(key + ".memo", editor->Memo()->toPlainText().toStdString());
            nvtest::SaveShot(*editor, ShotName("script_editor_after_", key).c_str());
            editor->reject();
        }
        QTimer::singleShot(100, qApp, [dialog] {
            if (*dialog) qobject_cast<QDialog*>(dialog->data())->reject();
        });
    };
    // The test dialog: file mode, the file named, Edit...
    driver.Then([=](QWidget* d) {
        *dialog = d;
        auto* useFile = d->findChild<QRadioButton*>("scriptUseFile");
        auto* name = d->findChild<QLineEdit*>("scriptFilenameEdit");
        auto* edit = d->findChild<QPushButton*>("scriptEditBtn");
        if (!useFile || !name || !edit) {
            Note(key + ".page", "<no script page>");
            return qobject_cast<QDialog*>(d)->reject();
        }
        useFile->setChecked(true);
        name->setText(QString::fromStdString(file));
        QMetaObject::invokeMethod(edit, &QPushButton::click, Qt::QueuedConnection);
    });
    if (!row.opens) {
        driver.Then(AnswerBox(key + ".box", ShotName("script_editor_", key), {}, finish));
        return;
    }
    if (row.missingAtEdit) driver.Then(AnswerBox(key + ".notice", ""));
    // The editor: the operator types, then saves.
    driver.Then([=](QWidget* e) {
        auto* editor = qobject_cast<nv::TScriptForm*>(e);
        if (!editor) return Note(key + ".editor", "<not the editor: " + e->windowTitle().toStdString() + ">");
        Note(key + ".loaded", editor->Memo()->toPlainText().toStdString());
        // Meanwhile a folder took the file's place.
        if (row.missingAtEdit) fs::create_directory(file);
        editor->Memo()->setPlainText(kTyped);
        editor->Memo()->document()->setModified(true);
        QPushButton* b = ButtonCaptioned(e, row.act == TAct::Save ? "Save" : "Save as...");
        if (b) QMetaObject::invokeMethod(b, &QPushButton::click, Qt::QueuedConnection);
        // Saved: the editor closes by itself.
        if (!*row.expectedBox) QTimer::singleShot(500, qApp, finish);
    });
    if (row.act == TAct::SaveAs) {
        driver.Then([=](QWidget* d) {
            auto* chooser = qobject_cast<QFileDialog*>(d);
            if (!chooser) return Note(key + ".chooser", "<not a file dialog>");
            chooser->selectFile(QString::fromStdString(target));
            QMetaObject::invokeMethod(chooser, "accept", Qt::QueuedConnection);
        });
        driver.Then(AnswerBox(key + ".overwrite", "", "Yes"));
    }
    if (*row.expectedBox) driver.Then(AnswerBox(key + ".box", ShotName("script_editor_", key), {}, finish));
}

TEST(ScriptEditorFiles, EachStateOfTheFileIsSaidAndTheEditorTheTextAndTheProgramStay) {
    nvtest::TempHome home;
    nvtest::PrepareHome(home, {});
    MakeRowFiles(home);
    nvtest::HandOverHome(home);
    SetRowModes(home);
    const ino_t writableBefore = InodeOf(home.File("writable.js"));
    const std::string folderPath = home.Path();
    nvtest::NorvanWindowRun run(home);
    run.Unprivileged = true;
    run.OnMainWindow = [folderPath](nv::ui::TMainWindow& w, nvtest::ModalDriver& driver) {
        QAction* newScript = nv::ui::FindMenuItem(*w.menuBar(), QString::fromStdString(nv::ui::NewTestItemName(32)));
        for (const TEditorRow& row : kEditorRows) {
            RunEditorRow(driver, row, folderPath);
            newScript->trigger();
            Note(std::string(row.name) + ".steps", driver.Done() ? "all" : "left");
        }
        Note("window", w.isVisible() ? "shown" : "gone");
    };
    ASSERT_TRUE(run.Run({}));
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Note("window"), "shown");
    EXPECT_EQ(run.Note("modal.unexpected"), "") << run.Note("modal.unexpectedTexts");
    const std::string typedAsShown = "function performtest()\\n{ return 'Ok:typed'; }";
    for (const TEditorRow& row : kEditorRows) {
        SCOPED_TRACE(row.name);
        const std::string key = row.name;
        const std::string file = home.File(row.file);
        EXPECT_EQ(run.Note(key + ".steps"), "all");
        if (*row.expectedBox) {
            EXPECT_EQ(run.Note(key + ".box"), "Error|" + Expanded(row.expectedBox, file, home.File("target.js")));
        } else {
            EXPECT_EQ(run.Note(key + ".box"), "<none>");
        }
        if (!row.opens) {
            EXPECT_EQ(run.Note(key + ".editor"), "closed");  // never opened on what it could not read
        } else if (*row.expectedBox) {
            EXPECT_EQ(run.Note(key + ".editor"), "open");
            EXPECT_EQ(run.Note(key + ".memo"), typedAsShown);
        } else {
            EXPECT_EQ(run.Note(key + ".editor"), "closed");  // saved and closed
        }
    }
    EXPECT_EQ(run.Note("a folder by the time of Save.notice"),
              "Warning|File \"" + home.File("later.js") + "\" does not exist.\\r\\nStandard template is loaded");
    EXPECT_EQ(run.Note("read-only at Save.loaded"), "function performtest()\\n{ return 'Ok:original'; }\\n");
    EXPECT_EQ(run.Note("a read-only Save as target.overwrite").rfind("Save As|", 0), 0u)
        << run.Note("a read-only Save as target.overwrite");
    // The files byte for byte: what could not be written is as it was, the written one holds the text.
    EXPECT_EQ(ModeOf(home.File("unreadable.js")), 0u);
    if (::geteuid() == 0) {
        EXPECT_EQ(nv::ReadWholeFile(home.File("unreadable.js")), kOriginal);
    }
    EXPECT_TRUE(fs::is_directory(home.File("folder.js")));
    EXPECT_EQ(nv::ReadWholeFile(home.File("folder.js/inside.txt")), "kept");
    EXPECT_TRUE(fs::is_fifo(home.File("pipe.js")));
    EXPECT_TRUE(fs::is_symlink(home.File("zero.js")));
    EXPECT_EQ(nv::ReadWholeFile(home.File("readonly.js")), kOriginal);
    EXPECT_EQ(ModeOf(home.File("readonly.js")), 0444u);
    EXPECT_EQ(nv::ReadWholeFile(home.File("locked/script.js")), kOriginal);
    EXPECT_TRUE(fs::is_directory(home.File("later.js")));
    EXPECT_TRUE(fs::is_empty(home.File("later.js")));
    EXPECT_EQ(nv::ReadWholeFile(home.File("source.js")), kOriginal);
    EXPECT_EQ(nv::ReadWholeFile(home.File("target.js")), kTarget);
    EXPECT_EQ(ModeOf(home.File("target.js")), 0444u);
    EXPECT_EQ(nv::ReadWholeFile(home.File("writable.js")), kTypedInFile);
    EXPECT_EQ(ModeOf(home.File("writable.js")), 0640u);
    EXPECT_NE(InodeOf(home.File("writable.js")), writableBefore);  // a new file renamed over the old one
    ::chmod(home.File("locked").c_str(), 0755);
    EXPECT_EQ(nvtest::TemporaryFilesIn(home.Path()), std::vector<std::string>{});
}

// --- the list manager ---

// SIGTERM (the end of the desktop session) on the list manager with changes in both panes: a request
// from outside to end, so each changed list is saved with no question, also when the stop comes while
// the pane's own "Save now?" is open (the box goes; nobody answered it). A list that cannot be written is
// said and ends the process with status 1, the other list saved all the same. The files are read back
// by the independent reader.
TEST(ListManagerStop, SigtermSavesTheChangedPanesWithoutAQuestion) {
    struct Row {
        const char* name;
        bool rightLocked;     // the right pane's file lies in a folder that cannot be written
        bool questionOpen;    // the stop comes while the left pane asks whether to save
        int exitCode;
    };
    const Row rows[] = {{"both written", false, false, 0},
                        {"the stop while the question is open", false, true, 0},
                        {"the right list cannot be written", true, false, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        nvtest::TempHome home;
        nvtest::PrepareHome(home, {});
        const std::string left = home.File("left.nvl");
        const std::string right = home.File("lists/right.nvl");
        const std::string other = home.File("other.nvl");
        fs::create_directories(home.File("lists"));
        WriteList(left, "gateway");
        WriteList(right, "web");
        WriteList(other, "other");
        nv::TIniFile ini(home.File("NVL_Mgr.ini"));
        ini.WriteString("TestViewLeft", "File", left);
        ini.WriteString("TestViewRight", "File", right);
        ini.UpdateFile();
        nvtest::HandOverHome(home);
        if (row.rightLocked) fs::permissions(home.File("lists"), fs::perms(0555));
        const std::string rightBefore = nv::ReadWholeFile(right);
        const std::string otherBefore = nv::ReadWholeFile(other);
        nvtest::NorvanWindowRun run(home);
        run.Unprivileged = row.rightLocked;
        run.OnListManager = [&row, other](QWidget& w, nvtest::ModalDriver& driver) {
            nv::TNVLForm& form = static_cast<nv::ui::TNVLWindow&>(w).Form();
            // The right pane's test dragged onto the left pane's root: it leaves one file for the other,
            // and both panes are changed.
            for (nv::TNVLViewItem& item : form.Panes[nv::TNVLForm::kRight].Items) item.Selected = item.TestId >= 0;
            const nv::TTestsDragObject drag = form.StartTestsDrag(nv::TNVLForm::kRight);
            form.DropTestsOnTree(nv::TNVLForm::kLeft, form.TreeOrder(nv::TNVLForm::kLeft).front(), drag);
            Note("modified", std::to_string(form.Panes[0].Modified) + std::to_string(form.Panes[1].Modified));
            if (row.questionOpen) {
                // Another file for the left pane: the question comes, and the stop while it is open.
                driver.Then([](QWidget* box) {
                    auto* message = qobject_cast<QMessageBox*>(box);
                    Note("question", message ? message->text().toStdString() : "<not a message box>");
                    ::kill(::getpid(), SIGTERM);
                });
                Note("load", form.LoadPane(other, nv::TNVLForm::kLeft, false) ? "done" : "stopped");
            } else {
                ::kill(::getpid(), SIGTERM);
            }
            Note("closed", nvtest::WaitUntil([&w] { return !w.isVisible(); }, 10000) ? "yes" : "no");
        };
        ASSERT_TRUE(run.Run({"/nvlmanager"}));
        EXPECT_EQ(run.ExitCode, row.exitCode);
        EXPECT_EQ(run.Note("modified"), "11");
        EXPECT_EQ(run.Note("closed"), "yes");
        EXPECT_EQ(run.Note("modal.unexpected"), "") << run.Note("modal.unexpectedTexts");
        if (row.questionOpen) {
            EXPECT_EQ(run.Note("question"), "Changes to the TestList (left.nvl) have not been saved. Save now?");
            EXPECT_EQ(run.Note("load"), "stopped");
        }
        std::vector<std::string> titles;
        for (const auto& t : nvtest::ReadNvlWithPython(left)) titles.push_back(t.Common.at("Title"));
        std::sort(titles.begin(), titles.end());
        EXPECT_EQ(titles, (std::vector<std::string>{"gateway", "web"}));
        EXPECT_EQ(nv::ReadWholeFile(other), otherBefore);
        if (row.rightLocked) {
            EXPECT_EQ(nv::ReadWholeFile(right), rightBefore);
            fs::permissions(home.File("lists"), fs::perms(0755));
        } else {
            EXPECT_TRUE(nvtest::ReadNvlWithPython(right).empty());
        }
    }
}

}  // namespace
