// The operators editor of the started monitor on a virtual X display, opened from the Options menu and
// driven with real clicks and keys: a name longer than a remote-control login carries is refused where it
// is made, by "New" and by "Rename", with a message that names the bound, and a name at the bound is taken.
// The custom menu editor's name prompts, opened the same way, hold a name pasted from the X clipboard
// whole, and refuse it naming the bound when the list file cannot hold it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "core/files/test_list_file.h"
#include "core/lists/user_list.h"
#include "core/model/folders_list.h"
#include "core/model/test_list.h"
#include "dialogs/users_form.h"
#include "front/custom_menus.h"
#include "front/ui/custom_menu_editor.h"
#include "front/ui/folder_tree_view.h"
#include "front/ui/main_window.h"
#include "tests/front/startup/norvan_run.h"
#include "tests/support/nvl_reader.h"
#include "tests/support/x_input.h"

namespace {

using nvtest::Note;
using nvtest::WaitUntil;

QPoint Centre(QWidget* w) { return w->mapToGlobal(w->rect().center()); }

// Types text with real keys into the focused window.
void TypeText(const std::string& text) { nvtest::RunTool("timeout 60 xdotool type --delay 2 '" + text + "'"); }

// Clicks a button of the operators editor once the driver's step has returned, so that the driver sees the
// window the click opens come.
void ClickLater(QPointer<QWidget> editor, QPushButton* (nv::dialogs::TUsersForm::*button)() const) {
    QTimer::singleShot(150, qApp, [editor, button] {
        auto* form = qobject_cast<nv::dialogs::TUsersForm*>(editor.data());
        if (!form) return Note("click", "<no editor>");
        nvtest::ActivateOnDisplay(*form);
        nvtest::XClick(Centre((form->*button)()));
    });
}

// The input box's answer typed over its proposal, then Enter; what its box held is noted under key.
void Answer(QWidget* d, const std::string& key, const std::string& text) {
    auto* input = qobject_cast<QInputDialog*>(d);
    Note(key + ".title", d->windowTitle().toStdString());
    if (!input) return Note(key, "<not an input box>");
    nvtest::ActivateOnDisplay(*input);
    auto* edit = input->findChild<QLineEdit*>();
    if (edit) WaitUntil([edit] { return edit->hasFocus(); }, 3000);
    nvtest::XKey("ctrl+a");
    TypeText(text);
    WaitUntil([input, n = text.size()] { return static_cast<size_t>(input->textValue().size()) == n; }, 10000);
    Note(key + ".typed", std::to_string(input->textValue().toStdString().size()));
    nvtest::XKey("Return");
}

// The message box's text noted under key, a picture of the screen, then Enter closes it.
void Read(QWidget* d, const std::string& key) {
    auto* box = qobject_cast<QMessageBox*>(d);
    Note(key, box ? box->text().toStdString() : "<not a message box: " + d->windowTitle().toStdString() + ">");
    nvtest::ActivateOnDisplay(*d);
    nvtest::Screenshot("operators-" + key);
    nvtest::XKey("Return");
}

std::string Names(QPointer<QWidget> editor) {
    auto* form = qobject_cast<nv::dialogs::TUsersForm*>(editor.data());
    if (!form) return "<no editor>";
    std::string names;
    for (int i = 0; i < form->List()->count(); ++i) {
        const std::string name = form->List()->item(i)->text().toStdString();
        names += (i ? " " : "") + (name.size() > 20 ? name.substr(0, 1) + "*" + std::to_string(name.size()) : name);
    }
    return names;
}

}  // namespace

// "New" with a name of 472 bytes and "Rename" of op1 to one of 600, each typed with real keys: both are
// refused with the message that names the remote control's bound of 471 bytes, and the list keeps its
// operators; "New" with 471 bytes adds the operator. Cancel leaves users.lst as it was.
TEST(NorvanStartUnderX, TheOperatorsEditorRefusesANameNoRemoteLoginCanCarry) {
    nvtest::VirtualDisplayForRuns display;
    if (!display.Usable()) GTEST_SKIP() << "no xdotool or no virtual X display (Xvfb)";
    nvtest::TempHome home;
    nvtest::PrepareHome(home, {{"Misc", "PromptBeforeExit", "0"}});
    {
        nv::TUsersList users;
        users.LoadFromFile(home.File("users.lst"));
        nv::TUserRec op;
        op.Name = "op1";
        op.Status = nv::usEnabled;
        users.Add(op, false);
        users.SaveToFile(home.File("users.lst"));
    }
    nv::TUsersList before;
    before.LoadFromFile(home.File("users.lst"));
    std::vector<std::string> namesBefore;
    before.GetNames(namesBefore);
    nvtest::NorvanWindowRun run(home);
    run.Platform = "xcb";
    run.OnMainWindow = [](nv::ui::TMainWindow& w, nvtest::ModalDriver& driver) {
        static QPointer<QWidget> editor;
        driver
            .Then([](QWidget* d) {
                editor = d;
                Note("editor", d->windowTitle().toStdString());
                Note("names.start", Names(editor));
                ClickLater(editor, &nv::dialogs::TUsersForm::NewButton);
            })
            .Then([](QWidget* d) { Answer(d, "new", std::string(472, 'n')); })
            .Then([](QWidget* d) {
                Read(d, "new-refused");
                // op1 chosen with a click on its row, then Rename.
                QTimer::singleShot(300, qApp, [] {
                    auto* form = qobject_cast<nv::dialogs::TUsersForm*>(editor.data());
                    if (!form) return;
                    Note("names.afterNew", Names(editor));
                    nvtest::ActivateOnDisplay(*form);
                    QListWidget* list = form->List();
                    const QList<QListWidgetItem*> found = list->findItems("op1", Qt::MatchExactly);
                    if (found.isEmpty()) return Note("rename", "<no op1>");
                    nvtest::XClick(list->viewport()->mapToGlobal(list->visualItemRect(found.front()).center()));
                    WaitUntil([list, item = found.front()] { return list->currentItem() == item; }, 5000);
                    ClickLater(editor, &nv::dialogs::TUsersForm::RenameButton);
                });
            })
            .Then([](QWidget* d) { Answer(d, "rename", std::string(600, 'r')); })
            .Then([](QWidget* d) {
                Read(d, "rename-refused");
                QTimer::singleShot(300, qApp, [] {
                    Note("names.afterRename", Names(editor));
                    ClickLater(editor, &nv::dialogs::TUsersForm::NewButton);
                });
            })
            .Then([](QWidget* d) {
                Answer(d, "longest", std::string(471, 'l'));
                QTimer::singleShot(300, qApp, [] {
                    auto* form = qobject_cast<nv::dialogs::TUsersForm*>(editor.data());
                    if (!form) return;
                    WaitUntil([form] { return form->List()->count() == 4; }, 5000);
                    Note("names.afterLongest", Names(editor));
                    nvtest::Screenshot("operators-longest-taken");
                    nvtest::ActivateOnDisplay(*form);
                    nvtest::XClick(Centre(form->CancelButton()));
                });
            });
        Note("active", nvtest::ActivateOnDisplay(w) ? "yes" : "no");
        Note("menu", nvtest::ClickMenuItem(*w.menuBar(), "Options2", "Operators1") ? "yes" : "no");
        WaitUntil([&driver] { return driver.Done(); }, 60000);
        WaitUntil([] { return QApplication::activeModalWidget() == nullptr; }, 20000);
    };
    const bool ended = run.Run({});
    for (const auto& [key, value] : run.Notes) std::cout << key << "\t" << value << "\n";
    ASSERT_TRUE(ended);
    EXPECT_EQ(run.Note("menu"), "yes");
    EXPECT_EQ(run.Note("editor"), "User profiles");
    EXPECT_EQ(run.Note("new.title"), "New profile");
    EXPECT_EQ(run.Note("new.typed"), "472");
    EXPECT_EQ(run.Note("new-refused"), "Operator name is 472 bytes long; the remote control takes names of at most 471 bytes");
    EXPECT_EQ(run.Note("rename.title"), "Rename operator");
    EXPECT_EQ(run.Note("rename.typed"), "600");
    EXPECT_EQ(run.Note("rename-refused"),
              "Operator name is 600 bytes long; the remote control takes names of at most 471 bytes");
    EXPECT_EQ(run.Note("longest.typed"), "471");
    const std::string start = run.Note("names.start");
    EXPECT_EQ(run.Note("names.afterNew"), start);
    EXPECT_EQ(run.Note("names.afterRename"), start);
    EXPECT_EQ(run.Note("names.afterLongest"), start + " l*471");
    EXPECT_EQ(run.Note("modal.unexpected"), "") << run.Note("modal.unexpectedTexts");
    nv::TUsersList after;
    after.LoadFromFile(home.File("users.lst"));
    std::vector<std::string> namesAfter;
    after.GetNames(namesAfter);
    EXPECT_EQ(namesAfter, namesBefore);
}

namespace {

// The custom menu editor of the run, once open.
QPointer<QWidget> editor;

// Clicks the custom menu editor's button of that name once the driver's step has returned.
void ClickMenuEditorLater(QPointer<QWidget> editor, const char* button) {
    QTimer::singleShot(150, qApp, [editor, button] {
        QPushButton* b = editor ? editor->findChild<QPushButton*>(button) : nullptr;
        if (!b) return Note("click", std::string("<no ") + button + ">");
        nvtest::ActivateOnDisplay(*editor);
        nvtest::XClick(Centre(b));
    });
}

std::string MenuItemNames(QPointer<QWidget> editor) {
    auto* form = qobject_cast<nv::ui::TPMenuForm*>(editor.data());
    if (!form) return "<no editor>";
    std::string names;
    for (int i = 0; i < form->Items().topLevelItemCount(); ++i)
        names += (i ? "|" : "") + form->Items().topLevelItem(i)->text(0).toStdString();
    return names;
}

// Ctrl+A and Ctrl+V as real keys in the prompt's line; how many characters it then holds is noted under
// key, a picture of the screen taken, then Enter.
void PasteAnswer(QWidget* d, const std::string& key, qsizetype expected, const std::string& shots = "custom-menu-") {
    auto* input = qobject_cast<QInputDialog*>(d);
    Note(key + ".title", d->windowTitle().toStdString());
    if (!input) return Note(key, "<not an input box>");
    nvtest::ActivateOnDisplay(*input);
    auto* edit = input->findChild<QLineEdit*>();
    if (edit) WaitUntil([edit] { return edit->hasFocus(); }, 3000);
    nvtest::XKey("ctrl+a");
    nvtest::XKey("ctrl+v");
    WaitUntil([input, expected] { return input->textValue().size() == expected; }, 20000);
    const QString held = input->textValue();
    Note(key + ".held", std::to_string(held.size()) + (held == QString(held.size(), QChar('p')) ? "" : " <other text>"));
    nvtest::Screenshot(shots + key + "-pasted");
    nvtest::XKey("Return");
}

// The refusal's text noted under key, a picture of the screen, Enter; then the editor's items noted and,
// when given, its next button clicked, or else the editor cancelled with Escape.
void ReadRefusal(QWidget* d, const std::string& key, const char* then) {
    auto* box = qobject_cast<QMessageBox*>(d);
    Note(key + ".refused", box ? box->text().toStdString() : "<not a message box: " + d->windowTitle().toStdString() + ">");
    nvtest::ActivateOnDisplay(*d);
    nvtest::Screenshot("custom-menu-" + key + "-refused");
    nvtest::XKey("Return");
    QTimer::singleShot(300, qApp, [key, then] {
        Note(key + ".names", MenuItemNames(editor));
        if (then) return ClickMenuEditorLater(editor, then);
        if (!editor) return;
        nvtest::ActivateOnDisplay(*editor);
        nvtest::XKey("Escape");
    });
}

}  // namespace

// A name of 70,000 characters on the X clipboard (put there by another client, xclip) pasted with Ctrl+V
// into the "New", "Copy" and "Rename" prompts of the custom menu editor: each prompt holds it whole and
// each is refused with the message naming the bound; the items stay as they were, and Cancel leaves
// custmenu.lst as it was.
TEST(NorvanStartUnderX, TheCustomMenuPromptsHoldAPastedNameWholeAndRefuseIt) {
    nvtest::VirtualDisplayForRuns display;
    if (!display.Usable() || !std::filesystem::exists("/usr/bin/xclip"))
        GTEST_SKIP() << "no xdotool, xclip or virtual X display (Xvfb)";
    nvtest::TempHome home;
    nvtest::PrepareHome(home, {{"Misc", "PromptBeforeExit", "0"}});
    {
        nv::TMenuList menus;
        nv::TMenuRec item;
        item.Name = "Ping it";
        item.CommandLine = "ping %TestAddr%";
        menus.Add(item, false);
        menus.SaveToFile(home.File("custmenu.lst"));
    }
    const auto bytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string before = bytes(home.File("custmenu.lst"));
    const std::string pasted = home.File("pasted.txt");
    std::ofstream(pasted, std::ios::binary) << std::string(70000, 'p');

    nvtest::NorvanWindowRun run(home);
    run.Platform = "xcb";
    run.OnMainWindow = [pasted](nv::ui::TMainWindow& w, nvtest::ModalDriver& driver) {
        // Another X client owns the clipboard with the text, as after a copy in another program.
        nvtest::RunTool("xclip -selection clipboard -in '" + pasted + "' >/dev/null 2>&1");
        driver
            .Then([](QWidget* d) {
                editor = d;
                Note("editor", d->windowTitle().toStdString());
                Note("names.start", MenuItemNames(editor));
                ClickMenuEditorLater(editor, "NewBtn");
            })
            .Then([](QWidget* d) { PasteAnswer(d, "new", 70000); })
            .Then([](QWidget* d) { ReadRefusal(d, "new", "CopyBtn"); })
            .Then([](QWidget* d) { PasteAnswer(d, "copy", 70000); })
            .Then([](QWidget* d) { ReadRefusal(d, "copy", "RenameBtn"); })
            .Then([](QWidget* d) { PasteAnswer(d, "rename", 70000); })
            .Then([](QWidget* d) { ReadRefusal(d, "rename", nullptr); });
        Note("active", nvtest::ActivateOnDisplay(w) ? "yes" : "no");
        Note("menu", nvtest::ClickMenuItem(*w.menuBar(), "Options2", "Popupmenuprofiles1") ? "yes" : "no");
        WaitUntil([&driver] { return driver.Done(); }, 90000);
        WaitUntil([] { return QApplication::activeModalWidget() == nullptr; }, 20000);
    };
    run.TimeLimitSeconds = 150;
    const bool ended = run.Run({});
    for (const auto& [key, value] : run.Notes) std::cout << key << "\t" << value.substr(0, 200) << "\n";
    ASSERT_TRUE(ended);
    EXPECT_EQ(run.Note("menu"), "yes");
    EXPECT_EQ(run.Note("editor"), "Custom menu profiles");
    EXPECT_EQ(run.Note("names.start"), "Ping it");
    const std::string refusal = "Menu name is 70000 bytes long; a list file holds texts of at most 65535 bytes";
    for (const auto& [key, title] :
         {std::pair{"new", "New menu item"}, std::pair{"copy", "Copy menu item"}, std::pair{"rename", "Rename menu item"}}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(run.Note(std::string(key) + ".title"), title);
        EXPECT_EQ(run.Note(std::string(key) + ".held"), "70000");
        EXPECT_EQ(run.Note(std::string(key) + ".refused"), refusal);
        EXPECT_EQ(run.Note(std::string(key) + ".names"), "Ping it");
    }
    EXPECT_EQ(run.Note("modal.unexpected"), "") << run.Note("modal.unexpectedTexts");
    EXPECT_EQ(bytes(home.File("custmenu.lst")), before);
}

// The folder's "Rename" in the started monitor, its name pasted from the X clipboard with real Ctrl+V:
// 70,000 characters are held whole and refused naming the bound, the folder keeping its name; 40,000
// (more than a line edit holds unless told otherwise, less than the list file's bound) become the name
// whole, and the saved list, read by the independent reader, holds it whole.
TEST(NorvanStartUnderX, TheFolderRenamePromptHoldsAPastedNameWholeAndRefusesOneTheListCannotHold) {
    nvtest::VirtualDisplayForRuns display;
    if (!display.Usable() || !std::filesystem::exists("/usr/bin/xclip"))
        GTEST_SKIP() << "no xdotool, xclip or virtual X display (Xvfb)";
    nvtest::TempHome home;
    nvtest::PrepareHome(home, {{"Misc", "PromptBeforeExit", "0"}});
    const std::string list = home.File("folders.nvl");
    {
        nv::TFoldersList folders;
        nv::TTestList tests;
        nv::NewTestList(folders, tests);
        nv::SaveTestListFile(list, folders, tests);
    }
    const std::string before = nvtest::ReadNvlFileWithPython(list).Folders.at(0).Fields["Name"];
    const std::string over = home.File("over.txt"), fits = home.File("fits.txt");
    std::ofstream(over, std::ios::binary) << std::string(70000, 'p');
    std::ofstream(fits, std::ios::binary) << std::string(40000, 'p');

    nvtest::NorvanWindowRun run = nvtest::XcbRunOfList(home, list);
    run.OnMainWindow = [over, fits](nv::ui::TMainWindow& w, nvtest::ModalDriver& driver) {
        const auto folderName = [&w] {
            QTreeWidgetItem* node = w.FoldersTree().currentItem();
            return node ? std::to_string(node->text(0).size()) : std::string("<no folder>");
        };
        Note("active", nvtest::ActivateOnDisplay(w) ? "yes" : "no");
        Note("start", folderName());
        // Another X client owns the clipboard with the text, as after a copy in another program.
        nvtest::RunTool("xclip -selection clipboard -in '" + over + "' >/dev/null 2>&1");
        driver.Then([](QWidget* d) { PasteAnswer(d, "over", 70000, "folder-"); })
            .Then([](QWidget* d) {
                auto* box = qobject_cast<QMessageBox*>(d);
                Note("over.refused", box ? box->text().toStdString() : "<not a message box: " + d->windowTitle().toStdString() + ">");
                nvtest::ActivateOnDisplay(*d);
                nvtest::Screenshot("folder-over-refused");
                nvtest::XKey("Return");
            });
        Note("menu.over", nvtest::ClickMenuItem(*w.menuBar(), "Folder1", "RenameFolder1") ? "yes" : "no");
        WaitUntil([&driver] { return driver.Done(); }, 60000);
        WaitUntil([] { return QApplication::activeModalWidget() == nullptr; }, 20000);
        Note("over.name", folderName());
        nvtest::RunTool("xclip -selection clipboard -in '" + fits + "' >/dev/null 2>&1");
        driver.Then([](QWidget* d) { PasteAnswer(d, "fits", 40000, "folder-"); });
        nvtest::ActivateOnDisplay(w);
        Note("menu.fits", nvtest::ClickMenuItem(*w.menuBar(), "Folder1", "RenameFolder1") ? "yes" : "no");
        WaitUntil([&driver] { return driver.Done(); }, 60000);
        WaitUntil([] { return QApplication::activeModalWidget() == nullptr; }, 20000);
        Note("fits.name", folderName());
        nvtest::ActivateOnDisplay(w);
        nvtest::Screenshot("folder-fits-renamed");
        Note("menu.save", nvtest::ClickMenuItem(*w.menuBar(), "File1", "Save1") ? "yes" : "no");
        WaitUntil([] { return QApplication::activeModalWidget() == nullptr; }, 20000);
    };
    run.TimeLimitSeconds = 150;
    const bool ended = run.Run({});
    for (const auto& [key, value] : run.Notes) std::cout << key << "\t" << value.substr(0, 200) << "\n";
    ASSERT_TRUE(ended);
    EXPECT_EQ(run.Note("active"), "yes");
    EXPECT_EQ(run.Note("start"), std::to_string(before.size()));
    EXPECT_EQ(run.Note("menu.over"), "yes");
    EXPECT_EQ(run.Note("over.title"), "Rename folder");
    EXPECT_EQ(run.Note("over.held"), "70000");
    EXPECT_EQ(run.Note("over.refused"), "The folder name is 70000 bytes long; a list file holds texts of at most 65535 bytes");
    EXPECT_EQ(run.Note("over.name"), std::to_string(before.size()));
    EXPECT_EQ(run.Note("menu.fits"), "yes");
    EXPECT_EQ(run.Note("fits.title"), "Rename folder");
    EXPECT_EQ(run.Note("fits.held"), "40000");
    EXPECT_EQ(run.Note("fits.name"), "40000");
    EXPECT_EQ(run.Note("menu.save"), "yes");
    EXPECT_EQ(run.Note("modal.unexpected"), "") << run.Note("modal.unexpectedTexts");
    EXPECT_EQ(nvtest::ReadNvlFileWithPython(list).Folders.at(0).Fields["Name"], std::string(40000, 'p'));
}
