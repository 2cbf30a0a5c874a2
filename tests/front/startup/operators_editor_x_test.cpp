// The operators editor of the started monitor on a virtual X display, opened from the Options menu and
// driven with real clicks and keys: a name longer than a remote-control login carries is refused where it
// is made, by "New" and by "Rename", with a message that names the bound, and a name at the bound is taken.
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
#include <iostream>
#include <string>

#include "core/lists/user_list.h"
#include "dialogs/users_form.h"
#include "front/ui/main_window.h"
#include "tests/front/startup/norvan_run.h"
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
