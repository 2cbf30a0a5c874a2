// The agent manager's windows on Qt's offscreen platform: the main window over agents.lst and agent
// stand-ins (rows, tests box, commands through its actions, the rows equal to the file read back), the
// operation log, the settings editor's controls, the column widths in oxa_mgr.ini and the about box.
// With NORVANE_UI_SHOTS set, the windows are saved as pictures.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QFileDialog>
#include <QMessageBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include "agenttools/manager/ui/agents_window.h"
#include "agenttools/manager/ui/cfg_form.h"
#include "agenttools/manager/ui/log_form.h"
#include "core/base/atomic_file.h"
#include "core/base/datetime.h"
#include "core/base/ini_file.h"
#include "core/base/prompt.h"
#include "widgets/display_text.h"
#include "widgets/oxa_params_dlg.h"
#include "widgets/qt_prompt.h"
#include "tests/agenttools/manager/manager_fixture.h"
#include "tests/support/modal_driver.h"
#include "tests/support/paste_keys.h"
#include "tests/support/qt_app.h"
#include "tests/support/fake_agent.h"
#include "tests/support/loopback_servers.h"
#include "tests/support/temp_home.h"
#include "tests/support/wait_cursor_watch.h"
#include "tests/support/x_input.h"
#include "tests/support/qt_wait.h"

using namespace nv;
using nv::mgr::TAgentsForm;
using nvtest::FakeAgent;

namespace {

// Owns the home folder, the scripted answers and the list that a window under test uses. It has to
// be declared before the window, so that the window is destroyed while these still exist.
struct WindowFixture {
    nvtest::TempHome home;
    ScriptedPrompt prompt;
    TOxaList list;
    WindowFixture() {
        // Qt needs its application object before the first widget is created, and the tests build
        // their windows after this constructor.
        nvtest::QtApp();
        SetPrompt(&prompt);
    }
    // The global prompt pointer is cleared before the member it points to is destroyed.
    ~WindowFixture() { SetPrompt(nullptr); }
    std::string Folder() const { return home.Path() + "/"; }
    void WriteAgents(const std::vector<std::pair<std::string, int>>& agents) {
        nvtest::WriteAgentsList(home.File("agents.lst"), agents, 2000);
    }
    std::vector<std::string> Asked() const {
        std::vector<std::string> out;
        for (const auto& a : prompt.asked) out.push_back(a.text);
        return out;
    }
};

// Reads the cells from top to bottom as the view holds them, so comparing the result checks the
// row order as well.
QStringList Column(QTreeWidget* view, int column) {
    QStringList out;
    for (int i = 0; i < view->topLevelItemCount(); ++i) out << view->topLevelItem(i)->text(column);
    return out;
}

void SelectRows(QTreeWidget* view, const QStringList& names) {
    // Without this, rows selected earlier would stay selected beside the named ones. A name that
    // is not in the view is passed over.
    view->clearSelection();
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        if (names.contains(view->topLevelItem(i)->text(0))) view->topLevelItem(i)->setSelected(true);
}

// Every row shows what agents.lst, read back with the list reader, holds for that agent.
void ExpectRowsEqualFile(TAgentsForm& form, const std::string& file) {
    // A fresh list loaded from disk, not the one the window works on, so a change that was never
    // written makes the comparison fail.
    TOxaList back;
    back.LoadFromFile(file);
    QTreeWidget* view = form.ListView1();
    // A failed ASSERT leaves this helper only; the calling test runs on.
    ASSERT_EQ(view->topLevelItemCount(), back.Count());
    for (int i = 0; i < view->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = view->topLevelItem(i);
        // Rows are matched by name because the view sorts them by caption and need not follow the
        // order of the file.
        const TOXARec* rec = back.FindByName(row->text(0).toStdString());
        ASSERT_NE(rec, nullptr) << row->text(0).toStdString();
        EXPECT_EQ(row->text(1).toInt(), rec->Port);
        EXPECT_EQ(row->text(2).toStdString(), rec->AgentPlatform);
        EXPECT_EQ(row->text(3).toStdString(), rec->AgentVersion);
        EXPECT_EQ(row->text(4).toStdString(), AgentStateNames[rec->InfoState]);
        // A time of 0 means the agent has given no information yet, and its cell must then be
        // empty.
        EXPECT_EQ(row->text(5).toStdString(), rec->InfoTime == 0 ? "" : FormatDateTime("ddddd t", rec->InfoTime));
        EXPECT_EQ(row->text(6).toStdString(), rec->Comment);
    }
}

}  // namespace

TEST(AgentsWindow, RowsTestsBoxAndRefreshInfo) {
    WindowFixture fx;
    FakeAgent agent("secret1");
    fx.WriteAgents({{"zulu", agent.Port()}, {"alpha", agent.Port()}, {"mike", nvtest::ClosedTcpPort()}});
    TAgentsForm form(fx.list, fx.Folder());
    EXPECT_EQ(form.windowTitle(), "OXA Manager");
    // There is no selection until the window is shown. Showing it selects the first row, and that
    // enables the command.
    EXPECT_FALSE(form.Action("RefreshItem")->isEnabled());
    form.show();
    QTreeWidget* view = form.ListView1();
    EXPECT_EQ(Column(view, 0), (QStringList{"alpha", "mike", "zulu"}));  // sorted by caption
    EXPECT_EQ(Column(view, 4), (QStringList{"not tested", "not tested", "not tested"}));
    ASSERT_EQ(view->selectedItems().size(), 1);
    EXPECT_EQ(view->selectedItems()[0]->text(0), "alpha");
    EXPECT_TRUE(form.Action("RefreshItem")->isEnabled());
    EXPECT_TRUE(form.Action("SelectAllItem")->isEnabled());

    form.Action("SelectAllItem")->trigger();
    form.Action("RefreshItem")->trigger();
    EXPECT_EQ(Column(view, 4), (QStringList{"operable", "no answer", "operable"}));
    EXPECT_EQ(Column(view, 2), (QStringList{"Linux", "", "Linux"}));
    EXPECT_FALSE(view->topLevelItem(0)->text(5).isEmpty());
    ExpectRowsEqualFile(form, fx.home.File("agents.lst"));
    SelectRows(view, {"zulu"});
    QListWidget* tests = form.TestsListBox1();
    ASSERT_EQ(tests->count(), 3);
    EXPECT_EQ(tests->item(0)->text(), "Ping");
    EXPECT_EQ(tests->item(2)->checkState(), Qt::Checked);
    nvtest::SaveShot(form, "oxa_mgr_main_window");
    // Without a selected agent there is nothing to list and nothing to act on: the tests box
    // empties and the commands switch off.
    view->clearSelection();
    EXPECT_EQ(tests->count(), 0);
    EXPECT_FALSE(form.Action("TerminateItem")->isEnabled());
    form.close();
}

TEST(AgentsWindow, BulkCommandOpensTheLogAndColumnWidthsPersist) {
    WindowFixture fx;
    FakeAgent a("secret1"), b("secret1"), c("secret1");
    fx.WriteAgents({{"a", a.Port()}, {"b", b.Port()}, {"c", c.Port()}});
    {
        // The inner block ends the window's life before the ini file is read, so the widths must
        // have been saved by then.
        TAgentsForm form(fx.list, fx.Folder());
        form.show();
        form.Action("SelectAllItem")->trigger();
        form.Action("ReloadCfgItem")->trigger();
        mgr::TLogForm* log = form.LogForm();
        EXPECT_TRUE(log->isVisible());
        EXPECT_EQ(log->windowTitle(), "Reload settings for 3 agent(s)");
        EXPECT_EQ(log->Lines(), (QStringList{"Send command to a .. Ok", "Send command to b .. Ok",
                                             "Send command to c .. Ok", "Done"}));
        // For a bulk command the bar counts agents, three of three here. For an upgrade it counts
        // bytes.
        EXPECT_EQ(log->Progress()->value(), 3);
        EXPECT_EQ(log->Progress()->maximum(), 3);
        EXPECT_TRUE(fx.prompt.asked.empty());
        nvtest::SaveShot(*log, "oxa_mgr_log_window");
        form.ListView1()->setColumnWidth(0, 231);
        form.close();
        // The log is a window of its own and must not stay behind when the main window closes.
        EXPECT_FALSE(log->isVisible());
    }
    const TIniFile ini(fx.home.File("oxa_mgr.ini"));
    EXPECT_EQ(ini.ReadInteger("ColumnsWidths", "MainWin0", 0), 231);
    // Together with the first column this makes seven. The default of 0 is returned for a missing
    // key, so a value above 0 proves that the width was written.
    for (int i = 1; i < 7; ++i) EXPECT_GT(ini.ReadInteger("ColumnsWidths", "MainWin" + std::to_string(i), 0), 0);
    // This window is never shown, so the saved width has to be applied while it is being built.
    TAgentsForm again(fx.list, fx.Folder());
    EXPECT_EQ(again.ListView1()->columnWidth(0), 231);
}

TEST(AgentsWindow, SettingsEditorControlsAndAddressList) {
    WindowFixture fx;
    FakeAgent a("secret1"), b("secret1");
    auto s = a.Settings();
    s.Comment = "rack 4";
    s.FilterActive = true;
    s.FilterList = "10.0.0.1\r\n10.0.0.2";
    // The first address is ticked and the second is not; the check boxes below must show the same.
    s.FilterMarks = "10";
    s.Timeout = 30000;
    a.ChangeSettings(s);
    fx.WriteAgents({{"a", a.Port()}, {"b", b.Port()}});
    TAgentsForm form(fx.list, fx.Folder());
    form.show();
    mgr::TCfgForm* cfg = form.CfgForm();
    // Begin fills the controls and returns, without a modal loop, so the test can go on working
    // the editor. The selection is the first row, which showing the window has set.
    ASSERT_TRUE(cfg->Begin(form.SelectedIds()));
    EXPECT_EQ(cfg->windowTitle(), "Agent: a");
    EXPECT_EQ(cfg->PortEdit->value(), a.Port());
    EXPECT_EQ(cfg->TimeoutEdit->value(), 30);
    EXPECT_EQ(cfg->PswdEdit->text(), "secret1");
    // The field holds the real password, which the check above reads, but displays it masked.
    EXPECT_EQ(cfg->PswdEdit->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(cfg->SomeIPChk->isChecked());
    ASSERT_EQ(cfg->IPListBox->count(), 2);
    EXPECT_EQ(cfg->IPListBox->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(cfg->IPListBox->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(cfg->CommentEdit->text(), "rack 4");
    EXPECT_TRUE(cfg->ManagmentChk->isChecked());
    EXPECT_EQ(cfg->ManageIPEdit->text(), "127.0.0.1");
    EXPECT_EQ(cfg->TestListBox->count(), 19);
    ASSERT_EQ(cfg->AgentsListBox->count(), 2);
    // Both agents are offered as targets, and only the selected one starts out ticked.
    EXPECT_EQ(cfg->AgentsListBox->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(cfg->AgentsListBox->item(1)->checkState(), Qt::Unchecked);

    // Ins adds a checked address at the end; Ctrl+Del takes the selected one away. The keys go to the
    // editor as the active window, as when it runs modally.
    cfg->show();
    cfg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(cfg));
    cfg->IPListBox->setFocus();
    fx.prompt.inputAnswers = {std::string("10.0.0.9")};
    QKeyEvent ins(QEvent::KeyPress, Qt::Key_Insert, Qt::NoModifier);
    QApplication::sendEvent(cfg->IPListBox, &ins);
    ASSERT_EQ(cfg->IPListBox->count(), 3);
    EXPECT_EQ(cfg->IPListBox->item(2)->text(), "10.0.0.9");
    EXPECT_EQ(cfg->IPListBox->item(2)->checkState(), Qt::Checked);
    EXPECT_EQ(cfg->IPListBox->currentRow(), 2);
    nvtest::SaveShot(*cfg, "oxa_mgr_settings_editor");
    // Ins has just made the new row current, so the row to delete has to be chosen first.
    cfg->IPListBox->setCurrentRow(0);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::ControlModifier);
    QApplication::sendEvent(cfg->IPListBox, &del);
    ASSERT_EQ(cfg->IPListBox->count(), 2);
    EXPECT_EQ(cfg->IPListBox->item(0)->text(), "10.0.0.2");

    cfg->PswdEdit->setText("12345");
    cfg->OkBtnClick();
    EXPECT_EQ(fx.Asked(), std::vector<std::string>{"Password must contain 6 characters or more"});
    fx.prompt.asked.clear();
    // The editor still holds the changed address list after the refusal, so the second try sends
    // that list along with the new password.
    cfg->PswdEdit->setText("654321");
    cfg->OkBtnClick();
    EXPECT_EQ(fx.Asked(), std::vector<std::string>{"Operation: Applying settings\r\nResult: Ok"});
    EXPECT_EQ(a.Settings().Password, "654321");
    EXPECT_EQ(a.Settings().FilterList, "10.0.0.2\r\n10.0.0.9");
    // The first address, which was ticked, is gone. What is left is the second one, unticked, and
    // the added one, ticked, hence "01".
    EXPECT_EQ(a.Settings().FilterMarks, "01");
    cfg->hide();
    ExpectRowsEqualFile(form, fx.home.File("agents.lst"));
    // The password has no column in the view, so the row comparison cannot cover it and the file
    // is read for it separately.
    TOxaList back;
    back.LoadFromFile(fx.home.File("agents.lst"));
    EXPECT_EQ(back.FindByName("a")->Password, "654321");
    form.close();
}

// The agent keeps its settings in its settings file, whose values have no bound: a 70,000-character paste
// into the comment and the log file names reaches the agent whole.
TEST(AgentsWindow, ALongPasteIntoTheSettingsEditorReachesTheAgentWhole) {
    WindowFixture fx;
    FakeAgent a("secret1");
    fx.WriteAgents({{"a", a.Port()}});
    TAgentsForm form(fx.list, fx.Folder());
    form.show();
    mgr::TCfgForm* cfg = form.CfgForm();
    ASSERT_TRUE(cfg->Begin(form.SelectedIds()));
    cfg->show();
    cfg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(cfg));
    // A different letter for each field, so a value that lands in the wrong setting shows up in
    // the checks.
    const QString comment(70000, QChar('c')), ok(70000, QChar('o')), bad(70000, QChar('b'));
    nvtest::PasteIntoField(cfg->CommentEdit, comment);
    nvtest::PasteIntoField(cfg->LogOkEdit, ok);
    nvtest::PasteIntoField(cfg->LogBadEdit, bad);
    EXPECT_EQ(cfg->CommentEdit->text(), comment);
    EXPECT_EQ(cfg->LogOkEdit->text(), ok);
    EXPECT_EQ(cfg->LogBadEdit->text(), bad);
    cfg->OkBtnClick();
    // The only agent is ticked, so the outcome comes as a message. At 70,000 characters these
    // values are longer than the 65,535 bytes a list file can hold for a password.
    EXPECT_EQ(fx.Asked(), std::vector<std::string>{"Operation: Applying settings\r\nResult: Ok"});
    EXPECT_EQ(a.Settings().Comment, comment.toStdString());
    EXPECT_EQ(a.Settings().OkLogFile, ok.toStdString());
    EXPECT_EQ(a.Settings().BadLogFile, bad.toStdString());
    cfg->hide();
    form.close();
}

// A 70,000-character password pasted: Apply refuses it naming the bound before any ticked agent is asked;
// the editor stays open with the text whole in the field, which has the focus.
TEST(AgentsWindow, ALongPastedPasswordIsRefusedBeforeAnyAgentIsAsked) {
    WindowFixture fx;
    FakeAgent a("secret1"), b("secret1");
    fx.WriteAgents({{"a", a.Port()}, {"b", b.Port()}});
    // The raw bytes of the list file, compared after the refusal to show that nothing in it was
    // rewritten.
    const std::string before = ReadWholeFile(fx.home.File("agents.lst"));
    TAgentsForm form(fx.list, fx.Folder());
    form.show();
    // With both agents selected the second one is ticked as well, so its request count of 0 proves
    // that the check comes before the sending.
    form.Action("SelectAllItem")->trigger();
    mgr::TCfgForm* cfg = form.CfgForm();
    ASSERT_TRUE(cfg->Begin(form.SelectedIds()));
    ASSERT_EQ(cfg->AgentsListBox->count(), 2);
    EXPECT_EQ(cfg->AgentsListBox->item(1)->checkState(), Qt::Checked);
    cfg->show();
    cfg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(cfg));
    const QString password(70000, QChar('p'));
    nvtest::PasteIntoField(cfg->PswdEdit, password);
    // The focus is moved away on purpose. Finding it on the password field after Apply then proves
    // that the refusal put it there.
    cfg->CommentEdit->setFocus();
    cfg->OkBtnClick();
    EXPECT_EQ(fx.Asked(),
              std::vector<std::string>{"The password is 70000 bytes long; a list file holds texts of at most 65535 bytes"});
    EXPECT_EQ(a.Requests().size(), 1u);  // the GetSettings only
    EXPECT_EQ(b.Requests().size(), 0u);
    EXPECT_TRUE(cfg->isVisible());
    EXPECT_EQ(cfg->PswdEdit->text(), password);
    // focusWidget() is asked of the editor itself, so the answer is the field that has the focus
    // within that window.
    EXPECT_EQ(cfg->focusWidget(), cfg->PswdEdit);
    EXPECT_EQ(a.Settings().Password, "secret1");
    EXPECT_EQ(ReadWholeFile(fx.home.File("agents.lst")), before);
    cfg->hide();
    form.close();
}

// An agent named from outside (an import, another program's list): the settings editor's title, which the
// window manager and the task bar show, gives the name's TAB, line breaks, control bytes and direction
// override as \xNN; a "[*]" in it shows as typed.
TEST(AgentsWindow, TheSettingsEditorsTitleShowsAnOutsideNameEscaped) {
    // Each byte is escaped on its own, so the three-byte direction override gives three \xNN
    // groups. After an escape byte the "[31m" is ordinary text and stays.
    const struct {
        const char* name;
        const char* title;
    } cases[] = {
        {"lab\t1\r\nrack\x01\x1b[31mRED", "Agent: lab\\x091\\x0D\\x0Arack\\x01\\x1B[31mRED"},
        {"evil\xe2\x80\xaetxt.exe", "Agent: evil\\xE2\\x80\\xAEtxt.exe"},
        {"db[*]1", "Agent: db[*]1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        WindowFixture fx;
        FakeAgent a("secret1");
        fx.WriteAgents({{c.name, a.Port()}});
        TAgentsForm form(fx.list, fx.Folder());
        form.show();
        mgr::TCfgForm* cfg = form.CfgForm();
        ASSERT_TRUE(cfg->Begin(form.SelectedIds()));
        // Asking for the id makes Qt create the native window without showing the editor. Before
        // that, windowHandle() would be null.
        cfg->winId();
        // What the window system is given, after the window's own handling of its title.
        ASSERT_TRUE(cfg->windowHandle());
        // Qt treats "[*]" in a window title as the place of its modified mark and drops it from
        // what is displayed. The native title is therefore compared, not windowTitle().
        EXPECT_EQ(cfg->windowHandle()->title().toStdString(), c.title);
        cfg->close();
        form.close();
    }
}

namespace {

bool Hourglass() {
    // Qt returns null when no override cursor is set, so the pointer is tested before its shape is
    // read.
    const QCursor* c = QApplication::overrideCursor();
    return c && c->shape() == Qt::WaitCursor;
}

// Records whether the hourglass shows while a message is up.
struct CursorPrompt : ScriptedPrompt {
    // One entry per message, in the order they came, so it can be compared with a list of expected
    // values.
    std::vector<bool> AtMessage;
    int MessageDlg(const std::string& text, TMsgDlgType type, int buttons) override {
        // The cursor is read before the scripted answer is returned, while the caller is still in
        // the state in which it raised the message.
        AtMessage.push_back(Hourglass());
        return ScriptedPrompt::MessageDlg(text, type, buttons);
    }
};

// Events are processed while waiting, so a condition that depends on Qt handling a click or a key
// can come true. The result is false if the time runs out.
bool WaitFor(const std::function<bool()>& cond, int ms = 5000) { return nvtest::ProcessEventsUntil(cond, ms); }

// xdotool works in screen coordinates, so the centre is mapped from the widget to the screen.
QPoint CentreOnScreen(const QWidget* w) { return w->mapToGlobal(w->rect().center()); }

// Clicks the field, selects its content so that the typing replaces it, and waits until the field
// holds the text. The text goes into a shell command between single quotes and so must not contain
// one.
void TypeInto(QLineEdit* edit, const std::string& text) {
    nvtest::XClick(CentreOnScreen(edit));
    nvtest::XKey("ctrl+a");
    nvtest::RunTool("timeout 10 xdotool type '" + text + "'");
    ASSERT_TRUE(WaitFor([&] { return edit->text().toStdString() == text; })) << edit->text().toStdString();
}

}  // namespace

// On a virtual X display: the agent's row clicked, Ctrl+C opens the settings editor, whose check box
// reads as the configurator's does; Apply clicked with a short password, then with a good one: the
// hourglass shows while the agent is asked, and both messages come under the arrow; the editor stays
// open until Close.
TEST(AgentsWindow, SettingsApplyClickedOnTheVirtualDisplay) {
    // The variable is set in the second run, which has a virtual display. Without one the mouse
    // and keyboard input has nowhere to go, so an ordinary run skips this case.
    if (!std::getenv("NVTEST_X_CHILD")) GTEST_SKIP() << "runs in the second run of SettingsEditorUnderX only";
    WindowFixture fx;
    CursorPrompt prompt;
    // Takes the place of the fixture's scripted prompt so that the cursor is recorded with each
    // message.
    SetPrompt(&prompt);
    FakeAgent a("secret1");
    nvtest::FakeAgentBehaviour slow;
    slow.DelayMs = 300;  // long enough for the hourglass to be seen
    a.SetBehaviour(slow);
    fx.WriteAgents({{"a", a.Port()}});
    TAgentsForm form(fx.list, fx.Folder());
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTreeWidget* view = form.ListView1();
    nvtest::XClick(view->viewport()->mapToGlobal(view->visualItemRect(view->topLevelItem(0)).center()));
    ASSERT_TRUE(WaitFor([&] { return form.SelectedIds().size() == 1; }));
    bool stepped = false;
    nvtest::ModalDriver driver;
    // The step is registered before the key that opens the editor, because it has to run inside
    // the editor's modal loop.
    driver.Then([&](QWidget* w) {
        stepped = true;
        auto* cfg = qobject_cast<mgr::TCfgForm*>(w);
        ASSERT_NE(cfg, nullptr) << w->windowTitle().toStdString();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(cfg));
        QTest::qWait(200);
        EXPECT_EQ(cfg->ManagmentChk->text(), "Enable remote managment from address(es)");
        nvtest::SaveShot(*cfg, "oxa_mgr_settings_editor_x");
        TypeInto(cfg->PswdEdit, "12345");
        nvtest::XClick(CentreOnScreen(cfg->OkBtn));
        // The length check refuses this password, and its message is the first one recorded.
        ASSERT_TRUE(WaitFor([&] { return prompt.asked.size() == 1; }));
        EXPECT_EQ(prompt.asked[0].text, "Password must contain 6 characters or more");
        TypeInto(cfg->PswdEdit, "654321");
        const bool during = nvtest::HourglassSeenDuring([&] {
            nvtest::XClick(CentreOnScreen(cfg->OkBtn));
            ASSERT_TRUE(WaitFor([&] { return prompt.asked.size() == 2; }));
        });
        EXPECT_TRUE(during);
        ASSERT_EQ(prompt.asked.size(), 2u);
        EXPECT_EQ(prompt.asked[1].text, "Operation: Applying settings\r\nResult: Ok");
        // One entry for the refusal and one for the result; false means that the arrow was
        // showing.
        EXPECT_EQ(prompt.AtMessage, (std::vector<bool>{false, false}));
        QTest::qWait(100);
        EXPECT_FALSE(Hourglass());
        // The depth must be back at 0, so each start of the hourglass was matched by its end.
        EXPECT_EQ(nv::WaitCursorDepth(), 0);
        EXPECT_TRUE(cfg->isVisible());
        // The Close button is found by its caption among the editor's children.
        for (QPushButton* b : cfg->findChildren<QPushButton*>())
            if (b->text() == "Close") nvtest::XClick(CentreOnScreen(b));
        EXPECT_TRUE(WaitFor([&] { return !cfg->isVisible(); }));
    });
    nvtest::XKey("ctrl+c");
    // Both conditions are needed: stepped shows that a window came up, and Done() that the driver
    // has finished its steps.
    EXPECT_TRUE(WaitFor([&] { return stepped && driver.Done(); }, 30000));
    EXPECT_TRUE(driver.unexpected.empty());
    EXPECT_EQ(a.Settings().Password, "654321");
    // The local prompt is destroyed before the fixture, so the global pointer goes back to the
    // fixture's own while both exist.
    SetPrompt(&fx.prompt);
    form.close();
}

TEST(SettingsEditorUnderX, ApplyClickedShowsItsMessagesUnderTheArrow) {
    // Starts the named case again on a virtual display. False means the tools for that are not
    // there, so the case is skipped instead of failing.
    if (!nvtest::ExpectCasePassesOnVirtualDisplay("AgentsWindow.SettingsApplyClickedOnTheVirtualDisplay"))
        GTEST_SKIP() << "no xdotool or no virtual X display (Xvfb)";
}

namespace {

// The whole rectangle in screen coordinates has to lie inside the screen; a widget with one edge
// outside fails.
bool OnScreen(const QWidget& w) {
    return w.screen()->geometry().contains(QRect(w.mapToGlobal(QPoint(0, 0)), w.size()));
}

}  // namespace

// On a virtual X display of 800x600: an agent whose name and comment run to 10 KB. Its row clicked, Enter
// opens "Agent Connection Parameters" and "Test / Get Info" clicked fills it from the agent: the dialog
// shows the name and the comment cut and marked and lies inside the screen with every button; its Ok
// clicked keeps the agent, whose name and comment the list holds whole.
TEST(AgentsWindow, AnAgentsLongNameKeepsItsParametersInsideTheScreen) {
    if (!std::getenv("NVTEST_X_CHILD")) GTEST_SKIP() << "runs in the second run of ParamsDialogUnderX only";
    WindowFixture fx;
    FakeAgent a("secret1");
    // The piece is 26 bytes long, so the loop stops after 394 of them at 10,244 bytes. That is far
    // too long for a label but below the 65,535 bytes the list stores, so the record must keep it
    // whole.
    std::string name;
    while (name.size() < 10240) name += "agent-of-a-very-long-name-";
    a.SetReply("GetInfo", "200 Ok\nAgentName=" + name + "\nAgentPlatform=Linux\nAgentVersion=1.0\n"
                          "AgentDeveloper=tests\nComment=" + name + "\nAvailable tests=Ping\nEnabled tests=1\n");
    fx.WriteAgents({{"a", a.Port()}});
    TAgentsForm form(fx.list, fx.Folder());
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTreeWidget* view = form.ListView1();
    nvtest::XClick(view->viewport()->mapToGlobal(view->visualItemRect(view->topLevelItem(0)).center()));
    ASSERT_TRUE(WaitFor([&] { return form.SelectedIds().size() == 1; }));
    bool stepped = false;
    nvtest::ModalDriver driver;
    driver.Then([&](QWidget* w) {
        stepped = true;
        auto* dlg = qobject_cast<ToxaParamsDlg*>(w);
        ASSERT_NE(dlg, nullptr) << w->windowTitle().toStdString();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg));
        EXPECT_EQ(dlg->windowTitle(), "Agent Connection Parameters");
        nvtest::XClick(CentreOnScreen(dlg->TestButton()));
        ASSERT_TRUE(WaitFor([&] { return dlg->InfoLine(0)->text().startsWith("Agent: agent-"); }, 15000));
        QTest::qWait(300);  // the layout settled
        // The cut counts the agent's text alone: "Agent: " comes in front of the allowed length
        // and the dots come after it.
        EXPECT_EQ(dlg->InfoLine(0)->text().toStdString(), "Agent: " + name.substr(0, kLabelTextLength) + "...");
        EXPECT_EQ(dlg->InfoLine(4)->text().toStdString(), "Comment: " + name.substr(0, kLabelTextLength) + "...");
        EXPECT_TRUE(OnScreen(*dlg)) << dlg->width() << "x" << dlg->height() << " at " << dlg->x() << "," << dlg->y();
        // Each button is checked by itself, because a dialog that fits the screen can still have a
        // child reaching past its edge.
        for (QPushButton* b : dlg->findChildren<QPushButton*>()) EXPECT_TRUE(OnScreen(*b)) << b->text().toStdString();
        nvtest::SaveShot(*dlg, "oxa_mgr_params_long_name_x");
        for (QPushButton* b : dlg->findChildren<QPushButton*>())
            if (b->text() == "Ok") nvtest::XClick(CentreOnScreen(b));
        EXPECT_TRUE(WaitFor([&] { return !dlg->isVisible(); }));
    });
    nvtest::XKey("Return");
    EXPECT_TRUE(WaitFor([&] { return stepped && driver.Done(); }, 30000));
    EXPECT_TRUE(driver.unexpected.empty());
    const TOXARec* kept = fx.list.FindByName("a");
    ASSERT_NE(kept, nullptr);
    // The shortening belongs to the labels; what Ok stores is the full text received from the
    // agent.
    EXPECT_EQ(kept->AgentName, name);
    EXPECT_EQ(kept->Comment, name);
    form.close();
}

TEST(ParamsDialogUnderX, AnAgentsLongNameKeepsItInsideASmallScreen) {
    // The second argument sets the size of the virtual screen. The point of the case is a small
    // one, where an uncut name would push the dialog past the edges.
    if (!nvtest::ExpectCasePassesOnVirtualDisplay("AgentsWindow.AnAgentsLongNameKeepsItsParametersInsideTheScreen",
                                                  "800x600x24"))
        GTEST_SKIP() << "no xdotool or no virtual X display (Xvfb)";
}

TEST(AgentsWindow, AboutBox) {
    WindowFixture fx;
    TAgentsForm form(fx.list, fx.Folder());
    form.show();
    QStringList texts;
    QString caption;
    // The trigger below returns only when the modal box is closed, so the inspection is queued
    // first and runs inside the box's own event loop.
    QTimer::singleShot(0, &form, [&] {
        QWidget* box = QApplication::activeModalWidget();
        // If no box is up, the caption and the texts stay empty and the checks after the trigger
        // fail.
        if (!box) return;
        caption = box->windowTitle();
        for (QLabel* l : box->findChildren<QLabel*>()) texts << l->text();
        nvtest::SaveShot(*box, "oxa_mgr_about");
        // Closing the box ends its loop and lets the trigger return.
        box->close();
    });
    form.Action("AboutItem")->trigger();
    EXPECT_EQ(caption, "OXA Manager");
    EXPECT_TRUE(texts.contains("OXA Manager"));
    EXPECT_TRUE(texts.contains("Version: 1.02"));
    form.close();
}

TEST(AgentsWindow, InsAndEnterOnTheListAddAndEditAgents) {
    WindowFixture fx;
    fx.WriteAgents({{"mike", 1055}});
    TAgentsForm form(fx.list, fx.Folder());
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    std::vector<std::string> seen;
    // This hook stands in for the parameters dialog. An empty name marks a new agent, which
    // becomes "alpha"; an existing one gets " renamed" added. Returning true accepts the changed
    // record.
    form.Manager().EditAgent = [&](TOXARec& rec) {
        seen.push_back(rec.Name);
        rec.Name = rec.Name.empty() ? "alpha" : rec.Name + " renamed";
        rec.Address = "127.0.0.1";
        return true;
    };
    QTreeWidget* view = form.ListView1();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Insert);
    EXPECT_EQ(Column(view, 0), (QStringList{"alpha", "mike"}));
    ASSERT_EQ(view->selectedItems().size(), 1);
    // The new agent has been sorted in above "mike" and selected, so the Return key below edits
    // that one.
    EXPECT_EQ(view->selectedItems()[0]->text(0), "alpha");
    QTest::keyClick(view, Qt::Key_Return);
    // An empty name for the Ins call and "alpha" for the Return call: the hook ran once per key.
    EXPECT_EQ(seen, (std::vector<std::string>{"", "alpha"}));
    EXPECT_EQ(Column(view, 0), (QStringList{"alpha renamed", "mike"}));
    ExpectRowsEqualFile(form, fx.home.File("agents.lst"));
    // The keys belong to the list: in the tests box they do nothing of the kind.
    form.TestsListBox1()->setFocus();
    QTest::keyClick(form.TestsListBox1(), Qt::Key_Insert);
    EXPECT_EQ(seen.size(), 2u);
    nvtest::SaveShot(form, "oxa_mgr_main_window_keys");
    form.close();
}

TEST(AgentsWindow, UpgradeThroughTheMenuShowsTheTransferInTheLog) {
    WindowFixture fx;
    FakeAgent a("secret1"), b("secret1");
    fx.WriteAgents({{"a", a.Port()}, {"b", b.Port()}});
    TAgentsForm form(fx.list, fx.Folder());
    form.show();
    const std::string file = fx.home.File("oxa.exe");
    {
        FILE* f = fopen(file.c_str(), "wb");
        // fputc keeps the low byte of its argument, so the product wraps around and gives a varied
        // pattern of 3000 bytes.
        for (int i = 0; i < 3000; ++i) fputc(i * 7, f);
        fclose(f);
    }
    // The upgrade asks for the file first and for the confirmation second; both answers have to be
    // in place before the command is triggered.
    fx.prompt.openAnswers = {file};
    fx.prompt.answers = {mrYes};
    form.Action("SelectAllItem")->trigger();
    form.Action("UpgradeItem")->trigger();
    mgr::TLogForm* log = form.LogForm();
    EXPECT_EQ(log->windowTitle(), "Code upgrading for 2 agent(s)");
    EXPECT_EQ(log->Lines(), (QStringList{"Send request to a .. Init Ok. File transferring .. Ok: Module replaced",
                                         "Send request to b .. Init Ok. File transferring .. Ok: Module replaced",
                                         "Done"}));
    // The bar is scaled to the size of the file, and after the last agent it stands at its end.
    EXPECT_EQ(log->Progress()->maximum(), 3000);
    EXPECT_EQ(log->Progress()->value(), 3000);
    EXPECT_EQ(b.Upgrades().at(0).Bytes.size(), 3000u);
    nvtest::SaveShot(*log, "oxa_mgr_upgrade_log");
    form.close();
}

TEST(AgentsWindow, TheUpgradeFileDialogOffersTheAgentsProgramWithoutAnExtension) {
    WindowFixture fx;
    fx.WriteAgents({{"a", 1}});
    // The real Qt prompt is used here, because the file dialog itself is under test and the
    // scripted one would show none.
    QtPrompt boxes;
    SetPrompt(&boxes);
    // Three files share the stem, so a dialog that added an extension to the typed name would pick
    // a different one, and the question would name it.
    for (const char* name : {"oxa", "oxa.exe", "oxa.ini"}) {
        FILE* f = fopen(fx.home.File(name).c_str(), "wb");
        fputs("x", f);
        fclose(f);
    }
    TAgentsForm form(fx.list, fx.Folder());
    form.show();
    QStringList filters, shown;
    // The suffix starts with a value the dialog would not give, so finding it empty proves that
    // the first step ran and read it.
    QString suffix = "unset", question;
    nvtest::ModalDriver driver;
    // The two steps follow the order of the windows: first the file dialog, then the confirmation.
    // The second answers "No", so no agent is contacted, which is why the record can do with port
    // 1.
    driver
        .Then([&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(dialog, nullptr) << w->windowTitle().toStdString();
            dialog->setDirectory(QString::fromStdString(fx.home.Path()));
            filters = dialog->nameFilters();
            suffix = dialog->defaultSuffix();
            QTest::qWait(300);  // the folder is listed
            nvtest::SaveShot(*dialog, "oxa_mgr_upgrade_file_dialog");
            // The name typed as an operator would, and Enter.
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            name->setText("oxa");
            QTest::keyClick(name, Qt::Key_Return);
        })
        .Then([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            question = box->text();
            for (QAbstractButton* b : box->buttons())
                if (b->text() == "&No") b->click();
        });
    form.Action("SelectAllItem")->trigger();
    form.Action("UpgradeItem")->trigger();
    EXPECT_TRUE(driver.Done());
    EXPECT_TRUE(driver.unexpected.empty());
    EXPECT_EQ(filters, (QStringList{"Agent program (oxa)", "All files (*)"}));
    EXPECT_EQ(suffix, "");
    EXPECT_EQ(question.toStdString(), "1 agent(s) will be replaced by " + fx.home.File("oxa") + " application. Are you sure?");
    // The Qt prompt is a local that is destroyed before the fixture, so the scripted one is put
    // back first.
    SetPrompt(&fx.prompt);
    form.close();
}
