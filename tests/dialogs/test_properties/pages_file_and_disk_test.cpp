// The file and disk pages of the test properties dialog driven as a user would: their checks as a
// table, sizes shown as number and unit (and the 32-bit limit of sizes in KB), the UNC share with its
// closing backslash, percent and modes, the exclusive age limits, the compare modes, the checksum
// button against Python's zlib, the drive list from the [Drives] section and from an agent, the
// text-log display dialog and expression check, count-file modes, proposed titles and comments, and
// the share browser against a real Samba server.
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <map>

#include "core/lists/agent_list.h"
#include "core/settings/settings.h"
#include "widgets/network_browser.h"
#include "dialogs/test_properties/pages_file_and_disk.h"
#include "dialogs/test_subdialogs/text_log_form.h"
#include "engine/probes/drive_space.h"
#include "engine/probes/share_access.h"
#include "tests/dialogs/test_properties/test_dialog_fixture.h"
#include "tests/support/fake_agent.h"
#include "tests/support/samba_server.h"
#include "tests/support/silent_peer.h"
#include "tests/support/qt_wait.h"
#include "dialogs/test_properties/page_control_helpers.h"
#include "engine/cycle/synchronize.h"

using namespace nv;
using namespace nv::dialogs;

namespace {

// Shared base of the page tests below. A test fills the list through AddTest or lets RunNew make a
// new test, drives the dialog in a step function, and afterwards reads the stored record through
// Int and Text. The list, the message recorder and the temporary folder come from the base
// fixture, so whatever a step leaves in tests or prompt.asked stays there for the next step of the
// same test.
class FileDiskPagesTest : public nvtest::TestDialogTest {
protected:
    // A titled test of the method in the list, its record fields set by the step.
    TCustomTest& AddTest(int method, const std::function<void(TRecordView&)>& set, const std::string& title = "t") {
        // The record is filled through a view on the test before the list takes the object over
        // with std::move. The returned reference points at the object in the list, so it must not
        // be used once tests.Clear has run; the tests below that clear the list fetch or add a new
        // test afterwards.
        auto t = CreateTestByMethod(method);
        TRecordView r = t->Params();
        set(r);
        t->Title = title;
        t->Interval = EncodeTime(0, 5, 0);
        // All three ids get -1, so the dialog starts from the same state for every test added
        // here. A test that needs an agent overwrites AgentId afterwards, as the one with the
        // refusing agent does.
        t->ScheduleId = t->AlertProfileId = t->AgentId = -1;
        const int i = tests.AddTest(std::move(t), false);
        return *tests.GetTest(i);
    }
    // Fields are addressed by name, so the tests do not depend on the order of the record's
    // fields. A name the record lacks is reported as a failure together with that name. It is an
    // EXPECT because an ASSERT cannot be used in a function that returns a value.
    static size_t F(const TRecordView& r, const char* name) {
        const int i = r.Desc().IndexOf(name);
        EXPECT_GE(i, 0) << name;
        return static_cast<size_t>(i);
    }
    // The view is taken anew on each call, so the value is the one in the record at that moment,
    // for example after OK has stored the page.
    static int64_t Int(TCustomTest& t, const char* name) {
        const TRecordView r = t.Params();
        return r.GetInt(F(r, name));
    }
    static std::string Text(TCustomTest& t, const char* name) {
        const TRecordView r = t.Params();
        return r.GetText(F(r, name));
    }
    // The setters work on the view that AddTest hands to its step, so they change the record
    // before any dialog has seen it.
    static void Set(TRecordView& r, const char* name, int64_t v) { r.SetInt(F(r, name), v); }
    static void SetS(TRecordView& r, const char* name, const std::string& v) { r.SetText(F(r, name), v); }

    template <class W>
    static W* Get(TNorvanDlg& d, const char* name) {
        return Find<W>(d, name);
    }
    static std::string ComboText(TNorvanDlg& d, const char* name) {
        return Get<QComboBox>(d, name)->currentText().toStdString();
    }
    // The object name of the focused control (a combo's or spin box's inner edit stands for it).
    static std::string Focused(TNorvanDlg& d) {
        // QWidget::focusWidget names the dialog's own focus child even when the window is not the
        // active one. The walk to the parents is needed because Qt gives the editor inside a spin
        // box a name starting with "qt_", and the tests know only the outer control's name.
        QWidget* f = d.focusWidget();
        while (f && (f->objectName().isEmpty() || f->objectName().startsWith("qt_"))) f = f->parentWidget();
        return f ? f->objectName().toStdString() : "";
    }
    static void Shot(TNorvanDlg& d, const char* name) { nvtest::SaveShot(d, name); }
    // Writes the whole settings file anew with a [Misc] section in front, so the drives must be
    // found by their section. The stream is a temporary and closes at the end of the statement, so
    // the file is complete before the caller goes on. Callers set the settings file name to
    // norvan.ini first and write the drives before the dialog opens.
    void WriteDrives(const std::string& lines) {
        std::ofstream(File("norvan.ini")) << "[Misc]\nX=1\n[Drives]\n" << lines;
    }
};

// ---------------------------------------------------------------- checks

TEST_F(FileDiskPagesTest, ChecksGiveTheirMessageAndFocusFirstFailureWins) {
    // One row is one failing check: set brings the page into the state in which exactly this check
    // fails, message is the whole text expected, and focus is the object name of the control the
    // dialog must move to.
    struct Case {
        const char* name;
        int method;
        std::function<void(TNorvanDlg&)> set;
        std::string message;
        const char* focus;
    };
    const auto line = [](TNorvanDlg& d, const char* n, const char* t) { SetText(d, n, t); };
    const auto list = [](TNorvanDlg& d, const char* n, int i) { Find<QComboBox>(d, n)->setCurrentIndex(i); };
    // For one method the rows go in the order of the checks: each later row fills what the earlier
    // one lacked. The checksum shows it: an empty file name is reported first, and only with the
    // file given does the missing CRC come up.
    const std::vector<Case> cases = {
        {"folder size: folder blank", 4, [&](TNorvanDlg& d) { line(d, "DirectoryEdit1", "  "); },
         "Please, specify a folder (file) name", "DirectoryEdit1"},
        {"availability: file empty", 5, [](TNorvanDlg&) {}, "Please, specify a file (folder) name", "FilenameEdit1"},
        {"checksum: file empty (before the CRC)", 8, [](TNorvanDlg&) {}, "Please, specify a file name", "FilenameEdit2"},
        {"checksum: CRC empty", 8, [&](TNorvanDlg& d) { line(d, "FilenameEdit2", "/etc/hostname"); },
         "File CRC not specified\r\nTo retrieve CRC value click the \"Calculate CRC\" button", "GetFileCRCBtn"},
        {"UNC empty", 10, [](TNorvanDlg&) {}, "Please, provide UNC", "UNCcombo"},
        {"compare: 1st file empty", 21, [](TNorvanDlg&) {}, "Please, specify a name for the 1st file", "fcmpFile1Edit"},
        {"compare, string mode: file empty", 21, [&](TNorvanDlg& d) { list(d, "fcmpConditionCombo", 4); },
         "Please, specify a file name", "fcmpFile1Edit"},
        {"compare: 2nd file empty", 21, [&](TNorvanDlg& d) { line(d, "fcmpFile1Edit", "/a"); },
         "Please, specify a name for the 2nd file", "fcmpFile2Edit"},
        {"compare, string mode: string empty", 21,
         [&](TNorvanDlg& d) {
             // Conditions 4 and 5 are the string modes, which ask for one file and a string. That
             // is why the message for an empty first file differs from the one in the file modes,
             // and why the second file is not asked for here.
             list(d, "fcmpConditionCombo", 5);
             line(d, "fcmpFile1Edit", "/a");
         },
         "Please, provide a string to look up", "fcmpStringCombo"},
        {"compare: no comparison method", 21,
         [&](TNorvanDlg& d) {
             // Both files are given and no comparison box is ticked, so only the last check can
             // fail. The focus goes to the first of the boxes.
             line(d, "fcmpFile1Edit", "/a");
             line(d, "fcmpFile2Edit", "/b");
         },
         "Please, select one or more comparison methods", "fcmpTimeChk"},
        {"count: folder empty", 29, [](TNorvanDlg&) {}, "Please, specify a folder name", "cfFolderEdit"},
        {"count: mask empty", 29,
         [&](TNorvanDlg& d) {
             line(d, "cfFolderEdit", "/tmp");
             line(d, "cfMaskEdit", " ");
         },
         "Please, specify a file name mask", "cfMaskEdit"},
        {"text log: file empty", 37, [](TNorvanDlg&) {}, "Please, specify a file name", "tlFileEdit"},
        {"text log: look-for empty", 37, [&](TNorvanDlg& d) { line(d, "tlFileEdit", "/var/log/x"); },
         "Please, provide a string to look up", "tlLookForCombo"},
        {"text log: expression does not convert", 37,
         [&](TNorvanDlg& d) {
             line(d, "tlFileEdit", "/var/log/x");
             list(d, "tlLookModeCombo", 1);
             // The closing parenthesis has no opening one, so the expression cannot be converted.
             // Look mode 1 is needed for this: it makes the text an expression instead of a plain
             // string.
             line(d, "tlLookForCombo", "\"a\" and \"b\")");
         },
         "Error in expression: ", "tlLookForCombo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompt.asked.clear();
        RunNew(c.method, [&](TNorvanDlg& d) {
            // The title is filled before the row's own step, so the single message expected below
            // is about the page's field and not about the title.
            SetText(d, "HostTitleEd", "t");
            c.set(d);
            d.activateWindow();
            Ok(d);
            EXPECT_TRUE(d.isVisible());
            // Exactly one message shows that the checks stop at the first failure. The ASSERT
            // leaves only this lambda, not the whole test, so the loop goes on with the next row;
            // it also guards the index 0 used below.
            ASSERT_EQ(prompt.asked.size(), 1u);
            // This row's text is only a beginning, because the rest comes from the expression
            // converter. So it is compared as a prefix (rfind from position 0), and the message
            // must be longer than the prefix.
            if (c.message == "Error in expression: ") {
                // The converter's own complaint follows.
                EXPECT_EQ(prompt.asked[0].text.rfind(c.message, 0), 0u);
                EXPECT_GT(prompt.asked[0].text.size(), c.message.size()) << prompt.asked[0].text;
            } else {
                EXPECT_EQ(prompt.asked[0].text, c.message);
            }
            EXPECT_EQ(Focused(d), c.focus);
        });
        // A failed check must store nothing. The count of 2 at the end of this test relies on it,
        // as the list is not cleared between the rows.
        EXPECT_EQ(tests.Count(), 0);
    }
    // The drive page has no check; a valid expression passes.
    prompt.asked.clear();
    RunNew(3, [&](TNorvanDlg& d) {
        SetText(d, "HostTitleEd", "drive");
        Ok(d);
    });
    RunNew(37, [&](TNorvanDlg& d) {
        SetText(d, "HostTitleEd", "log");
        line(d, "tlFileEdit", "/var/log/x");
        list(d, "tlLookModeCombo", 1);
        line(d, "tlLookForCombo", "\"a\" and not \"b\"");
        Ok(d);
    });
    // Google Test evaluates what is streamed after an expectation only when it fails, so front()
    // is reached only when there is at least one message.
    EXPECT_TRUE(prompt.asked.empty()) << nvtest::Messages(prompt).front();
    EXPECT_EQ(tests.Count(), 2);
}

// ---------------------------------------------------------------- sizes

TEST_F(FileDiskPagesTest, SizesShowInTheLargestExactUnitAndComeBackUnchanged) {
    // One row is a stored size and how the page must show it: the number in the spin box and the
    // text of the units combo.
    struct Case {
        int method;
        const char* field;
        int64_t stored;
        const char* spin;
        const char* units;
        int shown;
        const char* unit;
    };
    // Methods 3 and 10 store KB, method 4 stores bytes, so the same number means different sizes.
    // 2048 KB is exactly 2 Mb, while 1536 KB is no whole number of Mb and stays in Kb. 1000 bytes
    // is no whole Kb and stays in b. Zero divides by every unit and so shows in the largest, Gb.
    // The LL suffixes keep the big products from overflowing int.
    const std::vector<Case> cases = {
        {3, "MinFreeSpace", 2048, "DriveMinSpaceEdit", "DriveSpaceUnits", 2, "Mb"},
        {3, "MinFreeSpace", 1536, "DriveMinSpaceEdit", "DriveSpaceUnits", 1536, "Kb"},
        {3, "MinFreeSpace", 1048576, "DriveMinSpaceEdit", "DriveSpaceUnits", 1, "Gb"},
        {3, "MinFreeSpace", 2047LL * 1048576, "DriveMinSpaceEdit", "DriveSpaceUnits", 2047, "Gb"},
        {4, "MaxSize", 3072, "FolderMaxSize", "FolderSizeUnits", 3, "Kb"},
        {4, "MaxSize", 1000, "FolderMaxSize", "FolderSizeUnits", 1000, "b"},
        {4, "MaxSize", 0, "FolderMaxSize", "FolderSizeUnits", 0, "Gb"},
        {4, "MaxSize", 65536LL * 1073741824, "FolderMaxSize", "FolderSizeUnits", 65536, "Gb"},
        {10, "MinFreeSpace", 5 * 1024, "uncFreeEdit", "uncUnitsCombo", 5, "Mb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.method) + " " + std::to_string(c.stored));
        // The UNC page shows its free space only in the free-space modes, so its row is given
        // TestMode 2 as well.
        TCustomTest& test = AddTest(c.method, [&](TRecordView& r) {
            Set(r, c.field, c.stored);
            if (c.method == 10) Set(r, "TestMode", 2);
        });
        RunEdit(test, [&](TNorvanDlg& d) {
            EXPECT_EQ(Get<QSpinBox>(d, c.spin)->value(), c.shown);
            EXPECT_EQ(ComboText(d, c.units), c.unit);
            Ok(d);
        });
        // OK without a change must give back the very number that was stored: 1536 Kb must not
        // turn into 1 Mb or 2 Mb by rounding.
        EXPECT_EQ(Int(test, c.field), c.stored);
    }
}

// A size in KB is a 32-bit number: the largest unit stops at 2047 (2047 Gb is 2,146,435,072 KB), and
// the UNC percentage at 99.
TEST_F(FileDiskPagesTest, SpinMaximumFollowsTheUnit) {
    // 64 * 1024 KB is 64 Mb, so the page opens in Mb, where the spin box goes up to 65535 in steps
    // of 16.
    TCustomTest& drive = AddTest(3, [&](TRecordView& r) { Set(r, "MinFreeSpace", 64 * 1024); });
    RunEdit(drive, [&](TNorvanDlg& d) {
        auto* spin = Get<QSpinBox>(d, "DriveMinSpaceEdit");
        EXPECT_EQ(spin->maximum(), 65535);
        EXPECT_EQ(spin->singleStep(), 16);
        Get<QComboBox>(d, "DriveSpaceUnits")->setCurrentIndex(2);
        EXPECT_EQ(spin->maximum(), 2047);
        // QSpinBox cuts a value above its maximum down to it, so 65535 becomes 2047 in Gb. Stored
        // in KB that is 2047 * 1048576 = 2146435072, while 2048 Gb would be 2147483648, one more
        // than a signed 32-bit number holds.
        spin->setValue(65535);
        EXPECT_EQ(spin->value(), 2047);
        Ok(d);
    });
    EXPECT_EQ(Int(drive, "MinFreeSpace"), 2146435072);

    // 200 * 1024 KB in a free-space mode shows as 200 Mb. That is above 99 on purpose, so that
    // changing the unit to percent has something to cut.
    TCustomTest& unc = AddTest(10, [&](TRecordView& r) {
        SetS(r, "UNC", "\\\\s\\x\\");
        Set(r, "TestMode", 1);
        Set(r, "MinFreeSpace", 200 * 1024);
    });
    RunEdit(unc, [&](TNorvanDlg& d) {
        auto* spin = Get<QSpinBox>(d, "uncFreeEdit");
        EXPECT_EQ(spin->value(), 200);
        Get<QComboBox>(d, "uncUnitsCombo")->setCurrentIndex(3);  // " %"
        EXPECT_EQ(spin->maximum(), 99);
        EXPECT_EQ(spin->singleStep(), 5);
        // The value is cut by the change of the unit itself, before anything is typed: 200 becomes
        // 99 as the maximum drops.
        EXPECT_EQ(spin->value(), 99);
        spin->setValue(150);
        EXPECT_EQ(spin->value(), 99);
        spin->setValue(40);
        // Going to Gb and back shows that the limits follow the unit each time, while the number
        // 40 fits both and stays.
        Get<QComboBox>(d, "uncUnitsCombo")->setCurrentIndex(2);
        EXPECT_EQ(spin->maximum(), 2047);
        EXPECT_EQ(spin->singleStep(), 16);
        Get<QComboBox>(d, "uncUnitsCombo")->setCurrentIndex(3);
        Ok(d);
    });
    EXPECT_EQ(Int(unc, "InPercent"), 1);
    // A percentage is stored as the plain number with InPercent set, not multiplied by a unit.
    EXPECT_EQ(Int(unc, "MinFreeSpace"), 40);
    // Loaded with the flag: " %" and the number as stored.
    RunEdit(unc, [&](TNorvanDlg& d) {
        EXPECT_EQ(ComboText(d, "uncUnitsCombo"), " %");
        EXPECT_EQ(Get<QSpinBox>(d, "uncFreeEdit")->value(), 40);
        // Index 1 is Mb. The number in the box stays 40 but its meaning changes, so OK clears
        // InPercent and stores 40 * 1024 KB.
        Get<QComboBox>(d, "uncUnitsCombo")->setCurrentIndex(1);
        Ok(d);
    });
    EXPECT_EQ(Int(unc, "InPercent"), 0);
    EXPECT_EQ(Int(unc, "MinFreeSpace"), 40 * 1024);
}

// ---------------------------------------------------------------- UNC

TEST_F(FileDiskPagesTest, UncGetsItsClosingBackslashAndModesShowTheFreeSpace) {
    struct Case {
        const char* typed;
        const char* stored;
    };
    // The three rows are a share without its closing backslash, which gets one; a share with
    // blanks around it that has one already, which is trimmed and not given a second; and a text
    // without the two leading backslashes, which is stored as typed.
    for (const Case& c : {Case{"\\\\server\\share", "\\\\server\\share\\"}, Case{"  \\\\server\\share\\ ", "\\\\server\\share\\"},
                          Case{"server\\share", "server\\share"}}) {
        SCOPED_TRACE(c.typed);
        // Each row starts with an empty list, so that Count is 1 and GetTest(0) is this row's
        // test.
        tests.Clear(true);
        RunNew(10, [&](TNorvanDlg& d) {
            SetText(d, "HostTitleEd", "share");
            SetText(d, "UNCcombo", c.typed);
            Ok(d);
        });
        ASSERT_EQ(tests.Count(), 1);
        EXPECT_EQ(Text(*tests.GetTest(0), "UNC"), c.stored);
    }
    tests.Clear(true);
    // Mode 0 (availability) hides the free space and has no unknown status of its own.
    RunNew(10, [&](TNorvanDlg& d) {
        QApplication::processEvents();
        auto* unknown = Get<QCheckBox>(d, "UnknownBadChk");
        auto* free = Get<QSpinBox>(d, "uncFreeEdit");
        // A new UNC test starts in a free-space mode with 64 Mb, not in the availability mode. So
        // the hidden state has to be reached by a change of the mode below.
        EXPECT_EQ(ComboText(d, "uncTestCombo"), "total free space less than");
        EXPECT_EQ(ComboText(d, "uncUnitsCombo"), "Mb");
        EXPECT_EQ(free->value(), 64);
        EXPECT_TRUE(free->isVisible());
        EXPECT_TRUE(unknown->isEnabled());
        Shot(d, "page_unc_free_space");
        Get<QComboBox>(d, "uncTestCombo")->setCurrentIndex(0);
        EXPECT_FALSE(free->isVisible());
        EXPECT_FALSE(Get<QComboBox>(d, "uncUnitsCombo")->isVisible());
        // In mode 0 the box is disabled along with the hiding of the free-space controls, and mode
        // 1 brings both back. A change of the mode handler must keep the two together.
        EXPECT_FALSE(unknown->isEnabled());
        Shot(d, "page_unc_availability");
        Get<QComboBox>(d, "uncTestCombo")->setCurrentIndex(1);
        EXPECT_TRUE(free->isVisible());
        EXPECT_TRUE(unknown->isEnabled());
        // The connect-as box enables user and password; the password is masked and short.
        EXPECT_FALSE(Get<QWidget>(d, "uncUserEdit")->isEnabled());
        Get<QCheckBox>(d, "uncConnectChk")->setChecked(true);
        EXPECT_TRUE(Get<QWidget>(d, "uncUserEdit")->isEnabled());
        auto* pswd = Get<QLineEdit>(d, "uncPswdEdit");
        EXPECT_TRUE(pswd->isEnabled());
        EXPECT_EQ(pswd->echoMode(), QLineEdit::Password);
        pswd->setText("");
        // The text is typed key by key, as a user would, so the limit of the field itself is
        // tested: of 70 characters the first 63 stay.
        QTest::keyClicks(pswd, QString(70, QChar('s')));
        EXPECT_EQ(pswd->text(), QString(63, QChar('s')));
    });
    // An availability test loaded into the dialog keeps "Treat Unknown status as Bad" disabled.
    TCustomTest& avail = AddTest(10, [&](TRecordView& r) {
        // The free space is set although mode 0 does not use it. The page must hide it from the
        // loaded mode alone, without the user touching the mode combo.
        SetS(r, "UNC", "\\\\a\\b\\");
        Set(r, "TestMode", 0);
        Set(r, "MinFreeSpace", 64);
    });
    RunEdit(avail, [&](TNorvanDlg& d) {
        QApplication::processEvents();
        EXPECT_FALSE(Get<QCheckBox>(d, "UnknownBadChk")->isEnabled());
        EXPECT_FALSE(Get<QSpinBox>(d, "uncFreeEdit")->isVisible());
    });
}

// ---------------------------------------------------------------- availability ages

TEST_F(FileDiskPagesTest, AgeLimitsExcludeEachOtherAndTheirHintsCount) {
    // The record holds both limits switched on, a state the page itself does not let the user
    // make. Loading must settle on one of them, and the limit for older files (UseMaxAge) is the
    // one that stays.
    TCustomTest& both = AddTest(5, [&](TRecordView& r) {
        SetS(r, "File", "/tmp/x");
        Set(r, "OkIfExists", 0);
        Set(r, "UseMaxAge", 1);
        Set(r, "MaxAge", 1500);
        Set(r, "UseMinAge", 1);
        Set(r, "MinAge", 30);
    });
    RunEdit(both, [&](TNorvanDlg& d) {
        auto* older = Get<QCheckBox>(d, "feMaxAgeChk");
        auto* newer = Get<QCheckBox>(d, "feMinAgeChk");
        EXPECT_TRUE(older->isChecked());
        EXPECT_FALSE(newer->isChecked());
        EXPECT_TRUE(Get<QRadioButton>(d, "FileTestModeRadio1")->isChecked());  // "file exists"
        auto* panel = Get<QLabel>(d, "feAgePanel");
        EXPECT_EQ(panel->text(), "and");
        EXPECT_TRUE(panel->isEnabled());
        // 1500 minutes are 1440 + 60, hence one day and one hour. 30 minutes are less than an
        // hour, so that field shows the general hint instead of a sum.
        EXPECT_EQ(Get<QWidget>(d, "feMaxAgeEdit")->toolTip(), "1500 min = 1 day(s) 01:00");
        EXPECT_EQ(Get<QWidget>(d, "feMinAgeEdit")->toolTip(), "1 day = 1440 min");
        Shot(d, "page_file_exists");
        Ok(d);
    });
    // OK alone stores the settled state. Only the flag of the losing limit goes to 0; its number,
    // 30, is kept, so it is there again when the limit is switched on.
    EXPECT_EQ(Int(both, "UseMinAge"), 0);
    EXPECT_EQ(Int(both, "UseMaxAge"), 1);
    EXPECT_EQ(Int(both, "MaxAge"), 1500);
    EXPECT_EQ(Int(both, "MinAge"), 30);
    RunEdit(both, [&](TNorvanDlg& d) {
        auto* older = Get<QCheckBox>(d, "feMaxAgeChk");
        auto* newer = Get<QCheckBox>(d, "feMinAgeChk");
        // Ticking one box must clear the other one by itself; the step never unticks it.
        newer->setChecked(true);
        EXPECT_FALSE(older->isChecked());
        Get<QSpinBox>(d, "feMinAgeEdit")->setValue(60);
        EXPECT_EQ(Get<QWidget>(d, "feMinAgeEdit")->toolTip(), "60 min = 01:00");
        // Radio 0 goes with OkIfExists = 1 and radio 1 with 0, the reverse of the radio's number.
        // The word between the controls changes from "and" to "or" with it.
        Get<QRadioButton>(d, "FileTestModeRadio0")->setChecked(true);
        EXPECT_EQ(Get<QLabel>(d, "feAgePanel")->text(), "or");
        newer->setChecked(false);
        // With neither limit ticked the joining word has nothing to join and is greyed. Ticking
        // one again before OK makes the stored UseMinAge 1.
        EXPECT_FALSE(Get<QLabel>(d, "feAgePanel")->isEnabled());
        newer->setChecked(true);
        Ok(d);
    });
    EXPECT_EQ(Int(both, "UseMinAge"), 1);
    EXPECT_EQ(Int(both, "UseMaxAge"), 0);
    EXPECT_EQ(Int(both, "OkIfExists"), 1);
    // A new test: "file exists" chosen, a quoted name loses its quotes.
    tests.Clear(true);
    RunNew(5, [&](TNorvanDlg& d) {
        EXPECT_TRUE(Get<QRadioButton>(d, "FileTestModeRadio1")->isChecked());
        EXPECT_FALSE(Get<QCheckBox>(d, "UnknownBadChk")->isEnabled());
        // The blanks stand outside the quotes, so the stored name comes out right only if the
        // blanks are taken off before the quotes.
        SetText(d, "FilenameEdit1", " \"/srv/with blank/f.txt\" ");
        Ok(d);
    });
    ASSERT_EQ(tests.Count(), 1);
    EXPECT_EQ(Text(*tests.GetTest(0), "File"), "/srv/with blank/f.txt");
    EXPECT_EQ(Int(*tests.GetTest(0), "OkIfExists"), 0);
    EXPECT_EQ(tests.GetTest(0)->Title, "f.txt\"");  // the proposal sees the field as typed
}

// The helpers are plain functions and need no dialog, so this test uses no fixture. It holds the
// border cases the page tests above do not reach.
TEST(FileDiskPageHelpers, AgeHintsUnitsAndNames) {
    using namespace nv::dialogs::file_pages;
    // The hint changes its form at two borders: 59 still gives the general text, 60 starts the
    // hours and minutes, and a full day moves into the day count. 1439 is one minute short of
    // that, and 2880 is exactly two days with 00:00 left.
    EXPECT_EQ(AgeHint(59), "1 day = 1440 min");
    EXPECT_EQ(AgeHint(60), "60 min = 01:00");
    EXPECT_EQ(AgeHint(1439), "1439 min = 23:59");
    EXPECT_EQ(AgeHint(1500), "1500 min = 1 day(s) 01:00");
    EXPECT_EQ(AgeHint(2880), "2880 min = 2 day(s) 00:00");
    // BestUnit gives an index into the units of the base, which start at the base itself. With a
    // KB base 2 is Gb, the largest, as zero fits every unit; with a byte base 1 is Kb, as 3072 is
    // 3 * 1024.
    EXPECT_EQ(BestUnit(TSizeBase::Kb, 0), 2);
    EXPECT_EQ(BestUnit(TSizeBase::Bytes, 3072), 1);
    EXPECT_EQ(InBestUnit(TSizeBase::Bytes, 5LL * 1073741824), 5);
    EXPECT_EQ(LastNameOfPath("\\\\srv\\share"), "share");
    // Quotes around the whole path are removed before the last name is taken, and a blank inside
    // the name stays. A path that ends in a separator has an empty last name, and a text without
    // any separator is its own last name.
    EXPECT_EQ(LastNameOfPath("\"C:\\x\\y z\""), "y z");
    EXPECT_EQ(LastNameOfPath("/var/log/"), "");
    EXPECT_EQ(LastNameOfPath("plain"), "plain");
    // A drive's colon ends the folder part just as a slash does. The proposed title for
    // "C:two.txt" further below depends on it.
    EXPECT_EQ(FileNameOf("C:file.txt"), "file.txt");
    EXPECT_EQ(FileNameOf("/a/b.log"), "b.log");
}

// ---------------------------------------------------------------- compare files

TEST_F(FileDiskPagesTest, CompareModesSwitchControlsAndTheOneSecondField) {
    RunNew(21, [&](TNorvanDlg& d) {
        auto* mode = Get<QComboBox>(d, "fcmpConditionCombo");
        auto* time = Get<QCheckBox>(d, "fcmpTimeChk");
        auto* size = Get<QCheckBox>(d, "fcmpSizeChk");
        auto* contents = Get<QCheckBox>(d, "fcmpContentsChk");
        EXPECT_FALSE(Get<QCheckBox>(d, "fcmpMissingChk")->isVisible());
        // The box is ticked though hidden in the first mode, and hidden does not mean ignored:
        // MissingCheck is stored as 1 at the end of this step.
        EXPECT_TRUE(Get<QCheckBox>(d, "fcmpMissingChk")->isChecked());
        for (auto* c : {time, size, contents}) c->setChecked(true);
        Shot(d, "page_compare_files");
        // Modes 0 and 1 both compare two files by the chosen methods, so a change between them
        // must leave the three boxes as they are.
        mode->setCurrentIndex(1);
        for (auto* c : {time, size, contents}) {
            EXPECT_TRUE(c->isChecked());
            EXPECT_TRUE(c->isEnabled());
        }
        // Changing to a string mode unticks, disables and hides the three boxes. The ticks are
        // gone for good, which is why CheckTime is stored as 0 below.
        mode->setCurrentIndex(4);
        for (auto* c : {time, size, contents}) {
            EXPECT_FALSE(c->isChecked());
            EXPECT_FALSE(c->isEnabled());
            EXPECT_FALSE(c->isVisible());
        }
        EXPECT_TRUE(Get<QComboBox>(d, "fcmpStringCombo")->isVisible());
        EXPECT_FALSE(Get<QLineEdit>(d, "fcmpFile2Edit")->isVisible());
        EXPECT_TRUE(Get<QCheckBox>(d, "fcmpCaseChk")->isVisible());
        EXPECT_TRUE(Get<QCheckBox>(d, "fcmpMacrosChk2")->isVisible());
        Shot(d, "page_compare_string");
        SetText(d, "fcmpFile1Edit", "/data/in.txt");
        // The blanks around the word are part of what is searched for, so they must reach the
        // record. File names typed in this page are trimmed instead.
        SetText(d, "fcmpStringCombo", " needle ");
        Get<QCheckBox>(d, "fcmpCaseChk")->setChecked(true);
        // Mode 2 is a file mode without a choice of methods: the second file is back and the boxes
        // stay disabled. Returning to mode 4 must find the string and the tick for case as they
        // were left, since OK stores both.
        mode->setCurrentIndex(2);
        EXPECT_FALSE(time->isEnabled());
        EXPECT_TRUE(Get<QLineEdit>(d, "fcmpFile2Edit")->isVisible());
        EXPECT_FALSE(Get<QCheckBox>(d, "fcmpCaseChk")->isVisible());
        mode->setCurrentIndex(4);
        Ok(d);
    });
    ASSERT_EQ(tests.Count(), 1);
    TCustomTest& t = *tests.GetTest(0);
    EXPECT_EQ(Int(t, "AlertMode"), 4);
    // File2 is one record field with two uses: the second file's name in the file modes, the
    // string in the string modes. AlertMode decides which control it is loaded into and which rule
    // of trimming applies.
    EXPECT_EQ(Text(t, "File2"), " needle ");  // the string as typed
    EXPECT_EQ(Int(t, "CaseSensitive"), 1);
    EXPECT_EQ(Int(t, "CheckTime"), 0);
    EXPECT_EQ(Int(t, "MissingCheck"), 1);
    EXPECT_EQ(t.Title, "compare \"in.txt\"");
    EXPECT_EQ(t.Comment, "alert when file contains string (\"in.txt\")");
    // Loaded again: the string in its combo, which also offers it (string modes feed that history).
    RunEdit(t, [&](TNorvanDlg& d) {
        EXPECT_EQ(ComboText(d, "fcmpStringCombo"), " needle ");
        EXPECT_EQ(Get<QLineEdit>(d, "fcmpFile2Edit")->text(), "");
        // findText compares the whole item by default, so the history holds the word without its
        // blanks while the edit field shows it with them.
        EXPECT_GE(Get<QComboBox>(d, "fcmpStringCombo")->findText("needle"), 0);
        Ok(d);
    });
    EXPECT_EQ(Text(t, "File2"), " needle ");
    // A file mode: the second file, trimmed; a loaded test keeps its boxes even for modes 2 and 3.
    TCustomTest& two = AddTest(21, [&](TRecordView& r) {
        SetS(r, "File1", "/a/x.bin");
        SetS(r, "File2", "/b/y.bin");
        // Mode 3 has its boxes disabled, and CheckSize is set all the same. Loading must not clear
        // the tick as a change of the mode by the user does, or opening and closing the dialog
        // would alter the record.
        Set(r, "AlertMode", 3);
        Set(r, "CheckSize", 1);
    });
    RunEdit(two, [&](TNorvanDlg& d) {
        EXPECT_TRUE(Get<QCheckBox>(d, "fcmpSizeChk")->isChecked());
        EXPECT_FALSE(Get<QCheckBox>(d, "fcmpSizeChk")->isEnabled());
        // The second file's name shares its record field with the string, yet it must not get into
        // the history of strings.
        EXPECT_EQ(Get<QComboBox>(d, "fcmpStringCombo")->findText("/b/y.bin"), -1);
        SetText(d, "fcmpFile2Edit", " /b/z.bin ");
        Ok(d);
    });
    EXPECT_EQ(Text(two, "File2"), "/b/z.bin");
    EXPECT_EQ(Int(two, "CheckSize"), 1);
}

// ---------------------------------------------------------------- file checksum

TEST_F(FileDiskPagesTest, ChecksumButtonComputesTheFilesCrcAsPythonDoes) {
    // The name has a blank in it, so both the quoting for the shell and the taking off of the
    // quotes in the dialog are put to use.
    const std::string path = File("data file.bin");
    {
        // The inner block closes the stream, so that every byte is in the file before Python and
        // the dialog read it. The bytes follow a fixed pattern, so each run gives the same
        // checksum.
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < 300000; ++i) out.put(static_cast<char>(i * 7 % 251));
    }
    // The register after every byte without the final inversion: zlib's CRC-32 inverted.
    const std::string expected = nvtest::RunTool(
        "python3 -c \"import zlib,sys; print(zlib.crc32(open(sys.argv[1],'rb').read()) ^ 0xFFFFFFFF)\" '" + path + "'");
    RunNew(8, [&](TNorvanDlg& d) {
        auto* button = Get<QPushButton>(d, "GetFileCRCBtn");
        // The button is bound to the file name: it is off for an empty field and for one of blanks
        // only, and goes on with the first real name.
        EXPECT_FALSE(button->isEnabled());
        EXPECT_FALSE(Get<QProgressBar>(d, "CRCProgressBar1")->isVisible());
        EXPECT_TRUE(Get<QLineEdit>(d, "FileCRCEdit")->isReadOnly());
        SetText(d, "FilenameEdit2", "   ");
        EXPECT_FALSE(button->isEnabled());
        SetText(d, "FilenameEdit2", QString::fromStdString("\"" + path + "\""));
        EXPECT_TRUE(button->isEnabled());
        Click(d, "GetFileCRCBtn");
        // Calculating also cleans the field: the quotes typed around the path are gone before the
        // file is opened.
        EXPECT_EQ(Get<QLineEdit>(d, "FilenameEdit2")->text().toStdString(), path);
        // Python's print ends its output with a line break and the tool's output is compared as it
        // came, so the same break is added to the field's text.
        EXPECT_EQ(Get<QLineEdit>(d, "FileCRCEdit")->text().toStdString() + "\n", expected);
        EXPECT_FALSE(Get<QProgressBar>(d, "CRCProgressBar1")->isVisible());
        Shot(d, "page_file_crc");
        Ok(d);
    });
    ASSERT_EQ(tests.Count(), 1);
    EXPECT_EQ(std::to_string(Int(*tests.GetTest(0), "CRC")) + "\n", expected);
    EXPECT_EQ(Text(*tests.GetTest(0), "File"), path);
    EXPECT_EQ(tests.GetTest(0)->Title, "data file.bin");
    // A missing file: the reader's message, the field as it was.
    prompt.asked.clear();
    RunNew(8, [&](TNorvanDlg& d) {
        SetText(d, "FilenameEdit2", "/no/such/file");
        Click(d, "GetFileCRCBtn");
        EXPECT_EQ(Get<QLineEdit>(d, "FileCRCEdit")->text(), "");
    });
    // A failed read gives one message and writes nothing into the field, so no number can be taken
    // for a checksum of the file.
    EXPECT_EQ(prompt.asked.size(), 1u);
    // Stored checksums come back as signed decimals and the record keeps them.
    TCustomTest& stored = AddTest(8, [&](TRecordView& r) {
        SetS(r, "File", "/f");
        Set(r, "CRC", -42);
    });
    RunEdit(stored, [&](TNorvanDlg& d) {
        EXPECT_EQ(Get<QLineEdit>(d, "FileCRCEdit")->text(), "-42");
        Ok(d);
    });
    EXPECT_EQ(Int(stored, "CRC"), -42);
}

// With an agent chosen, the checksum is asked of that agent and no file is read here: the path
// belongs to the agent's computer. The reply has the status in its first line and the number in
// the second.
TEST_F(FileDiskPagesTest, ChecksumComesFromTheTestsAgent) {
    nvtest::FakeAgent agent;
    agent.SetReply("TEST-FileCRC", "200 Ok\n-123456\n");
    TOXARec a;
    a.Name = "crc agent";
    a.Address = "127.0.0.1";
    a.Port = agent.Port();
    a.Timeout = 3000;
    AgentsList->Add(a, false);
    RunNew(8, [&](TNorvanDlg& d) {
        // Item 0 of the combo is this computer, so the agent added above is item 1.
        Get<QComboBox>(d, "AgentCombo")->setCurrentIndex(1);
        SetText(d, "FilenameEdit2", "C:\\remote\\file.dat");
        Click(d, "GetFileCRCBtn");
        // The agent's answer comes beside the window.
        EXPECT_TRUE(nvtest::ProcessEventsUntil([&d] { return !PageRequestBusy(d.Page(8)); }, 10000));
        EXPECT_EQ(Get<QLineEdit>(d, "FileCRCEdit")->text(), "-123456");
    });
    EXPECT_TRUE(prompt.asked.empty());
}

// At an agent that never answers, "Calculate CRC" waits beside the window with the button reading
// "Stop"; OK meanwhile stops it first and then checks as always, so the message about the missing CRC
// names the button as it reads again and the dialog stays open; nothing of the request comes later.
TEST_F(FileDiskPagesTest, OkWhileTheAgentIsAskedForTheChecksumStopsTheRequestFirst) {
    nvtest::SilentPeer silent;
    ASSERT_TRUE(silent.Ok());
    TOXARec a;
    a.Name = "silent agent";
    a.Address = "127.0.0.1";
    a.Port = silent.Port();
    a.Timeout = 3000;
    AgentsList->Add(a, false);
    RunNew(8, [&](TNorvanDlg& d) {
        Get<QComboBox>(d, "AgentCombo")->setCurrentIndex(1);
        SetText(d, "HostTitleEd", "crc");
        SetText(d, "FilenameEdit2", "C:\\remote\\file.dat");
        auto* button = Get<QPushButton>(d, "GetFileCRCBtn");
        Click(d, "GetFileCRCBtn");
        // The request must still be running here, or the rest of the step would test the ordinary
        // check of an empty CRC. The ASSERT ends the step if it is not.
        ASSERT_TRUE(PageRequestBusy(d.Page(8)));
        EXPECT_EQ(button->text(), "Stop");
        // Emptying the file name meanwhile leaves the way to stop.
        SetText(d, "FilenameEdit2", "");
        // While idle, an empty name disables the button. During a request the same button is the
        // only "Stop", so the rule for empty names must not apply then.
        EXPECT_TRUE(button->isEnabled());
        SetText(d, "FilenameEdit2", "C:\\remote\\file.dat");
        Ok(d);
        EXPECT_FALSE(PageRequestBusy(d.Page(8)));
        EXPECT_EQ(button->text(), "Calculate CRC");
        EXPECT_TRUE(d.isVisible());
        // The message names "Calculate CRC", so the button's text has to be restored before the
        // check puts the message up.
        EXPECT_EQ(nvtest::Messages(prompt),
                  std::vector<std::string>{"File CRC not specified\r\nTo retrieve CRC value click the \"Calculate CRC\" button"});
        // First the worker must have ended. Then events are processed for a while with a condition
        // that never holds, so that a late answer could still arrive; only after that do the
        // single message and the empty field prove that nothing came.
        EXPECT_TRUE(nvtest::ProcessEventsUntil([] { return ProcessWorkers().Running() == 0; }, 10000));
        nvtest::ProcessEventsUntil([] { return false; }, 300);
        EXPECT_EQ(prompt.asked.size(), 1u);
        EXPECT_EQ(Get<QLineEdit>(d, "FileCRCEdit")->text(), "");
    });
    EXPECT_EQ(tests.Count(), 0);
}

// ---------------------------------------------------------------- drives

// The drive page proposes its title only when the focus leaves it (not before a store).
void LeaveDrivePage(TNorvanDlg& d) {
    // Focus events reach only the active window, hence the activation. The focus must first enter
    // the drive combo so that moving on to the comment counts as leaving it, and the events are
    // processed after each move so that the page reacts in that order.
    d.activateWindow();
    for (const char* name : {"DriveCombo", "CommentEdit"}) {
        d.findChild<QWidget*>(name)->setFocus();
        QApplication::processEvents();
    }
}

// The expected items are built from the probe's own text, not written out, because sizes and names
// of the mounted folders differ from one computer to another.
TEST_F(FileDiskPagesTest, DriveListComesFromTheDrivesSectionAndKeepsTheLetter) {
    SetSettingsFileName("norvan.ini");
    WriteDrives("D=/dev/shm\nF=/proc\n");
    std::vector<std::string> lines;
    {
        // The text has one line per drive, parted by CR LF and with no break after the last, so
        // the remainder is added after the loop. The combo shows two blanks where the text has a
        // tab.
        const std::string text = DrivesInfoText(true, false, true);
        size_t from = 0;
        for (size_t at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2) lines.push_back(text.substr(from, at - from));
        lines.push_back(text.substr(from));
        for (auto& l : lines)
            for (size_t t; (t = l.find('\t')) != std::string::npos;) l.replace(t, 1, "  ");
    }
    ASSERT_EQ(lines.size(), 2u);
    TCustomTest& test = AddTest(3, [&](TRecordView& r) {
        // The stored letter is small while the section has "F", and item 1 must still be chosen:
        // the letters are matched without regard to case.
        SetS(r, "Drive", "f");
        Set(r, "MinFreeSpace", 64);
    });
    RunEdit(test, [&](TNorvanDlg& d) {
        QApplication::processEvents();
        auto* combo = Get<QComboBox>(d, "DriveCombo");
        ASSERT_EQ(combo->count(), 2);
        EXPECT_EQ(combo->itemText(0).toStdString(), lines[0]);
        EXPECT_EQ(combo->itemText(1).toStdString(), lines[1]);
        EXPECT_EQ(combo->currentIndex(), 1);
        Shot(d, "page_drive_space");
        combo->setCurrentIndex(0);
        Ok(d);
    });
    // Only the letter of the chosen item is stored, without the colon, the backslash and the text
    // after it.
    EXPECT_EQ(Text(test, "Drive"), "D");
    // A letter the list lacks gets an item of its own; the proposed title names the drive.
    tests.Clear(true);
    TCustomTest& missing = AddTest(3, [&](TRecordView& r) {
        SetS(r, "Drive", "q");
        Set(r, "MinFreeSpace", 64);
    });
    RunEdit(missing, [&](TNorvanDlg& d) {
        QApplication::processEvents();
        auto* combo = Get<QComboBox>(d, "DriveCombo");
        // Two drives from the section and one item for the stored letter make three. The stored
        // letter keeps its small form in the item and in the record, and only the proposed title
        // has it as a capital.
        EXPECT_EQ(combo->count(), 3);
        EXPECT_EQ(combo->currentText(), "q:\\");
        // The title is emptied because a proposal is made only for an empty one. The focus then
        // has to leave the page before OK, as the page makes its proposal at that moment.
        SetText(d, "HostTitleEd", "");
        LeaveDrivePage(d);
        Ok(d);
    });
    EXPECT_EQ(Text(missing, "Drive"), "q");
    EXPECT_EQ(missing.Title, "Q:\\");
}

TEST_F(FileDiskPagesTest, DriveListFollowsTheAgentAndItsRefusalLeavesTheList) {
    SetSettingsFileName("norvan.ini");
    WriteDrives("D=/dev/shm\n");
    nvtest::FakeAgent agent;
    // The agent sends its whole list in one reply line, with the break between two drives written
    // as %0D%0A. Each tab becomes two blanks in the combo, so the four blanks after FIXED and the
    // tab make six.
    agent.SetReply("GetDriveList", "200 Ok\nC:\\\tFIXED    \t[sys]%0D%0AE:\\\tCDROM    \n");
    nvtest::FakeAgent refusing;
    refusing.SetReply("GetDriveList", "500 no drives here\n");
    // The order of adding fixes the items of the agent combo: 0 is this computer, 1 the agent with
    // drives, 2 the refusing one.
    for (const auto* f : {&agent, &refusing}) {
        TOXARec a;
        a.Name = f == &agent ? "drives" : "refusing";
        a.Address = "127.0.0.1";
        a.Port = f->Port();
        a.Timeout = 3000;
        AgentsList->Add(a, false);
    }
    RunNew(3, [&](TNorvanDlg& d) {
        QApplication::processEvents();
        auto* combo = Get<QComboBox>(d, "DriveCombo");
        // This computer: D only, and the new test starts on it (its first mapped drive, no "A:\\").
        ASSERT_EQ(combo->count(), 1);
        EXPECT_EQ(combo->currentText().left(3), "D:\\");
        // The agent's drives are read beside the window.
        const auto readThrough = [&d] {
            // The busy state is checked right after the choice, which shows that the reading does
            // not block the dialog. Then events are processed until it has ended, as the new items
            // come only with them.
            EXPECT_TRUE(PageListReadBusy(d.Page(3)));
            EXPECT_TRUE(nvtest::ProcessEventsUntil([&d] { return !PageListReadBusy(d.Page(3)); }, 10000));
        };
        Get<QComboBox>(d, "AgentCombo")->setCurrentIndex(1);
        readThrough();
        // The agent has C and E. The chosen D is not among them and gets an item of its own,
        // placed by its letter between the two.
        ASSERT_EQ(combo->count(), 3);
        EXPECT_EQ(combo->itemText(0), "C:\\  FIXED      [sys]");
        EXPECT_EQ(combo->currentText(), "D:\\");  // kept as an item of its own
        EXPECT_EQ(combo->itemText(2), "E:\\  CDROM");  // the reply line comes trimmed
        combo->setCurrentIndex(2);
        Get<QComboBox>(d, "AgentCombo")->setCurrentIndex(2);
        readThrough();
        // After the refusal the three items and the chosen E stay as the first agent left them.
        // Emptying the list before the answer is known would break this.
        EXPECT_EQ(combo->count(), 3);
        EXPECT_EQ(combo->currentText(), "E:\\  CDROM");
        ASSERT_EQ(prompt.asked.size(), 1u);
        // The agent's reply line follows "Error: " as it came, with its status number and its line
        // break.
        EXPECT_EQ(prompt.asked[0].text, "Error: 500 no drives here\n");
        LeaveDrivePage(d);
        Ok(d);
    });
    ASSERT_EQ(tests.Count(), 1);
    EXPECT_EQ(Text(*tests.GetTest(0), "Drive"), "E");
}

// A drive test whose "Test by" is an agent that refuses the drive list: loading it into the editor asks
// the agent nothing while the editor is not shown yet (the showing reads the list), so the opening asks
// once and gives one message, however soon the agent answers.
TEST_F(FileDiskPagesTest, ADriveTestAtARefusingAgentIsReadOnceForItsOpening) {
    SetSettingsFileName("norvan.ini");
    nvtest::FakeAgent refusing;
    refusing.SetReply("GetDriveList", "500 no drives here\n");
    TOXARec a;
    a.Name = "refusing";
    a.Address = "127.0.0.1";
    a.Port = refusing.Port();
    a.Timeout = 3000;
    AgentsList->Add(a, false);
    TCustomTest& test = AddTest(3, [&](TRecordView& r) { SetS(r, "Drive", "d"); });
    // The id is read back from the list's item after Add, and not from the local record, which was
    // filled without one.
    test.AgentId = AgentsList->Item(0)->ID;
    // The dialog is built by hand here, because the test has to look between the loading and the
    // showing.
    TNorvanDlg d(tests, &folders);
    d.LoadTest(test);
    // The condition never holds, so events are processed for the whole time given. A request
    // started by the loading would reach the agent in that time and be counted below.
    nvtest::ProcessEventsUntil([] { return false; }, 1000);
    EXPECT_EQ(refusing.Requests().size(), 0u);
    d.show();
    EXPECT_TRUE(nvtest::ProcessEventsUntil([&] { return !prompt.asked.empty(); }, 10000));
    // After the first message some more time is given, so that a second reading would show up as a
    // second request or a second message.
    nvtest::ProcessEventsUntil([] { return false; }, 1000);
    EXPECT_EQ(refusing.Requests().size(), 1u);
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].text, "Error: 500 no drives here\n");
    // Though the list could not be read, the stored letter still has its item, so the test does
    // not lose its drive.
    EXPECT_EQ(Get<QComboBox>(d, "DriveCombo")->currentText(), "d:\\");
    d.hide();
}

// ---------------------------------------------------------------- count files and text log

TEST_F(FileDiskPagesTest, CountModesShowTheirUnit) {
    RunNew(29, [&](TNorvanDlg& d) {
        auto* mode = Get<QComboBox>(d, "cfCheckCombo");
        auto* value = Get<QSpinBox>(d, "cfNumericEdit");
        auto* unit = Get<QLabel>(d, "Panel7");
        // The starting values of a new test: all files by mask, 60 for the number and 100 for the
        // limit. The number is hidden at first, since the first mode only counts files.
        EXPECT_EQ(ComboText(d, "cfMaskEdit"), "*.*");
        EXPECT_EQ(value->value(), 60);
        EXPECT_EQ(Get<QSpinBox>(d, "cfLimitEdit")->value(), 100);
        EXPECT_FALSE(value->isVisible());
        mode->setCurrentIndex(1);
        EXPECT_TRUE(value->isVisible());
        EXPECT_EQ(unit->text(), "min");
        value->setValue(1500);
        EXPECT_EQ(value->toolTip(), "1500 min = 1 day(s) 01:00");
        Shot(d, "page_count_files");
        mode->setCurrentIndex(3);
        EXPECT_EQ(unit->text(), "bytes");
        // The hint about days belongs to minutes only. It must go away when the same spin box
        // holds bytes, or 1500 bytes would be explained as a day and an hour.
        EXPECT_EQ(value->toolTip(), "");
        mode->setCurrentIndex(5);
        EXPECT_FALSE(value->isVisible());
        EXPECT_FALSE(unit->isVisible());
        mode->setCurrentIndex(4);
        // This is the largest signed 32-bit number. It must be accepted by the spin box and come
        // back from the record uncut.
        value->setValue(2147483647);
        SetText(d, "cfFolderEdit", " /var/spool/in ");
        Ok(d);
    });
    ASSERT_EQ(tests.Count(), 1);
    TCustomTest& t = *tests.GetTest(0);
    EXPECT_EQ(Int(t, "CountValue"), 2147483647);
    EXPECT_EQ(Int(t, "CountMode"), 4);
    EXPECT_EQ(Text(t, "Folder"), "/var/spool/in");
    EXPECT_EQ(Text(t, "Mask"), "*.*");
    EXPECT_EQ(t.Title, "Count Files: in");
}

// The display field only describes the Reply fields of the record and cannot be typed in. The
// button opens a dialog that changes them, and the text is built again from the result.
TEST_F(FileDiskPagesTest, TextLogDisplayIsEditedInItsDialog) {
    TCustomTest& t = AddTest(37, [&](TRecordView& r) {
        SetS(r, "File", "/var/log/app.log");
        SetS(r, "LookFor", "ERROR");
        Set(r, "ReplyMode", 0);
        // ReplyMode 0 gives "found line", filter 1 adds a single word, and ReplyRange1 is its
        // number, hence "found line [3]".
        Set(r, "ReplyFilter", 1);
        Set(r, "ReplyRange1", 3);
    });
    RunEdit(t, [&](TNorvanDlg& d) {
        auto* display = Get<QLineEdit>(d, "tlDisplayEdit");
        EXPECT_EQ(display->text(), "found line [3]");
        EXPECT_FALSE(display->isEnabled());
        Shot(d, "page_text_log");
        // A window opened from inside a step needs a driver of its own.
        nvtest::ModalDriver inner;
        inner.Then([](QWidget* w) {
            auto* form = qobject_cast<TTextLogForm*>(w);
            EXPECT_NE(form, nullptr);
            // A window of another kind is closed at once after the failure has been noted. Left
            // open, it would hold its modal loop and the test would not go on.
            if (!form) return static_cast<QDialog*>(w)->reject();
            EXPECT_EQ(form->Word()->value(), 3);
            // The button's id in the group is the value stored in ReplyFilter: 3 stands for a
            // range, which turns the text into "[2..5]".
            form->Filter()->button(3)->click();
            form->FirstWord()->setValue(2);
            form->LastWord()->setValue(5);
            form->accept();
        });
        Click(d, "tlDisplayBtn");
        EXPECT_TRUE(inner.Done());
        EXPECT_EQ(display->text(), "found line [2..5]");
        // Leaving the file field takes the quotes off.
        auto* file = Get<QLineEdit>(d, "tlFileEdit");
        file->setText(" \"/var/log/other.log\" ");
        // Setting the text from code does not send editingFinished, so the signal is sent by hand
        // to stand for leaving the field.
        Q_EMIT file->editingFinished();
        EXPECT_EQ(file->text(), "/var/log/other.log");
        Ok(d);
    });
    EXPECT_EQ(Int(t, "ReplyFilter"), 3);
    // ReplyRange1 served as the word number 3 before and is the first word of the range now;
    // ReplyRange2 is its last word.
    EXPECT_EQ(Int(t, "ReplyRange1"), 2);
    EXPECT_EQ(Int(t, "ReplyRange2"), 5);
    EXPECT_EQ(Text(t, "File"), "/var/log/other.log");
    // A new test warns of the last new event; its display is edited in the new test itself.
    tests.Clear(true);
    RunNew(37, [&](TNorvanDlg& d) {
        EXPECT_EQ(ComboText(d, "tlReportChk"), "last new event");
        EXPECT_EQ(ComboText(d, "tlLookModeCombo"), "string");
        EXPECT_EQ(Get<QLineEdit>(d, "tlDisplayEdit")->text(), "found line");
        nvtest::ModalDriver inner;
        inner.Then([](QWidget* w) {
            auto* form = qobject_cast<TTextLogForm*>(w);
            EXPECT_NE(form, nullptr);
            if (!form) return static_cast<QDialog*>(w)->reject();
            // Mode 2 shows the file's size, so the text has no word range at all. The change must
            // survive until OK although the new test is not in the list yet.
            form->Mode()->button(2)->click();
            form->accept();
        });
        Click(d, "tlDisplayBtn");
        EXPECT_TRUE(inner.Done());
        EXPECT_EQ(Get<QLineEdit>(d, "tlDisplayEdit")->text(), "file size");
        SetText(d, "tlFileEdit", "/var/log/new.log");
        SetText(d, "tlLookForCombo", "x");
        Ok(d);
    });
    ASSERT_EQ(tests.Count(), 1);
    EXPECT_EQ(Int(*tests.GetTest(0), "ReplyMode"), 2);
    EXPECT_EQ(Int(*tests.GetTest(0), "AlertMode"), 1);
}

// ---------------------------------------------------------------- choosers

TEST_F(FileDiskPagesTest, ChoosersFillTheirFields) {
    const std::string folder = File("reports");
    // The folder has to exist before the file is written, as a stream does not create folders.
    std::filesystem::create_directories(folder);
    const std::string file = File("reports/day.csv");
    std::ofstream(file) << "x";
    struct Case {
        int method;
        const char* button;
        const char* field;
        std::string start, chosen;
        QFileDialog::FileMode mode;
    };
    // The rows start from a filled folder, an empty name and a filled name, so the chooser is
    // opened both with and without a place to start from. The mode tells whether it offers folders
    // or existing files.
    for (const Case& c : {Case{4, "DirectoryEdit1Btn", "DirectoryEdit1", folder, folder, QFileDialog::Directory},
                          Case{5, "FilenameEdit1Btn", "FilenameEdit1", "", file, QFileDialog::ExistingFile},
                          Case{8, "FilenameEdit2Btn", "FilenameEdit2", file, file, QFileDialog::ExistingFile}}) {
        SCOPED_TRACE(c.button);
        RunNew(c.method, [&](TNorvanDlg& d) {
            SetText(d, c.field, QString::fromStdString(c.start));
            nvtest::ModalDriver inner;
            inner.Then([&](QWidget* w) {
                auto* dialog = qobject_cast<QFileDialog*>(w);
                EXPECT_NE(dialog, nullptr);
                if (!dialog) return static_cast<QDialog*>(w)->reject();
                EXPECT_EQ(dialog->fileMode(), c.mode);
                dialog->selectFile(QString::fromStdString(c.chosen));
                // QFileDialog has its accept protected, while QDialog's is public; the call
                // through the base still runs the file dialog's own version.
                static_cast<QDialog*>(dialog)->accept();
            });
            Click(d, c.button);
            EXPECT_TRUE(inner.Done());
            EXPECT_EQ(Get<QLineEdit>(d, c.field)->text().toStdString(), c.chosen);
            // Cancel keeps the field.
            inner.Then([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
            // The second opening is cancelled. The field must keep the path of the first choice
            // and not be emptied.
            Click(d, c.button);
            EXPECT_EQ(Get<QLineEdit>(d, c.field)->text().toStdString(), c.chosen);
        });
    }
}

// ---------------------------------------------------------------- proposals

TEST_F(FileDiskPagesTest, ProposedTitlesAndComments) {
    struct Case {
        int method;
        std::function<void(TNorvanDlg&)> set;
        std::string title, comment;
    };
    // The returned function copies the two pointers, not references to the parameters, because it
    // is called long after line has returned. The texts are literals and live as long as the
    // program.
    const auto line = [](const char* n, const char* t) { return [n, t](TNorvanDlg& d) { SetText(d, n, t); }; };
    // No row sets a title or a comment, so both come from the proposals made by the time of OK.
    // The drive page is not in the table, because its proposal waits for the focus to leave.
    const std::vector<Case> cases = {
        {4, line("DirectoryEdit1", "/srv/reports"), "reports", "/srv/reports"},
        {5, line("FilenameEdit1", "C:\\data\\flag.txt"), "flag.txt", "C:\\data\\flag.txt"},
        {8,
         [](TNorvanDlg& d) {
             SetText(d, "FilenameEdit2", "/opt/bin/app");
             // The field is read-only for the user and is filled from code here, since without a
             // checksum the check would keep the dialog open.
             SetText(d, "FileCRCEdit", "7");
         },
         "app", "/opt/bin/app"},
        {10, line("UNCcombo", "\\\\files\\public"), "public", "\\\\files\\public"},
        {21,
         [](TNorvanDlg& d) {
             SetText(d, "fcmpFile1Edit", "/a/one.txt");
             SetText(d, "fcmpFile2Edit", "C:two.txt");
             Find<QCheckBox>(d, "fcmpTimeChk")->setChecked(true);
         },
         "compare \"one.txt\" & \"two.txt\"", "alert when files are different (\"one.txt\" & \"two.txt\")"},
        {29, line("cfFolderEdit", "/var/incoming"), "Count Files: incoming", "/var/incoming"},
        {37,
         [](TNorvanDlg& d) {
             SetText(d, "tlFileEdit", "/var/log/syslog");
             SetText(d, "tlLookForCombo", "fail");
         },
         "TextLog: syslog", "TextLog: /var/log/syslog"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        tests.Clear(true);
        RunNew(c.method, [&](TNorvanDlg& d) {
            c.set(d);
            Ok(d);
        });
        ASSERT_EQ(tests.Count(), 1);
        EXPECT_EQ(tests.GetTest(0)->Title, c.title);
        // The proposals follow the text of the field and not the stored record: the UNC comment
        // has no closing backslash, though the record gets one.
        EXPECT_EQ(tests.GetTest(0)->Comment, c.comment);
    }
}

// ---------------------------------------------------------------- shots of every page

TEST_F(FileDiskPagesTest, EveryPageIsDrawn) {
    const std::map<int, const char*> pages = {{3, "page_3_drive"},      {4, "page_4_folder_size"}, {5, "page_5_file_exists"},
                                              {8, "page_8_file_crc"},   {10, "page_10_unc"},       {21, "page_21_compare"},
                                              {29, "page_29_count"},    {37, "page_37_text_log"}};
    for (const auto& [method, name] : pages) {
        // The names are captured anew because a structured binding cannot be captured by a lambda
        // before C++20.
        RunNew(method, [&, name = name, method = method](TNorvanDlg& d) {
            QApplication::processEvents();
            EXPECT_EQ(d.SelectedMethod(), method);
            EXPECT_TRUE(d.Page(method).Page()->isVisible());
            Shot(d, name);
        });
    }
}

// ---------------------------------------------------------------- the share browser

class UncBrowse : public FileDiskPagesTest {
protected:
    // One server is started for the whole suite, as starting it for each test would be slow. Where
    // Samba cannot be used the pointer stays null, and SetUp skips each test before it is needed.
    static void SetUpTestSuite() {
        if (!nvtest::SambaServer::Unavailable().empty()) return;
        server_ = new nvtest::SambaServer();
        server_->File("logs/a.log", "a");
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        FileDiskPagesTest::SetUp();
        // The skip returns from SetUp before the null check, so a computer without Samba reports a
        // skipped test and not a failed one. TearDown still runs after a skip.
        if (const auto why = nvtest::SambaServer::Unavailable(); !why.empty()) GTEST_SKIP() << why;
        ASSERT_NE(server_, nullptr);
        // The browser reads the share without asking for a user, so the connection with the
        // server's user and password is made before the dialog opens.
        ConnectNetResource(server_->SharePath(), server_->User(), server_->Password());
    }
    void TearDown() override {
        // The connection is held outside the fixture and would otherwise last into the next test,
        // so it is dropped before the base cleans up.
        ForgetNetResources();
        FileDiskPagesTest::TearDown();
    }
    static nvtest::SambaServer* server_;
};

nvtest::SambaServer* UncBrowse::server_ = nullptr;

TEST_F(UncBrowse, BrowserPutsTheChosenShareFolderIntoTheField) {
    const std::string logs = server_->SharePath() + "\\logs";
    RunNew(10, [&](TNorvanDlg& d) {
        nvtest::ModalDriver inner;
        inner.Then([&](QWidget* w) {
            auto* browser = qobject_cast<TNetworkBrowser*>(w);
            EXPECT_NE(browser, nullptr);
            if (!browser) return static_cast<QDialog*>(w)->reject();
            EXPECT_EQ(w->windowTitle(), "Select Folder");
            EXPECT_EQ(w->findChild<QLabel*>("StatusLabel")->text(), "Plase select folder");
            // The browser opened at the field's share, read after it showed; a folder of it is chosen.
            nvtest::ProcessEventsUntil([&] { return browser->ChosenPath() == server_->SharePath(); }, 30000);
            // The wait above gives no failure of its own when its time runs out; this comparison
            // does, and prints the path reached.
            EXPECT_EQ(browser->ChosenPath(), server_->SharePath());
            // Selecting returns before the chosen path has changed, so the new path is waited for
            // as well, and only then is the browser accepted.
            EXPECT_TRUE(browser->SelectPath(logs));
            nvtest::ProcessEventsUntil([&] { return browser->ChosenPath() == logs; }, 30000);
            EXPECT_EQ(browser->ChosenPath(), logs);
            nvtest::SaveShot(*w, "page_unc_browser");
            browser->accept();
        });
        // The share is typed before the click, because the browser opens at the place the field
        // names.
        SetText(d, "UNCcombo", QString::fromStdString(server_->SharePath()));
        Click(d, "UNCBrowseBtn");
        EXPECT_EQ(ComboText(d, "UNCcombo"), logs);
        // Cancel leaves the field.
        inner.Then([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
        Click(d, "UNCBrowseBtn");
        EXPECT_TRUE(inner.Done());
        EXPECT_EQ(ComboText(d, "UNCcombo"), logs);
        Ok(d);
    });
    ASSERT_EQ(tests.Count(), 1);
    // The browser puts the folder into the field without a closing backslash. It is added when the
    // page is stored, and the title is the last name of the path.
    EXPECT_EQ(Text(*tests.GetTest(0), "UNC"), logs + "\\");
    EXPECT_EQ(tests.GetTest(0)->Title, "logs");
}

}  // namespace
