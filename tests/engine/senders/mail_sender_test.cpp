// The e-mail sender against the aiosmtpd receiver of tests/support/mail_receiver.py: the mails as Python's
// email package reads them, the authentications, POP before SMTP, the backup server, the dialogue and the
// system-log lines.
#include <QPointer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/socket.h>

#include "core/base/atomic_file.h"
#include "core/lists/mail_list.h"
#include "core/model/test_methods.h"
#include "core/text/message_macros.h"
#include "engine/senders/mail_attachment.h"
#include "engine/senders/mail_sender.h"
#include "tests/engine/actions/action_kinds_fixture.h"
#include "tests/support/loopback_servers.h"
#include "tests/support/mail_receiver.h"
#include "tests/support/private_loopback.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"
#include "tests/support/unopened_fifos.h"

using namespace nv;
using namespace nvtest;

namespace {

// Counts the windows asked for and keeps the form of the last one.
class RecordingFace : public TMailWindowFace {
public:
    explicit RecordingFace(int* closes) : closes_(closes) {}
    void Changed() override {}
    void Close() override { ++*closes_; }

private:
    int* closes_;
};

class MailSender : public ActionKindsTest {
protected:
    void SetUp() override {
        ActionKindsTest::SetUp();
        if (!MailReceiver::Available()) GTEST_SKIP() << "python3-aiosmtpd is not installed";
        savedMails_ = MailsList;
        MailsList = &mails;
        Smtp([](TSettings& s) {
            s.SMTP.ShowMailWin = false;
            s.SMTP.Account[0] = TSmtpAccount{};
            s.SMTP.Account[1] = TSmtpAccount{};
        });
        test->Title = "web";
        test->SetStatus(2, "Request timed out", 0);
    }
    void TearDown() override {
        SetMailWindowFactory({});
        MailsList = savedMails_;
        ActionKindsTest::TearDown();
    }
    void Smtp(const std::function<void(TSettings&)>& change) {
        TSettings s = *Settings();
        change(s);
        PublishSettings(s);
    }
    void Slot(int n, int port, int auth = 0, const std::string& user = "", const std::string& password = "") {
        Smtp([&](TSettings& s) {
            TSmtpAccount& a = s.SMTP.Account[static_cast<size_t>(n - 1)];
            a.Server = "127.0.0.1";
            a.Port = port;
            a.Authentication = auth;
            a.Username = user;
            a.Password = password;
            a.HelloSign = "monitor.test";
        });
    }
    TMailActionRec Action(const std::string& to = "a@x.test; b@y.test") {
        TMailActionRec a;
        a.From = "Norvane <nv@x.test>";
        a.To = to;
        a.Subject = "%TestName% is %Status%";
        a.MailTemplateId = -1;
        return a;
    }
    // Sends and waits until the system log has its line.
    void Send(const TMailActionRec& a, size_t lines = 1) {
        SendActionMail(nullptr, test.get(), a);
        WaitForLines(lines, 20000);
    }
    std::string Read(const MailReceiver& r, int n) {
        const std::string base = r.Folder() + "/" + std::to_string(n);
        std::ifstream script(std::string(NV_SOURCE_DIR) + "/tests/support/mail_reader.py");
        const std::string code((std::istreambuf_iterator<char>(script)), std::istreambuf_iterator<char>());
        return RunPython(code, {base + ".eml", base + ".json"});
    }
    static std::string Field(const std::string& parsed, const std::string& key) {
        std::istringstream in(parsed);
        for (std::string line; std::getline(in, line);)
            if (line.rfind(key + ": ", 0) == 0) return line.substr(key.size() + 2);
        return "<missing>";
    }

    TempHome home;
    TMailsList mails;
    std::unique_ptr<TCustomTest> test = CreateTestByMethod(0);

private:
    TMailsList* savedMails_ = nullptr;
};

std::string PyRepr(const std::string& s) { return RunPython("import sys\nprint(repr(sys.argv[1]), end='')\n", {s}); }

}  // namespace

TEST_F(MailSender, TheMailAsTheReceiverParsesIt) {
    MailReceiver receiver(home, "bob", "s3cret");
    ASSERT_TRUE(receiver.Ok());
    Slot(1, receiver.Port());
    TMailRec tpl;
    tpl.Name = "alert";
    tpl.Charset = "iso-8859-1";
    tpl.Body = "Caf\xC3\xA9 %TestName%\r\n.\r\nend";
    const int32_t tplId = mails.Item(mails.Add(tpl, false))->ID;
    std::ofstream(home.File("report-1.txt")) << "attached text";

    TMailActionRec a = Action("a@x.test; b@y.test;");
    a.MailTemplateId = tplId;
    a.AttachMode = 2;
    a.AttachFile = home.File("report-*.txt");
    // A reply with a line break cannot add a header.
    test->Reply = "down\r\nBcc: evil@z.test";
    a.Subject = "%TestName%: %Reply% \xC3\xA9t\xC3\xA9";
    Send(a);
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"E-mail to a@x.test; b@y.test; has been sent (via 127.0.0.1)"}));
    ASSERT_TRUE(receiver.WaitForMail(1));
    const std::string m = Read(receiver, 1);
    EXPECT_EQ(Field(m, "envelope-from"), "'nv@x.test'");
    EXPECT_EQ(Field(m, "envelope-to"), "['a@x.test', 'b@y.test']");
    EXPECT_EQ(Field(m, "mechanism"), "None");
    EXPECT_EQ(Field(m, "From"), "'Norvane <nv@x.test>'");
    EXPECT_EQ(Field(m, "To"), "'a@x.test, b@y.test'");
    EXPECT_EQ(Field(m, "Subject"), PyRepr("web: downBcc: evil@z.test \xC3\xA9t\xC3\xA9"));
    EXPECT_EQ(Field(m, "Bcc"), "None");
    EXPECT_EQ(Field(m, "has-date"), "True");
    EXPECT_EQ(Field(m, "has-message-id"), "True");
    EXPECT_EQ(Field(m, "charset"), "'iso-8859-1'");
    // The body line "." arrives whole (the line end before the next part belongs to the boundary).
    EXPECT_EQ(Field(m, "body"), PyRepr("Caf\xC3\xA9 web\n.\nend"));
    EXPECT_EQ(Field(m, "attachment"), "'report-1.txt' b'attached text'");

    // No template: the built-in text, labelled UTF-8; an attachment that is not there.
    log.Lines.clear();
    TMailActionRec b = Action("a@x.test");
    b.AttachMode = 2;
    b.AttachFile = home.File("missing-*.txt");
    // The built-in text holds the time of sending: expanded just before and just after, one of the two.
    const std::string builtInBefore = ExpandMessageMacros(kBuiltInMailText, nullptr, test.get());
    Send(b, 2);
    const std::string builtInAfter = ExpandMessageMacros(kBuiltInMailText, nullptr, test.get());
    const std::string missing = "Error: Attachment file not found (" + home.File("missing-*.txt") + ")";
    EXPECT_EQ(log.Lines, (std::vector<std::string>{missing, "E-mail to a@x.test has been sent (via 127.0.0.1)"}));
    ASSERT_TRUE(receiver.WaitForMail(2));
    const std::string n = Read(receiver, 2);
    const auto unixBody = [&](const std::string& builtIn) {
        const std::string want = builtIn + "\r\n" + missing + "\r\n";
        std::string unixWant;
        for (size_t i = 0; i < want.size(); ++i)
            if (!(want[i] == '\r' && i + 1 < want.size() && want[i + 1] == '\n')) unixWant += want[i];
        return PyRepr(unixWant);
    };
    const std::string body = Field(n, "body");
    EXPECT_TRUE(body == unixBody(builtInBefore) || body == unixBody(builtInAfter)) << body;
    EXPECT_EQ(Field(n, "charset"), "'utf-8'");
    EXPECT_EQ(Field(n, "To"), "'a@x.test'");
}

// An attachment that is no regular file, cannot be opened or is too large is said in the body and the
// system log as a missing one is, with the reason, and the mail goes without it: never read, never waited
// on (should the FIFO be waited on, its writer comes after 15 s and the mail would carry an empty file).
TEST_F(MailSender, AnAttachmentThatCannotBeReadIsSaidAndTheMailGoesWithoutIt) {
    MailReceiver receiver(home, "bob", "s3cret");
    ASSERT_TRUE(receiver.Ok());
    Slot(1, receiver.Port());
    TMailRec tpl;
    tpl.Name = "alert";
    tpl.Body = "%TestName% is down";
    const int32_t tplId = mails.Item(mails.Add(tpl, false))->ID;

    const std::string fifo = home.File("pipe.log"), folder = home.File("logs"), zero = home.File("zero.log");
    const std::string dangling = home.File("gone.log"), locked = home.File("locked.log"), big = home.File("big.log");
    std::filesystem::create_directories(home.File("first"));
    const std::string firstFifo = home.File("first/report-1.txt");
    const UnopenedFifos fifos({fifo, firstFifo});
    ASSERT_TRUE(fifos.Ok());
    std::ofstream(home.File("first/report-2.txt")) << "a later match is not taken";
    std::filesystem::create_directories(folder);
    std::filesystem::create_symlink("/dev/zero", zero);
    std::filesystem::create_symlink(home.File("nowhere.log"), dangling);
    std::ofstream(locked) << "secret";
    ::chmod(locked.c_str(), 0);
    // Sparse: one byte past the bound costs no disk.
    std::ofstream(big).close();
    std::filesystem::resize_file(big, kMaxMailAttachmentBytes + 1);

    const auto notReadable = [](const std::string& pattern, const std::string& reason) {
        return "Error: Attachment file not readable (" + pattern + "): " + reason;
    };
    const struct {
        std::string pattern, line;
        bool needsNonRoot = false;
    } cases[] = {
        {fifo, notReadable(fifo, NotRegularFileText(fifo))},
        {folder, notReadable(folder, NotRegularFileText(folder))},
        {zero, notReadable(zero, NotRegularFileText(zero))},
        // The first match counts, also when it cannot be read.
        {home.File("first/report-*.txt"), notReadable(home.File("first/report-*.txt"), NotRegularFileText(firstFifo))},
        {dangling, "Error: Attachment file not found (" + dangling + ")"},
        {big, notReadable(big, "File \"" + big + "\" is larger than 64 MB")},
        {locked, notReadable(locked, "Cannot open file \"" + locked + "\": Permission denied"), true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        if (c.needsNonRoot && ::geteuid() == 0) continue;  // root opens a file of mode 000
        log.Lines.clear();
        TMailActionRec a = Action("a@x.test");
        a.MailTemplateId = tplId;
        a.AttachMode = 2;
        a.AttachFile = c.pattern;
        const auto started = std::chrono::steady_clock::now();
        Send(a, 2);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
        EXPECT_EQ(log.Lines, (std::vector<std::string>{c.line, "E-mail to a@x.test has been sent (via 127.0.0.1)"}));
        ASSERT_TRUE(receiver.WaitForMail(++n));
        const std::string m = Read(receiver, n);
        EXPECT_EQ(Field(m, "body"), PyRepr("web is down\n" + c.line + "\n"));
        EXPECT_EQ(Field(m, "attachment"), "<missing>");
    }
}

// The bound itself: a file of exactly the bound is attached whole, one byte more is not.
TEST(MailAttachment, AFileOfTheBoundIsTakenOneByteMoreIsNot) {
    TempHome home;
    const std::string file = home.File("exact.bin");
    std::ofstream(file) << "head";
    std::filesystem::resize_file(file, kMaxMailAttachmentBytes);
    TMailAttachment got;
    EXPECT_EQ(LoadMailAttachment(file, got), "");
    EXPECT_EQ(got.Name, "exact.bin");
    ASSERT_EQ(got.Data.size(), kMaxMailAttachmentBytes);
    EXPECT_EQ(got.Data.substr(0, 5), std::string("head\0", 5));
    std::ofstream(file, std::ios::app) << "x";
    TMailAttachment none;
    EXPECT_EQ(LoadMailAttachment(file, none),
              "Error: Attachment file not readable (" + file + "): File \"" + file + "\" is larger than 64 MB");
    EXPECT_TRUE(none.Data.empty());
}

TEST_F(MailSender, AuthenticationsOneToThree) {
    MailReceiver receiver(home, "bob", "s3cret");
    ASSERT_TRUE(receiver.Ok());
    const struct {
        int auth;
        const char* mechanism;
    } cases[] = {{1, "'PLAIN'"}, {2, "'LOGIN'"}, {3, "'CRAM-MD5'"}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.auth);
        log.Lines.clear();
        Slot(1, receiver.Port(), c.auth, "bob", "s3cret");
        Send(Action("a@x.test"));
        EXPECT_EQ(log.Lines, (std::vector<std::string>{"E-mail to a@x.test has been sent (via 127.0.0.1)"}));
        ASSERT_TRUE(receiver.WaitForMail(++n));
        EXPECT_EQ(Field(Read(receiver, n), "mechanism"), c.mechanism);
    }
    // A refused login fails the mail (no backup server).
    log.Lines.clear();
    Slot(1, receiver.Port(), 3, "bob", "wrong");
    Send(Action("a@x.test"));
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"Error: Cannot send e-mail to a@x.test"}));
    EXPECT_EQ(receiver.Count(), 3);
}

// POP before SMTP: the POP3 login on the SMTP host's port 110 (in a private network namespace) comes
// first; the mail then goes without AUTH, also when the POP3 login was refused.
TEST_F(MailSender, PopBeforeSmtp) {
    if (::geteuid() != 0) GTEST_SKIP() << "a private network namespace needs root";
    PrivateLoopback ns;
    ASSERT_TRUE(ns.Ok());
    MailReceiver receiver(home, "bob", "s3cret", 110);
    ASSERT_TRUE(receiver.Ok());
    Slot(1, receiver.Port(), 4, "bob", "s3cret");
    Send(Action("a@x.test"));
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"E-mail to a@x.test has been sent (via 127.0.0.1)"}));
    ASSERT_TRUE(receiver.WaitForMail(1));
    EXPECT_EQ(Field(Read(receiver, 1), "mechanism"), "None");
    log.Lines.clear();
    Slot(1, receiver.Port(), 4, "bob", "wrong");
    Send(Action("a@x.test"));
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"E-mail to a@x.test has been sent (via 127.0.0.1)"}));
    ASSERT_TRUE(receiver.WaitForMail(2));
    EXPECT_EQ(receiver.PopLog(), "bob s3cret ok\nbob wrong refused\n");
}

TEST_F(MailSender, BackupServerAndFailures) {
    MailReceiver receiver(home, "bob", "s3cret");
    ASSERT_TRUE(receiver.Ok());
    const int closed = ClosedTcpPort();
    // The primary refuses: the backup line in the dialogue and the mail through slot 2.
    int closes = 0;
    QPointer<TSMTPForm> form;
    Smtp([](TSettings& s) {
        s.SMTP.ShowMailWin = true;
        s.SMTP.MailWinAutoClose = false;
    });
    SetMailWindowFactory([&](TSMTPForm& f) {
        form = &f;
        return std::make_unique<RecordingFace>(&closes);
    });
    Slot(1, closed);
    Slot(2, receiver.Port());
    Send(Action("a@x.test"));
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"E-mail to a@x.test has been sent (via 127.0.0.1)"}));
    ASSERT_TRUE(receiver.WaitForMail(1));
    ASSERT_TRUE(form);
    std::string dialogue;
    for (const auto& l : form->Log) dialogue += l + "\n";
    EXPECT_NE(dialogue.find("Open Error #10061 ("), std::string::npos) << dialogue;
    EXPECT_NE(dialogue.find("] Trying to use backup SMTP server.."), std::string::npos) << dialogue;
    EXPECT_NE(dialogue.find("] Quit Done"), std::string::npos) << dialogue;
    EXPECT_EQ(form->Status, "Status: Idle");
    EXPECT_TRUE(form->CloseVisible);
    form->CloseBtnClick();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(form.isNull());  // freed on the event loop's turn

    // Both fail.
    SetMailWindowFactory({});
    log.Lines.clear();
    Slot(2, closed);
    Send(Action("a@x.test"));
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"Error: Cannot send e-mail to a@x.test"}));
    // No server at all.
    log.Lines.clear();
    Smtp([](TSettings& s) { s.SMTP.Account[0].Server = " "; });
    Send(Action("a@x.test"));
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"Error: Cannot send e-mail because no SMTP server is defined"}));
}

// A mail window that cannot be made is asked for once more; when it fails again the mail is not sent and
// the system log says why. One that comes at the second request sends as usual.
TEST_F(MailSender, AWindowThatCannotBeMadeIsAskedForOnceMore) {
    MailReceiver receiver(home, "bob", "s3cret");
    ASSERT_TRUE(receiver.Ok());
    Slot(1, receiver.Port());
    Smtp([](TSettings& s) { s.SMTP.ShowMailWin = true; });
    int asked = 0, closes = 0, failures = 2;
    // Stands for a windowing system that refuses windows for a while.
    SetMailWindowFactory([&](TSMTPForm&) -> std::unique_ptr<TMailWindowFace> {
        ++asked;
        if (failures-- > 0) throw std::runtime_error("no window resources");
        return std::make_unique<RecordingFace>(&closes);
    });
    Send(Action("a@x.test"));
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"SMTP client error: no window resources"}));
    EXPECT_EQ(asked, 2);
    WaitForLines(2, 500);  // nothing more comes
    EXPECT_EQ(log.Lines.size(), 1u);

    log.Lines.clear();
    asked = 0;
    failures = 1;
    Send(Action("a@x.test"));
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"E-mail to a@x.test has been sent (via 127.0.0.1)"}));
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(receiver.WaitForMail(1));
}

// Without a backup server one attempt is made; with ShowMailWin off no window is asked for and the form
// goes once its attempt ends.
TEST_F(MailSender, OneAttemptWithoutBackupAndNoWindowWhenOff) {
    int asked = 0;
    SetMailWindowFactory([&](TSMTPForm&) {
        ++asked;
        return std::unique_ptr<TMailWindowFace>();
    });
    FakeTcpServer refuser([](int fd) { SendAll(fd, "554 no service here\r\n"); });
    Slot(1, refuser.Port());
    Send(Action("a@x.test"));
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"Error: Cannot send e-mail to a@x.test"}));
    EXPECT_EQ(asked, 0);
}

// Cancel while the server holds the DATA: the attempt ends without a line.
TEST_F(MailSender, CancelDuringDataEndsWithoutALine) {
    FakeTcpServer slow([](int fd) {
        SendAll(fd, "220 slow\r\n");
        for (int i = 0; i < 4; ++i) {
            // Patient: a client slowed down by a loaded machine must not see the server give up (that
            // is a failed attempt, which rightly writes a line).
            if (ReadLine(fd, 30000).empty()) return;
            SendAll(fd, i == 3 ? "354 go on\r\n" : "250 ok\r\n");
        }
        // The message is never answered: the connection stays open until the client gives up.
        char buf[4096];
        pollfd p{fd, POLLIN, 0};
        while (::poll(&p, 1, 10000) > 0 && ::recv(fd, buf, sizeof buf, 0) > 0) {
        }
    });
    QPointer<TSMTPForm> form;
    int closes = 0;
    Smtp([](TSettings& s) { s.SMTP.ShowMailWin = true; });
    SetMailWindowFactory([&](TSMTPForm& f) {
        form = &f;
        return std::make_unique<RecordingFace>(&closes);
    });
    Slot(1, slow.Port());
    SendActionMail(nullptr, test.get(), Action("a@x.test"));
    ASSERT_TRUE(form);
    // Until the server holds the DATA, however long a loaded machine takes to get there.
    const auto inData = [&] {
        for (const auto& l : form->Log)
            if (l.find("< 354") != std::string::npos) return true;
        return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (form && !inData() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(form);
    ASSERT_TRUE(inData());
    form->CancelBtnClick();
    EXPECT_TRUE(form->StopVisible);  // the close countdown runs
    for (int i = 0; i < 3 && form; ++i) form->CloseTimerTimer();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(log.Lines.empty()) << (log.Lines.empty() ? std::string() : log.Lines.front());
}
