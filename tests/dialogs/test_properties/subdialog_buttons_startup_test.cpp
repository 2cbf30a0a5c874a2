// The sub-dialogs' buttons reached as a user reaches them: the main window as the program opens it with
// the editors start-up installs, Test > New of a method, the test dialog's button, the sub-dialog, and in
// it the button under test: the URL dialog's port list opens "Port List"; each Help button opens its
// page of the help through the desktop's opener (a stand-in on PATH records what it was given).
#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QSpinBox>
#include <QLineEdit>
#include <QMenuBar>

#include <filesystem>
#include <fstream>

#include "core/lists/agent_list.h"
#include "dialogs/action_profiles/action_profiles_form.h"
#include "dialogs/actions/action_dlg.h"
#include "dialogs/install_editor_slots.h"
#include "dialogs/schedules/schedule_form.h"
#include "front/ui/port_list_form.h"
#include "tests/dialogs/test_properties/test_dialog_startup_fixture.h"
#include "tests/support/program_on_path.h"

namespace nv::testing {
namespace {

using SubdialogButtonsStartUp = TestDialogStartUpFixture;

// The button of the window by object name, else by its caption without the "&".
QAbstractButton* ButtonOf(QWidget* w, const char* name) {
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
        if (b->window() == w && (b->objectName() == name || b->text().remove('&') == name)) return b;
    return nullptr;
}

TEST_F(SubdialogButtonsStartUp, EachButtonOpensItsWindow) {
    nvtest::RecordingProgramOnPath opener(home_->Path() + "/", "xdg-open");
    std::filesystem::create_directories(home_->File("help/HTML"));
    for (const char* page : {"mframe.htm", "cmtdlg.htm"}) std::ofstream(home_->File("help/HTML/") + page) << "<html/>";
    std::filesystem::copy_file(NV_SERVICES_LST, home_->File("services.lst"));  // the port list's file
    std::ofstream(home_->File("check.js")) << "function performtest() { return 'Ok'; }\n";
    AgentsList->SaveToFile(home_->File("agents.lst"));  // the chooser's Cancel reads it back
    dialogs::InstallEditorSlots();
    ui::TMainWindow& w = OpenAsProgram();
    const struct {
        int method;
        std::vector<const char*> buttons;  // clicked in the test dialog, then in each window it opened
        std::vector<std::string> titles;   // of the windows opened
        std::string helpPage;              // Help of the last window; empty: none clicked
    } cases[] = {
        {2, {"EditUrlBtn", "PortListBtn"}, {"URL Properties", "Port List"}, ""},
        {36, {"httpAdvancedBtn"}, {"HTTP"}, "mframe.htm#tests.htm#http"},
        {36, {"httpProxyBtn"}, {"Prox"}, "mframe.htm#tests.htm#httpproxy"},
        {32, {"scriptEditBtn"}, {"Script"}, "mframe.htm#tests.htm#script"},
        {19, {"NtLogBtn2"}, {"Event"}, "mframe.htm#tests.htm#chkNTLog"},
        {0, {"CommentBtn"}, {"omment"}, "cmtdlg.htm"},
        {0, {"AgentBtn"}, {"Choose Remote Monitoring Agent"}, "mframe.htm#tests.htm#agentlist"},
        {0, {"AgentBtn", "New"}, {"Choose Remote Monitoring Agent", "Agent Connection Parameters"},
         "mframe.htm#tests.htm#agent_how_add"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.buttons.back());
        std::vector<std::string> seen;
        std::string helpArgs;
        nvtest::ModalDriver driver;
        const auto close = [](QWidget* win) {
            if (!win->isVisible()) return;
            if (auto* d = qobject_cast<QDialog*>(win)) d->reject();
            else win->close();
        };
        // The test dialog, then one window per button: each step clicks the next button (its window
        // runs inside the click) and closes its own window afterwards. The click is posted, so the
        // driver is free to answer the window it opens.
        for (size_t k = 0; k <= c.buttons.size(); ++k) {
            driver.Then([&, k](QWidget* win) {
                if (k > 0) seen.push_back(win->windowTitle().toStdString());
                if (k < c.buttons.size()) {
                    QAbstractButton* b = ButtonOf(win, c.buttons[k]);
                    EXPECT_NE(b, nullptr) << c.buttons[k] << " in " << win->windowTitle().toStdString();
                    if (!b) return close(win);
                    EXPECT_TRUE(b->isEnabled()) << c.buttons[k];
                    // A script page in file mode edits its file: one is named.
                    if (auto* file = win->findChild<QLineEdit*>("scriptFilenameEdit"); file && k == 0)
                        file->setText(QString::fromStdString(home_->File("check.js")));
                    QMetaObject::invokeMethod(
                        win, [b, win, close] {
                            b->click();
                            close(win);
                        },
                        Qt::QueuedConnection);
                    return;
                }
                if (!c.helpPage.empty()) {
                    QAbstractButton* help = ButtonOf(win, "Help");
                    EXPECT_NE(help, nullptr);
                    if (help) {
                        EXPECT_TRUE(help->isEnabled());
                        opener.Forget();
                        help->click();
                        helpArgs = opener.Args();
                    }
                }
                close(win);
            });
        }
        ui::FindMenuItem(*w.menuBar(), QString::fromStdString(ui::NewTestItemName(c.method)))->trigger();
        EXPECT_TRUE(driver.Done());
        EXPECT_TRUE(driver.unexpected.empty()) << ::testing::PrintToString(driver.unexpected);
        ASSERT_EQ(seen.size(), c.titles.size()) << ::testing::PrintToString(seen);
        for (size_t k = 0; k < seen.size(); ++k) EXPECT_NE(seen[k].find(c.titles[k]), std::string::npos) << seen[k];
        if (!c.helpPage.empty()) {
            EXPECT_EQ(helpArgs, "file://" + home_->Path() + "/help/HTML/" + c.helpPage + "\n");
        }
    }
    EXPECT_TRUE(prompt.asked.empty()) << prompt.asked.front().text;
}

// A program folder without services.lst: the TCP page's port description comes from the file the program
// writes from the system's services file, with no warning at this opening or the next.
TEST_F(SubdialogButtonsStartUp, AFolderWithoutThePortListGetsItWrittenInsteadOfAWarning) {
    ASSERT_FALSE(std::filesystem::exists(home_->File("services.lst")));
    TPortListForm::Discard();
    dialogs::InstallEditorSlots();
    ui::TMainWindow& w = OpenAsProgram();
    for (int round = 0; round < 2; ++round) {
        NewTest(*w.menuBar(), 1, [&](dialogs::TNorvanDlg& d) {
            auto* port = d.findChild<QSpinBox*>("PortEdit");
            ASSERT_NE(port, nullptr);
            port->setValue(22);
            auto* label = d.findChild<QLabel*>("PortDescrLbl");
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text(), "SSH Remote Login Protocol");
            if (round == 1) nvtest::SaveShot(d, "test_dialog_tcp_port_description");
        });
        TPortListForm::Discard();  // the next opening reads the file again
    }
    EXPECT_TRUE(prompt.asked.empty()) << prompt.asked.front().text;
    EXPECT_TRUE(std::filesystem::exists(home_->File("services.lst")));
}

}  // namespace
}  // namespace nv::testing
