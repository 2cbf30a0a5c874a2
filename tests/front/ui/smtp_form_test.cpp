// The "YQ SendMail" window as the e-mail action opens it, sending to the aiosmtpd receiver: its fields,
// dialogue and close countdown, and the mail that arrived.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include "core/base/atomic_file.h"
#include "core/model/custom_test.h"
#include "core/model/test_methods.h"
#include "core/settings/settings.h"
#include "engine/actions/action_host.h"
#include "engine/actions/action_records.h"
#include "front/ui/smtp_form.h"
#include "tests/support/qt_app.h"
#include "tests/support/run_tool.h"
#include "tests/support/mail_receiver.h"
#include "tests/support/temp_home.h"
#include "tests/support/x_clipboard.h"
#include "tests/support/x_input.h"

using namespace nv;
using namespace nvtest;

namespace {

// Collects the system log in Lines, where the tests wait for the line that says a mail was sent.
// SetActionHost gets the address of a local SystemLog, so the object has to stay alive until the
// host is set back to null. Edits of a test are ignored.
class SystemLog : public TActionHost {
public:
    std::vector<std::string> Lines;
    void WriteLog(const std::string& text) override { Lines.push_back(text); }
    void NotifyTestEdited(TCustomTest&) override {}
};

// Finds the window among Qt's top-level widgets, because it is made by the installed factory and
// not by the test. Windows that are closed but not yet deleted are hidden and so passed over; the
// result is null when none is visible. The first match wins, so a test closes one window before it
// opens the next.
TSmtpWindow* OpenWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = dynamic_cast<TSmtpWindow*>(w); f && f->isVisible()) return f;
    return nullptr;
}

// Settings that show the mail window for every mail, sent through the receiver with bob's login.
TSettings MailWindowSettings(const TSettings& saved, const MailReceiver& receiver, bool autoClose) {
    TSettings s = saved;
    s.Logging.LogSuccessActions = true;
    s.SMTP.ShowMailWin = true;
    s.SMTP.MailWinAutoClose = autoClose;
    s.SMTP.Account[0].Server = "127.0.0.1";
    s.SMTP.Account[0].Port = receiver.Port();
    s.SMTP.Account[0].Authentication = 2;
    s.SMTP.Account[0].Username = "bob";
    s.SMTP.Account[0].Password = "s3cret";
    s.SMTP.Account[1] = TSmtpAccount{};
    return s;
}

// A test "web" gone down, with the comment.
std::unique_ptr<TCustomTest> DownWebTest(const std::string& comment = "") {
    auto test = CreateTestByMethod(0);
    test->Title = "web";
    test->Comment = comment;
    test->SetStatus(2, "Request timed out", 0);
    return test;
}

// The built-in status mail to ops@x.test.
TMailActionRec StatusMailToOps() {
    TMailActionRec a;
    a.From = "Norvane <nv@x.test>";
    a.To = "ops@x.test";
    // The placeholders are filled from the test when the mail is made: for DownWebTest, whose
    // title is "web", the subject becomes "web is No answer".
    a.Subject = "%TestName% is %Status%";
    a.MailTemplateId = -1;
    return a;
}

}  // namespace

// SendActionMail returns with the window already open and filled, so the fields are checked at
// once. The exchange and the countdown then advance while the two loops below process events. The
// last part opens two more windows to check that the position is carried from one to the next.
TEST(SmtpForm, ShowsTheExchangeAndClosesAfterTheCountdown) {
    QtApp();
    if (!MailReceiver::Available()) GTEST_SKIP() << "python3-aiosmtpd is not installed";
    TempHome home;
    MailReceiver receiver(home, "bob", "s3cret");
    ASSERT_TRUE(receiver.Ok());
    const TSettings saved = *Settings();
    TSettings s = MailWindowSettings(saved, receiver, true);
    // One second is long enough to find the countdown text on the label and short enough for the
    // window to go within the five seconds waited for below.
    s.SMTP.MailWinCloseAfter = 1;
    PublishSettings(s);
    SystemLog syslog;
    SetActionHost(&syslog);
    InstallMailWindow();

    auto test = DownWebTest();
    TMailActionRec a = StatusMailToOps();
    SendActionMail(nullptr, test.get(), a);
    // A QPointer turns null when its window is destroyed, which lets the loops notice a window
    // that has gone and lets the test check for its end without touching freed memory.
    QPointer<TSmtpWindow> window = OpenWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), "YQ SendMail");
    EXPECT_EQ(window->SendToEdit->text(), "ops@x.test");
    EXPECT_EQ(window->SubjectEdit->text(), "web is No answer");
    EXPECT_TRUE(window->BodyMemo->toPlainText().startsWith("Message from Norvane (host changed status)"));
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (window && syslog.Lines.empty() && std::chrono::steady_clock::now() < until)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(window);
    EXPECT_EQ(syslog.Lines, std::vector<std::string>{"E-mail to ops@x.test has been sent (via 127.0.0.1)"});
    const QString log = window->LogMemo->toPlainText();
    EXPECT_TRUE(log.startsWith("Log\n")) << log.toStdString();
    EXPECT_TRUE(log.contains("] Open Done") && log.contains("] Mail Done") && log.contains("] Quit Done"))
        << log.toStdString();
    // The password never shows in the dialogue.
    EXPECT_FALSE(log.contains(QByteArray("s3cret").toBase64())) << log.toStdString();
    EXPECT_EQ(window->StatusLabel->text(), "Status: window will be closed in 1 sec");
    EXPECT_TRUE(window->StopBtn->isVisible());
    EXPECT_FALSE(window->CancelBtn->isVisible());
    SaveShot(*window, "smtp_form");
    EXPECT_TRUE(receiver.WaitForMail(1));
    until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // processEvents leaves deferred deletes undelivered, so they are sent by hand; without that
    // the closed window would still exist and the QPointer would stay set until the time ran out.
    while (window && std::chrono::steady_clock::now() < until) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_FALSE(window) << "the window stays open after its countdown";

    // The next window opens where the last one was.
    QPoint last;
    SetMailWindowFactory({});
    InstallMailWindow();
    a.To = "second@x.test";
    SendActionMail(nullptr, test.get(), a);
    QPointer<TSmtpWindow> second = OpenWindow();
    ASSERT_TRUE(second);
    second->move(40, 30);
    // Reads the position back instead of taking (40, 30) for granted, since the platform may place
    // the window somewhere else.
    last = second->pos();
    second->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    a.To = "third@x.test";
    SendActionMail(nullptr, test.get(), a);
    QPointer<TSmtpWindow> third = OpenWindow();
    ASSERT_TRUE(third);
    EXPECT_EQ(third->pos(), last);
    third->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The host, the settings and the window factory outlast the test, so all three are put back
    // for the tests that follow in the same process.
    SetActionHost(nullptr);
    PublishSettings(saved);
    SetMailWindowFactory({});
}

// On the virtual X display: the window of a mail whose attachment is a device or a folder. Its body ends
// with the line that says so, the system log has it before the sent line, and the mail arrives without a
// file. Sent again with real clicks on the window's Stop and Send, the mail is the same: the line once, no
// file.
TEST(SmtpForm, AnAttachmentThatIsNoRegularFileIsSaidInTheBodyOnTheVirtualDisplay) {
    if (!std::getenv("NVTEST_X_CHILD")) GTEST_SKIP() << "runs in the second run of SmtpFormUnderX only";
    QtApp();
    if (!MailReceiver::Available()) GTEST_SKIP() << "python3-aiosmtpd is not installed";
    TempHome home;
    MailReceiver receiver(home, "bob", "s3cret");
    ASSERT_TRUE(receiver.Ok());
    const TSettings saved = *Settings();
    TSettings s = MailWindowSettings(saved, receiver, true);
    s.Logging.LogFailedActions = true;
    s.SMTP.MailWinCloseAfter = 60;
    PublishSettings(s);
    SystemLog syslog;
    SetActionHost(&syslog);
    InstallMailWindow();
    const std::string folder = home.File("reports");
    std::filesystem::create_directories(folder);
    auto test = DownWebTest();
    // Processes events until the condition holds or 15 seconds are over. The final call of done()
    // gives the result, so a condition that comes true in the last round still counts.
    const auto waitFor = [&](const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!done() && std::chrono::steady_clock::now() < until)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    };
    // Each mail as Python's email package reads it: how many files it carries and its last body line.
    const auto arrived = [&](int n) {
        // Prints the number of attachments, a blank and the last body line, so a mail without a
        // file gives "0 Error: Attachment file not readable (...): ...".
        return RunPython("import email, email.policy, sys\n"
                         "m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)\n"
                         "body = m.get_body(('plain',)).get_content()\n"
                         "print(len(list(m.iter_attachments())), body.splitlines()[-1])\n",
                         {receiver.Folder() + "/" + std::to_string(n) + ".eml"});
    };
    const std::string sentLine = "E-mail to ops@x.test has been sent (via 127.0.0.1)";
    int n = 0;
    // Two kinds of path that exist but are no regular file. n runs on through both: mails 1 and 2
    // belong to /dev/null, 3 and 4 to the folder, each time first the automatic sending and then
    // the one by click.
    for (const std::string& file : {std::string("/dev/null"), folder}) {
        SCOPED_TRACE(file);
        syslog.Lines.clear();
        const std::string line = "Error: Attachment file not readable (" + file + "): " + NotRegularFileText(file);
        TMailActionRec a = StatusMailToOps();
        a.AttachMode = 2;
        a.AttachFile = file;
        SendActionMail(nullptr, test.get(), a);
        QPointer<TSmtpWindow> window = OpenWindow();
        ASSERT_TRUE(window);
        EXPECT_TRUE(window->BodyMemo->toPlainText().endsWith(QString::fromStdString("\n" + line)))
            << window->BodyMemo->toPlainText().toStdString();
        ASSERT_TRUE(waitFor([&] { return syslog.Lines.size() >= 2; }));
        EXPECT_EQ(syslog.Lines, (std::vector<std::string>{line, sentLine}));
        ASSERT_TRUE(receiver.WaitForMail(++n));
        EXPECT_EQ(arrived(n), "0 " + line);

        ASSERT_TRUE(window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
        if (n == 1) SaveShot(*window, "smtp_form_attachment_x");
        ASSERT_TRUE(window->StopBtn->isVisible());
        // XClick works in screen coordinates, so the middle of the button is mapped from the
        // button's own.
        const auto click = [](QWidget* button) { XClick(button->mapToGlobal(button->rect().center())); };
        click(window->StopBtn);
        ASSERT_TRUE(waitFor([&] { return window && window->SendBtn->isVisible(); }));
        click(window->SendBtn);
        // The log is not cleared after the first sending, which left two lines, so the sent line
        // of the second one is the third.
        ASSERT_TRUE(waitFor([&] { return syslog.Lines.size() >= 3; }));
        EXPECT_EQ(syslog.Lines.back(), sentLine);
        ASSERT_TRUE(receiver.WaitForMail(++n));
        EXPECT_EQ(arrived(n), "0 " + line);
        EXPECT_EQ(window->BodyMemo->toPlainText().count(QString::fromStdString(line)), 1);
        window->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    SetActionHost(nullptr);
    PublishSettings(saved);
    SetMailWindowFactory({});
}

// Starts the case above again on a virtual display, where real clicks are possible. The string has
// to equal that case's suite and test name, so both change together; false means that the display
// or its tools are missing, which skips the case.
TEST(SmtpFormUnderX, AnAttachmentThatIsNoRegularFileIsSaidInTheBody) {
    if (!MailReceiver::Available()) GTEST_SKIP() << "python3-aiosmtpd is not installed";
    if (!ExpectCasePassesOnVirtualDisplay("SmtpForm.AnAttachmentThatIsNoRegularFileIsSaidInTheBodyOnTheVirtualDisplay"))
        GTEST_SKIP() << "no xdotool or virtual X display (Xvfb)";
}

// On the virtual X display: the mail of a test whose comment holds a TAB; the window's body shows the
// TAB as such, as a user copies it out of the window.
TEST(SmtpForm, ATabOfTheCommentShowsAsATabOnTheVirtualDisplay) {
    if (!std::getenv("NVTEST_X_CHILD")) GTEST_SKIP() << "runs in the second run of SmtpFormUnderX only";
    QtApp();
    TempHome home;
    MailReceiver receiver(home, "bob", "s3cret");
    // SmtpFormUnderX has looked for aiosmtpd before it starts this case, so a receiver that does
    // not run is a failure here and no reason to skip.
    ASSERT_TRUE(receiver.Ok());
    const TSettings saved = *Settings();
    // Without the countdown the window stays open until the text has been copied.
    PublishSettings(MailWindowSettings(saved, receiver, false));
    SystemLog syslog;
    SetActionHost(&syslog);
    InstallMailWindow();
    auto test = DownWebTest("night\tshift");
    TMailActionRec a = StatusMailToOps();
    SendActionMail(nullptr, test.get(), a);
    QPointer<TSmtpWindow> window = OpenWindow();
    ASSERT_TRUE(window);
    window->resize(640, 480);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (window && syslog.Lines.empty() && std::chrono::steady_clock::now() < until)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(window);
    EXPECT_EQ(syslog.Lines, std::vector<std::string>{"E-mail to ops@x.test has been sent (via 127.0.0.1)"});
    // Copies through the X clipboard, so the check sees the text that another program would get
    // and not the string held by the widget.
    const std::string copied = XCopyAll(*window->BodyMemo);
    EXPECT_NE(copied.find("Comment      : night\tshift\n"), std::string::npos) << copied;
    // An escaped control character, such as a TAB written out as \x09, would leave a backslash and
    // an x in the text.
    EXPECT_EQ(copied.find("\\x"), std::string::npos) << copied;
    SaveShot(*window, "smtp_form_tab_x");
    window->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetActionHost(nullptr);
    PublishSettings(saved);
    SetMailWindowFactory({});
}

TEST(SmtpFormUnderX, ATabOfTheCommentShowsAsATab) {
    if (!MailReceiver::Available()) GTEST_SKIP() << "python3-aiosmtpd is not installed";
    if (!HaveXClip() || !ExpectCasePassesOnVirtualDisplay("SmtpForm.ATabOfTheCommentShowsAsATabOnTheVirtualDisplay"))
        GTEST_SKIP() << "no xdotool, xclip or virtual X display (Xvfb)";
}
