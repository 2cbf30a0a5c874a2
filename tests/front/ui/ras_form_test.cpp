// The "Dial-up connection" window as the dial-up action opens it, over the stand-in pppd.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStatusBar>
#include <QTest>
#include <chrono>

#include "core/settings/settings.h"
#include "engine/actions/action_host.h"
#include "front/ui/ras_form.h"
#include "tests/support/qt_app.h"
#include "tests/support/fake_pppd.h"
#include "tests/support/temp_home.h"
#include "tests/support/x_clipboard.h"

using namespace nv;
using namespace nvtest;

namespace {

class SystemLog : public TActionHost {
public:
    std::vector<std::string> Lines;
    void WriteLog(const std::string& text) override { Lines.push_back(text); }
    void NotifyTestEdited(TCustomTest&) override {}
};

TRasForm* OpenForm() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = dynamic_cast<TRasForm*>(w); f && f->isVisible()) return f;
    return nullptr;
}

// The dial-up action's window as it opens for bob's dial of the entry, in at most `attempts` attempts.
QPointer<TRasForm> DialWithWindow(const std::string& entry, int attempts) {
    InstallDialUpWindow();
    DialUpConnection(entry, "bob", "s3cret", true, attempts, false);
    return OpenForm();
}

}  // namespace

TEST(RasForm, DialsFromTheActionAndClosesWhenConnected) {
    QtApp();
    TempHome home;
    FakePppd fake(home);
    fake.Script({"connect"});
    const TSettings saved = *Settings();
    TSettings s = saved;
    s.Logging.LogSuccessActions = true;
    PublishSettings(s);
    SystemLog syslog;
    SetActionHost(&syslog);

    QPointer<TRasForm> form = DialWithWindow("office", 3);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), "Dial-up connection");
    EXPECT_EQ(form->ServiceComboBox->count(), 2);
    EXPECT_EQ(form->ServiceComboBox->currentText(), "office");
    EXPECT_EQ(form->UserEdit->text(), "bob");
    EXPECT_EQ(form->PswdEdit->text(), "************");
    EXPECT_TRUE(form->Memo1->toPlainText().startsWith("Attempt 1 of 3\nOpen port"));
    SaveShot(*form, "ras_form");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (form && std::chrono::steady_clock::now() < until) QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(form) << "the window stays open after connecting";
    EXPECT_EQ(syslog.Lines, std::vector<std::string>{"Dial-up connection to \"office\" succesfully established"});
    EXPECT_EQ(fake.Calls(), 1);
    EXPECT_EQ(fake.Recorded("options", 1), "user \"bob\"\npassword \"s3cret\"\n");

    SetActionHost(nullptr);
    PublishSettings(saved);
    SetDialUpWindowFactory({});
}

// On the virtual X display: an attempt on an entry whose name holds a TAB fails, and its line breaks
// before the system's reason; the memo shows the TAB and the line break as such, as a user copies them
// out of it.
TEST(RasForm, AFailedAttemptShowsItsTabAndLineBreakOnTheVirtualDisplay) {
    if (!std::getenv("NVTEST_X_CHILD")) GTEST_SKIP() << "runs in the second run of RasFormUnderX only";
    QtApp();
    TempHome home;
    FakePppd fake(home, {"east\twing"});
    fake.Script({"1", "1"});
    SystemLog syslog;
    SetActionHost(&syslog);
    QPointer<TRasForm> form = DialWithWindow("east\twing", 2);
    ASSERT_TRUE(form);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.data()));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (form && !form->Memo1->toPlainText().contains("Next attempt") && std::chrono::steady_clock::now() < until)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(form);
    const std::string copied = XCopyAll(*form->Memo1);
    EXPECT_NE(copied.find("Establishing dial-up connection to \"east\twing\" failed\n"), std::string::npos) << copied;
    EXPECT_NE(copied.find("\nNext attempt will be made in "), std::string::npos) << copied;
    EXPECT_EQ(copied.find("\\x"), std::string::npos) << copied;
    SaveShot(*form, "ras_form_tab_x");
    form->close();
    QApplication::processEvents();
    SetActionHost(nullptr);
    SetDialUpWindowFactory({});
}

TEST(RasFormUnderX, AFailedAttemptShowsItsTabAndLineBreak) {
    if (!HaveXClip() || !ExpectCasePassesOnVirtualDisplay("RasForm.AFailedAttemptShowsItsTabAndLineBreakOnTheVirtualDisplay"))
        GTEST_SKIP() << "no xdotool, xclip or virtual X display (Xvfb)";
}
