// The mail templates editor driven as a user would on the offscreen platform: the list commands, body
// and charset, OK read back by Python, Cancel leaving the file as it was, the selection rules and the
// charset history.
#include "dialogs/profiles/mails_form.h"

#include <QComboBox>
#include <QGroupBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "tests/dialogs/dialogs_fixture.h"

using namespace nv;
using namespace nv::dialogs;
using nvtest::Messages;
using nvtest::ModalDriver;

namespace {

class MailsFormTest : public nvtest::DialogsTest {
protected:
    // The base class sets up the lists first; two templates are then added and saved, so the file
    // and the list in memory agree when a test starts. The bodies and charsets differ, which lets
    // a test tell from the controls which template is shown.
    void SetUp() override {
        DialogsTest::SetUp();
        TMailRec alert;
        alert.Name = "Alert";
        alert.Charset = "koi8-r";
        alert.Body = "Test %TestName% failed\r\nReply: %Reply%";
        // Add returns a position in the list and not an id, so the id is fetched through Item.
        // Tests need the id, as EditMailTemplates takes and returns ids.
        alertId = MailsList->Item(MailsList->Add(alert, false))->ID;
        TMailRec plain;
        plain.Name = "Plain";
        plain.Charset = "utf-8";
        plain.Body = "ok";
        plainId = MailsList->Item(MailsList->Add(plain, false))->ID;
        MailsList->SaveToFile(MailsFile());
    }
    std::string MailsFile() const { return File("MailList.lst"); }

    // Opens the editor on templateId and runs step inside it. The driver has to be armed before
    // EditMailTemplates, which does not return until the window closes. The checks at the end
    // prove that step was reached and that no other window came up.
    int Run(int32_t templateId, const std::function<void(TMailsWin&)>& step) {
        ModalDriver driver;
        driver.Then([&](QWidget* w) {
            auto* win = qobject_cast<TMailsWin*>(w);
            EXPECT_NE(win, nullptr) << w->windowTitle().toStdString();
            if (win) step(*win);
            // A step that ends without OK or Cancel, or a window of the wrong type, would keep the
            // modal call waiting for good, so whatever is still open is rejected.
            if (w->isVisible()) {
                if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
            }
        });
        const int result = EditMailTemplates(templateId);
        EXPECT_TRUE(driver.Done());
        EXPECT_TRUE(driver.unexpected.empty());
        return result;
    }
    static void Click(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    // Types the text key by key into the combo's line edit, so the editor gets the same signals as
    // from a user. It is emptied first, or the keys would be added to the charset already there.
    static void SetCharset(TMailsWin& w, const QString& text) {
        w.CharsetCombo()->lineEdit()->clear();
        QTest::keyClicks(w.CharsetCombo()->lineEdit(), text);
    }
    static QStringList Names(const TMailsWin& w) {
        QStringList out;
        for (int i = 0; i < w.List()->count(); ++i) out << w.List()->item(i)->text();
        return out;
    }
    static QStringList Charsets(const TMailsWin& w) {
        QStringList out;
        for (int i = 0; i < w.CharsetCombo()->count(); ++i) out << w.CharsetCombo()->itemText(i);
        return out;
    }

    int32_t alertId = -1, plainId = -1;
};

// One long session in which each command builds on the list the one before left: New, Copy,
// Rename, Delete, then OK. The result, the ids and the file are checked after the window has
// closed.
TEST_F(MailsFormTest, ListCommandsThenOkWriteWhatTheWindowShowed) {
    int32_t reportId = -1;
    const int result = Run(-1, [&](TMailsWin& w) {
        EXPECT_EQ(w.windowTitle(), "Mail profiles");
        EXPECT_EQ(w.SelectedIndex(), 0);
        // The stored body has CRLF line ends, while a text edit gives plain LF. The reading of the
        // file below shows that CRLF is put back on saving.
        EXPECT_EQ(w.BodyMemo()->toPlainText(), "Test %TestName% failed\nReply: %Reply%");
        EXPECT_EQ(w.CharsetCombo()->currentText(), "koi8-r");
        // Each template's charset put on top of the history in list order.
        EXPECT_EQ(Charsets(w).mid(0, 3), QStringList({"utf-8", "koi8-r", "iso-8859-1"}));

        // New keeps double blanks inside the name; the template is empty.
        prompt.inputAnswers = {std::string(" Daily  report ")};
        Click(w.NewButton());
        EXPECT_EQ(prompt.inputRequests.back().title, "New mail template");
        EXPECT_EQ(prompt.inputRequests.back().prompt, "Template name");
        EXPECT_EQ(Names(w), QStringList({"Alert", "Plain", "Daily  report"}));
        EXPECT_EQ(w.BodyMemo()->toPlainText(), "");
        EXPECT_EQ(w.CharsetCombo()->currentText(), "");
        // The new template is the third entry, at position 2. Its id is taken now because the
        // deletion below moves it to position 1.
        reportId = MailsList->Item(2)->ID;
        QTest::keyClicks(w.BodyMemo(), "Line one");
        QTest::keyClick(w.BodyMemo(), Qt::Key_Return);
        QTest::keyClicks(w.BodyMemo(), "%Status%");
        SetCharset(w, "x-custom");

        // Copy stores the shown template first; the typed charset is then offered to the others.
        prompt.inputAnswers = {std::string("Weekly")};
        Click(w.CopyButton());
        EXPECT_EQ(prompt.inputRequests.back().title, "Copy mail template");
        EXPECT_EQ(prompt.inputRequests.back().prompt, "New template`s name");
        EXPECT_EQ(w.BodyMemo()->toPlainText(), "Line one\n%Status%");
        EXPECT_EQ(Charsets(w).front(), "x-custom");
        // The charset was typed once and is then held by both the original and the copy, yet the
        // history must list it a single time.
        EXPECT_EQ(Charsets(w).count("x-custom"), 1);

        prompt.inputAnswers = {std::string("Weekly report")};
        Click(w.RenameButton());
        EXPECT_EQ(prompt.inputRequests.back().title, "Rename mail template");
        EXPECT_EQ(prompt.inputRequests.back().value, "Weekly");

        // Delete without a question; the template now at that position is selected.
        w.List()->setCurrentRow(1);
        // Row 1 is "Plain" at this moment. With it gone "Daily  report" moves up from 2 to 1, so
        // the selected index stays 1 while the template shown changes.
        Click(w.DeleteButton());
        EXPECT_EQ(Names(w), QStringList({"Alert", "Daily  report", "Weekly report"}));
        EXPECT_EQ(w.SelectedIndex(), 1);
        EXPECT_EQ(w.BodyMemo()->toPlainText(), "Line one\n%Status%");
        nvtest::SaveShot(w, "mails_form");
        Click(w.OkButton());
    });
    // OK returns the id of the selected template, not its position; here that is the one created
    // in this session.
    EXPECT_EQ(result, reportId);

    const QJsonObject file = ReadBack("read_mails", MailsFile());
    EXPECT_EQ(file["signature"].toString(), "YqNvMail");
    EXPECT_EQ(file["version"].toInt(), 7);
    EXPECT_EQ(file["rest"].toInt(), 0);
    // The copy was the last template to get an id, one above reportId, and the file keeps that
    // highest number.
    EXPECT_EQ(file["lastid"].toInt(), reportId + 1);
    const QJsonArray mails = file["mails"].toArray();
    ASSERT_EQ(mails.size(), 3);
    EXPECT_EQ(mails[0].toObject()["name"].toString(), "Alert");
    EXPECT_EQ(mails[0].toObject()["body"].toString(), "Test %TestName% failed\r\nReply: %Reply%");
    EXPECT_EQ(mails[0].toObject()["charset"].toString(), "koi8-r");
    EXPECT_EQ(mails[0].toObject()["id"].toInt(), alertId);
    // The original and its copy must both hold the typed body and charset, though the text was
    // typed before Copy and was not saved by hand.
    for (int i : {1, 2}) {
        EXPECT_EQ(mails[i].toObject()["body"].toString(), "Line one\r\n%Status%");
        EXPECT_EQ(mails[i].toObject()["charset"].toString(), "x-custom");
    }
    EXPECT_EQ(mails[1].toObject()["name"].toString(), "Daily  report");
    EXPECT_EQ(mails[1].toObject()["id"].toInt(), reportId);
    EXPECT_EQ(mails[2].toObject()["name"].toString(), "Weekly report");
}

// Makes one change of each sort, an edited body, a new template and a deleted one, and then
// cancels. Both the file and the list in memory have to be as before, since the commands work on
// the shared MailsList while the window is open.
TEST_F(MailsFormTest, CancelLeavesFileAndListAsTheyWere) {
    const std::string before = ReadWholeFile(MailsFile());
    Run(plainId, [&](TMailsWin& w) {
        EXPECT_EQ(w.SelectedIndex(), 1);
        w.BodyMemo()->setPlainText("changed");
        prompt.inputAnswers = {std::string("New one")};
        Click(w.NewButton());
        // Going to another row is part of the test: it leaves the edited and the new template
        // behind, and neither may survive Cancel.
        w.List()->setCurrentRow(0);
        Click(w.DeleteButton());
        Click(w.CancelButton());
    });
    EXPECT_EQ(ReadWholeFile(MailsFile()), before);
    std::vector<std::string> names;
    MailsList->GetNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"Alert", "Plain"}));
    EXPECT_EQ(MailsList->FindByName("Plain")->Body, "ok");
}

// Each case opens the window, gives at most one command and closes with OK. The case checks the
// first selection, the names, the messages and the id returned. No case changes the names, so all
// of them start from "Alert" and "Plain".
TEST_F(MailsFormTest, SelectionAndNameRules) {
    struct Case {
        const char* what;
        // 0 stands for the id of "Plain", which the loop puts in; -1 asks for no particular
        // template and selects the first.
        int32_t id;  // opened on
        int selected;
        int row;  // selected before the command, -2 for none
        const char* button;
        std::optional<std::string> answer;
        std::vector<std::string> messages;
        QStringList names;
        int result;  // -2: the id of the selected entry
    };
    const std::vector<Case> cases = {
        {"a deleted template's id selects nothing", 999, -1, -2, "", std::nullopt, {}, {"Alert", "Plain"}, -1},
        {"a change of case only is a clash", -1, 0, 0, "rename", std::string("ALERT"),
         {"Mail template \"ALERT\" already exists"}, {"Alert", "Plain"}, -2},
        {"a clash on New", -1, 0, 0, "new", std::string("plain"), {"Mail template \"plain\" already exists"},
         {"Alert", "Plain"}, -2},
        {"an empty answer does nothing", -1, 0, 0, "new", std::string("  "), {}, {"Alert", "Plain"}, -2},
        {"the id selects its template", 0, 1, -2, "", std::nullopt, {}, {"Alert", "Plain"}, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompt.asked.clear();
        // For the last case 0 becomes plainId, so position 1 is expected; 999 is passed on as it
        // is and matches no template.
        const int32_t openOn = c.id == 0 ? plainId : c.id;
        int expected = c.result;
        const int result = Run(openOn, [&](TMailsWin& w) {
            EXPECT_EQ(w.SelectedIndex(), c.selected);
            // Without a selection there is no template to edit, copy or delete, so those controls
            // are off, while New must stay usable.
            if (c.selected < 0) {
                EXPECT_FALSE(w.BodyMemo()->isEnabled());
                EXPECT_FALSE(w.CopyButton()->isEnabled());
                EXPECT_FALSE(w.DeleteButton()->isEnabled());
                EXPECT_TRUE(w.NewButton()->isEnabled());
            }
            if (c.row >= 0) w.List()->setCurrentRow(c.row);
            const std::string b = c.button;
            prompt.inputAnswers = {c.answer};
            if (b == "new") Click(w.NewButton());
            if (b == "rename") Click(w.RenameButton());
            EXPECT_EQ(Names(w), c.names);
            // The id is looked up while the window is open, as the selection cannot be asked for
            // after OK. For the cases with -2 this is what OK must return.
            if (expected == -2) expected = MailsList->Item(w.SelectedIndex())->ID;
            Click(w.OkButton());
        });
        EXPECT_EQ(result, expected);
        EXPECT_EQ(Messages(prompt), c.messages);
    }
}

// op1 lacks the right to edit templates, so the call must return -1 at once without a window.
// TempUserID is given a recognisable value to show that a refusal does not touch it.
TEST_F(MailsFormTest, RefusedRightOpensNothing) {
    CurrentUserID = UsersList->FindByName("op1")->ID;
    TempUserID = 77;
    ModalDriver driver;
    EXPECT_EQ(EditMailTemplates(-1), -1);
    // Lets the event loop run for a moment, so that a window opened with a delay would still be
    // seen by the driver.
    QTest::qWait(20);
    EXPECT_TRUE(driver.seen.empty());
    EXPECT_EQ(TempUserID, 77);
}

}  // namespace
