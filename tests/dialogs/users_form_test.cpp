// The operators editor driven as a user would on the offscreen platform: the list commands, the
// operator's fields and addresses, OK read back by Python and Cancel leaving the file as it was; the
// rules of "admin", "local", names and addresses as tables over the editor's model.
#include "dialogs/users_form.h"

#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "core/files/damaged_list_file.h"
#include "engine/logging/logging.h"
#include "tests/dialogs/dialogs_fixture.h"
#include "tests/support/oversized_record_lists.h"

using namespace nv;
using namespace nv::dialogs;
using nvtest::Messages;
using nvtest::ModalDriver;

namespace {

// The fixture opens the editor through EditUsers and answers it from inside, because that call
// returns once its window has closed. A test hands Run a step, which works on the live form while
// queued answers in the inherited prompt serve the questions the form asks. What happened is then
// checked on three sides: the messages in prompt, the global UsersList, and the file under
// UsersFile().
class UsersFormTest : public nvtest::DialogsTest {
protected:
    // Runs EditUsers(userId) with step answering its window; the window is closed with Cancel when
    // the step left it open, so a failed expectation never hangs the test.
    int Run(int32_t userId, const std::function<void(TUsersForm&)>& step) {
        // The answering step must be queued before EditUsers is called, since control comes back
        // here after the window is gone. An ASSERT that fails inside step leaves just the step's
        // own lambda, so the closing code below still runs.
        ModalDriver driver;
        driver.Then([&](QWidget* w) {
            // A window of another type gives a null pointer here. That is recorded as a failure
            // without leaving the lambda, so the step is skipped and the stray window is still
            // closed.
            auto* form = qobject_cast<TUsersForm*>(w);
            EXPECT_NE(form, nullptr) << w->windowTitle().toStdString();
            if (form) step(*form);
            // A step that pressed OK or Cancel has already hidden the window; rejecting it again
            // would overwrite the answer it gave.
            if (w->isVisible()) {
                if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
            }
        });
        const int result = EditUsers(userId);
        EXPECT_TRUE(driver.Done());
        EXPECT_TRUE(driver.unexpected.empty());
        // The driver is local to Run, so its record of windows is copied into the fixture for
        // checks made after the call.
        seen = driver.seen;
        return result;
    }
    static void Click(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    // The old text is cleared first because keyClicks inserts at the cursor and would otherwise
    // add to it. The new text goes in as key events, so the field reacts as it does to a person
    // typing, which setText would not bring about in full.
    static void Type(QLineEdit* e, const QString& text) {
        e->clear();
        QTest::keyClicks(e, text);
    }
    // Reads the rows of the list widget and not UsersList, so a comparison shows whether the
    // window followed a change of the model.
    static QStringList Names(const TUsersForm& f) {
        QStringList out;
        for (int i = 0; i < f.List()->count(); ++i) out << f.List()->item(i)->text();
        return out;
    }
    std::vector<std::string> seen;
};

TEST_F(UsersFormTest, ListCommandsThenOkWriteWhatTheWindowShowed) {
    // The last id before the window opens is the base for the ids expected later: bob and his copy
    // are the two operators added, so the file must end with this value plus 2.
    const int32_t opened = UsersList->LastID;
    int32_t bobId = -1;
    const int result = Run(-1, [&](TUsersForm& f) {
        EXPECT_EQ(f.windowTitle(), "User profiles");
        EXPECT_EQ(f.SelectedIndex(), 0);  // -1 selects the first operator
        EXPECT_EQ(f.IDEdit()->text(), "admin");
        EXPECT_FALSE(f.StatusCombo()->isEnabled());

        // New: the name is trimmed; the operator is appended, selected and shown, enabled, no rights.
        prompt.inputAnswers = {std::string("  bob  ")};
        Click(f.NewButton());
        // A fatal check, because the next lines index the first request.
        ASSERT_EQ(prompt.inputRequests.size(), 1u);
        EXPECT_EQ(prompt.inputRequests[0].title, "New profile");
        EXPECT_EQ(prompt.inputRequests[0].prompt, "Operator name");
        EXPECT_EQ(Names(f), QStringList({"admin", "local", "op1", "bob"}));
        EXPECT_EQ(f.SelectedIndex(), 3);
        EXPECT_EQ(f.IDEdit()->text(), "bob");
        EXPECT_EQ(f.StatusCombo()->currentText(), "Account enabled");
        // The new operator is already in the global list while the window is open. His id is taken
        // now because OK must return it, and the deletion further down moves him to another
        // position.
        bobId = UsersList->Item(3)->ID;

        Type(f.NameEdit(), "Bob B");
        // Both password fields get the same text; a mismatch would make the editor refuse to leave
        // this operator.
        Type(f.PswdEdit1(), "s3cret");
        Type(f.PswdEdit2(), "s3cret");
        Type(f.EMailEdit(), "bob@example.org");
        // Four addresses through the Insert key; the all-ones address is refused first.
        prompt.inputAnswers = {std::string("10.1.1.1"), std::string("255.255.255.255"), std::string(" 10.1.1.2 "),
                               std::string("10.1.1.3"), std::string("10.1.1.4")};
        for (int i = 0; i < 4; ++i) QTest::keyRelease(f.IPListBox(), Qt::Key_Insert);
        ASSERT_EQ(f.IPListBox()->count(), 4);
        EXPECT_EQ(Messages(prompt).back(), "\"255.255.255.255\" is not correct IP address");
        // New addresses start ticked, so clearing the second one makes the stored marks 1011, one
        // digit for each address in list order.
        f.IPListBox()->item(1)->setCheckState(Qt::Unchecked);
        // Ticks at positions 0 and 3 become bits 0 and 3 of the rights, 1 + 8 = 9, the number
        // expected from the file.
        f.RightListBox()->item(0)->setCheckState(Qt::Checked);
        f.RightListBox()->item(3)->setCheckState(Qt::Checked);

        // Copy stores bob first, then copies his whole record under the new name.
        prompt.inputAnswers = {std::string("carol")};
        // The fields typed above have not been stored by any other command yet, so carol can show
        // "Bob B" just because Copy stores the shown operator before duplicating him.
        Click(f.CopyButton());
        EXPECT_EQ(prompt.inputRequests.back().title, "Copy profile");
        EXPECT_EQ(prompt.inputRequests.back().prompt, "New operator`s name");
        EXPECT_EQ(f.IDEdit()->text(), "carol");
        EXPECT_EQ(f.NameEdit()->text(), "Bob B");

        // Rename proposes the login name.
        prompt.inputAnswers = {std::string("Carol2")};
        Click(f.RenameButton());
        EXPECT_EQ(prompt.inputRequests.back().title, "Rename operator");
        EXPECT_EQ(prompt.inputRequests.back().value, "carol");
        EXPECT_EQ(f.List()->item(4)->text(), "Carol2");
        EXPECT_EQ(f.IDEdit()->text(), "Carol2");

        // Delete without a question; the operator now at that position is selected.
        f.List()->setCurrentRow(2);
        // Row 2 is op1. Once he is gone bob moves from row 3 to row 2, and the fields must follow
        // to bob although the row number is unchanged.
        Click(f.DeleteButton());
        EXPECT_EQ(Names(f), QStringList({"admin", "local", "bob", "Carol2"}));
        EXPECT_EQ(f.SelectedIndex(), 2);
        EXPECT_EQ(f.IDEdit()->text(), "bob");
        nvtest::SaveShot(f, "users_form");
        Click(f.OkButton());
    });
    // EditUsers returns the id of the operator selected when OK was pressed, which is bob after
    // the deletion.
    EXPECT_EQ(result, bobId);

    // The file is read back by a separate reader and not by TUsersList, so an error that the C++
    // writer and reader share would still show.
    const QJsonObject file = ReadBack("read_users", UsersFile());
    EXPECT_EQ(file["signature"].toString(), "YqNvUser");
    EXPECT_EQ(file["version"].toInt(), 7);
    EXPECT_EQ(file["lastid"].toInt(), opened + 2);
    EXPECT_EQ(file["rest"].toInt(), 0);
    const QJsonArray users = file["users"].toArray();
    ASSERT_EQ(users.size(), 4);
    QStringList names;
    for (const auto& u : users) names << u.toObject()["name"].toString();
    EXPECT_EQ(names, QStringList({"admin", "local", "bob", "Carol2"}));
    // Positions 2 and 3 are bob and Carol2. One set of expectations serves both, since the copy
    // took over the password, status, addresses, marks and rights, and the rename changed the name
    // alone.
    for (int i : {2, 3}) {
        const QJsonObject u = users[i].toObject();
        EXPECT_EQ(u["fullname"].toString(), "Bob B");
        EXPECT_EQ(u["password"].toString(), "s3cret");
        EXPECT_EQ(u["email"].toString(), "bob@example.org");
        EXPECT_EQ(u["status"].toInt(), 1);
        EXPECT_EQ(u["addresses"].toString(), "10.1.1.1\r\n10.1.1.2\r\n10.1.1.3\r\n10.1.1.4");
        EXPECT_EQ(u["marks"].toString(), "1011");
        EXPECT_EQ(u["rights"].toInt(), 9);
    }
    EXPECT_EQ(users[2].toObject()["id"].toInt(), bobId);
    EXPECT_EQ(users[3].toObject()["id"].toInt(), opened + 2);
    // 0x1FFF has bits 0 to 12 set, so admin still holds all thirteen rights after the other
    // operators were edited.
    EXPECT_EQ(users[0].toObject()["rights"].toInt(), 0x1FFF);
}

TEST_F(UsersFormTest, CancelLeavesFileAndListAsTheyWere) {
    // The bytes of the file are kept, not its parsed content, so even a rewrite with equal
    // operators but different bytes would be noticed.
    const std::string before = ReadWholeFile(UsersFile());
    Run(-1, [&](TUsersForm& f) {
        // The step mixes an added operator, a deleted one and typed text, and moves between rows
        // so that edits reach the model before Cancel. Undoing the last field alone would not be
        // enough to pass.
        prompt.inputAnswers = {std::string("bob")};
        Click(f.NewButton());
        Type(f.NameEdit(), "changed");
        f.List()->setCurrentRow(2);
        Click(f.DeleteButton());
        f.List()->setCurrentRow(0);
        Type(f.NameEdit(), "Admin changed");
        Click(f.CancelButton());
    });
    EXPECT_EQ(ReadWholeFile(UsersFile()), before);
    std::vector<std::string> names;
    UsersList->GetNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"admin", "local", "op1"}));
    // admin had no full name at the start, so an empty one shows that the text typed last was
    // dropped from memory as well as kept out of the file.
    EXPECT_EQ(UsersList->FindByName("admin")->FullName, "");
    EXPECT_EQ(UsersList->FindByName("op1")->Addresses, "10.0.0.1\r\n10.0.0.2");
}

TEST_F(UsersFormTest, CancelWithAnUnreadableFileKeepsTheListAsItWasOpened) {
    // The file is spoilt after UsersList was loaded, so the list in memory is whole while the file
    // can no longer supply it. Cancel has to bring op1 back from somewhere other than the file.
    WriteFileAtomic(UsersFile(), "not a list");
    Run(-1, [&](TUsersForm& f) {
        f.List()->setCurrentRow(2);
        Click(f.DeleteButton());
        Click(f.CancelButton());
    });
    // Checked fatally because back() on an empty vector is undefined.
    ASSERT_FALSE(prompt.asked.empty());
    EXPECT_EQ(prompt.asked.back().type, TMsgDlgType::mtError);
    std::vector<std::string> names;
    UsersList->GetNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"admin", "local", "op1"}));
}

TEST_F(UsersFormTest, SaveErrorIsShownAndTheWindowStaysOpen) {
    // The file has to go first, as a directory cannot be created under a name already taken. With
    // a folder at that path the write on OK must fail.
    std::filesystem::remove(UsersFile());
    std::filesystem::create_directory(UsersFile());  // a folder where the file should be
    bool stayedOpen = false;
    Run(-1, [&](TUsersForm& f) {
        Click(f.OkButton());
        // Visibility is read inside the step, between OK and Cancel, because the form is closed by
        // the time Run returns.
        stayedOpen = f.isVisible();
        Click(f.CancelButton());
    });
    EXPECT_TRUE(stayedOpen);
    ASSERT_FALSE(prompt.asked.empty());
    // The first message is the one OK brought up; looking at front() keeps the check independent
    // of anything Cancel may show afterwards.
    EXPECT_EQ(prompt.asked.front().type, TMsgDlgType::mtError);
}

// users.lst read only in part (the fifth of eight operators named over the bound), then OK with no
// change: the four operators read are written as Python writes them, the damaged file is kept in
// users.damaged.~nv, and the system log names the copy and what was written.
TEST_F(UsersFormTest, OkOverAFileReadInPartKeepsTheDamagedBytesBesideIt) {
    // Reports about damaged lists are sent to the system log for this test, so that the line can
    // be looked up in nvmonitor.txt. The empty function set after the run takes the hook away
    // again.
    SetDamagedListLog([](const std::string& line) { nv::WriteLog(line); });
    const auto& files = nvtest::OversizedRecordLists();
    WriteFileAtomic(UsersFile(), files.at("users"));
    // Loading throws at the fifth operator but leaves the four read before it in the list. That
    // partly filled list is what OK then saves.
    EXPECT_ANY_THROW(UsersList->LoadFromFile(UsersFile()));
    ASSERT_EQ(UsersList->Count(), 4);
    Run(-1, [&](TUsersForm& f) { Click(f.OkButton()); });
    SetDamagedListLog({});
    // The log files are closed before one of them is read, so that the line written during the
    // save is in it.
    nv::CloseLogFiles();
    EXPECT_EQ(ReadWholeFile(UsersFile()), files.at("users_saved"));
    EXPECT_EQ(ReadWholeFile(File("users.damaged.~nv")), files.at("users"));
    EXPECT_NE(ReadWholeFile(File("nvmonitor.txt"))
                  .find("The damaged list file \"" + UsersFile() +
                        "\" was saved with the 4 records read; its former bytes are kept in \"" +
                        File("users.damaged.~nv") + "\""),
              std::string::npos);
    // The streamed text is evaluated just when the expectation fails. With no messages front() is
    // therefore not called on an empty vector.
    EXPECT_TRUE(prompt.asked.empty()) << Messages(prompt).front();
}

// A full name pasted longer than users.lst stores (22,000 three-byte characters, 66,000 bytes) is refused
// on OK with the bound named; the window stays open with the text and the file is as it was.
TEST_F(UsersFormTest, ATextLongerThanTheListStoresIsRefusedOnOk) {
    const std::string before = ReadWholeFile(UsersFile());
    bool stayedOpen = false;
    QString kept;
    Run(UsersList->FindByName("op1")->ID, [&](TUsersForm& f) {
        // U+20AC takes three bytes in UTF-8, so 22,000 of them make 66,000 bytes, above the bound
        // of 65,535. Counted in characters the text still fits a QLineEdit, whose default limit is
        // 32,767, so the field itself cuts nothing off.
        QGuiApplication::clipboard()->setText(QString(22000, QChar(0x20AC)));
        f.NameEdit()->setFocus();
        // The old name is selected so that the paste replaces it; otherwise the length in the
        // expected message would depend on what was there.
        f.NameEdit()->selectAll();
        QTest::keyClick(f.NameEdit(), Qt::Key_V, Qt::ControlModifier);
        Click(f.OkButton());
        stayedOpen = f.isVisible();
        kept = f.NameEdit()->text();
        Click(f.CancelButton());
    });
    EXPECT_TRUE(stayedOpen);
    // The whole text is still in the field: the refusal neither shortens nor clears it, and the
    // user can correct it.
    EXPECT_EQ(kept.size(), 22000);
    EXPECT_EQ(Messages(prompt),
              std::vector<std::string>{"Full name is 66000 bytes long; a list file holds texts of at most 65535 bytes"});
    EXPECT_EQ(ReadWholeFile(UsersFile()), before);
}

TEST_F(UsersFormTest, MismatchedPasswordsKeepTheOperatorShownAndTheWindowOpen) {
    const int32_t op1 = UsersList->FindByName("op1")->ID;
    bool openAfterOk = false;
    const int result = Run(op1, [&](TUsersForm& f) {
        EXPECT_EQ(f.IDEdit()->text(), "op1");
        // A window on the offscreen platform may not be the active one, and then hasFocus() is
        // false; focusWidget() still names the field that would receive the keys.
        EXPECT_TRUE(f.NameEdit()->hasFocus() || f.focusWidget() == f.NameEdit());
        Type(f.PswdEdit2(), "other");
        // Leaving op1 is tried while his two passwords differ. The editor reports it and puts the
        // selection back to row 2, which is the first of the two messages expected; OK gives the
        // second.
        f.List()->setCurrentRow(0);
        EXPECT_EQ(f.SelectedIndex(), 2);
        EXPECT_EQ(f.IDEdit()->text(), "op1");
        Click(f.OkButton());
        openAfterOk = f.isVisible();
        // The repeated password now equals the stored one in the first field, so this OK goes
        // through and returns the id of op1.
        Type(f.PswdEdit2(), "pw");
        Click(f.OkButton());
    });
    EXPECT_TRUE(openAfterOk);
    EXPECT_EQ(result, op1);
    EXPECT_EQ(Messages(prompt), (std::vector<std::string>{"Passwords mismatch", "Passwords mismatch"}));
}

TEST_F(UsersFormTest, LocalHasNoContactFieldsAndAdminKeepsTheOperatorsRight) {
    Run(-1, [&](TUsersForm& f) {
        f.List()->setCurrentRow(1);  // local
        // For "local" the password, addresses and status are off while the full name can still be
        // edited. Moving on to op1 must switch them on again, so the state is worked out per
        // operator and does not stick.
        EXPECT_FALSE(f.PswdEdit1()->isEnabled());
        EXPECT_FALSE(f.IPListBox()->isEnabled());
        EXPECT_FALSE(f.StatusCombo()->isEnabled());
        EXPECT_TRUE(f.NameEdit()->isEnabled());
        f.List()->setCurrentRow(2);  // op1
        EXPECT_TRUE(f.PswdEdit1()->isEnabled());
        EXPECT_TRUE(f.StatusCombo()->isEnabled());
        f.List()->setCurrentRow(0);  // admin
        // Item 12 is the right to manage operator profiles. Unticking it for admin is undone at
        // once, and the single message expected below shows that putting the tick back does not
        // report a second time.
        f.RightListBox()->item(12)->setCheckState(Qt::Unchecked);
        EXPECT_EQ(f.RightListBox()->item(12)->checkState(), Qt::Checked);
        Click(f.OkButton());
    });
    EXPECT_EQ(Messages(prompt), (std::vector<std::string>{"Admin must have right to manage user profiles"}));
}

TEST_F(UsersFormTest, OkWithNothingSelectedReturnsMinusOneAndStillWrites) {
    // With the file removed beforehand, finding it afterwards proves that OK wrote it even though
    // no operator was selected.
    std::filesystem::remove(UsersFile());
    // An id that belongs to nobody selects nothing, unlike -1, which selects the first operator.
    const int result = Run(999, [&](TUsersForm& f) {
        EXPECT_EQ(f.SelectedIndex(), -1);
        EXPECT_FALSE(f.GroupBox()->isEnabled());
        EXPECT_FALSE(f.DeleteButton()->isEnabled());
        Click(f.OkButton());
    });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(ReadBack("read_users", UsersFile())["users"].toArray().size(), 3);
}

TEST_F(UsersFormTest, RefusedRightOpensNothing) {
    CurrentUserID = UsersList->FindByName("op1")->ID;
    // 77 is a marker: the call may change TempUserID while it asks for a login, and the refusal
    // must leave the former value in place. No login answer is queued, so the single request is
    // not granted.
    TempUserID = 77;
    ModalDriver driver;
    EXPECT_EQ(EditUsers(-1), -1);
    // The event loop runs briefly so that a window opened with a delay would still be caught by
    // the driver.
    QTest::qWait(20);
    EXPECT_TRUE(driver.seen.empty());
    EXPECT_EQ(TempUserID, 77);  // put back
    ASSERT_EQ(prompt.loginRequests.size(), 1u);
}

TEST_F(UsersFormTest, AnotherOperatorsLoginServesOneCall) {
    CurrentUserID = UsersList->FindByName("op1")->ID;
    prompt.loginAnswers = {LoginAnswer{"admin", "adm", false}};
    Run(-1, [&](TUsersForm& f) { Click(f.CancelButton()); });
    EXPECT_EQ(seen, (std::vector<std::string>{"User profiles"}));
    // The other operator's login is used up by this one call. A second EditUsers would have to ask
    // again, because TempUserID is back at -1.
    EXPECT_EQ(TempUserID, -1);
}

TEST_F(UsersFormTest, PositionIsKeptForTheRunAndHelpHasItsTopic) {
    Run(-1, [&](TUsersForm& f) {
        EXPECT_EQ(f.HelpTopic(), HelpFile() + "::/HTML/mframe.htm#rci.htm#operators");
        EXPECT_EQ(f.List()->objectName(), "ListBox1");
        EXPECT_EQ(f.Columns(), 2);
        // F1 released anywhere and the Help button open the topic; without help pages installed the
        // user is told so.
        QTest::keyRelease(f.List(), Qt::Key_F1);
        Click(f.HelpButton());
        EXPECT_EQ(Messages(prompt), (std::vector<std::string>{kHelpNotAvailableText, kHelpNotAvailableText}));
        // The frame's column count as the [Misc] xPColumns settings give it: below 2 one column.
        for (const auto& [setting, columns] : std::vector<std::pair<int, int>>{{-4, 0}, {1, 0}, {2, 2}, {3, 3}}) {
            // A setting below 2 comes back as 0 columns and a list that does not wrap; from 2 on
            // the number is kept and the list wraps. So -4 and 1 both give 0, while 3 gives 3.
            f.SetColumns(setting);
            EXPECT_EQ(f.Columns(), columns) << setting;
            EXPECT_EQ(f.List()->isWrapping(), columns >= 2) << setting;
        }
        // The window is moved and then cancelled, so the position must be remembered on Cancel
        // too. The second Run opens a new form and reads where it appeared.
        f.move(123, 77);
        Click(f.CancelButton());
    });
    QPoint seenAt;
    Run(-1, [&](TUsersForm& f) {
        seenAt = f.pos();
        Click(f.CancelButton());
    });
    EXPECT_EQ(seenAt, QPoint(123, 77));
}

// --- the rules, over the model ---

std::string TooLong(int bytes) {
    // The number is the length in UTF-8 bytes, not in letters, and has to match the refusal text
    // exactly.
    return "Operator name is " + std::to_string(bytes) +
           " bytes long; the remote control takes names of at most 471 bytes";
}

// Repeats a string of several bytes, which the fill constructor of std::string cannot do; it is
// needed for letters such as U+00E9, two bytes long.
std::string Repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// One command on the model with its expected outcome. An answer of nullopt is a cancelled question
// and an empty list of answers means none is expected. An empty result means nothing was done,
// while a number is the position to select next.
struct NameCase {
    const char* what;
    std::vector<std::optional<std::string>> answers;
    int index;  // the operator the command works on
    enum { New, Copy, Rename, Delete } command;
    std::optional<int> result;
    std::vector<std::string> messages;
    std::vector<std::string> namesAfter;
};

TEST_F(UsersFormTest, NameRules) {
    // Names are compared without regard to case, so renaming op1 to OP1 collides with op1 himself,
    // while the identical text is quietly ignored. Length is measured after trimming and in bytes:
    // 471 letters between two blanks pass, and 236 letters of two bytes make 472 and are refused.
    const std::vector<NameCase> cases = {
        {"new existing name in other case", {"ADMIN"}, -1, NameCase::New, {}, {"Operator \"ADMIN\" already exists"},
         {"admin", "local", "op1"}},
        {"new blank answer", {"   "}, -1, NameCase::New, {}, {}, {"admin", "local", "op1"}},
        {"new cancelled", {std::nullopt}, -1, NameCase::New, {}, {}, {"admin", "local", "op1"}},
        {"copy onto an existing name", {"Local"}, 2, NameCase::Copy, {}, {"Operator \"Local\" already exists"},
         {"admin", "local", "op1"}},
        {"rename case only", {"OP1"}, 2, NameCase::Rename, {}, {"Operator \"OP1\" already exists"},
         {"admin", "local", "op1"}},
        {"rename same text", {"op1"}, 2, NameCase::Rename, {}, {}, {"admin", "local", "op1"}},
        {"rename trimmed", {" op2 "}, 2, NameCase::Rename, 2, {}, {"admin", "local", "op2"}},
        {"rename admin", {}, 0, NameCase::Rename, {},
         {"User \"admin\" must exists. You cannot change name for this user"}, {"admin", "local", "op1"}},
        {"rename local", {}, 1, NameCase::Rename, {},
         {"User \"local\" must exists. You cannot change name for this user"}, {"admin", "local", "op1"}},
        {"delete admin", {}, 0, NameCase::Delete, {}, {"User \"admin\" must exists. You cannot remove this user"},
         {"admin", "local", "op1"}},
        {"delete local", {}, 1, NameCase::Delete, {}, {"User \"local\" must exists. You cannot remove this user"},
         {"admin", "local", "op1"}},
        {"delete last selects the new last", {}, 2, NameCase::Delete, 1, {}, {"admin", "local"}},
        // A remote-control login carries a name of 471 bytes at most: a longer one is refused where it is made.
        {"new of the longest name a login carries, blanks trimmed", {" " + std::string(471, 'n') + " "}, -1,
         NameCase::New, 3, {}, {"admin", "local", "op1", std::string(471, 'n')}},
        {"new one byte longer", {std::string(472, 'n')}, -1, NameCase::New, {}, {TooLong(472)},
         {"admin", "local", "op1"}},
        {"new of 236 two-byte letters", {Repeat("\u00e9", 236)}, -1, NameCase::New, {}, {TooLong(472)},
         {"admin", "local", "op1"}},
        {"copy onto a name too long", {std::string(600, 'c')}, 2, NameCase::Copy, {}, {TooLong(600)},
         {"admin", "local", "op1"}},
        {"rename to a name too long", {std::string(472, 'r')}, 2, NameCase::Rename, {}, {TooLong(472)},
         {"admin", "local", "op1"}},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.what);
        TUsersList list;
        // The row works on its own copy of the operators, so a rename or deletion does not carry
        // over into the next row.
        for (int i = 0; i < UsersList->Count(); ++i) list.Add(*UsersList->Item(i), true);
        TUsersEditorModel model(list, UsersFile());
        prompt.asked.clear();
        // assign replaces the whole queue, so an answer left unused by one row cannot serve the
        // next.
        prompt.inputAnswers.assign(c.answers.begin(), c.answers.end());
        std::optional<int> r;
        switch (c.command) {
            case NameCase::New: r = model.New(); break;
            case NameCase::Copy: r = model.Copy(c.index); break;
            case NameCase::Rename: r = model.Rename(c.index); break;
            case NameCase::Delete: r = model.Delete(c.index); break;
        }
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(Messages(prompt), c.messages);
        std::vector<std::string> names;
        list.GetNames(names);
        EXPECT_EQ(names, c.namesAfter);
    }
}

TEST_F(UsersFormTest, AdminInAnyCaseIsProtected) {
    for (const char* name : {"ADMIN", "Admin", "aDmIn"}) {
        SCOPED_TRACE(name);
        TUsersList list;
        TUserRec r;
        r.Name = name;
        // The operator is stored as disabled on purpose: the model must show admin as enabled
        // without waiting for a store, and must not offer the status for editing.
        r.Status = usDisabled;
        list.Add(r, false);
        TUsersEditorModel model(list, UsersFile());
        EXPECT_FALSE(model.RenameRefusal(0).empty());
        EXPECT_FALSE(model.DeleteRefusal(0).empty());
        EXPECT_EQ(model.FieldsOf(0).Status, usEnabled);
        EXPECT_FALSE(model.ControlsOf(0).Status);
        TOperatorFields f = model.FieldsOf(0);
        // Taking away all rights is corrected rather than refused: StoreOperator returns true, yet
        // the record ends with the right to manage profiles, and its disabled status has become
        // enabled.
        f.Rights = 0;
        EXPECT_TRUE(model.StoreOperator(0, f));
        EXPECT_EQ(list.Item(0)->Rights, urManageUserProfiles);
        EXPECT_EQ(list.Item(0)->Status, usEnabled);
    }
}

TEST(UsersAddresses, WhatTheParserAccepts) {
    // Short and hexadecimal forms of the classic notation count as valid, so 127.1 and 0x7f.1 both
    // mean 127.0.0.1. The all-ones address is refused although it is well formed, while its
    // neighbour ending in 254 passes; trailing text or a fifth part is refused.
    const std::pair<const char*, bool> cases[] = {
        {"10.0.0.1", true},       {"127.1", true},          {"10", true},          {"0x7f.1", true},
        {"255.255.255.255", false}, {"1.2.3.256", false},  {"", false},           {"abc", false},
        {"1.2.3.4 x", false},     {"1.2.3.4.5", false},     {"255.255.255.254", true},
    };
    for (const auto& [text, ok] : cases) EXPECT_EQ(TUsersEditorModel::ValidAddress(text), ok) << text;
}

TEST_F(UsersFormTest, AddressKeys) {
    Run(UsersList->FindByName("op1")->ID, [&](TUsersForm& f) {
        ASSERT_EQ(f.IPListBox()->count(), 2);
        EXPECT_EQ(f.IPListBox()->item(0)->checkState(), Qt::Unchecked);  // marks "01"
        EXPECT_EQ(f.IPListBox()->item(1)->checkState(), Qt::Checked);
        // An empty answer ends adding without a message.
        prompt.inputAnswers = {std::string("  ")};
        // Insert is sent as a key release, as is Ctrl+Delete further down, while Return is sent as
        // a press. The blank answer is trimmed to nothing and leaves the list at two lines.
        QTest::keyRelease(f.IPListBox(), Qt::Key_Insert);
        EXPECT_EQ(f.IPListBox()->count(), 2);
        // Change: asked again until valid; the tick stays.
        f.IPListBox()->setCurrentRow(1);
        prompt.inputAnswers = {std::string("bad"), std::string("10.0.0.9")};
        // The first answer is refused and the question repeated. The second replaces the text of
        // the line in place, so the tick it had is kept.
        QTest::keyPress(f.IPListBox(), Qt::Key_Return);
        EXPECT_EQ(f.IPListBox()->item(1)->text(), "10.0.0.9");
        EXPECT_EQ(f.IPListBox()->item(1)->checkState(), Qt::Checked);
        EXPECT_EQ(prompt.inputRequests.back().title, "Change item");
        EXPECT_TRUE(f.isVisible());  // Enter in the list does not press OK
        // Ctrl+Delete removes the selected line; the last one removed leaves none selected.
        f.IPListBox()->setCurrentRow(0);
        QTest::keyRelease(f.IPListBox(), Qt::Key_Delete, Qt::ControlModifier);
        ASSERT_EQ(f.IPListBox()->count(), 1);
        EXPECT_EQ(f.IPListBox()->currentRow(), 0);
        Click(f.OkButton());
    });
    EXPECT_EQ(Messages(prompt), (std::vector<std::string>{"\"bad\" is not correct IP address"}));
    const TUserRec* op1 = UsersList->FindByName("op1");
    EXPECT_EQ(op1->Addresses, "10.0.0.9");
    EXPECT_EQ(op1->AddressMarks, "1");
}

}  // namespace
