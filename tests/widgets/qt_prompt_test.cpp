// The prompt of the windowed program, answered through its real boxes and dialogs on the offscreen
// platform: the message boxes' buttons and results, and the "Access validation" dialog on its own
// and inside the rights checks that use it.
#include "widgets/qt_prompt.h"

#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <fstream>

#include "core/lists/user_list.h"
#include "widgets/box_prompt.h"
#include "widgets/display_text.h"
#include "widgets/file_dialog_types.h"
#include "widgets/pswd_form.h"
#include "tests/support/modal_driver.h"
#include "tests/support/qt_app.h"
#include "tests/support/temp_home.h"
#include "tests/support/x_clipboard.h"

using namespace nv;
using nvtest::ModalDriver;

namespace {

// The caption must match in full, with the "&" that marks the shortcut key. Without a match the
// result is null, which the caller asserts on.
QPushButton* ButtonNamed(QMessageBox* box, const QString& caption) {
    for (QAbstractButton* b : box->buttons())
        if (b->text() == caption) return qobject_cast<QPushButton*>(b);
    return nullptr;
}

// Types into the dialog's fields as a user would and presses OK or Cancel.
ModalDriver::Step FillLogin(const QString& user, const QString& password, int mode, bool ok) {
    // The arguments are captured by copy because the step runs later, when the dialog opens and
    // the caller's temporaries are gone.
    return [=](QWidget* w) {
        auto* form = qobject_cast<TPswdForm*>(w);
        ASSERT_NE(form, nullptr) << w->windowTitle().toStdString();
        // The dialog may open with a user name filled in, and typing would add to it. The password
        // is typed without clearing the field first.
        form->UserCombo()->lineEdit()->clear();
        QTest::keyClicks(form->UserCombo()->lineEdit(), user);
        QTest::keyClicks(form->PasswordEdit(), password);
        // Index 0 is the temporary login and 1 the normal one. A negative mode leaves the dialog's
        // own choice, which is also needed when the mode is fixed.
        if (mode >= 0) form->ModeCombo()->setCurrentIndex(mode);
        if (ok) form->accept();
        else form->reject();
    };
}

// The text is recorded even when it differs from the expected one, so a test can compare the whole
// sequence of boxes. The list behind the pointer must live until the step has run.
ModalDriver::Step ExpectBox(const QString& text, std::vector<std::string>* texts = nullptr) {
    return [=](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr) << w->windowTitle().toStdString();
        EXPECT_EQ(box->text(), text);
        if (texts) texts->push_back(box->text().toStdString());
        // Closing the box lets the blocked call go on to its next dialog.
        box->buttons().first()->click();
    };
}

}  // namespace

// Every button of a box gives its own modal result; Escape gives Cancel, else No, else OK.
TEST(QtPromptTest, MessageBoxButtonsAndResults) {
    // The application must exist before any widget is made and before the driver starts its timer.
    nvtest::QtApp();
    struct Case {
        int buttons;
        const char* press;  // caption to click, or nullptr for the Escape key
        int want;
    } cases[] = {
        {mbYes | mbNo, "&Yes", mrYes},
        {mbYes | mbNo, "&No", mrNo},
        {mbYes | mbNo, nullptr, mrNo},
        {mbYes | mbNo | mbCancel, nullptr, mrCancel},
        {mbOK | mbCancel, "OK", mrOk},
        {mbOK, nullptr, mrOk},
        {mbAbort | mbRetry | mbIgnore, "&Retry", mrRetry},
        {mbAbort | mbRetry | mbIgnore, "&Ignore", mrIgnore},
        {mbYes | mbNo | mbYesToAll | mbNoToAll, "Yes to &All", mrYesToAll},
        {mbYes | mbNo | mbYesToAll | mbNoToAll, "N&o to All", mrNoToAll},
        {mbAll | mbCancel, "&All", mrAll},
    };
    QtPrompt prompt;
    for (const Case& c : cases) {
        // A new driver for each case keeps the list of unexpected windows from carrying over to
        // the next.
        ModalDriver driver;
        QStringList shown;
        driver.Then([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            // Collected before the press, as the box closes with it.
            for (QAbstractButton* b : box->buttons()) shown << b->text();
            if (c.press) {
                QPushButton* b = ButtonNamed(box, c.press);
                ASSERT_NE(b, nullptr) << c.press;
                b->click();
            } else {
                QTest::keyClick(box, Qt::Key_Escape);
            }
        });
        // The call blocks until the queued step has pressed something, so shown and the driver's
        // records are complete when the checks below read them.
        EXPECT_EQ(prompt.MessageDlg("Go on?", TMsgDlgType::mtConfirmation, c.buttons), c.want)
            << c.buttons << " " << (c.press ? c.press : "Esc");
        // Each button is one bit of the mask, so the number of set bits is the number of buttons:
        // mbYes | mbNo has two. This catches a button that is missing or added unasked.
        EXPECT_EQ(shown.size(), std::popcount(static_cast<unsigned>(c.buttons))) << shown.join(",").toStdString();
        EXPECT_TRUE(driver.unexpected.empty());
    }
}

TEST(QtPromptTest, CaptionsAndIconsFollowTheKind) {
    nvtest::QtApp();
    // The custom kind has no caption of its own and falls back to this name, as does ShowMessage
    // below. It must be set before the boxes are made.
    QGuiApplication::setApplicationDisplayName("Norvane");
    struct Case {
        TMsgDlgType type;
        const char* caption;
        QMessageBox::Icon icon;
    } cases[] = {
        {TMsgDlgType::mtWarning, "Warning", QMessageBox::Warning},
        {TMsgDlgType::mtError, "Error", QMessageBox::Critical},
        {TMsgDlgType::mtInformation, "Information", QMessageBox::Information},
        {TMsgDlgType::mtConfirmation, "Confirm", QMessageBox::Question},
        {TMsgDlgType::mtCustom, "Norvane", QMessageBox::NoIcon},
    };
    QtPrompt prompt;
    for (const Case& c : cases) {
        ModalDriver driver;
        driver.Then([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->windowTitle(), c.caption);
            EXPECT_EQ(box->icon(), c.icon);
            EXPECT_EQ(box->text(), "Disk full");
            box->buttons().first()->click();
        });
        EXPECT_EQ(prompt.MessageDlg("Disk full", c.type, mbOK), mrOk);
    }
    ModalDriver driver;
    driver.Then([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), "Norvane");
        EXPECT_EQ(box->buttons().size(), 1);
        box->buttons().first()->click();
    });
    prompt.ShowMessage("Nothing to print");
    EXPECT_TRUE(driver.Done());
}

// The program's own list (the reports it made, the logs it read) is shown whole: longer than a box holds,
// the box shows its first lines and all of it in its details, and stays on the screen with the details
// open; outside text stays bounded, without details. Both prompts of the programs with windows do so.
TEST(QtPromptTest, TheProgramsOwnListShowsWholeAndOutsideTextBounded) {
    nvtest::QtApp();
    // The same text serves as the program's own list and as outside text, so the difference in the
    // cases comes from the method called and not from the content.
    std::string made = "30 report(s) generated\r\nDestination file(s): ";
    for (int i = 1; i <= 30; ++i) made += "\r\n/srv/reports/" + std::string(50, 'r') + "/night" + std::to_string(i) + ".htm";
    const std::string few = "2 report(s) generated\r\nDestination file(s): \r\n/srv/a.htm\r\n/srv/b.htm";
    QtPrompt windowed;
    ui::TBoxPrompt plain("Quillet");
    // The text member is a reference, so made and few must outlive the table. whole picks the
    // method to call, and details says whether the box should then carry a details field.
    const struct {
        const char* name;
        Prompt* prompt;
        bool whole;
        const std::string& text;
        bool details;
    } cases[] = {
        {"own list, windowed", &windowed, true, made, true},
        {"own list, plain", &plain, true, made, true},
        {"a short own list", &windowed, true, few, false},
        {"outside text, windowed", &windowed, false, made, false},
        {"outside text, plain", &plain, false, made, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModalDriver driver;
        driver.Then([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            // The visible text follows the same bound in all the cases; for a long list of the
            // program's own, the remainder is found in the details alone.
            EXPECT_EQ(box->text(), BoxText(c.text));
            // The details field keeps lines, its line breaks as LF.
            EXPECT_EQ(box->detailedText(), c.details ? EscapedText(c.text, TTextLines::Kept).replace("\r\n", "\n") : QString());
            if (c.details) {
                // The last of the 30 files: when it is there, the list wasn't cut at its end.
                EXPECT_TRUE(box->detailedText().contains("night30.htm"));
                QAbstractButton* more = nullptr;
                // QMessageBox adds this button by itself when there is a detailed text, so it can
                // be told only by its caption.
                for (QAbstractButton* b : box->buttons())
                    if (b->text().startsWith("Show Details")) more = b;
                ASSERT_NE(more, nullptr);
                more->click();
                // Opening the details changes the box's size; the pending events are handled first
                // so that the geometry below is the final one.
                QCoreApplication::processEvents();
                // The frame geometry includes the title bar and borders, and the available area
                // leaves out panels, so the entire window has to be reachable.
                EXPECT_TRUE(box->screen()->availableGeometry().contains(box->frameGeometry()))
                    << box->frameGeometry().width() << "x" << box->frameGeometry().height();
            }
            // The first button might be the one for the details, so OK is looked for by caption.
            // remove() works on the copy that text() returns and leaves the button alone. The
            // return ends the step, and the failure below is reached only without an OK button.
            for (QAbstractButton* b : box->buttons())
                if (b->text().remove('&') == "OK") return b->click();
            ADD_FAILURE() << "no OK button";
            // Closes the box all the same, or the modal call would keep the test waiting.
            box->reject();
        });
        // Both methods are called through the Prompt interface, so the two prompts are held to the
        // same behaviour.
        if (c.whole) c.prompt->MessageDlgWhole(c.text, TMsgDlgType::mtInformation, mbOK);
        else c.prompt->MessageDlg(c.text, TMsgDlgType::mtInformation, mbOK);
        EXPECT_TRUE(driver.Done());
    }
}

// On the virtual X display: a box with a name of 200 characters without a blank, where the box puts
// zero-width spaces to wrap the run. Copied as a user does (a click into the text, Ctrl+A, Ctrl+C) and
// selected with the mouse, the clipboard and the selection hold the name whole, without a U+200B.
TEST(QtPromptTest, ACopyOutOfABoxHoldsALongNameWholeOnTheVirtualDisplay) {
    // Set up for a run on the virtual X display; in an ordinary run the case skips itself, since
    // the copy and the drag need a real X server.
    if (!std::getenv("NVTEST_X_CHILD")) GTEST_SKIP() << "runs in the second run of QtPromptUnderX only";
    nvtest::QtApp();
    // 13 characters of folder, 183 letters and 4 of extension make 200, with no blank at which a
    // label could wrap.
    const std::string name = "/srv/reports/" + std::string(183, 'n') + ".htm";
    ASSERT_EQ(name.size(), 200u);
    const std::string zeroWidthSpace = "\xe2\x80\x8b";
    QtPrompt prompt;
    ModalDriver driver;
    std::string copied, selected;
    driver.Then([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        // Input sent through the X server reaches only a window that is already on the screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
        // This is the object name that QMessageBox gives its text label, which has no public
        // accessor.
        auto* label = box->findChild<QLabel*>("qt_msgbox_label");
        ASSERT_NE(label, nullptr);
        // A precondition of the test: without zero-width spaces in the label, their absence from
        // the copy would prove nothing.
        EXPECT_TRUE(label->text().contains(QChar(0x200B)));  // where the box may wrap the run
        copied = nvtest::XCopyAll(*label);
        // A drag over the whole text from its top left corner to its bottom right one.
        nvtest::XDrag(label->mapToGlobal(QPoint(1, 1)), label->mapToGlobal(QPoint(label->width() - 2, label->height() - 2)));
        // The drag passes through the X server, so the selection needs a moment before it can be
        // read.
        nvtest::XSettle(300);
        // X keeps the mouse selection, "primary", apart from the clipboard, so it is read
        // separately. Its owner hands it out on request, so it is read while the box is still
        // open.
        selected = nvtest::XSelectionText("primary");
        box->buttons().first()->click();
    });
    prompt.MessageDlg("Cannot write " + name, TMsgDlgType::mtError, mbOK);
    EXPECT_TRUE(driver.Done());
    // Searched for and not compared, because the copied text also holds the words before the name.
    EXPECT_NE(copied.find(name), std::string::npos) << copied;
    EXPECT_EQ(copied.find(zeroWidthSpace), std::string::npos) << copied;
    EXPECT_NE(selected.find(name), std::string::npos) << selected;
    EXPECT_EQ(selected.find(zeroWidthSpace), std::string::npos) << selected;
}

TEST(QtPromptUnderX, ACopyOutOfABoxHoldsALongNameWhole) {
    // Starts the case above by its full name on a virtual display, so a renamed suite or case must
    // be renamed in this string too. The tools are checked first; when they are missing the second
    // run isn't started.
    if (!nvtest::HaveXClip() ||
        !nvtest::ExpectCasePassesOnVirtualDisplay("QtPromptTest.ACopyOutOfABoxHoldsALongNameWholeOnTheVirtualDisplay"))
        GTEST_SKIP() << "no xdotool, xclip or virtual X display (Xvfb)";
}

TEST(QtPromptTest, SaveDialogTakesTheFilterAndAddsTheExtension) {
    nvtest::QtApp();
    // The pairs of name and patterns, split by "|", become Qt's form: patterns in parentheses
    // parted by blanks, and entries parted by ";;".
    EXPECT_EQ(QtFileFilter("Text files|*.txt|Logs|*.log;*.htm"), "Text files (*.txt);;Logs (*.log *.htm)");
    EXPECT_EQ(QtFileFilter(""), "");
    // A name that shows its own patterns shows them once; "*.*" is every file, a trailing blank is dropped.
    EXPECT_EQ(QtFileFilter("HTML log Files (*.htm)|*.htm|All log formats|*.htm;*dbf;*.plg |All files (*.*)|*.*"),
              "HTML log Files (*.htm);;All log formats (*.htm *dbf *.plg);;All files (*)");

    nvtest::TempHome home;
    QtPrompt prompt;
    SaveDialogRequest request;
    // Given without an extension, so that the ".txt" in the result must come from defaultExt.
    request.fileName = home.File("report");
    request.defaultExt = ".txt";
    request.filter = "Text files|*.txt|All files|*.*";
    ModalDriver driver;
    driver.Then([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->nameFilters(), QStringList({"Text files (*.txt)", "All files (*)"}));
        // accept() is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(dialog, "accept");  // the Save button
    });
    std::string chosen;
    ASSERT_TRUE(prompt.SaveDialog(request, chosen));
    EXPECT_EQ(chosen, home.File("report.txt"));

    driver.Then([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    // Emptied so that a path written in spite of Cancel would be noticed.
    chosen.clear();
    EXPECT_FALSE(prompt.SaveDialog(request, chosen));
    EXPECT_EQ(chosen, "");
}

TEST(QtPromptTest, InputQueryShowsTitlePromptAndValue) {
    nvtest::QtApp();
    QtPrompt prompt;
    ModalDriver driver;
    driver.Then([](QWidget* w) {
        auto* dialog = qobject_cast<QInputDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Rename operator");
        EXPECT_EQ(dialog->labelText(), "Rename to");
        EXPECT_EQ(dialog->textValue(), "op1");
        // The blanks around the name are there to show that the prompt hands them on.
        dialog->setTextValue(" op2 ");
        dialog->accept();
    });
    std::string value = "op1";
    ASSERT_TRUE(prompt.InputQuery("Rename operator", "Rename to", value));
    EXPECT_EQ(value, " op2 ");  // as typed: trimming is the caller's rule

    // Cancel must be told by the return value, because value still holds the earlier answer and
    // can't show it.
    driver.Then([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    EXPECT_FALSE(prompt.InputQuery("New profile", "Operator name", value));
    EXPECT_EQ(value, " op2 ");  // Cancel leaves the value
}

// A name of 70,000 characters, more than a line edit holds unless told otherwise, stays whole in both
// prompts' question: a stored one shown, and one pasted with Ctrl+V (the caller then refuses it, naming
// the bound).
TEST(QtPromptTest, InputQueryHoldsALongTextWhole) {
    nvtest::QtApp();
    QtPrompt qt;
    ui::TBoxPrompt box("Quillet");
    const std::string stored(70000, 's');
    // Made of another letter than the stored text, so the result shows whether the paste really
    // replaced it.
    const QString pasted(70000, QChar('p'));
    const struct {
        const char* name;
        Prompt& prompt;
    } prompts[] = {{"Qt prompt", qt}, {"box prompt", box}};
    // Both prompts go through the shared interface. The step looks for any line edit instead of a
    // certain dialog class, so it fits whatever dialog each of them opens.
    for (const auto& p : prompts) {
        SCOPED_TRACE(p.name);
        ModalDriver driver;
        qsizetype shown = 0;
        driver.Then([&](QWidget* w) {
            auto* line = w->findChild<QLineEdit*>();
            ASSERT_NE(line, nullptr);
            // Measured before the paste: this is the stored name as shown, while value later holds
            // the pasted one. A line edit at its default limit would show 32767 characters.
            shown = line->text().size();
            QGuiApplication::clipboard()->setText(pasted);
            line->setFocus();
            // Selecting all makes the paste replace the stored name; otherwise the field would end
            // up with both texts.
            line->selectAll();
            QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
            qobject_cast<QDialog*>(w)->accept();
        });
        std::string value = stored;
        ASSERT_TRUE(p.prompt.InputQuery("New menu item", "Menu name", value));
        EXPECT_EQ(shown, 70000);
        EXPECT_EQ(value, pasted.toStdString());
    }
}

TEST(QtPromptTest, OpenDialogStartsInTheFolderWithTheChosenFilterAndInputQueryAsks) {
    nvtest::QtApp();
    nvtest::TempHome home;
    // The file must be there before the dialog is accepted, because opening takes an existing
    // file. The temporary stream closes at the end of the statement, so the content is written by
    // then.
    std::ofstream(home.File("nvmonitor.lst")) << "h 60 1 1\n";
    QtPrompt prompt;
    OpenDialogRequest request;
    request.initialDir = home.Path();
    request.fileName = "nvmonitor.lst";
    request.defaultExt = "lst";
    request.filter = "NorvaneList (NVL)|*.nvl|LST files|*.lst|All files|*.*";
    // Counted from 1, so 2 means the second entry, "LST files", as the check in the step confirms.
    request.filterIndex = 2;
    ModalDriver driver;
    driver.Then([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->selectedNameFilter(), "LST files (*.lst)");
        EXPECT_EQ(dialog->directory().absolutePath().toStdString(), home.Path());
        QMetaObject::invokeMethod(dialog, "accept");
    });
    std::string chosen;
    ASSERT_TRUE(prompt.OpenDialog(request, chosen));
    EXPECT_EQ(chosen, home.File("nvmonitor.lst"));
    driver.Then([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    // Cleared so that the path from the accepted dialog can't hide what Cancel does.
    chosen.clear();
    EXPECT_FALSE(prompt.OpenDialog(request, chosen));
    EXPECT_EQ(chosen, "");

    driver.Then([](QWidget* w) {
        auto* input = qobject_cast<QInputDialog*>(w);
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input->windowTitle(), "New folder");
        EXPECT_EQ(input->labelText(), "Folder name");
        input->setTextValue("Servers");
        input->accept();
    });
    std::string name;
    ASSERT_TRUE(prompt.InputQuery("New folder", "Folder name", name));
    EXPECT_EQ(name, "Servers");
    driver.Then([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    EXPECT_FALSE(prompt.InputQuery("New folder", "Folder name", name));
    // Confirms that all the queued answers were used, so none of the calls returned without
    // opening its dialog.
    EXPECT_TRUE(driver.Done());
}

// The dialog shows the request as given: message, names, mode, and a masked password.
TEST(QtPromptTest, AccessValidationDialogShowsTheRequest) {
    nvtest::QtApp();
    LoginRequest request;
    request.message = "Operation is not allowed for user [BOB]";
    request.userNames = {"Bob", "Ann", "local"};
    request.userName = "Bob";
    request.normalLogin = true;
    request.modeFixed = true;
    // Built directly and not through AskLogin, so no modal loop runs and the widgets can be
    // examined without a driver.
    TPswdForm form(request);
    EXPECT_EQ(form.windowTitle(), "Access validation");
    EXPECT_EQ(form.MessageLabel()->text(), "Operation is not allowed for user [BOB]");
    ASSERT_EQ(form.UserCombo()->count(), 3);
    EXPECT_EQ(form.UserCombo()->itemText(1), "Ann");
    EXPECT_EQ(form.UserCombo()->currentText(), "Bob");
    EXPECT_EQ(form.ModeCombo()->currentText(), "Normal login");
    // With modeFixed the mode is still shown but can't be changed.
    EXPECT_FALSE(form.ModeCombo()->isEnabled());
    EXPECT_EQ(form.ModeCombo()->itemText(0), "Temporarily change login (to perform operation)");
    form.show();
    QTest::keyClicks(form.PasswordEdit(), "s3cret");
    EXPECT_EQ(form.PasswordEdit()->echoMode(), QLineEdit::Password);
    // Six mask characters for the six typed; Answer() must still give the text itself.
    EXPECT_EQ(form.PasswordEdit()->displayText(), "******");
    EXPECT_EQ(form.Answer().password, "s3cret");
    EXPECT_TRUE(form.Answer().normalLogin);

    // The second form takes the opposite flags, so neither the enabled mode box nor the temporary
    // login can be a fixed state of the dialog.
    request.normalLogin = false;
    request.modeFixed = false;
    TPswdForm temporary(request);
    EXPECT_TRUE(temporary.ModeCombo()->isEnabled());
    EXPECT_FALSE(temporary.Answer().normalLogin);
    nvtest::SaveShot(form, "access_validation");
}

TEST(QtPromptTest, AskLoginReturnsWhatWasTypedOrCancel) {
    nvtest::QtApp();
    QtPrompt prompt;
    LoginRequest request;
    request.message = "You are logged on as [LOCAL]";
    request.userNames = {"local", "Ann"};
    request.userName = "local";
    ModalDriver driver;
    // Two answers for the two calls below: the first picks the normal login and presses OK, the
    // second types a password and cancels.
    driver.Then(FillLogin("  ann ", "pw", 1, true)).Then(FillLogin("Ann", "pw", -1, false));
    LoginAnswer answer;
    ASSERT_TRUE(prompt.AskLogin(request, answer));
    EXPECT_EQ(answer.userName, "  ann ");  // the rights check trims
    EXPECT_EQ(answer.password, "pw");
    EXPECT_TRUE(answer.normalLogin);
    // A fresh answer, so a password typed before Cancel would be seen if it got through.
    LoginAnswer untouched;
    EXPECT_FALSE(prompt.AskLogin(request, untouched));
    EXPECT_EQ(untouched.password, "");
    EXPECT_TRUE(driver.Done());
    EXPECT_TRUE(driver.unexpected.empty());
}

// The rights check asks through the real dialog until an operator with the right identifies or the
// user cancels; wrong names and passwords are told in boxes between the dialogs.
struct RightsThroughDialog : ::testing::Test {
    TUsersList list;
    // Set by initialisers, which run before the constructor's body, so these hold the global
    // values from before the test. The destructor puts them back, or later tests would work with a
    // list that no longer exists.
    TUsersList* saved = UsersList;
    int32_t savedCurrent = CurrentUserID, savedTemp = TempUserID;
    QtPrompt prompt;

    // Makes an enabled user record, so that in these tests a refusal comes from the name, the
    // password or the rights and not from the status.
    static TUserRec Op(int32_t id, const std::string& name, const std::string& password, TUserRights rights) {
        TUserRec r;
        r.ID = id;
        r.Name = name;
        r.Password = password;
        r.Rights = rights;
        r.Status = usEnabled;
        return r;
    }
    RightsThroughDialog() {
        nvtest::QtApp();
        // Three steps of rights: "local" has none and no password, Bob has one that the tests
        // don't ask for, and Ann has the ones they do ask for.
        list.Add(Op(1, "local", "", 0), true);
        list.Add(Op(2, "Bob", "Secret", urAddTests), true);
        list.Add(Op(3, "Ann", "pw", 0x1FFF), true);
        UsersList = &list;
        // No operator is logged on at the start. The tests then see messages for [LOCAL], and the
        // current ID ends as 1 where no normal login took place.
        CurrentUserID = -1;
        TempUserID = -1;
        SetPrompt(&prompt);
    }
    ~RightsThroughDialog() override {
        // The prompt and the list are members, so both global pointers are reset here while the
        // members are still alive.
        SetPrompt(nullptr);
        UsersList = saved;
        CurrentUserID = savedCurrent;
        TempUserID = savedTemp;
    }
};

TEST_F(RightsThroughDialog, WrongAnswersAreToldThenATemporaryLoginGrants) {
    ModalDriver driver;
    std::vector<std::string> boxes;
    QString firstMessage, thirdMessage, thirdUser, thirdPassword;
    // The message is read before FillLogin is run on the same window, since that closes the
    // dialog.
    driver.Then([&](QWidget* w) {
            firstMessage = qobject_cast<TPswdForm*>(w)->MessageLabel()->text();
            FillLogin("nobody", "x", -1, true)(w);
        })
        .Then(ExpectBox("Invalid user name", &boxes))
        .Then(FillLogin("bob", "secret", -1, true))  // the password's case matters
        .Then(ExpectBox("Incorrect password", &boxes))
        .Then(FillLogin("bob", "Secret", -1, true))  // right password, but Bob lacks the right
        .Then([&](QWidget* w) {
            // This is the dialog opened after the third answer. Its fields are read first, because
            // FillLogin clears the user name and types a new password.
            auto* form = qobject_cast<TPswdForm*>(w);
            thirdMessage = form->MessageLabel()->text();
            thirdUser = form->UserCombo()->currentText();
            thirdPassword = form->PasswordEdit()->text();
            // Written in another case than the stored "Ann", so names match without regard to
            // case, unlike passwords. Mode 0 asks for the temporary login.
            FillLogin("ANN", "pw", 0, true)(w);
        });
    // One call runs through the entire chain of dialogs and boxes above and returns once Ann's
    // answer is accepted.
    EXPECT_TRUE(CheckUserRights(urManageUserProfiles, true));
    EXPECT_TRUE(driver.Done());
    EXPECT_TRUE(driver.unexpected.empty()) << driver.unexpected.size();
    EXPECT_EQ(firstMessage, "Operation is not allowed for user [LOCAL]");
    EXPECT_EQ(boxes, (std::vector<std::string>{"Invalid user name", "Incorrect password"}));
    // Bob gave the right password, so he is named as the one refused, though he didn't become the
    // current operator.
    EXPECT_EQ(thirdMessage, "Operation is not allowed for user [BOB]");
    // Typed as "bob" but shown in the stored spelling.
    EXPECT_EQ(thirdUser, "Bob");
    EXPECT_EQ(thirdPassword, "");  // never shown again
    EXPECT_EQ(TempUserID, 3);
    EXPECT_EQ(CurrentUserID, 1);  // a temporary login leaves the current operator
}

TEST_F(RightsThroughDialog, NormalLoginChangesTheOperatorAndCancelRefuses) {
    ModalDriver driver;
    driver.Then(FillLogin("Ann", "pw", 1, true));
    EXPECT_TRUE(CheckUserRights(urChangeOptions, true));
    EXPECT_EQ(CurrentUserID, 3);

    // The normal login above lasts. Without going back to "local", Ann would already have the
    // right and the second check would have no reason to ask.
    CurrentUserID = 1;
    TempUserID = -1;
    // A wrong password leads to a box and a new dialog, not to a refusal; it is Cancel in that
    // second dialog that ends the check with false.
    driver.Then(FillLogin("Ann", "wrong", -1, true)).Then(ExpectBox("Incorrect password")).Then(FillLogin("", "", -1, false));
    EXPECT_FALSE(CheckUserRights(urChangeOptions, true));
    EXPECT_EQ(CurrentUserID, 1);
    EXPECT_TRUE(driver.unexpected.empty());
    EXPECT_TRUE(driver.Done());
}

TEST_F(RightsThroughDialog, LoginAsShowsTheFixedModeAndSwitchesOperator) {
    ModalDriver driver;
    QString message;
    // Starts as the opposite of the expected value, so the check below fails if the step never
    // ran.
    bool modeEnabled = true;
    driver.Then([&](QWidget* w) {
        auto* form = qobject_cast<TPswdForm*>(w);
        message = form->MessageLabel()->text();
        modeEnabled = form->ModeCombo()->isEnabled();
        // The mode stays untouched with -1, as its box is disabled here.
        FillLogin("bob", "Secret", -1, true)(w);
    });
    EXPECT_TRUE(LoginAs());
    EXPECT_EQ(message, "You are logged on as [LOCAL]");
    EXPECT_FALSE(modeEnabled);
    // Bob's few rights are no hindrance: switching the operator asks for a valid name and
    // password, and the change is a lasting one.
    EXPECT_EQ(CurrentUserID, 2);
    EXPECT_TRUE(driver.Done());
}
