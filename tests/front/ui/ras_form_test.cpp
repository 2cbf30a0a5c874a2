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
#include <fstream>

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

// On the virtual X display: 70,000 characters put on the clipboard by another X client (xclip) and
// pasted with real keys into the user name, the password and the connection: each keeps the paste whole.
TEST(RasForm, ALongPasteStaysWholeOnTheVirtualDisplay) {
    if (!std::getenv("NVTEST_X_CHILD")) GTEST_SKIP() << "runs in the second run of RasFormUnderX only";
    QtApp();
    TempHome home;
    const std::string pasted(70000, 'u');
    const std::string file = home.File("paste.txt");
    { std::ofstream(file) << pasted; }
    // xclip stays in the background serving the selection until this program takes it over.
    RunTool("xclip -selection clipboard -in '" + file + "' >/dev/null 2>&1");
    auto* form = new TRasForm(std::make_unique<TDialUpSession>("office", "bob", "", false, 1));
    form->Timer1.stop();
    form->resize(640, 400);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    for (QWidget* field : std::initializer_list<QWidget*>{form->UserEdit, form->PswdEdit, form->ServiceComboBox}) {
        SCOPED_TRACE(field->metaObject()->className());
        XClick(field->mapToGlobal(QPoint(20, field->height() / 2)));
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!field->hasFocus() && std::chrono::steady_clock::now() < until) XSettle(50);
        XKey("ctrl+a");
        XKey("ctrl+v");
        const auto pasteUntil = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        const auto text = [field] {
            if (auto* c = qobject_cast<QComboBox*>(field)) return c->currentText();
            return static_cast<QLineEdit*>(field)->text();
        };
        while (text().size() < 70000 && std::chrono::steady_clock::now() < pasteUntil) XSettle(50);
        XSettle(300);  // a cut paste would show here as a shorter text
        EXPECT_EQ(text().size(), 70000);
        EXPECT_EQ(text().toStdString(), pasted);
    }
    XSettle(200);
    SaveShot(*form, "ras_form_long_paste_x");
    delete form;
}

TEST(RasFormUnderX, ALongPasteStaysWhole) {
    if (!HaveXClip() || !ExpectCasePassesOnVirtualDisplay("RasForm.ALongPasteStaysWholeOnTheVirtualDisplay"))
        GTEST_SKIP() << "no xdotool, xclip or virtual X display (Xvfb)";
}
