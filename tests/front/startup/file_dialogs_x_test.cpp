// The file dialogs of the test editor's External program field and of the script editor in the started
// monitor, on a virtual X display with real clicks and keys: under the every-file type ("All filed (*.*)",
// "All files (*.*)") they list a program without a dot in its name, each type box shows the types as
// the editors name them with their patterns once, and the file typed in the External program dialog
// lands in the field. A dialog browsed to another folder and cancelled leaves the next one alone: the
// Reports menu's file dialog opens in the program folder.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "core/base/datetime.h"
#include "core/files/test_list_file.h"
#include "core/lists/report_list.h"
#include "core/model/folders_list.h"
#include "core/model/test_classes.h"
#include "core/model/test_list.h"
#include "front/ui/main_window.h"
#include "tests/front/startup/norvan_run.h"
#include "tests/support/settled_names.h"
#include "tests/support/x_input.h"

namespace {

using nvtest::EditTest;
using nvtest::Note;
using nvtest::WaitUntil;

QPoint Centre(QWidget* w) { return w->mapToGlobal(w->rect().center()); }

void TypeText(const std::string& text) { nvtest::RunTool("timeout 10 xdotool type --delay 30 '" + text + "'"); }

// The names the dialog's file list shows, once they have stayed the same for a while (the folder is
// read in the background), joined by blanks.
std::string Listed(QFileDialog* dialog) {
    auto* view = dialog->findChild<QAbstractItemView*>("listView");
    if (!view) return "<no list>";
    const QStringList names = nvtest::SettledNames(view, [](int ms) { WaitUntil([] { return false; }, ms); }, 6, 250);
    return names.join(' ').toStdString();
}

// The type box's entries, joined by "|".
std::string Types(QFileDialog* dialog) {
    auto* box = dialog->findChild<QComboBox*>("fileTypeCombo");
    if (!box) return "<no type box>";
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    return items.join('|').toStdString();
}

// Goes to the folder as a user does: the folder typed into the file name box, then Return.
void GoToFolder(QFileDialog* dialog, const std::string& folder) {
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    if (!name) return;
    nvtest::XClick(Centre(name));
    WaitUntil([name] { return name->hasFocus(); }, 3000);
    nvtest::XKey("ctrl+a");
    TypeText(folder + "/");
    nvtest::XKey("Return");
    WaitUntil([dialog, folder] { return dialog->directory().absolutePath().toStdString() == folder; }, 5000);
}

// Opens the type box with a click and clicks its last entry.
void ChooseLastType(QFileDialog* dialog) {
    auto* box = dialog->findChild<QComboBox*>("fileTypeCombo");
    if (!box) return;
    // A click that comes before the pop-up has settled on the screen misses: tried again then.
    for (int attempt = 0; attempt < 3 && box->currentIndex() != box->count() - 1; ++attempt) {
        nvtest::XClick(Centre(box));
        QAbstractItemView* list = box->view();
        WaitUntil([list] { return list && list->isVisible(); }, 3000);
        if (!list || !list->isVisible()) continue;
        WaitUntil([] { return false; }, 500);  // the pop-up's opening animation
        const QRect last = list->visualRect(list->model()->index(box->count() - 1, 0));
        nvtest::XClick(list->viewport()->mapToGlobal(last.center()));
        WaitUntil([box] { return box->currentIndex() == box->count() - 1; }, 3000);
        if (list->isVisible()) nvtest::XKey("Escape");
        WaitUntil([list] { return !list->isVisible(); }, 2000);
    }
}

// A step that clicks a button of the modal window once the step has returned (so that the driver sees
// the window the button opens come): by its object name, else by its text.
nvtest::ModalDriver::Step ClickLater(const QString& button) {
    return [button](QWidget* w) {
        QPointer<QWidget> window = w;
        QTimer::singleShot(150, w, [window, button] {
            if (!window) return;
            QAbstractButton* b = window->findChild<QAbstractButton*>(button);
            for (QAbstractButton* c : window->findChildren<QAbstractButton*>())
                if (!b && c->text() == button && c->isVisible()) b = c;
            if (!b) return Note("click", "<no " + button.toStdString() + ">");
            nvtest::ActivateOnDisplay(*window);
            nvtest::XClick(Centre(b));
        });
    };
}

// Once the dialog has closed, the windows under it close too, the innermost first.
void CloseAfter(QDialog* dialog, std::vector<QPointer<QWidget>> under) {
    QObject::connect(dialog, &QDialog::finished, qApp, [under] {
        QTimer::singleShot(200, qApp, [under] {
            for (const QPointer<QWidget>& w : under)
                if (auto* d = qobject_cast<QDialog*>(w.data())) d->reject();
        });
    });
}

}  // namespace

TEST(NorvanStartUnderX, FileDialogsOfTheProgramAndScriptFieldsListEveryFileAndShowEachPatternOnce) {
    nvtest::VirtualDisplayForRuns display;
    if (!display.Usable()) GTEST_SKIP() << "no xdotool or no virtual X display (Xvfb)";
    nvtest::TempHome home;
    const std::string files = home.File("files");
    std::filesystem::create_directories(files);
    for (const char* name : {"myprog", "a.exe", "tool.sh", "x.js", "y.ph3"}) std::ofstream(files + "/" + name) << "x";
    const std::string list = home.File("programs.nvl");
    {
        nv::TFoldersList folders;
        nv::TTestList tests;
        nv::NewTestList(folders, tests);
        auto program = std::make_unique<nv::TExternalProgTest>();
        program->Title = "program";
        program->Disabled = true;
        program->Interval = 600.0 / nv::kSecsPerDay;
        program->Rec.CommandLine = "/bin/true";
        tests.AddTest(std::move(program), false);
        auto script = std::make_unique<nv::TScriptTest>();
        script->Title = "script";
        script->Disabled = true;
        script->Interval = 600.0 / nv::kSecsPerDay;
        script->Rec.ExternalFile = true;
        script->Rec.ScriptFile = files + "/x.js";
        script->Rec.Language = "JScript";
        script->Rec.Timeout = 10000;
        tests.AddTest(std::move(script), false);
        nv::SaveTestListFile(list, folders, tests);
    }
    nvtest::PrepareHome(home, {{"Environ", "FileLoadMode", "1"},
                               {"Environ", "LoadFileName", list},
                               {"Environ", "StartStopMode", "0"},
                               {"Misc", "PromptBeforeExit", "0"}});
    const std::string elsewhere = home.File("elsewhere");
    std::filesystem::create_directories(elsewhere);
    {
        nv::TReportsList reports;
        nv::TReportProfile day;
        day.Name = "Day";
        day.Kind = nv::rkHTML;
        reports.Add(day, false);
        reports.SaveToFile(home.File("RepPList.lst"));
    }
    nvtest::NorvanWindowRun run(home);
    run.Platform = "xcb";
    run.OnMainWindow = [files, elsewhere](nv::ui::TMainWindow& w, nvtest::ModalDriver& driver) {
        Note("active", nvtest::ActivateOnDisplay(w) ? "yes" : "no");
        // The External program field's chooser: a program is taken by its name typed in.
        QPointer<QWidget> editor;
        driver.Then([&editor](QWidget* d) {
                  editor = d;
                  ClickLater("ExternalCmdBtn")(d);
              })
            .Then([files, &editor](QWidget* d) {
                auto* dialog = qobject_cast<QFileDialog*>(d);
                if (!dialog) return Note("program", "<not a file dialog: " + d->windowTitle().toStdString() + ">");
                CloseAfter(dialog, {editor});
                // The chosen file is put into the field once the dialog's own loop has ended.
                QObject::connect(dialog, &QDialog::finished, qApp, [&editor] {
                    QTimer::singleShot(100, qApp, [&editor] {
                        auto* field = editor ? editor->findChild<QLineEdit*>("ExternalCmdEdit") : nullptr;
                        Note("program.field", field ? field->text().toStdString() : "<no field>");
                    });
                });
                nvtest::ActivateOnDisplay(*dialog);
                Note("program.title", dialog->windowTitle().toStdString());
                Note("program.types", Types(dialog));
                GoToFolder(dialog, files);
                Note("program.first", dialog->findChild<QComboBox*>("fileTypeCombo")->currentText().toStdString() + ": " +
                                          Listed(dialog));
                ChooseLastType(dialog);
                Note("program.every", dialog->findChild<QComboBox*>("fileTypeCombo")->currentText().toStdString() + ": " +
                                          Listed(dialog));
                auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
                nvtest::XClick(Centre(name));
                nvtest::XKey("ctrl+a");
                TypeText("myprog");
                nvtest::XKey("Return");
                WaitUntil([dialog] { return !dialog->isVisible(); }, 5000);
            });
        EditTest(w, "program");

        // The script editor's file chooser, then its Save as dialog.
        QPointer<QWidget> scriptEditor, scriptForm;
        driver.Then([&scriptEditor](QWidget* d) {
                  scriptEditor = d;
                  ClickLater("scriptEditBtn")(d);
              })
            .Then([&scriptForm](QWidget* d) {
                scriptForm = d;
                ClickLater("...")(d);
            })
            .Then([&scriptForm, elsewhere](QWidget* d) {
                auto* dialog = qobject_cast<QFileDialog*>(d);
                if (!dialog) return Note("script", "<not a file dialog: " + d->windowTitle().toStdString() + ">");
                nvtest::ActivateOnDisplay(*dialog);
                Note("script.types", Types(dialog));
                Note("script.first", dialog->findChild<QComboBox*>("fileTypeCombo")->currentText().toStdString() + ": " +
                                         Listed(dialog));
                ChooseLastType(dialog);
                Note("script.every", dialog->findChild<QComboBox*>("fileTypeCombo")->currentText().toStdString() + ": " +
                                         Listed(dialog));
                QObject::connect(dialog, &QDialog::finished, qApp, [&scriptForm] {
                    if (scriptForm) ClickLater("Save as...")(scriptForm);
                });
                // Browsed to another folder, then cancelled.
                GoToFolder(dialog, elsewhere);
                Note("script.browsed", dialog->directory().absolutePath().toStdString());
                nvtest::XKey("Escape");
                WaitUntil([dialog] { return !dialog->isVisible(); }, 5000);
            })
            .Then([&scriptEditor, &scriptForm](QWidget* d) {
                auto* dialog = qobject_cast<QFileDialog*>(d);
                if (!dialog) return Note("saveAs", "<not a file dialog: " + d->windowTitle().toStdString() + ">");
                CloseAfter(dialog, {scriptForm, scriptEditor});
                nvtest::ActivateOnDisplay(*dialog);
                Note("saveAs.types", Types(dialog));
                Note("saveAs.mode", dialog->acceptMode() == QFileDialog::AcceptSave ? "save" : "open");
                nvtest::XKey("Escape");
                WaitUntil([dialog] { return !dialog->isVisible(); }, 5000);
            });
        EditTest(w, "script");

        // Reports > "Day...": the report's file dialog.
        driver.Then([](QWidget* d) {
            auto* dialog = qobject_cast<QFileDialog*>(d);
            if (!dialog) return Note("report", "<not a file dialog: " + d->windowTitle().toStdString() + ">");
            nvtest::ActivateOnDisplay(*dialog);
            Note("report.folder", dialog->directory().absolutePath().toStdString());
            nvtest::XKey("Escape");
            WaitUntil([dialog] { return !dialog->isVisible(); }, 5000);
        });
        nvtest::ActivateOnDisplay(w);
        Note("report.menu", nvtest::ClickMenuItem(*w.menuBar(), "Reports1", "ReportProfileItem") ? "yes" : "no");
        WaitUntil([&driver] { return driver.Done(); }, 10000);
        WaitUntil([] { return QApplication::activeModalWidget() == nullptr; }, 10000);
    };
    const bool ended = run.Run({});
    for (const auto& [key, value] : run.Notes) std::cout << key << "\t" << value << "\n";
    ASSERT_TRUE(ended);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Note("active"), "yes");
    EXPECT_EQ(run.Note("program.menu"), "yes");
    EXPECT_EQ(run.Note("program.title"), "External application");
    EXPECT_EQ(run.Note("program.types"), "Executable files (*.exe)|All filed (*.*)");
    EXPECT_EQ(run.Note("program.first"), "Executable files (*.exe): a.exe");
    EXPECT_EQ(run.Note("program.every"), "All filed (*.*): a.exe myprog tool.sh x.js y.ph3");
    EXPECT_EQ(run.Note("program.field"), files + "/myprog");
    const std::string scriptTypes =
        "Java Script (*.js)|Perl Program File (*.pl)|PHP Script (*.ph*)|Visual Basic Script (*.vbs)|"
        "Scripts (*.js;*.pl;*.vbs;*.ph*)|All files (*.*)";
    EXPECT_EQ(run.Note("script.menu"), "yes");
    EXPECT_EQ(run.Note("script.types"), scriptTypes);
    EXPECT_EQ(run.Note("script.first"), "Scripts (*.js;*.pl;*.vbs;*.ph*): x.js y.ph3");
    EXPECT_EQ(run.Note("script.every"), "All files (*.*): a.exe myprog tool.sh x.js y.ph3");
    EXPECT_EQ(run.Note("saveAs.mode"), "save");
    EXPECT_EQ(run.Note("saveAs.types"), scriptTypes);
    EXPECT_EQ(run.Note("script.browsed"), elsewhere);
    EXPECT_EQ(run.Note("report.menu"), "yes");
    EXPECT_EQ(run.Note("report.folder"), home.Path());
    EXPECT_EQ(run.Note("click"), "<none>");
    EXPECT_EQ(run.Note("modal.unexpected"), "") << run.Note("modal.unexpectedTexts");
}

// The "..." buttons of the External program, Plug-in and Script file boxes, clicked in the started
// monitor's test editor: each file dialog opens in the folder of the file its box names, with that file's
// name in the dialog's name box. The program box holds a command line: its dialog starts at the program
// (in quotes, its folder's name holding a blank), not at the arguments after it; a program chosen
// there goes back into the box in quotes, so the command line still starts that program.
TEST(NorvanStartUnderX, TheProgramPluginAndScriptButtonsStartAtTheFileTheirBoxNames) {
    nvtest::VirtualDisplayForRuns display;
    if (!display.Usable()) GTEST_SKIP() << "no xdotool or no virtual X display (Xvfb)";
    nvtest::TempHome home;
    const std::string tools = home.File("my tools"), plugins = home.File("plugins"), scripts = home.File("scripts");
    for (const std::string& folder : {tools, plugins, scripts}) std::filesystem::create_directories(folder);
    for (const std::string& file : {tools + "/check", tools + "/other", plugins + "/probe.so", plugins + "/b.dll",
                                    scripts + "/x.js", scripts + "/y.js"})
        std::ofstream(file) << "x";
    const std::string list = home.File("programs.nvl");
    {
        nv::TFoldersList folders;
        nv::TTestList tests;
        nv::NewTestList(folders, tests);
        const auto add = [&tests](std::unique_ptr<nv::TCustomTest> t, const char* title) {
            t->Title = title;
            t->Disabled = true;
            t->Interval = 600.0 / nv::kSecsPerDay;
            tests.AddTest(std::move(t), false);
        };
        auto program = std::make_unique<nv::TExternalProgTest>();
        program->Rec.CommandLine = "\"" + tools + "/check\" -v --host 127.0.0.1";
        add(std::move(program), "program");
        auto plugin = std::make_unique<nv::TDLLTest>();
        plugin->Rec.DLLFile = plugins + "/probe.so";
        add(std::move(plugin), "plugin");
        auto script = std::make_unique<nv::TScriptTest>();
        script->Rec.ExternalFile = true;
        script->Rec.ScriptFile = scripts + "/x.js";
        script->Rec.Language = "JScript";
        script->Rec.Timeout = 10000;
        add(std::move(script), "script");
        nv::SaveTestListFile(list, folders, tests);
    }
    nvtest::PrepareHome(home, {{"Environ", "FileLoadMode", "1"},
                               {"Environ", "LoadFileName", list},
                               {"Environ", "StartStopMode", "0"},
                               {"Misc", "PromptBeforeExit", "0"}});
    nvtest::NorvanWindowRun run(home);
    run.Platform = "xcb";
    run.OnMainWindow = [](nv::ui::TMainWindow& w, nvtest::ModalDriver& driver) {
        Note("active", nvtest::ActivateOnDisplay(w) ? "yes" : "no");
        struct Button {
            const char* test;
            const char* button;
            const char* field;
        };
        for (const Button& b : {Button{"program", "ExternalCmdBtn", "ExternalCmdEdit"},
                                Button{"plugin", "ExternalDLLBtn", "ExternalDLLEdit"},
                                Button{"script", "scriptFileBtn", "scriptFilenameEdit"}}) {
            const std::string test = b.test, field = b.field;
            QPointer<QWidget> editor;
            driver.Then([&editor, b](QWidget* d) {
                      editor = d;
                      ClickLater(b.button)(d);
                  })
                .Then([&editor, test, field](QWidget* d) {
                    auto* dialog = qobject_cast<QFileDialog*>(d);
                    if (!dialog) return Note(test, "<not a file dialog: " + d->windowTitle().toStdString() + ">");
                    CloseAfter(dialog, {editor});
                    nvtest::ActivateOnDisplay(*dialog);
                    WaitUntil([] { return false; }, 300);
                    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
                    Note(test + ".folder", dialog->directory().absolutePath().toStdString());
                    Note(test + ".name", name ? name->text().toStdString() : "<no name box>");
                    nvtest::Screenshot("browse-" + test);
                    if (test != "program") {
                        nvtest::XKey("Escape");
                    } else {
                        // The program taken as the dialog offers it: Return in its name box.
                        QObject::connect(dialog, &QDialog::finished, qApp, [&editor, field] {
                            QTimer::singleShot(100, qApp, [&editor, field] {
                                auto* box = editor ? editor->findChild<QLineEdit*>(field.c_str()) : nullptr;
                                Note("program.chosen", box ? box->text().toStdString() : "<no box>");
                            });
                        });
                        if (name) nvtest::XClick(Centre(name));
                        nvtest::XKey("Return");
                    }
                    WaitUntil([dialog] { return !dialog->isVisible(); }, 5000);
                });
            EditTest(w, test);
        }
        WaitUntil([&driver] { return driver.Done(); }, 10000);
        WaitUntil([] { return QApplication::activeModalWidget() == nullptr; }, 10000);
    };
    const bool ended = run.Run({});
    for (const auto& [key, value] : run.Notes) std::cout << key << "\t" << value << "\n";
    ASSERT_TRUE(ended);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Note("active"), "yes");
    for (const char* test : {"program", "plugin", "script"}) EXPECT_EQ(run.Note(test + std::string(".menu")), "yes");
    EXPECT_EQ(run.Note("program.folder"), tools);
    EXPECT_EQ(run.Note("program.name"), "check");
    EXPECT_EQ(run.Note("program.chosen"), "\"" + tools + "/check\"");
    EXPECT_EQ(run.Note("plugin.folder"), plugins);
    EXPECT_EQ(run.Note("plugin.name"), "probe.so");
    EXPECT_EQ(run.Note("script.folder"), scripts);
    EXPECT_EQ(run.Note("script.name"), "x.js");
    EXPECT_EQ(run.Note("click"), "<none>");
    EXPECT_EQ(run.Note("modal.unexpected"), "") << run.Note("modal.unexpectedTexts");
}
