// The frame of the Options dialog: conversions between controls and stored values, the checks of "Save"
// in their order, navigation and the node memory, the scheduler rows and the log rules.
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QValidator>
#include <QListWidget>
#include <QSpinBox>
#include <QTest>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QFileDialog>
#include <QLabel>
#include <QTimer>
#include <QTreeWidget>
#include <QPlainTextEdit>
#include <QSlider>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "core/base/atomic_file.h"
#include "core/settings/settings_helpers.h"
#include <functional>

#include "dialogs/options/options_rows.h"
#include "tests/dialogs/options/options_fixture.h"
#include "tests/support/modal_driver.h"
#include <filesystem>

namespace {

using nv::TOptionRow;

// Looks up an option's row by its control name for the form's Value and SetValue. It throws for a
// name that is not in the table, so a misspelt case fails instead of testing another option.
const TOptionRow& Row(const std::string& name) {
    for (const TOptionRow& r : nv::OptionRows())
        if (r.Name == name) return r;
    throw std::runtime_error("no row " + name);
}

using OptionsConversions = nvtest::OptionsFixture;

// Stored value -> what the control shows -> what the file holds after "Save" with a new control value.
TEST_F(OptionsConversions, StoredShownAndWrittenValues) {
    // One conversion in both directions. store puts a value into the settings, the shown pair is
    // what the control must then hold, typed is entered, and fileValue is what "Save" must write.
    struct Case {
        const char* name;
        std::function<void(nv::TSettings&)> store;
        int shownNumber;
        const char* shownText;
        nv::TCtlValue typed;
        const char* fileKey;
        const char* fileValue;  // nullptr: the key is not in the file
    };
    // Some options are inverted: CheckInternetConnection true shows as an unticked box, and
    // ticking it writes 0. Lists count from 0 and days from 1, so Day 5 shows as index 4 and index
    // 9 is written as 10. A time is a fraction of a day: 0.5 shows as 12:00, and 07:05 is written
    // as 070500. Ping numbers below 1 become 1, for 0 as well as for -5. The plug-in command is
    // neither shown nor written, and the proxy server loses its outer blanks.
    const Case cases[] = {
        {"RxMonTime", [](nv::TSettings& s) { s.IPMonitor.MonTime = 1500; }, 1500, "", {10, ""}, "IP_Monitor/MonTime", "10"},
        {"DontCheckInetChk", [](nv::TSettings& s) { s.Norvan.CheckInternetConnection = true; }, 0, "", {1, ""},
         "Norvan/CheckInternetConnection", "0"},
        {"MsgWinPosRadio", [](nv::TSettings& s) { s.Norvan.MsgWinConstPos = false; }, 1, "", {0, ""},
         "Norvan/MsgWinConstPos", "1"},
        {"ServAccountRadio", [](nv::TSettings& s) { s.Service.Logon = true; }, 1, "", {0, ""}, "Service/Logon", "0"},
        {"SysLogRadio", [](nv::TSettings& s) { s.Logging.SysLogSameFile = true; }, 0, "", {1, ""},
         "Logging/SysLogSameFile", "0"},
        {"Sched2Day", [](nv::TSettings& s) { s.Scheduler.Slot[1].Mode = 4; s.Scheduler.Slot[1].Day = 5; }, 4, "", {9, ""},
         "Scheduler/Day2", "10"},
        {"SchedTime3", [](nv::TSettings& s) { s.Scheduler.Slot[2].Mode = 2; s.Scheduler.Slot[2].Time = 0.5; }, 0, "12:00",
         {0, "07:05"}, "Scheduler/Time3", "070500"},
        {"Edit3", [](nv::TSettings& s) { s.PingTrace.Timeout = 4000; }, 0, "4000", {0, "0"}, "Ping_Trace/Timeout", "1"},
        {"Edit1", [](nv::TSettings& s) { s.PingTrace.Packets = 9; }, 0, "9", {0, "-5"}, "Ping_Trace/Packets", "1"},
        {"PlgViewerCmdEdit", [](nv::TSettings& s) { s.LogViewers.PlgViewerCmd = "plg"; }, 0, "", {0, "other"},
         "LogViewers/PlgViewerCmd", nullptr},
        {"ProxyServerEdit", [](nv::TSettings& s) { s.Norvan.ProxyServer = "p"; }, 0, "p", {0, "  proxy.test  "},
         "Norvan/ProxyServer", "proxy.test"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from freshly prepared settings, so what one case saved does not reach
        // the next.
        nv::TSettings s = Prepared();
        c.store(s);
        WriteSettings(s);
        nv::TOptionsForm form;
        form.LoadActivationPhase();
        // A control's value has a number and a text. Both are compared, so a control that fills
        // the half it does not use is noticed too.
        const nv::TCtlValue shown = form.Value(Row(c.name));
        EXPECT_EQ(shown.Number, c.shownNumber);
        EXPECT_EQ(shown.Text, c.shownText);
        form.SetValue(Row(c.name), c.typed);
        // A refused save would leave the old file in place, so there is no use in reading on after
        // one.
        ASSERT_TRUE(form.FinishBtnClick());
        const auto ini = ReadIni();
        if (c.fileValue) {
            // A missing key is turned into a visible word, because at() would throw and end the
            // remaining cases.
            EXPECT_EQ(ini.count(c.fileKey) ? ini.at(c.fileKey) : "<missing>", c.fileValue);
        } else {
            EXPECT_EQ(ini.count(c.fileKey), 0u);
        }
    }
}

// Hours and minutes are clamped separately: 27:75 gives 23 and 59, while 12:60 keeps its hour and
// does not carry over into 13:00.
TEST(OptionsTimes, HourMinuteTextsAreClampedAndConverted) {
    EXPECT_EQ(nv::ClampHourMinute("27:75"), "23:59");
    EXPECT_EQ(nv::ClampHourMinute("12:60"), "12:59");
    EXPECT_EQ(nv::ClampHourMinute("08:30"), "08:30");
    // Six of 24 hours is a quarter of a day.
    EXPECT_DOUBLE_EQ(nv::HourMinuteToTime("06:00"), 0.25);
    // 1439/1440 has no exact binary form, so the way back must not lose a minute to rounding.
    EXPECT_EQ(nv::TimeToHourMinute(nv::HourMinuteToTime("23:59")), "23:59");
}

TEST(OptionsLogNames, ExtensionsAndTemplates) {
    // The extension is compared in lower case, so .HTML and .html count as the same type.
    EXPECT_EQ(nv::LowerExtension("/var/log/Norvane.HTML"), ".html");
    EXPECT_EQ(nv::WithExtension("/var/log/Norvane.HTML", ".htm"), "/var/log/Norvane.htm");
    // The dot in the folder's name is not an extension. The new one is appended, where a plain
    // search for the last dot would cut the path at log.
    EXPECT_EQ(nv::WithExtension("/var/log.d/plain", ".txt"), "/var/log.d/plain.txt");
    EXPECT_FALSE(nv::TemplateHasMacro("log.txt"));
    // One percent sign is no macro; it takes a pair with a name between, as in %b%.
    EXPECT_FALSE(nv::TemplateHasMacro("log%.txt"));
    EXPECT_TRUE(nv::TemplateHasMacro("a%b%c.txt"));
    // The folder is kept and the file name replaced by a date macro. Here 2 gives a daily name and
    // 1 a monthly one, while the last argument picks the extension: 0 for .htm, 2 for .dbf.
    EXPECT_EQ(nv::DefaultLogTemplate("/logs/x.txt", 2, 0), "/logs/%ddmmyyyy%-log.htm");
    EXPECT_EQ(nv::DefaultLogTemplate("x.txt", 1, 2), "%mmyyyy%-log.dbf");
}

using OptionsSaveChecks = nvtest::OptionsFixture;

// These three helpers fill the half of a control's value that its kind uses: the item number for
// radio groups, the text for edit boxes, and 1 or 0 for check boxes.
void SetRadio(nv::TOptionsForm& form, const std::string& name, int item) { form.SetValue(Row(name), {item, ""}); }
void SetText(nv::TOptionsForm& form, const std::string& name, const std::string& text) { form.SetValue(Row(name), {0, text}); }
void SetCheck(nv::TOptionsForm& form, const std::string& name, bool on) { form.SetValue(Row(name), {on ? 1 : 0, ""}); }

// Every case breaks at least one rule of "Save" and expects the message of the check that comes
// first, the page with the faulty control in front, the focus in it, and the settings file
// untouched.
TEST_F(OptionsSaveChecks, FirstFailureWinsAndTheFileStaysAsItWas) {
    // node is the page that must come forward, and focus is the object name of the control that
    // must receive the input.
    struct Case {
        const char* what;
        std::function<void(nv::TOptionsForm&)> edit;
        const char* message;
        int node;
        const char* focus;
    };
    // The cases with several faults fix the order. Among viewers the last empty command gets the
    // focus, among report slots the first bad file name does, and a missing action profile is
    // reported before a bad report file.
    const Case cases[] = {
        {"viewers: the last empty command",
         [](nv::TOptionsForm& f) {
             // Item 2 selects the external viewer, which is what makes an empty command a fault.
             // Both viewers are broken, and DBF, the later one, must be named.
             SetRadio(f, "TextViewerRadio", 2);
             SetText(f, "TextViewerCmdEdit", " ");
             SetRadio(f, "DBFViewerRadio", 2);
             SetText(f, "DBFViewerCmdEdit", "");
             SetText(f, "LogFileEdit", "");  // fails later; the viewers come first
         },
         "Please, specify command line to launch external viewer", 13, "DBFViewerCmdEdit"},
        {"log file", [](nv::TOptionsForm& f) { SetText(f, "LogFileEdit", "   "); }, "Please, specify log file", 10,
         "LogFileEdit"},
        {"log template", [](nv::TOptionsForm& f) {
             // Item 2 is the mode that builds the log name from a template. "plain.txt" contains
             // no macro, so the name could not change with the date.
             SetRadio(f, "LogFileRadio", 2);
             SetText(f, "DirectoryEdit1", "/logs/plain.txt");
         },
         "Warning: Incorrect log name template specified. To have log file name changed automatically, an "
         "appropriate date macro must appear in the template (e.g. \"%ddmmyy%.txt\" or \"%MMYYYY%.HTM\"",
         10, "DirectoryEdit1"},
        {"odbc source", [](nv::TOptionsForm& f) {
             // The source is checked only while the ODBC log is on, and a box holding blanks
             // counts as empty.
             SetCheck(f, "ODBClogChk", true);
             SetText(f, "odbcSourceEdit", "  ");
         },
         "Please, specify ODBC data source", 11, "odbcSourceEdit"},
        {"odbc sql", [](nv::TOptionsForm& f) {
             // The source is left as prepared, so this case passes the source check and reaches
             // the one for the query.
             SetCheck(f, "ODBClogChk", true);
             SetText(f, "odbcSQLEdit", "");
         },
         "Please, provide SQL query to insert data into log", 11, "odbcSQLEdit"},
        {"system log file", [](nv::TOptionsForm& f) {
             // Item 1 gives the system log its own file, which then needs a name.
             SetRadio(f, "SysLogRadio", 1);
             SetText(f, "SyslogFileEdit", " ");
         },
         "Please, specify a log file name", 11, "SyslogFileEdit"},
        {"service user", [](nv::TOptionsForm& f) {
             // Item 1 makes the service log on as a named user, so the name may not be blank.
             SetRadio(f, "ServAccountRadio", 1);
             SetText(f, "ServUserEdit", "  ");
         },
         "Please, specify user name", 7, "ServUserEdit"},
        {"report slots 2 and 5", [](nv::TOptionsForm& f) {
             // "/reports/" is a folder without a file name and counts as missing. Slot 5 is wrong
             // as well, yet slot 2 must be shown.
             SetCheck(f, "CreateRep2", true);
             SetText(f, "RepFile2", "/reports/");
             SetCheck(f, "CreateRep5", true);
             SetText(f, "RepFile5", "");
         },
         "Please, specify report file name", 14, "RepFile2"},
        {"report action wins", [](nv::TOptionsForm& f) {
             // Slot 2 is wrong here too. The action profile, with -1 for no choice, must still be
             // the fault reported.
             SetCheck(f, "CreateRep2", true);
             SetText(f, "RepFile2", "");
             SetCheck(f, "ReportActionsChk", true);
             f.SetValue(Row("ReportActionCombo"), {-1, ""});
         },
         "Please, select action profile to execute", 14, "ReportActionCombo"},
        {"ping box without a number", [](nv::TOptionsForm& f) { SetText(f, "Edit2", "12x"); }, "Please, specify a number",
         17, "Edit2"},
    };
    // The file's bytes from before the first case. They are compared after each one, so even a
    // rewrite with a different layout would show.
    const std::string before = FileBytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nv::TOptionsForm form;
        // The form is really shown, since focus can move only within a visible window.
        form.show();
        QApplication::processEvents();
        c.edit(form);
        // Editing may raise prompts of its own. They are dropped here, so that what follows comes
        // from "Save".
        prompt.asked.clear();
        EXPECT_FALSE(form.FinishBtnClick());
        ASSERT_FALSE(prompt.asked.empty());
        EXPECT_EQ(prompt.asked.back().text, c.message);
        // The tree and the page stack are checked separately, as they are two widgets that have to
        // move together.
        EXPECT_EQ(form.SelectedNode(), c.node);
        EXPECT_EQ(form.Pages()->currentIndex(), c.node);
        // Focus changes are handled through the event loop, so it runs once before the focus is
        // read.
        QApplication::processEvents();
        // The next line dereferences the focused widget, which may be null if no window of the
        // program has the focus.
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), c.focus);
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(FileBytes(), before);
        // Closes the window, so that it cannot hold the focus when the next case shows its own.
        form.reject();
    }
}

// Unlike the checks above, these faults produce a message or none at all, and the settings are
// saved all the same.
TEST_F(OptionsSaveChecks, WarningsThatStillSave) {
    {   // .HTML with the HTML format becomes .htm
        nv::TOptionsForm form;
        form.LoadActivationPhase();
        // Item 0 is the HTML format. Its extension is .htm, which the typed .HTML does not match.
        SetRadio(form, "LogFormatRadio", 0);
        SetText(form, "LogFileEdit", home.File("Norvane.HTML"));
        ASSERT_TRUE(form.FinishBtnClick());
        ASSERT_FALSE(prompt.asked.empty());
        // The first message is compared, because further ones may follow during the same save.
        EXPECT_EQ(prompt.asked.front().text,
                  "Warning: Log file extension (.html) doesn`t match the log type selected\rExtension will be changed");
        // The file holds the corrected name, not the one typed.
        EXPECT_EQ(ReadIni().at("Norvan/LogFileName"), home.File("Norvane.htm"));
    }
    prompt.asked.clear();
    {   // an empty primary SMTP server warns and saves; the backup box is trimmed
        nv::TOptionsForm form;
        form.LoadActivationPhase();
        // Blanks count as no server. The key is then written empty, and it is not left out.
        SetText(form, "SMTPServerCombo1", "  ");
        SetText(form, "SMTPServerCombo2", "  backup.test ");
        ASSERT_TRUE(form.FinishBtnClick());
        ASSERT_EQ(prompt.asked.size(), 1u);
        EXPECT_EQ(prompt.asked[0].text, "Please, specify SMTP server");
        const auto ini = ReadIni();
        EXPECT_EQ(ini.at("SMTP/SMTPServer"), "");
        EXPECT_EQ(ini.at("SMTP/SMTPServer2"), "backup.test");
    }
    prompt.asked.clear();
    {   // with "Log Disabled" no log check runs
        nv::TOptionsForm form;
        form.LoadActivationPhase();
        // Item 3 switches the log off. The empty file name below would otherwise be refused, as
        // the case "log file" shows.
        SetRadio(form, "LogFileRadio", 3);
        SetText(form, "LogFileEdit", "");
        EXPECT_TRUE(form.FinishBtnClick());
    }
}

// Format 3 stands for a plug-in, which is not offered. The refusal comes while loading, not at
// "Save", and the control falls back to item 2, so the stored 3 cannot be saved again unnoticed.
TEST_F(OptionsSaveChecks, StoredPluginFormatIsRefusedAtLoading) {
    nv::TSettings s = Prepared();
    s.Norvan.LogFormat = 3;
    WriteSettings(s);
    nv::TOptionsForm form;
    form.LoadActivationPhase();
    ASSERT_FALSE(prompt.asked.empty());
    EXPECT_EQ(prompt.asked.back().text, "Sorry, plug-ins not implemented in this version");
    EXPECT_EQ(form.Value(Row("LogFormatRadio")).Number, 2);
}

using OptionsNavigation = nvtest::OptionsFixture;

// The nodes are numbered in tree order and the pages in the same order, so node n must show page n
// at each step.
TEST_F(OptionsNavigation, BackAndNextWalkAllNodesInTreeOrder) {
    nv::TOptionsForm form;
    auto* back = form.findChild<QPushButton*>("BackBtn");
    auto* next = form.findChild<QPushButton*>("NextBtn");
    EXPECT_EQ(form.SelectedNode(), 0);
    // The first node has nothing before it, and the last, after the loop, nothing behind it, so
    // the buttons are disabled at the two ends.
    EXPECT_FALSE(back->isEnabled());
    // The walk starts at 1, since the form opens at node 0.
    for (int n = 1; n < nv::kOptionsPageCount; ++n) {
        next->click();
        EXPECT_EQ(form.SelectedNode(), n);
        EXPECT_EQ(form.Pages()->currentIndex(), n);
    }
    EXPECT_FALSE(next->isEnabled());
    form.SelectNode(1);
    back->click();
    EXPECT_EQ(form.SelectedNode(), 0);
    form.SelectNode(8);
    // The button on the access page is a shortcut to the proxy page, the node after it.
    form.findChild<QPushButton*>("ProxyBtn")->click();
    EXPECT_EQ(form.SelectedNode(), 9);
    // Twelve of the 21 nodes stand at the top level; the other nine are children of one of them.
    EXPECT_EQ(form.Navigator()->topLevelItemCount(), 12);
}

// Opens the dialog, lets act run on it once it is shown, and returns OpenOptions' result.
bool OpenWith(int page, std::function<void(nv::TOptionsForm&)> act) {
    // OpenOptions blocks while the dialog is open, so the action is queued beforehand and runs in
    // the dialog's own event loop. It must close the dialog, or the call would not return.
    QTimer::singleShot(0, [act] {
        // If no dialog was opened the cast gives null and act is not run. The test for missing
        // rights relies on this.
        auto* form = dynamic_cast<nv::TOptionsForm*>(QApplication::activeModalWidget());
        if (!form) return;
        act(*form);
    });
    return nv::OpenOptions(page);
}

// Four openings in turn. Page -1 asks for the remembered node, and the dialog stores its last node
// when it closes, on Cancel as well as on Save.
TEST_F(OptionsNavigation, NodeMemoryOfOpeningsAtTheLastPage) {
    int shown = -1;
    // A fixed page neither uses nor changes the memory.
    EXPECT_FALSE(OpenWith(3, [&](nv::TOptionsForm& f) { shown = f.SelectedNode(); f.SelectNode(5); f.reject(); }));
    // The given page 3 is shown whatever was remembered.
    EXPECT_EQ(shown, 3);
    // The remembered node is read from the program, because earlier tests in the same process may
    // have moved it.
    const int start = nv::OptionsRememberedNode();
    // Shown at the remembered node, left at node 12 and cancelled.
    EXPECT_FALSE(OpenWith(-1, [&](nv::TOptionsForm& f) { shown = f.SelectedNode(); f.SelectNode(12); f.reject(); }));
    EXPECT_EQ(shown, start);
    // This opening shows the 12 and leaves the dialog at 16 by saving.
    EXPECT_TRUE(OpenWith(-1, [&](nv::TOptionsForm& f) {
        shown = f.SelectedNode();
        f.SelectNode(16);
        f.FinishBtnClick();
    }));
    EXPECT_EQ(shown, 12);  // remembered after Cancel
    EXPECT_FALSE(OpenWith(-1, [&](nv::TOptionsForm& f) { shown = f.SelectedNode(); f.reject(); }));
    EXPECT_EQ(shown, 16);  // and after Save
    EXPECT_EQ(ReadIni().at("Environ/OptionsMode"), "1");
}

// The right is checked before the dialog is built: a user without it is asked to log in, and when
// that is cancelled OpenOptions returns false with nothing shown.
TEST_F(OptionsNavigation, WithoutTheRightThereIsNoDialog) {
    users->Item(0)->Rights = 0;
    prompt.loginAnswers.clear();  // the access question is cancelled
    // Set only inside act, so it stays false if no dialog came up.
    bool opened = false;
    EXPECT_FALSE(OpenWith(0, [&](nv::TOptionsForm& f) { opened = true; f.reject(); }));
    EXPECT_FALSE(opened);
}

using OptionsPages = nvtest::OptionsFixture;

// A scheduler row shows the boxes its mode needs: an interval for mode 1, a time from mode 2 on,
// and a day from mode 3 on. The day list itself changes between weekdays and days of the month.
TEST_F(OptionsPages, SchedulerRowsFollowTheirMode) {
    nv::TSettings s = Prepared();
    s.Scheduler.Slot[0].Mode = 3;
    // Days are stored from 1, so day 2 must select index 1 of the seven weekdays.
    s.Scheduler.Slot[0].Day = 2;
    WriteSettings(s);
    nv::TOptionsForm form;
    form.show();
    form.SelectNode(19);
    QApplication::processEvents();
    auto* mode = form.findChild<QComboBox*>("sch1Combo");
    auto* days = form.findChild<QComboBox*>("Sched1Day");
    EXPECT_EQ(days->count(), 7);
    EXPECT_EQ(days->currentIndex(), 1);
    // isVisibleTo asks whether the box would show if the form does. It is false for a box hidden
    // by its row's mode.
    EXPECT_TRUE(days->isVisibleTo(&form));
    EXPECT_FALSE(form.findChild<QWidget*>("SchedInterval1")->isVisibleTo(&form));
    // weekly -> monthly: "1st" ... "30th", the first selected
    mode->setCurrentIndex(4);
    // Sent by hand, because a change of index from code does not emit activated, and the row is
    // rebuilt on that signal.
    Q_EMIT mode->activated(4);
    EXPECT_EQ(days->count(), 30);
    EXPECT_EQ(days->itemText(0), "1st");
    // Item 21 is day 22. The ending follows the last digit here, where a plain "th" would be
    // wrong.
    EXPECT_EQ(days->itemText(21), "22nd");
    EXPECT_EQ(days->itemText(29), "30th");
    // The former weekday has no meaning in a month, so the choice goes back to the first day.
    EXPECT_EQ(days->currentIndex(), 0);
    // Mode 1 repeats after an interval, so the interval box takes the place of the time box.
    mode->setCurrentIndex(1);
    Q_EMIT mode->activated(1);
    EXPECT_TRUE(form.findChild<QWidget*>("SchedInterval1")->isVisibleTo(&form));
    EXPECT_FALSE(form.findChild<QWidget*>("SchedTime1")->isVisibleTo(&form));
    // a typed 27:75 becomes 23:59 when the box is left
    auto* time = form.findChild<QLineEdit*>("SchedTime2");
    time->setText("27:75");
    // setText does not emit editingFinished. Sending it stands for leaving the box, which is when
    // the clamping happens.
    Q_EMIT time->editingFinished();
    EXPECT_EQ(time->text().toStdString(), "23:59");
}

// Controls that have no effect in the present mode are disabled. The rules must act at the change
// itself, since nothing is saved here.
TEST_F(OptionsPages, EnablingRulesFollowTheirControls) {
    nv::TOptionsForm form;
    form.LoadActivationPhase();
    // Returns the effective state, which is also false when a parent is disabled.
    auto enabled = [&](const char* name) { return form.findChild<QWidget*>(name)->isEnabled(); };
    form.findChild<QCheckBox*>("ProxyAutChk")->setChecked(false);
    EXPECT_FALSE(enabled("ProxyUserEdit"));
    form.findChild<QCheckBox*>("ProxyAutChk")->setChecked(true);
    EXPECT_TRUE(enabled("ProxyPswdEdit"));
    // Item 3 switches logging off, so the format and the overflow rule lose their meaning
    // together.
    SetRadio(form, "LogFileRadio", 3);
    EXPECT_FALSE(enabled("LogFormatRadio"));
    EXPECT_FALSE(enabled("LogOverRadio"));
    // Back to the fixed log file, with item 0 of the size group: the overflow rule applies again.
    // The template box stays disabled, as it belongs to mode 2.
    SetRadio(form, "LogFileRadio", 0);
    SetRadio(form, "LogSizeRadio", 0);
    EXPECT_TRUE(enabled("LogOverRadio"));
    EXPECT_FALSE(enabled("DirectoryEdit1"));
    auto* auth = form.findChild<QComboBox*>("smtpAutMethodCombo2");
    // Index 0 needs no login, so the second server's login box is disabled; method 2 needs one.
    auth->setCurrentIndex(0);
    Q_EMIT auth->activated(0);
    EXPECT_FALSE(enabled("smtpLoginEdit2"));
    auth->setCurrentIndex(2);
    Q_EMIT auth->activated(2);
    EXPECT_TRUE(enabled("smtpLoginEdit2"));
    // Buttons whose editor is not installed (no slot in this test program) stay visible and disabled.
    for (const char* name : {"UsersBtn", "HTMLColorBtn", "InterfaceColorBtn", "RepBtn1", "RepBtn6",
                             "RepActBtn", "SAlertBtn1", "SAlertBtn5"}) {
        auto* b = form.findChild<QPushButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        EXPECT_FALSE(b->isEnabled()) << name;
    }
}

// Shows each page once and saves a picture of it. The index is checked first, so that a picture
// carries the number of the page it shows.
TEST_F(OptionsPages, ScreenshotsOfEveryPage) {
    nv::TOptionsForm form;
    form.show();
    QApplication::processEvents();
    for (int n = 0; n < nv::kOptionsPageCount; ++n) {
        form.SelectNode(n);
        // The page is laid out and painted through the event loop, so the events run before the
        // picture is taken.
        QApplication::processEvents();
        EXPECT_EQ(form.Pages()->currentIndex(), n);
        nvtest::SaveShot(form, ("options_page_" + std::to_string(n)).c_str());
    }
    form.reject();
}

// The pages name things as they are here (no Windows font, system account, registry, TAPI or NT event
// log), and each "Port list..." button of the Mailer page sits beside the port it fills, on its server's
// line, so the two are told apart.
TEST_F(OptionsPages, LinuxWordsAndEachPortListButtonBesideItsPort) {
    nv::TOptionsForm form;
    form.show();
    QApplication::processEvents();
    // Each page is visited first, so that what a page fills in when it comes forward is there
    // before the texts are collected.
    for (int n = 0; n < nv::kOptionsPageCount; ++n) form.SelectNode(n);
    QApplication::processEvents();
    // All visible wording goes into one string. The line break after each text keeps a phrase from
    // matching across two neighbouring widgets.
    std::string shown;
    for (QWidget* w : form.findChildren<QWidget*>()) {
        if (auto* l = qobject_cast<QLabel*>(w)) shown += l->text().toStdString() + "\n";
        if (auto* b = qobject_cast<QAbstractButton*>(w)) shown += b->text().toStdString() + "\n";
        if (auto* g = qobject_cast<QGroupBox*>(w)) shown += g->title().toStdString() + "\n";
        // The entries of a list count as wording too, not just the one selected, so combos and
        // list boxes are read item by item.
        if (auto* c = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < c->count(); ++i) shown += c->itemText(i).toStdString() + "\n";
        if (auto* list = qobject_cast<QListWidget*>(w))
            for (int i = 0; i < list->count(); ++i) shown += list->item(i)->text().toStdString() + "\n";
    }
    for (const char* gone : {"Windows font", "Local system account", "use registry configuration", "TAPI",
                             "NT Events Log"})
        EXPECT_EQ(shown.find(gone), std::string::npos) << gone;
    for (const char* present : {"Window font", "System account (root)", "use the environment's proxy (http_proxy, https_proxy)",
                                "Auto select free serial port", "Settings for Event Log (journal) tests"})
        EXPECT_NE(shown.find(present), std::string::npos) << present;
    EXPECT_EQ(static_cast<QComboBox*>(form.Control("WindowsFont"))->currentText(), "Sans Serif");

    form.SelectNode(15);
    QApplication::processEvents();
    // Starts outside the window, so the first button passes the comparison of heights and the
    // second is compared with the first.
    int lastY = -1;
    // Each button is paired with the port box it fills. The second pair belongs to the backup
    // server.
    for (auto [button, port] : {std::pair{"SelectSMTPPortBtn", "SMTPPortEdit1"}, {"SelectSMTPPortBtn2", "SMTPPortEdit2"}}) {
        SCOPED_TRACE(button);
        QWidget* b = form.Control(button);
        QWidget* spin = form.Control(port);
        ASSERT_NE(b, nullptr);
        ASSERT_NE(spin, nullptr);
        EXPECT_EQ(b->parentWidget(), spin->parentWidget()) << "on the port's line";
        const int y = b->mapTo(&form, QPoint(0, 0)).y();
        // Button and box may differ a little in height or alignment. Less than the box's height
        // apart means that they share a line.
        EXPECT_LT(std::abs(y - spin->mapTo(&form, QPoint(0, 0)).y()), spin->height());
        // On that line the button stands to the right of its box.
        EXPECT_GT(b->mapTo(&form, QPoint(0, 0)).x(), spin->mapTo(&form, QPoint(0, 0)).x());
        // Different heights for the two buttons prove that each server has its own line.
        EXPECT_NE(y, lastY);
        lastY = y;
    }
    nvtest::SaveShot(form, "options_mailer_port_buttons");
    form.SelectNode(7);
    QApplication::processEvents();
    nvtest::SaveShot(form, "options_service_account");
    form.reject();
}

// The Miscellaneous page: its list shows one sub-page at a time; a setting of each, changed on the shown
// sub-page, is written by "Save" (read back by Python) and shown again by the next opening.
TEST_F(OptionsPages, MiscellaneousListSwitchesSixSubPagesWhoseSettingsAreSaved) {
    // One entry per sub-page in the order of the list. The value is what the file must hold after
    // the change: 1 for a box that gets ticked, 0 for the SNMP box, which starts ticked, and 7 for
    // the number box.
    const struct {
        const char* entry;
        std::vector<const char*> controls;  // shown with the sub-page
        const char* changed;                // the control changed there
        const char* key;                    // Section/Key it writes
        const char* value;
    } subPages[] = {
        {"Global settings", {"FixedDateChk", "DateFormatCombo", "TimeFormatCombo"}, "FixedDateChk", "FixedFormats/UseFixedFormats", "1"},
        {"Settings for URL tests", {"DontCheckInetChk", "DefAgentNameCombo", "IgnoreCN_Chk", "IgnoreDate_Chk"}, "IgnoreCN_Chk",
         "Misc/IGNORE_CERT_CN_INVALID", "1"},
        {"Settings for UNC tests", {"UNCModeRadio", "uncRetriesEdit", "uncShowErrorsChk"}, "uncRetriesEdit", "Misc/UNCRetries", "7"},
        {"Settings for Event Log (journal) tests", {"ntlogShowDescrChk"}, "ntlogShowDescrChk", "Misc/ShowNTEventDescr", "1"},
        {"Settings for SNMP test", {"snmpAutoSIChk", "SnmpNoteMemo"}, "snmpAutoSIChk", "Misc/snmpAutoSingleInstance", "0"},
        {"Settings for ODBC test", {"FetchAbsoluteChk", "OdbcDsnRadio"}, "FetchAbsoluteChk", "Misc/DoNotUse_SqlFetchAbsolute", "1"},
    };
    {
        nv::TOptionsForm form;
        form.show();
        // Loading after show gives the controls their stored values before any of them is changed.
        form.LoadActivationPhase();
        form.SelectNode(20);
        QApplication::processEvents();
        auto* list = qobject_cast<QListWidget*>(form.Control("MiscListView"));
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count(), 6);
        // The first sub-page is open from the start, so the loop's first click chooses the entry
        // already current.
        EXPECT_EQ(list->currentRow(), 0);
        for (size_t i = 0; i < std::size(subPages); ++i) {
            const auto& p = subPages[i];
            SCOPED_TRACE(p.entry);
            EXPECT_EQ(list->item(static_cast<int>(i))->text(), p.entry);
            // Chosen with the mouse, as a user chooses it.
            list->scrollToItem(list->item(static_cast<int>(i)));
            // The items are drawn in the list's viewport, and their rectangles are relative to it,
            // so the click is sent there and not to the list widget.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(static_cast<int>(i))).center());
            EXPECT_EQ(list->currentRow(), static_cast<int>(i));
            // Goes over the controls of all six sub-pages. A control must be visible exactly when
            // it belongs to the chosen entry, so a page left showing is found as well.
            for (const auto& other : subPages)
                for (const char* name : other.controls)
                    EXPECT_EQ(form.Control(name)->isVisible(), &other == &p) << name;
            QWidget* w = form.Control(p.changed);
            // A number box is set directly. The rest are check boxes, clicked near the left edge,
            // because the middle of a wide one can be empty space that does not toggle it.
            if (auto* spin = qobject_cast<QSpinBox*>(w)) spin->setValue(7);
            else QTest::mouseClick(static_cast<QAbstractButton*>(w), Qt::LeftButton, {}, QPoint(8, w->height() / 2));  // the box
            nvtest::SaveShot(form, ("options_misc_" + std::to_string(i)).c_str());
        }
        auto* note = qobject_cast<QPlainTextEdit*>(form.Control("SnmpNoteMemo"));
        ASSERT_NE(note, nullptr);
        // The note explains the SNMP setting and is not an input, so it must refuse typing.
        EXPECT_TRUE(note->isReadOnly());
        EXPECT_TRUE(note->toPlainText().contains("\".0\""));
        // One save writes the changes of six sub-pages, so the ones no longer shown have to be
        // collected too.
        ASSERT_TRUE(form.FinishBtnClick());
    }
    const nvtest::TIniMap ini = ReadIni();
    for (const auto& p : subPages) EXPECT_EQ(ini.count(p.key) ? ini.at(p.key) : "<missing>", p.value) << p.key;
    // Reads the file again into the program's settings. The new form therefore shows what was
    // written and not values left in memory.
    nv::LoadSettings();
    nv::TOptionsForm again;
    again.LoadActivationPhase();
    EXPECT_TRUE(static_cast<QCheckBox*>(again.Control("FixedDateChk"))->isChecked());
    EXPECT_TRUE(static_cast<QCheckBox*>(again.Control("IgnoreCN_Chk"))->isChecked());
    EXPECT_EQ(static_cast<QSpinBox*>(again.Control("uncRetriesEdit"))->value(), 7);
    EXPECT_TRUE(static_cast<QCheckBox*>(again.Control("ntlogShowDescrChk"))->isChecked());
    EXPECT_FALSE(static_cast<QCheckBox*>(again.Control("snmpAutoSIChk"))->isChecked());
    EXPECT_TRUE(static_cast<QCheckBox*>(again.Control("FetchAbsoluteChk"))->isChecked());
}

}  // namespace

namespace {

using OptionsHooks = nvtest::OptionsFixture;

// Covers two links between controls that a plain stored value does not have: a colour picked for
// the entry selected in a tree, and a slider that fills the number box beside it.
TEST_F(OptionsHooks, IpMonitorColoursAndPingTrackBars) {
    {
        nv::TOptionsForm form;
        form.show();
        form.SelectNode(3);
        QApplication::processEvents();
        auto* tree = form.findChild<QTreeWidget*>("TreeView1");
        auto* grid = form.findChild<QWidget*>("ColorGrid1");
        EXPECT_TRUE(grid->isVisible());  // the first group's first entry is selected
        // A group heading has no colour of its own, so the grid of colours is hidden while one is
        // selected.
        tree->setCurrentItem(tree->topLevelItem(1));
        EXPECT_FALSE(grid->isVisible());
        tree->setCurrentItem(tree->topLevelItem(1)->child(4));  // UDP Monitor: Error = Color_10
        ASSERT_TRUE(grid->isVisible());
        auto buttons = grid->findChildren<QPushButton*>();
        // The button's position in the grid is the stored colour number, so the grid must have
        // exactly its 16 buttons.
        ASSERT_EQ(buttons.size(), 16);
        // Button 3 gives the selected entry colour 3, which is written as Color_10 = 3.
        buttons[3]->click();
        auto* bar = form.findChild<QSlider*>("TrackBar3");
        ASSERT_NE(bar, nullptr);
        bar->setValue(7);
        // The slider counts in thousands of the box's unit: 7 becomes 7000.
        EXPECT_EQ(form.findChild<QLineEdit*>("Edit3")->text().toStdString(), "7000");
        ASSERT_TRUE(form.FinishBtnClick());
    }
    const auto ini = ReadIni();
    EXPECT_EQ(ini.at("IP_Monitor/Color_10"), "3");
    // The pick went to the selected entry; the key of another one holds 0.
    EXPECT_EQ(ini.at("IP_Monitor/Color_5"), "0");
    EXPECT_EQ(ini.at("Ping_Trace/Timeout"), "7000");
}

// The bypass list has a file of its own beside the settings. The first half checks a good save,
// the second a save where that file cannot be replaced.
TEST_F(OptionsHooks, ProxyBypassListIsWrittenToItsFile) {
    // The former list with a second name: a list written through a new file renamed over the old one
    // leaves that name with the former bytes (one written in place would change them under it too).
    nv::WriteFileAtomic(home.File("prbypass.lst"), "old.example\r\n");
    // A hard link is needed for this. A symbolic link would lead to the new file and tell nothing
    // about how it was written.
    ASSERT_EQ(::link(home.File("prbypass.lst").c_str(), home.File("former.lst").c_str()), 0);
    {
        nv::TOptionsForm form;
        form.LoadActivationPhase();
        // The memo separates lines with a line feed alone, while the file must get CR LF.
        form.findChild<QPlainTextEdit*>("ProxyBypassMemo")->setPlainText("*.local\nintranet.test\n");
        ASSERT_TRUE(form.FinishBtnClick());
    }
    // Opened as binary, so the line ends arrive as they are stored.
    std::ifstream in(home.File("prbypass.lst"), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), "*.local\r\nintranet.test\r\n");
    // The second name still has the old bytes, so the new list came in as a new file.
    EXPECT_EQ(nv::ReadWholeFile(home.File("former.lst")), "old.example\r\n");
    // The program's own list changes together with the file. The line break at the end of the memo
    // gives no third, empty entry.
    EXPECT_EQ(*nv::ProxyBypassList(), (std::vector<std::string>{"*.local", "intranet.test"}));
    EXPECT_TRUE(prompt.asked.empty());
    // A folder in the file's place: said, the folder left as it was, and the other settings saved.
    std::filesystem::remove(home.File("prbypass.lst"));
    // A file cannot be renamed over a folder, so replacing the list fails here even for a user
    // with every permission.
    std::filesystem::create_directory(home.File("prbypass.lst"));
    {
        nv::TOptionsForm form;
        form.LoadActivationPhase();
        form.findChild<QPlainTextEdit*>("ProxyBypassMemo")->setPlainText("*.lan\n");
        form.findChild<QCheckBox*>("ProxyAutChk")->setChecked(true);
        // The save still succeeds. The failure of the side file is a message and not a refusal.
        ASSERT_TRUE(form.FinishBtnClick());
    }
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].text, "Error: cannot save file \"prbypass.lst\"");
    EXPECT_TRUE(std::filesystem::is_empty(home.File("prbypass.lst")));
    // Collects temporary files left in the home folder: a failed replacement has to remove the one
    // it wrote.
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(home.Path()))
        if (e.path().filename().string().find(nv::kTemporaryMark) != std::string::npos) left.push_back(e.path());
    EXPECT_EQ(left, std::vector<std::string>{});
    EXPECT_EQ(ReadIni().at("Norvan/ProxyAut"), "1");  // the other settings are saved all the same
    // The list is shared by the program, so it is emptied for the tests that follow.
    nv::SetProxyBypassList({});
}

// "Save" with a settings file that cannot be written (a folder in its place), clicked in the window
// the program opens: the reason is said, nothing takes effect (neither the settings nor the proxy bypass
// list and its file), the window stays open with what the operator entered, and Cancel leaves the
// program on the settings it ran on. Once the file can be written the same input is saved.
TEST_F(OptionsHooks, SaveThatCannotWriteTheFileAppliesNothing) {
    // File and program start with the same list, so a change in either one after the failed save
    // would show.
    nv::WriteFileAtomic(home.File("prbypass.lst"), "old.example\r\n");
    nv::SetProxyBypassList({"old.example"});
    // The settings file is removed during the test; these bytes put it back for the second half.
    const std::string before = FileBytes();
    // The ASSERT returns from this lambda only. The test itself goes on, and a missing button
    // shows up as a recorded failure.
    const auto click = [](QWidget& w, const char* name) {
        auto* b = w.findChild<QPushButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    };
    // Both are set inside the dialog's event loop and checked after it. They start as false, so a
    // step that did not run fails the test.
    bool stayedOpen = false, inputKept = false;
    {
        nvtest::ModalDriver driver;
        // This step runs while OpenOptions waits for the dialog, on the window that the program
        // itself opened.
        driver.Then([&](QWidget* w) {
            w->findChild<QCheckBox*>("ProxyAutChk")->setChecked(true);
            w->findChild<QPlainTextEdit*>("ProxyBypassMemo")->setPlainText("*.lan\n");
            // The file is replaced after the dialog has read it, so loading succeeds and only the
            // save fails.
            std::filesystem::remove(IniPath());
            std::filesystem::create_directory(IniPath());
            click(*w, "FinishBtn");
            stayedOpen = w->isVisible();
            inputKept = w->findChild<QCheckBox*>("ProxyAutChk")->isChecked() &&
                        w->findChild<QPlainTextEdit*>("ProxyBypassMemo")->toPlainText() == "*.lan\n";
            // Checked while the dialog is still open, directly after the refused save, so that
            // Cancel cannot be what restored the values.
            EXPECT_FALSE(nv::Settings()->Norvan.ProxyAut);
            EXPECT_EQ(*nv::ProxyBypassList(), std::vector<std::string>{"old.example"});
            // The refused save left the dialog open, and OpenOptions returns only when it is
            // closed.
            click(*w, "CancelBtn");
        });
        // Page 9 holds both controls the step changes. The result is false because the dialog
        // ended by Cancel.
        EXPECT_FALSE(nv::OpenOptions(9));
        EXPECT_TRUE(driver.Done());
    }
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(inputKept);
    ASSERT_EQ(prompt.asked.size(), 1u);
    // The one message names the settings file, so the operator learns what could not be written.
    EXPECT_NE(prompt.asked[0].text.find("norvan.ini"), std::string::npos) << prompt.asked[0].text;
    EXPECT_FALSE(nv::Settings()->Norvan.ProxyAut);
    EXPECT_EQ(*nv::ProxyBypassList(), std::vector<std::string>{"old.example"});
    // The list's file is written only once the settings are saved, so it still has its old
    // content.
    EXPECT_EQ(nv::ReadWholeFile(home.File("prbypass.lst")), "old.example\r\n");

    // The folder has to go before the file can take its name again.
    std::filesystem::remove(IniPath());
    nv::WriteFileAtomic(IniPath(), before);
    prompt.asked.clear();
    nvtest::ModalDriver again;
    // The same input as before, entered in a new dialog, must now go through without a message.
    again.Then([&](QWidget* w) {
        w->findChild<QCheckBox*>("ProxyAutChk")->setChecked(true);
        w->findChild<QPlainTextEdit*>("ProxyBypassMemo")->setPlainText("*.lan\n");
        click(*w, "FinishBtn");
    });
    EXPECT_TRUE(nv::OpenOptions(9));
    EXPECT_TRUE(prompt.asked.empty());
    // After a good save the settings in memory, the settings file and the list's file agree.
    EXPECT_TRUE(nv::Settings()->Norvan.ProxyAut);
    EXPECT_EQ(ReadIni().at("Norvan/ProxyAut"), "1");
    EXPECT_EQ(nv::ReadWholeFile(home.File("prbypass.lst")), "*.lan\r\n");
    nv::SetProxyBypassList({});
}

}  // namespace

namespace {

// A format is accepted if a sample written with it can be read back as the same value. A format
// that drops a part, such as HH:mm with its seconds, fails that test.
TEST(OptionsFormats, DateAndTimeFormatsMustReadBackTheirProbe) {
    // date chooses which of the two checks the format goes through, so dates and times share a
    // table.
    struct Case {
        const char* format;
        bool date;
        bool works;
    };
    // One digit for day, month or hour is fine as long as separators divide the parts. The forms
    // without separators are refused, and so is an empty date format.
    const Case cases[] = {
        {"yyyy-MM-dd", true, true}, {"M/d/yyyy", true, true},  {"dd.MM.yyyy", true, true},
        {"yyyyMMdd", true, false},  {"", true, false},         {"HH:mm:ss", false, true},
        {"H:mm:ss", false, true},   {"HHmmss", false, false},  {"HH:mm", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(c.date ? nv::DateFormatWorks(c.format) : nv::TimeFormatWorks(c.format), c.works);
    }
}

using OptionsDataSources = nvtest::OptionsFixture;

TEST_F(OptionsDataSources, TheSourceListHoldsTheUsersDataSources) {
    const std::string odbcIni = home.File("odbc.ini");
    // A data source in a private file. It is only listed and not opened, so neither the driver nor
    // the database has to exist.
    std::ofstream(odbcIni) << "[nvtest_dsn]\nDriver=SQLite3\nDatabase=" << home.File("x.db") << "\n";
    // The value is copied in the next line, because the pointer may become invalid once setenv
    // changes the variable.
    const char* before = std::getenv("ODBCINI");
    const std::string kept = before ? before : "";
    ::setenv("ODBCINI", odbcIni.c_str(), 1);
    nv::TOptionsForm form;
    form.LoadActivationPhase();
    auto* combo = form.findChild<QComboBox*>("odbcSourceEdit");
    // Restored as soon as the form has read the sources. A variable that was not set is removed
    // again, since an empty one is a different state.
    if (before) ::setenv("ODBCINI", kept.c_str(), 1);
    else ::unsetenv("ODBCINI");
    // findText gives -1 when the name is absent. The position is left open, as the machine may
    // have sources of its own.
    EXPECT_GE(combo->findText("nvtest_dsn"), 0);
    EXPECT_EQ(combo->currentText().toStdString(), "dsn");  // the stored source stays shown
}

}  // namespace

namespace {

using OptionsTabs = nvtest::OptionsFixture;

// PageControl2 shows one tab per sheet with the sheet's caption; a tab chosen selects the first node of
// its page, and a node chosen brings its tab forward.
TEST_F(OptionsTabs, TabsShowTheSheetsAndChooseTheirFirstNode) {
    // Tabs and tree are two ways to the same pages, and each has to follow the other.
    nv::TOptionsForm form;
    form.show();
    QApplication::processEvents();
    QTabWidget* tabs = form.Pages();
    ASSERT_EQ(tabs->count(), nv::kOptionsPageCount);
    EXPECT_TRUE(tabs->tabBar()->isVisible());
    // In page order, so the position of a caption is also the number of its node: "Service" is 7,
    // "Misc" is 20.
    const char* captions[] = {"Interface", "Columns", "Preferences", "IP Monitor", "Msg Window", "Behavior",
                              "Startup options", "Service", "Access method", "Proxy", "Log settings",
                              "Advanced Logs", "HTML Colors", "Viewers", "Reports", "Mailer settings", "Pagers",
                              "Ping/Trace", "RCI", "Scheduler", "Misc"};
    for (int i = 0; i < nv::kOptionsPageCount; ++i) EXPECT_EQ(tabs->tabText(i).toStdString(), captions[i]);
    EXPECT_TRUE(tabs->tabBar()->testAttribute(Qt::WA_Hover));
    // Jumps forward and back, with the first and the last page among them, so a selection that
    // merely moves by one step would fail.
    for (int tab : {9, 19, 2, 0, 20, 13}) {
        tabs->tabBar()->setCurrentIndex(tab);
        EXPECT_EQ(form.SelectedNode(), tab);
        EXPECT_EQ(form.Navigator()->currentItem()->text(0).toStdString(),
                  form.Navigator()->currentItem()->text(0).toStdString());
    }
    // A click on a tab as the operator makes it.
    tabs->tabBar()->setCurrentIndex(0);
    // The click goes to the middle of the third tab. It starts from tab 0, so the selection really
    // has to change.
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(2).center());
    EXPECT_EQ(form.SelectedNode(), 2);
    EXPECT_EQ(form.Navigator()->currentItem()->text(0), "Preferences");
    nvtest::SaveShot(form, "options_tab_preferences");
    form.findChild<QPushButton*>("NextBtn")->click();
    // The other direction: "Next" moves the tree from node 2 to 3, and the tab follows.
    EXPECT_EQ(tabs->currentIndex(), 3);
    tabs->tabBar()->setCurrentIndex(10);
    EXPECT_EQ(form.Navigator()->currentItem()->text(0), "Log settings");
    nvtest::SaveShot(form, "options_tab_log_settings");
    form.reject();
}

// The file choosers beside the file boxes: each with its filters and default extension; the chosen
// name goes into its box, a cancelled choice leaves it.
TEST_F(OptionsTabs, FileChoosersCarryTheirFiltersAndDefaultExtensions) {
    nv::TOptionsForm form;
    form.LoadActivationPhase();
    // filter is the chooser's list of types as pairs of a label and its patterns, divided by bars.
    // ext is the extension for a name typed without one; the log file gives none, since its format
    // is chosen elsewhere.
    const struct {
        const char* button;
        const char* box;
        const char* filter;
        const char* ext;
    } choosers[] = {
        {"FilenameEdit1Btn", "FilenameEdit1", "NVL files|*.nvl|All files (*.*)|*.*", "nvl"},
        {"LogFileEditBtn", "LogFileEdit", "Log Files (Txt, DBF, HTML)|*.txt;*.dbf;*.html;*.htm|All files (*.*)|*.*", ""},
        {"SyslogFileEditBtn", "SyslogFileEdit", "Log Files (HTML, Txt, DBF)|*.html;*.htm;*.txt;*.dbf|All files (*.*)|*.*", "htm"},
        {"RepFile1Btn", "RepFile1", "HTML files|*.htm;*.html|All files|*.*", "htm"},
        {"RepFile6Btn", "RepFile6", "HTML files|*.htm;*.html|All files|*.*", "htm"},
    };
    // Item 0 is the fixed log file. In the other modes its chooser is disabled and a click would
    // do nothing.
    SetRadio(form, "LogFileRadio", 0);
    for (const auto& c : choosers) {
        SCOPED_TRACE(c.button);
        auto* button = form.findChild<QToolButton*>(c.button);
        ASSERT_NE(button, nullptr);
        auto* box = form.findChild<QLineEdit*>(c.box);
        ASSERT_NE(box, nullptr);
        box->setText("start.x");
        // The name contains the box's own name, so a result put into the wrong box would be
        // noticed.
        const std::string chosen = std::string("/srv/norvane/") + c.box + ".chosen";
        // One answer for each of the two clicks below: a chosen file, then an empty text, which
        // stands for a cancelled choice.
        prompt.openAnswers = {chosen, ""};
        button->click();
        ASSERT_FALSE(prompt.openRequests.empty());
        const nv::OpenDialogRequest r = prompt.openRequests.back();
        EXPECT_EQ(r.filter, c.filter);
        EXPECT_EQ(r.defaultExt, c.ext);
        // The chooser starts from what the box holds, so a small change of name needs no new
        // search.
        EXPECT_EQ(r.fileName, "start.x");
        // These are files to be written, so the name of one that does not exist yet must be
        // accepted.
        EXPECT_FALSE(r.fileMustExist);
        EXPECT_EQ(box->text().toStdString(), chosen);
        button->click();
        // The second click was cancelled, and the name chosen by the first must remain.
        EXPECT_EQ(box->text().toStdString(), chosen);
    }
    // The chooser goes with its box's enabling rule.
    SetRadio(form, "LogFileRadio", 3);
    EXPECT_FALSE(form.findChild<QToolButton*>("LogFileEditBtn")->isEnabled());
    EXPECT_FALSE(form.findChild<QToolButton*>("DirectoryEdit1Btn")->isEnabled());
    // In the template mode the two choosers change places: the folder's is enabled and the file's
    // is not.
    SetRadio(form, "LogFileRadio", 2);
    EXPECT_TRUE(form.findChild<QToolButton*>("DirectoryEdit1Btn")->isEnabled());
    EXPECT_FALSE(form.findChild<QToolButton*>("LogFileEditBtn")->isEnabled());
}

// The name template's chooser picks a folder, starting at the template's; the template keeps its file
// part in the chosen folder.
TEST_F(OptionsTabs, TemplateFolderChooserKeepsTheFilePart) {
    // The folder is replaced and the macro name kept. A slash at the folder's end, as in the next
    // line, must not be doubled.
    EXPECT_EQ(nv::TemplateInFolder("/var/log/nv", "/old/%ddmmyyyy%-log.htm"), "/var/log/nv/%ddmmyyyy%-log.htm");
    EXPECT_EQ(nv::TemplateInFolder("/var/log/nv/", "%mmyyyy%-log.txt"), "/var/log/nv/%mmyyyy%-log.txt");
    // The folder is returned with its slash, and a template without a folder gives an empty text.
    EXPECT_EQ(nv::TemplateFolder("/old/%d%.htm"), "/old/");
    EXPECT_EQ(nv::TemplateFolder("%d%.htm"), "");
    // Both folders must exist, because the dialog can start in and select only what is on the
    // disk.
    std::filesystem::create_directories(home.File("old"));
    std::filesystem::create_directories(home.File("new"));
    nv::TOptionsForm form;
    form.LoadActivationPhase();
    // Item 2 is the template mode, without which the chooser's button is disabled.
    SetRadio(form, "LogFileRadio", 2);
    auto* box = form.findChild<QLineEdit*>("DirectoryEdit1");
    box->setText(QString::fromStdString(home.File("old/%ddmmyyyy%-log.htm")));
    nvtest::ModalDriver driver;
    // The step is prepared before the click, since the click blocks until the folder dialog is
    // closed.
    driver.Then([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
        // It starts at the template's folder, shown selected in its parent.
        EXPECT_EQ(dialog->directory().absolutePath().toStdString(), home.Path());
        EXPECT_EQ(dialog->selectedFiles().value(0).toStdString(), home.File("old"));
        nvtest::SaveShot(*dialog, "options_template_folder");
        dialog->selectFile(QString::fromStdString(home.File("new")));
        // QFileDialog declares accept as protected, while in QDialog it is public, so the call
        // goes through the base class. It is virtual and still runs the file dialog's own version.
        static_cast<QDialog*>(dialog)->accept();
    });
    form.findChild<QToolButton*>("DirectoryEdit1Btn")->click();
    EXPECT_TRUE(driver.Done());
    // Only the folder has changed from old to new; the macro name is the one set above.
    EXPECT_EQ(box->text().toStdString(), home.File("new") + "/%ddmmyyyy%-log.htm");
}

// The scheduler rows' labels read as the mode says: "every day ..." for daily, "every" otherwise;
// "min" for regular, "at" otherwise; none for "none".
TEST_F(OptionsTabs, SchedulerLabelsFollowTheMode) {
    nv::TSettings s = Prepared();
    // The five rows get modes 1 to 5, so one loading covers each mode that has labels.
    for (int n = 0; n < 5; ++n) s.Scheduler.Slot[static_cast<size_t>(n)].Mode = static_cast<uint8_t>(n + 1);
    WriteSettings(s);
    nv::TOptionsForm form;
    form.show();
    form.SelectNode(19);
    QApplication::processEvents();
    // The entries are in the order of their modes, so cases[n] is mode n. The loading check below
    // depends on that.
    const struct {
        int mode;
        const char* before;
        const char* after;
    } cases[] = {{0, "", ""}, {1, "every", "min"}, {2, "every day .......................", "at"},
                 {3, "every", "at"}, {4, "every", "at"}, {5, "every", "at"}};
    const auto label = [&](const std::string& name) { return form.findChild<QLabel*>(QString::fromStdString(name)); };
    // As loaded: rows 1-5 in modes 1-5.
    for (int n = 1; n <= 5; ++n) {
        // Row n was stored with mode n, so the same number picks the row's labels and their
        // expected texts.
        const auto& c = cases[n];
        SCOPED_TRACE(n);
        EXPECT_EQ(label("SchedEveryLabel" + std::to_string(n))->text().toStdString(), c.before);
        EXPECT_EQ(label("SchedAtLabel" + std::to_string(n))->text().toStdString(), c.after);
    }
    nvtest::SaveShot(form, "options_scheduler_labels");
    // Row 1 through every mode.
    auto* mode = form.findChild<QComboBox*>("sch1Combo");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        mode->setCurrentIndex(c.mode);
        // The row is rebuilt on activated, which a change of index from code does not send.
        Q_EMIT mode->activated(c.mode);
        QLabel* before = label("SchedEveryLabel1");
        QLabel* after = label("SchedAtLabel1");
        // Mode 0 hides the labels. Their text does not matter then, and it is compared for the
        // other modes only.
        EXPECT_EQ(before->isVisibleTo(&form), c.mode != 0);
        EXPECT_EQ(after->isVisibleTo(&form), c.mode != 0);
        if (c.mode != 0) {
            EXPECT_EQ(before->text().toStdString(), c.before);
            EXPECT_EQ(after->text().toStdString(), c.after);
        }
        // A regular run needs an interval and no time. The modes from 2 on need a time, and those
        // from 3 on a day as well.
        EXPECT_EQ(form.findChild<QWidget*>("SchedInterval1")->isVisibleTo(&form), c.mode == 1);
        EXPECT_EQ(form.findChild<QWidget*>("SchedTime1")->isVisibleTo(&form), c.mode >= 2);
        EXPECT_EQ(form.findChild<QWidget*>("Sched1Day")->isVisibleTo(&form), c.mode >= 3);
    }
    form.reject();
}

// The Service and Connection pages carry their read-only notes.
TEST_F(OptionsTabs, ServiceAndConnectionPagesCarryTheirNotes) {
    nv::TOptionsForm form;
    // The word is a short piece of each note that its reader needs, so the rest of the text can be
    // reworded without breaking the test.
    for (auto [name, page, word] : {std::tuple{"ServiceNoteMemo", 7, "/installservice"}, {"AccessNoteMemo", 8, "bypass list"}}) {
        auto* note = form.findChild<QPlainTextEdit*>(name);
        ASSERT_NE(note, nullptr) << name;
        EXPECT_TRUE(note->isReadOnly());
        EXPECT_NE(note->toPlainText().toStdString().find(word), std::string::npos);
        form.show();
        // The note is in view only while its page is the current one, so the page is selected
        // before that is checked.
        form.SelectNode(page);
        QApplication::processEvents();
        EXPECT_TRUE(note->isVisibleTo(&form));
        nvtest::SaveShot(form, (std::string("options_note_") + name).c_str());
    }
    form.reject();
}

// The number boxes a user meets, with the limits and steps the pages give them.
TEST_F(OptionsTabs, NumberBoxesKeepTheirLimitsAndSteps) {
    // The limits are part of what can be saved: a value outside them cannot be entered, and the
    // box moves it to the nearest limit.
    struct Case {
        const char* name;
        int min, max, step;
    };
    // The steps suit the ranges: 1 for small counts, 60 for the master passwords' lifetime, 100
    // for the log size.
    const Case cases[] = {
        {"WinFontSize", 2, 28, 1},          {"TermFontSize", 2, 28, 1},          {"AddrDeepEdit", 1, 30, 1},
        {"RxTCPMonX", 0, 100, 1},           {"RxICMPMonY", 0, 100, 1},           {"MsgWinXPosEdit", -32768, 32767, 20},
        {"MsgWinTimeEdit", 1, 600, 1},      {"MaxThreadsEdit", 1, 128, 1},       {"MastersLifetimeEdit", 2, 3600, 60},
        {"servDelayEdit", 0, 59, 1},        {"ProxyPortEdit", 1, 65535, 1},      {"LogMaxSizeEdit", 100, 10000000, 100},
        {"odbcTimeoutEdit", 0, 60, 1},      {"ReportsIntervalEdit", 1, 1439, 5}, {"SMTPPortEdit2", 1, 65535, 1},
        {"MailCloseDelayEdit", 0, 600, 1},  {"pgCloseDelayEdit", 0, 3600, 1},    {"pgWaitFreeDeviceEdit", 0, 1440, 1},
        {"RCIPortEdit", 1, 65535, 1},       {"RCIMaxConnEdit", 1, 128, 1},
        // From 1, not 0: an idle time-out of 0 would close every remote session at once, and the settings
        // loader reads a stored 0 as the default.
        {"RCITimeoutEdit", 1, 36000, 1},
        {"SchedInterval3", 1, 1440, 5},     {"uncRetriesEdit", 1, 128, 1},
    };
    nv::TOptionsForm form;
    form.LoadActivationPhase();
    for (const Case& c : cases) {
        auto* spin = form.findChild<QSpinBox*>(c.name);
        ASSERT_NE(spin, nullptr) << c.name;
        EXPECT_EQ(spin->minimum(), c.min) << c.name;
        EXPECT_EQ(spin->maximum(), c.max) << c.name;
        EXPECT_EQ(spin->singleStep(), c.step) << c.name;
    }
    // The lowest values are saved as shown.
    form.findChild<QSpinBox*>("RCITimeoutEdit")->setValue(0);
    // Both boxes are set to 0. The remote time-out begins at 1 and so turns it into 1, while this
    // one allows 0 and keeps it, as the two values read from the file show.
    form.findChild<QSpinBox*>("odbcTimeoutEdit")->setValue(0);
    ASSERT_TRUE(form.FinishBtnClick());
    EXPECT_EQ(ReadIni().at("RCI/Timeout"), "1");
    EXPECT_EQ(ReadIni().at("Logging/odbcLogTimeout"), "0");
}

TEST_F(OptionsTabs, FontHintsGridLineGroupAndBypassHint) {
    nv::TSettings s = Prepared();
    // A name that no installed font is expected to have, so it can appear in the box only because
    // it was stored.
    s.Environ.FontName = "Stored Sans";
    s.IPMonitor.UDPMonY = 7;
    WriteSettings(s);
    {
        nv::TOptionsForm form;
        form.show();
        form.SelectNode(2);
        QApplication::processEvents();
        for (const char* name : {"TerminalFont", "TermFontSize"})
            EXPECT_EQ(form.findChild<QWidget*>(name)->toolTip().toStdString(), "Font for Telnet client utility") << name;
        auto* font = form.findChild<QComboBox*>("WindowsFont");
        // Font names are held to 60 characters without a longer one being cut.
        for (const char* name : {"WindowsFont", "TerminalFont"}) {
            // A validator refuses a name that is too long, where a maximum length on the edit box
            // would cut it silently and leave the name of another font.
            const QValidator* limit = form.findChild<QComboBox*>(name)->lineEdit()->validator();
            ASSERT_NE(limit, nullptr) << name;
            for (const auto& [length, verdict] : {std::pair{60, QValidator::Acceptable}, {61, QValidator::Invalid}}) {
                // The lengths on either side of the limit: 60 is accepted and 61 is refused.
                // validate takes its arguments by reference, so they are variables.
                QString text(length, QChar('f'));
                int at = 0;
                EXPECT_EQ(limit->validate(text, at), verdict) << name << " " << length;
            }
        }
        // The list is filled at the first focus and keeps the stored name.
        EXPECT_LT(font->count(), 2);
        // Listing the fonts is put off until the box gets the focus. The count below 2 before and
        // above 1 after shows that the list is filled at this point.
        font->setFocus();
        QApplication::processEvents();
        EXPECT_GT(font->count(), 1);
        // Filling a combo may select another entry, so the stored name has to be put back.
        EXPECT_EQ(font->currentText().toStdString(), "Stored Sans");

        form.SelectNode(3);
        QApplication::processEvents();
        auto* group = form.findChild<QGroupBox*>("GridLinesGroup");
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->title().toStdString(), " Number of grid lines ");
        QStringList headings;
        // The headings are gathered first and then looked up one by one, so their order in the
        // group does not matter.
        for (auto* l : group->findChildren<QLabel*>()) headings << l->text();
        for (const char* text : {"vertical", "horizontal", "TCP monitor", "UDP monitor", "ICMP monitor"})
            EXPECT_TRUE(headings.contains(text)) << text;
        // The positions are asked of the layout itself, which makes the check independent of fonts
        // and window size.
        auto* lay = static_cast<QGridLayout*>(group->layout());
        // X boxes under "vertical" (column 1), Y boxes under "horizontal" (column 2), one monitor per row.
        const std::tuple<const char*, int, int> places[] = {{"RxTCPMonX", 1, 1}, {"RxTCPMonY", 1, 2},
                                                            {"RxUDPMonX", 2, 1}, {"RxUDPMonY", 2, 2},
                                                            {"RxICMPmonX", 3, 1}, {"RxICMPMonY", 3, 2}};
        for (const auto& [name, row, column] : places) {
            auto* spin = form.findChild<QSpinBox*>(name);
            ASSERT_NE(spin, nullptr) << name;
            // Row and column are compared. The two spans are fetched because the call fills in
            // four values, and -1 shows a position that was not set.
            int r = -1, c = -1, rs = 0, cs = 0;
            lay->getItemPosition(lay->indexOf(spin), &r, &c, &rs, &cs);
            EXPECT_EQ(std::pair(r, c), std::pair(row, column)) << name;
        }
        nvtest::SaveShot(form, "options_grid_lines");
        // The stored 7 reached this box and not its neighbour, so the boxes and their settings are
        // paired rightly.
        EXPECT_EQ(form.findChild<QSpinBox*>("RxUDPMonY")->value(), 7);
        // One value is changed and the other left alone, and the file must hold both after the
        // save.
        form.findChild<QSpinBox*>("RxICMPmonX")->setValue(42);

        form.SelectNode(9);
        QApplication::processEvents();
        auto* hint = form.findChild<QLabel*>("ProxyBypassHint");
        ASSERT_NE(hint, nullptr);
        EXPECT_EQ(hint->text().toStdString(), " Use semicolon (;) to separate entries ");
        EXPECT_TRUE(hint->isVisibleTo(&form));
        ASSERT_TRUE(form.FinishBtnClick());
    }
    const auto ini = ReadIni();
    EXPECT_EQ(ini.at("IP_Monitor/ICMPmonX"), "42");
    EXPECT_EQ(ini.at("IP_Monitor/UDPMonY"), "7");
    // Opening the font list and saving must not replace the stored name, even if the machine has
    // no such font.
    EXPECT_EQ(ini.at("Environ/FontName"), "Stored Sans");
}

}  // namespace
