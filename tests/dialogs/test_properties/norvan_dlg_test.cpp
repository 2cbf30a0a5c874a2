// The test properties dialog driven as a user would on the offscreen platform: OK without a change
// and each control changed once against the records Python built, the new-test flows with AddBtn and
// address ranges, edits with Apply, Next and a vanished test, the checks as a table, the interval
// arithmetic, the rename warning, masters, the remembered layout, and the page table itself.
#include "dialogs/test_properties/norvan_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QGroupBox>
#include <QToolButton>
#include <QTreeWidget>
#include <map>
#include <set>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>

#include "core/base/datetime.h"
#include "core/base/product_basics.h"
#include "core/lists/agent_list.h"
#include "engine/actions/action_kinds.h"
#include "engine/actions/actions_list.h"
#include "engine/actions/actions_profile.h"
#include "tests/dialogs/test_properties/test_dialog_fixture.h"

#include <QDesktopServices>
#include <QUrl>

// Records the addresses the desktop was asked to open.
class RelatedUrlRecorder : public QObject {
    Q_OBJECT
public:
    // Holds each address in QUrl::toString() form, in call order, so one comparison with a
    // QStringList checks the texts and the number of calls together.
    QStringList opened;
public Q_SLOTS:
    // Has to be a slot taking a QUrl: QDesktopServices::setUrlHandler finds it by its name,
    // "Open", through the meta-object. Renaming it without changing that string breaks the
    // connection at run time, not at compile time. The Q_OBJECT here is also why the .moc is
    // included at the end.
    void Open(const QUrl& url) { opened << url.toString(); }
};

using namespace nv;
using namespace nv::dialogs;
using nvtest::Messages;

namespace {

// Gives the tests below their shared state: tests (the list), prompt (questions asked, answers to
// give), targets and monitoring. GoogleTest builds a fresh fixture for each TEST_F but not for
// each turn of a loop inside one, so the loops over cases clear tests and prompt themselves.
class NorvanDlgTest : public nvtest::TestDialogTest {};

// Turns a stored interval into "HH:MM:SS" text, so expectations can be written as clock times.
// Milliseconds are decoded but dropped; two intervals that differ by less than a second can
// therefore give the same text.
std::string TimeOf(double t) {
    int h = 0, m = 0, s = 0, ms = 0;
    DecodeTime(t, h, m, s, ms);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, m, s);
    return buf;
}

// Every row of every page names a field of its method's record; controls, checks and key fields name
// controls of the page.
TEST_F(NorvanDlgTest, PageTableRowsNameFieldsOfTheirMethodsRecord) {
    for (int m = 0; m < kTestMethodCount; ++m) {
        SCOPED_TRACE("method " + std::to_string(m));
        const TPageDesc& page = PageDesc(m);
        EXPECT_EQ(page.Method, m);
        auto test = CreateTestByMethod(m);
        const TRecordView record = test->Params();
        // Collects the names a page may refer to: the control of each row plus the row's extra
        // object names. The checks and key controls further down are looked up here, so this set
        // must be filled by the whole row loop first.
        std::set<std::string> controls;
        for (const TPageRow& row : page.Rows) {
            // A row without a field is a button; it still counts as a control that checks can
            // focus.
            if (row.Field) {
                // IndexOf gives a negative number for an unknown name; 0 is the first field and
                // therefore valid.
                EXPECT_GE(record.Desc().IndexOf(row.Field), 0) << row.Field;
            }
            // insert().second is false when the name is already in the set, so this also fails for
            // a control used by two rows or already listed among an earlier row's object names.
            EXPECT_TRUE(controls.insert(row.Control).second) << row.Control;
            for (const char* n : row.ObjectNames) controls.insert(n);
        }
        for (const TPageCheck& c : page.Checks) EXPECT_TRUE(controls.count(c.Focus)) << c.Focus;
        for (const char* k : page.KeyControls) EXPECT_TRUE(controls.count(k)) << k;
        for (const THistoryFeed& h : page.History) EXPECT_GE(record.Desc().IndexOf(h.Field), 0) << h.Field;
        // A null RangeField marks a page that takes no address range, so there is no name to look
        // up.
        if (page.RangeField) {
            EXPECT_GE(record.Desc().IndexOf(page.RangeField), 0);
        }
    }
    EXPECT_EQ(PageDesc(0).Rows.size(), 6u);
    // An id past the table has to throw instead of handing back some page; 37 is the highest
    // method id these tests use elsewhere.
    EXPECT_THROW(PageDesc(38), std::exception);
    // The methods without a status of their own keep "Treat Unknown status as Bad" disabled.
    for (int m : {2, 5, 9, 11, 12, 13, 14, 15}) EXPECT_FALSE(PageDesc(m).UnknownIsBadEnabled) << m;
    EXPECT_TRUE(PageDesc(0).UnknownIsBadEnabled);
}

// Opens the dialog on each record built by Python and presses OK at once. Any control that cannot
// show a stored value exactly, or rounds or reformats it on the way back, shows up as a byte
// difference.
TEST_F(NorvanDlgTest, OkWithoutChangeLeavesTheRecordByteForByte) {
    const auto recs = nvtest::DialogRecords();
    // Without this an empty or nearly empty fixture would let the loop below pass with nothing
    // tested.
    ASSERT_GE(recs.size(), 2u);
    for (const auto& r : recs) {
        SCOPED_TRACE("method " + std::to_string(r.Method));
        TCustomTest& test = AddFixtureTest(r.Method, "fixture " + std::to_string(r.Method));
        // The test must match the Python bytes before the dialog opens; otherwise a difference
        // after OK could come from the fixture and not from the dialog. ASSERT stops here for that
        // reason.
        ASSERT_EQ(nvtest::RecordBytes(test), r.Bytes);
        // Copied out now, because the dialog stores into this same test object and the old value
        // would be gone afterwards.
        const double interval = test.Interval;
        RunEdit(test, [&](TNorvanDlg& d) {
            EXPECT_TRUE(d.EditMode());
            EXPECT_EQ(d.SelectedMethod(), r.Method);
            // A test being edited keeps its method, so the chooser is shown but cannot be used.
            EXPECT_FALSE(Find<QComboBox>(d, "TestMethodRadio")->isEnabled());
            EXPECT_EQ(Find<QPushButton>(d, "AddBtn")->text(), "&Apply");
            Ok(d);
            EXPECT_FALSE(d.isVisible());
        });
        // The streamed text is evaluated only when the expectation fails, which means that
        // something was asked, so front() is not reached for an empty list.
        EXPECT_TRUE(prompt.asked.empty()) << Messages(prompt).front();
        EXPECT_EQ(nvtest::RecordBytes(test), r.Bytes);
        EXPECT_EQ(test.Title, "fixture " + std::to_string(r.Method));
        EXPECT_DOUBLE_EQ(test.Interval, interval);
    }
}

// Each row's control changed once (a value inside its range, another item, the other state) changes
// that field and no other.
TEST_F(NorvanDlgTest, EachControlChangedOnceChangesOnlyItsField) {
    // Each row gets a new test and a new dialog, so a change made for one control cannot hide or
    // cause a difference seen for the next.
    for (const auto& r : nvtest::DialogRecords()) {
        for (const TPageRow& row : PageDesc(r.Method).Rows) {
            if (!row.Field) continue;  // buttons hold no field
            SCOPED_TRACE(std::string(row.Control));
            TCustomTest& test = AddFixtureTest(r.Method, std::string("change ") + row.Control);
            // The state to compare with; it must be cloned before the dialog runs, since OK writes
            // into test itself.
            auto before = test.Clone(true);
            RunEdit(test, [&](TNorvanDlg& d) {
                nvtest::ChangeRowOnce(d, r.Method, row);
                Ok(d);
                EXPECT_FALSE(d.isVisible());
            });
            TRecordView now = test.Params();
            const TRecordView was = before->Params();
            for (size_t f = 0; f < now.Count(); ++f) {
                const TFieldDesc& fd = now.Field(f);
                if (fd.Kind == TFieldKind::VersionGate) continue;
                // The conditional operator binds more loosely than ||, so the whole chain of kinds
                // is the condition: text kinds are compared with GetText, the others with GetInt.
                const bool same = fd.Kind == TFieldKind::String || fd.Kind == TFieldKind::Reserved ||
                                          fd.Kind == TFieldKind::ReservedString
                                      ? now.GetText(f) == was.GetText(f)
                                      : now.GetInt(f) == was.GetInt(f);
                // The CPU page names a remote computer the way its OS wants it.
                const bool coupled = std::string(row.Control) == "cpuOSCombo" && std::string(fd.Name) == "Computer";
                // Works in both directions: the row's own field must differ, and every other
                // compared field must be equal. For cpuOSCombo the Computer field must differ as
                // well, so a dialog that stopped rewriting the computer name would fail here too.
                EXPECT_EQ(same, std::string(fd.Name) != row.Field && !coupled) << fd.Name;
            }
        }
    }
}

// The method chooser words each method for the operator (item index = method id); picking an item
// makes a test of that method.
TEST_F(NorvanDlgTest, MethodChooserOffersEachMethodByItsChooserWording) {
    // A sample of the wordings, not the whole list; the number of items is checked separately
    // against kTestMethodCount.
    const std::map<int, QString> items = {
        {0, "Ping"},
        {1, "TCP connection"},
        {3, "Drive Free Space"},
        {6, "by External program"},
        {7, "by plug-in (DLL name)"},
        {16, "check process (for Windows NT/2000/XP only)"},
        {19, "NT Event Log"},
        {34, "NTP test"},
        {35, "RADIUS (Remote Authentication Dial In User Service) test"},
        {36, "HTTP (Hyper Text Transfer Protocol) test"},
        {37, "Text Log test"},
    };
    RunNew(0, [&](TNorvanDlg& d) {
        auto* chooser = Find<QComboBox>(d, "TestMethodRadio");
        // A fatal assertion returns from the function it stands in, here the lambda. The dialog
        // callback ends, while code after RunNew still runs.
        ASSERT_EQ(chooser->count(), kTestMethodCount);
        for (const auto& [method, text] : items) EXPECT_EQ(chooser->itemText(method), text) << method;
        // Picked by its text and not by number, so the expectation of 36 on the next line also
        // proves that the item's position is the method id.
        chooser->setCurrentIndex(chooser->findText("HTTP (Hyper Text Transfer Protocol) test"));
        EXPECT_EQ(d.SelectedMethod(), 36);
    });
}

// Runs the new-test dialog with different numbers of "&New test" presses, closed by OK or left
// open for the run to cancel. The result is checked twice: in the list in memory and in what is
// saved from it.
TEST_F(NorvanDlgTest, NewTestFlowsAddTestsThroughTheList) {
    struct Case {
        const char* name;
        int presses;
        bool ok;
        int expected;
    };
    // Each press adds a test at once, and OK adds one more from what is in the fields. So "two
    // then ok" gives 2 + 1 = 3, while "three then cancel" keeps its 3 and drops the text typed
    // after the last press.
    for (const Case& c : {Case{"cancel", 0, false, 0}, Case{"three then cancel", 3, false, 3},
                          Case{"two then ok", 2, true, 3}, Case{"ok", 0, true, 1}}) {
        SCOPED_TRACE(c.name);
        tests.Clear(true);
        // The dialog class keeps state from one run to the next, the template among it. Without
        // this call a case would start from what the previous case left behind.
        TNorvanDlg::ForgetRunState();
        // Declared outside the callback because it is compared after the dialog has closed.
        std::unique_ptr<TCustomTest> templateBefore;
        RunNew(0, [&](TNorvanDlg& d) {
            EXPECT_FALSE(d.EditMode());
            EXPECT_EQ(d.windowTitle(), "Test properties");
            EXPECT_FALSE(Find<QPushButton>(d, "PrevTestBtn")->isEnabled());
            EXPECT_EQ(Find<QPushButton>(d, "AddBtn")->text(), "&New test");
            // Fatal because the next line dereferences the template. It is checked inside the
            // callback, as the run state was forgotten just before and the open dialog is expected
            // to have made a new one.
            ASSERT_NE(TNorvanDlg::Template(), nullptr);
            // A clone, not the pointer: the template itself may change while the dialog is used,
            // and comparing it with itself would prove nothing.
            templateBefore = TNorvanDlg::Template()->Clone(true);
            // Each round types a host only. Title and host must both be empty after the press; a
            // title left over from the round before would give the next test the wrong name.
            for (int i = 0; i < c.presses; ++i) {
                SetText(d, "PingHostEd", QString("host%1.example").arg(i));
                Click(d, "AddBtn");
                EXPECT_EQ(Find<QComboBox>(d, "HostTitleEd")->currentText(), "");
                EXPECT_EQ(Find<QComboBox>(d, "PingHostEd")->currentText(), "");
            }
            // With no press nothing has been added yet, so there is no count to expect in the
            // label.
            if (c.presses) {
                EXPECT_EQ(Find<QLabel>(d, "WarnMemo")->text(), QString("Added %1 tests").arg(c.presses));
            }
            // Typed in every case. After a cancel it must not turn up in the list; after OK it is
            // the last test.
            SetText(d, "PingHostEd", "last.example");
            if (c.ok) Ok(d);
        });
        // Fatal, since the loops below index the list by these counts.
        ASSERT_EQ(tests.Count(), c.expected);
        for (int i = 0; i < c.presses; ++i) {
            // Rec belongs to the ping test class, so the cast is needed to reach the host; a null
            // result would mean that a test of another method was added.
            auto* t = dynamic_cast<TPingTest*>(tests.GetTest(i));
            ASSERT_NE(t, nullptr);
            // The default title is the host; the template's schedule came along.
            EXPECT_EQ(t->Title, "host" + std::to_string(i) + ".example");
            EXPECT_EQ(t->Rec.Host, t->Title);
            EXPECT_EQ(TimeOf(t->Interval), "00:10:00");
            EXPECT_TRUE(t->UnknownIsBad);
            EXPECT_EQ(t->FolderId, 0);
        }
        if (c.ok) {
            EXPECT_EQ(tests.GetTest(tests.Count() - 1)->Title, "last.example");
        }
        // What was typed, as the saved list holds it for another reader.
        const std::vector<nvtest::TNvlTest> saved = SavedTests();
        ASSERT_EQ(saved.size(), static_cast<size_t>(c.expected));
        for (size_t i = 0; i < saved.size(); ++i) {
            // The first presses entries carry the numbered hosts and the one after them is the
            // test OK added. For "two then ok", saved[0] and saved[1] are host0.example and
            // host1.example, and saved[2] is last.example.
            const std::string host =
                static_cast<int>(i) < c.presses ? "host" + std::to_string(i) + ".example" : "last.example";
            EXPECT_EQ(saved[i].Common.at("Method"), "0");
            EXPECT_EQ(saved[i].Common.at("Title"), host);
            EXPECT_EQ(saved[i].Params.at("Host"), host);
            EXPECT_EQ(SavedTime(saved[i].Common.at("Interval")), "00:10:00");
            EXPECT_EQ(saved[i].Common.at("UnknownIsBad"), "1");
            EXPECT_EQ(saved[i].Common.at("FolderId"), "0");
        }
        // Limited to the plain cancel: in the other cases tests were added, and this check makes
        // no claim about the template after that.
        if (!c.ok && c.presses == 0) {
            // Cancel leaves the template as it was.
            EXPECT_DOUBLE_EQ(TNorvanDlg::Template()->Interval, templateBefore->Interval);
            EXPECT_EQ(TNorvanDlg::Template()->SyncCounters, templateBefore->SyncCounters);
        }
    }
}

// After "&New test" the page's key field is emptied and focused for the next test; pages whose fields
// stay for the next test only move the focus.
TEST_F(NorvanDlgTest, NewTestEmptiesThePagesKeyFieldAndFocusesIt) {
    // For each page, fills the fields, presses "&New test" once and looks at three things: which
    // field was emptied, which kept its text and where the focus went. The fields set are chosen
    // so that the page's own checks let the test be added.
    struct Case {
        int method;
        std::function<void(TNorvanDlg&)> fill;
        const char* focus;
        const char* emptied;  // nullptr: the field keeps its text
        // nullptr: no field is checked for keeping its text.
        const char* kept;
    };
    // Makes a fill step for pages that need one field. The closure captures the two pointers by
    // value; they point to string literals, which live as long as the program, so the steps can be
    // kept in the table.
    const auto text = [](const char* name, const char* value) {
        return [name, value](TNorvanDlg& d) { SetText(d, name, value); };
    };
    const std::vector<Case> cases = {
        {10, text("UNCcombo", "\\\\srv\\share"), "UNCcombo", "UNCcombo", nullptr},
        {16, text("prCompCombo", "\\\\pc1"), "prCompCombo", "prCompCombo", nullptr},
        {17, text("srvCompCombo", "\\\\pc1"), "srvCompCombo", "srvCompCombo", nullptr},
        {18, text("snmpCompCombo", "192.0.2.7"), "snmpCompCombo", "snmpCompCombo", nullptr},
        {26,
         [](TNorvanDlg& d) {
             SetText(d, "dnsServerEdit", "192.0.2.53");
             SetText(d, "dnsQueryEdit", "www.example");
         },
         "dnsServerEdit", "dnsServerEdit", "dnsQueryEdit"},
        {28, text("traceHost", "192.0.2.9"), "traceHost", "traceHost", nullptr},
        {3, [](TNorvanDlg&) {}, "DriveCombo", nullptr, nullptr},
        {20, text("cpuCompCombo", "\\\\pc2"), "cpuCompCombo", nullptr, "cpuCompCombo"},
        {21,
         [](TNorvanDlg& d) {
             SetText(d, "fcmpFile1Edit", "/tmp/a");
             SetText(d, "fcmpFile2Edit", "/tmp/b");
             Find<QCheckBox>(d, "fcmpTimeChk")->setChecked(true);
         },
         "fcmpConditionCombo", nullptr, "fcmpFile1Edit"},
        {22, text("odbcSourceCombo", "inventory"), "odbcSourceCombo", nullptr, "odbcSourceCombo"},
        {19,
         [](TNorvanDlg& d) {
             SetText(d, "LogCompCombo", "\\\\pc3");
             SetText(d, "LogFilesCombo", "System");
         },
         "LogCompCombo", nullptr, "LogCompCombo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("method " + std::to_string(c.method));
        tests.Clear(true);
        prompt.asked.clear();
        RunNew(c.method, [&](TNorvanDlg& d) {
            c.fill(d);
            // A title is given so that the missing-name check cannot stop the press, whatever
            // title the page would propose.
            SetText(d, "HostTitleEd", "first");
            if (c.method == 19) Click(d, "ShowLogEventBtn");  // another group shown while the test is set up
            d.activateWindow();
            Click(d, "AddBtn");
            // A question here means that the test was refused, and the field and focus checks
            // below would then fail for a misleading reason.
            ASSERT_TRUE(prompt.asked.empty()) << prompt.asked.front().text;
            if (c.emptied) {
                // The named control is either a combo box or a line edit. findChild matches type
                // and name, so the lookup for the other type gives nullptr and the one that was
                // found is read.
                const auto* combo = d.findChild<QComboBox*>(c.emptied);
                const auto* line = d.findChild<QLineEdit*>(c.emptied);
                EXPECT_EQ(combo ? combo->currentText() : line->text(), "") << c.emptied;
            }
            if (c.kept) {
                const auto* combo = d.findChild<QComboBox*>(c.kept);
                const auto* line = d.findChild<QLineEdit*>(c.kept);
                EXPECT_NE(combo ? combo->currentText() : line->text(), "") << c.kept;
            }
            // The focus usually sits in the inner line edit of an editable combo or spin box. That
            // widget has no name or one starting with "qt_", so the loop climbs to the first
            // parent with a name of its own.
            QWidget* f = d.focusWidget();
            while (f && (f->objectName().isEmpty() || f->objectName().startsWith("qt_"))) f = f->parentWidget();
            EXPECT_EQ(f ? f->objectName().toStdString() : "", c.focus);
            // The event group was shown before the press, which hides the source group. The page
            // must switch back, or the focus would go to a control the user cannot see.
            if (c.method == 19) {
                EXPECT_TRUE(Find<QPushButton>(d, "ShowLogSourceBtn")->isChecked());
                EXPECT_TRUE(Find<QWidget>(d, "LogCompCombo")->isVisible());
            }
        });
        // One press and no OK, so exactly one test; closing the dialog adds nothing more.
        EXPECT_EQ(tests.Count(), 1);
    }
    // A new dialog starts with the form's own computer, not with an emptied field.
    RunNew(16, [&](TNorvanDlg& d) {
        EXPECT_EQ(Find<QComboBox>(d, "prCompCombo")->currentText(), "<local computer>");
        // The ping host is looked up while the page of method 16 is chosen, so the other pages'
        // controls exist in the dialog as well and have starting values of their own.
        EXPECT_EQ(Find<QComboBox>(d, "PingHostEd")->currentText(), "");
    });
}

// Leaving the method page for another control proposes the title from the page; the drive page
// proposes its drive only then, not before a store.
TEST_F(NorvanDlgTest, LeavingTheMethodPageProposesTheTitle) {
    // Moves the focus and lets the resulting events run, since the title is proposed when the
    // focus leaves the page and not when the text is typed.
    const auto focus = [](TNorvanDlg& d, const char* name) {
        Find<QWidget>(d, name)->setFocus();
        QApplication::processEvents();
    };
    RunNew(0, [&](TNorvanDlg& d) {
        // Qt sends focus events only within the active window. Without activation and the event
        // loop turn after it, the moves below could go unnoticed by the dialog.
        d.activateWindow();
        QApplication::processEvents();
        focus(d, "PingHostEd");
        SetText(d, "PingHostEd", "gateway.example");
        focus(d, "pingSizeEdit");  // inside the page: nothing yet
        EXPECT_EQ(Find<QComboBox>(d, "HostTitleEd")->currentText(), "");
        // The comment lies outside the method page, so this is the move that proposes the title;
        // the one to pingSizeEdit stayed inside the page.
        focus(d, "CommentEdit");
        EXPECT_EQ(Find<QComboBox>(d, "HostTitleEd")->currentText(), "gateway.example");
        // A title of the user's own is never replaced.
        SetText(d, "HostTitleEd", "mine");
        focus(d, "PingHostEd");
        SetText(d, "PingHostEd", "other.example");
        focus(d, "CommentEdit");
        EXPECT_EQ(Find<QComboBox>(d, "HostTitleEd")->currentText(), "mine");
    });
    tests.Clear(true);
    prompt.asked.clear();
    RunNew(3, [&](TNorvanDlg& d) {
        d.activateWindow();
        QApplication::processEvents();
        // Pressed before the focus has left the page, so no title has been proposed yet and the
        // missing name is reported although a drive is already chosen.
        Ok(d);
        ASSERT_EQ(prompt.asked.size(), 1u);
        EXPECT_EQ(prompt.asked[0].text, "Please, specify a test name");
        focus(d, "DriveCombo");
        focus(d, "CommentEdit");
        const QString title = Find<QComboBox>(d, "HostTitleEd")->currentText();
        // The drive letter depends on the machine, so only the shape is checked: three characters
        // such as "C:\".
        EXPECT_TRUE(title.size() == 3 && title.endsWith(":\\")) << title.toStdString();
        Ok(d);
        EXPECT_FALSE(d.isVisible());
    });
    ASSERT_EQ(tests.Count(), 1);
    // Skips the drive letter: "C:\" gives ":\".
    EXPECT_EQ(tests.GetTest(0)->Title.substr(1), ":\\");
}

// The histories offer the list's values, the newest test's first; the title and host histories
// (among the seven name lists) come sorted.
TEST_F(NorvanDlgTest, HistoriesSortTheNameListsOnly) {
    // Added neither in sorted nor in reverse order, so that sorted (alpha, beta, gamma) and newest
    // first (gamma leading) give different lists and cannot be mistaken for each other.
    for (const char* name : {"beta", "alpha", "gamma"}) {
        TCustomTest& t = AddFixtureTest(0, name);
        dynamic_cast<TPingTest&>(t).Rec.Host = std::string(name) + ".example";
        // The expression history is the one checked here that stays unsorted; the percent signs
        // are part of the stored text.
        t.DpExpression = std::string("%") + name + "%";
    }
    RunNew(0, [&](TNorvanDlg& d) {
        // Joins the items into one string, so order, number and duplicates are checked in one
        // comparison. None of the values contains a comma.
        const auto items = [&](const char* name) {
            QStringList list;
            auto* c = Find<QComboBox>(d, name);
            for (int i = 0; i < c->count(); ++i) list << c->itemText(i);
            return list.join(",").toStdString();
        };
        EXPECT_EQ(items("HostTitleEd"), "alpha,beta,gamma");
        EXPECT_EQ(items("PingHostEd"), "alpha.example,beta.example,gamma.example");
        EXPECT_EQ(items("ExpressionCombo"), "%gamma%,%alpha%,%beta%");
    });
}

// A host of the form "address-address" may stand for many tests. The dialog asks first: Yes splits
// it into one test for each address, No keeps the text as a single host. A plain address or a host
// name that merely contains a hyphen must not raise the question.
TEST_F(NorvanDlgTest, AddressRangesAddOneTestPerAddressWhenAnswered) {
    struct Case {
        const char* name;
        int method;
        const char* host;
        std::vector<int> answers;
        // The number of questions expected, kept apart from answers so that a question nobody
        // planned for is noticed.
        size_t asked;
        std::vector<std::string> titles;
    };
    const std::vector<Case> cases = {
        {"yes", 0, "10.0.0.1-10.0.0.5", {mrYes}, 1, {"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4", "10.0.0.5"}},
        {"no", 0, "10.0.0.1-10.0.0.5", {mrNo}, 1, {"10.0.0.1-10.0.0.5"}},
        {"tcp yes", 1, "192.168.1.3 - 192.168.1.6", {mrYes}, 1, {"192.168.1.3", "192.168.1.4", "192.168.1.5", "192.168.1.6"}},
        {"host name with a hyphen", 0, "web-server", {}, 0, {"web-server"}},
        {"one address", 1, "10.1.1.1", {}, 0, {"10.1.1.1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tests.Clear(true);
        prompt.asked.clear();
        prompt.answers.assign(c.answers.begin(), c.answers.end());
        RunNew(c.method, [&](TNorvanDlg& d) {
            // Both methods have a host field, under different control names; the cases use methods
            // 0 and 1 only.
            SetText(d, c.method == 0 ? "PingHostEd" : "TCPHostEd", c.host);
            Ok(d);
        });
        ASSERT_EQ(prompt.asked.size(), c.asked);
        if (c.asked) {
            EXPECT_EQ(prompt.asked[0].text, "Interpret \"" + std::string(c.host) + "\r\n\" as an IP address range and add " +
                                                std::to_string(c.titles.size() > 1 ? c.titles.size() : 5) + " tests?");
        }
        ASSERT_EQ(tests.Count(), static_cast<int>(c.titles.size()));
        for (size_t i = 0; i < c.titles.size(); ++i) {
            TCustomTest* t = tests.GetTest(static_cast<int>(i));
            EXPECT_EQ(t->Title, c.titles[i]);
            EXPECT_EQ(t->GetMethodId(), c.method);
            // Field 0 of the record is the host for both methods. After a split it is the single
            // address; otherwise it is the text exactly as typed, so a refused range is stored as
            // the host and also becomes the title.
            EXPECT_EQ(t->Params().GetText(0), c.titles.size() > 1 ? c.titles[i] : std::string(c.host));
        }
        // Checks the same again in the saved list, where each address must be an entry of its own.
        const std::vector<nvtest::TNvlTest> saved = SavedTests();
        ASSERT_EQ(saved.size(), c.titles.size());
        for (size_t i = 0; i < saved.size(); ++i) {
            EXPECT_EQ(saved[i].Common.at("Title"), c.titles[i]);
            EXPECT_EQ(saved[i].Common.at("Method"), std::to_string(c.method));
            EXPECT_EQ(saved[i].Params.at("Host"), c.titles.size() > 1 ? c.titles[i] : std::string(c.host));
        }
    }
}

// The checks in order, first failure wins: the message and the focused control.
TEST_F(NorvanDlgTest, ChecksGiveTheirMessageAndFocus) {
    // An empty message stands for the expression case, whose text is only checked by its
    // beginning.
    struct Case {
        const char* name;
        int method;
        std::function<void(TNorvanDlg&)> set;
        std::string message;
        const char* focus;
    };
    // Many cases start with this, because a missing title is reported before the others and would
    // hide the check that is meant.
    const auto title = [](TNorvanDlg& d) { SetText(d, "HostTitleEd", "t"); };
    // Each case breaks one rule and satisfies those checked before it. The first is different:
    // title and host are both missing, and only the title may be reported. Some closures hold
    // title by reference, so it must outlive this table.
    const std::vector<Case> cases = {
        {"empty title and host: the title first", 0, [](TNorvanDlg&) {}, "Please, specify a test name", "HostTitleEd"},
        {"interval 0", 0,
         [&](TNorvanDlg& d) {
             title(d);
             for (const char* n : {"IntervalHourEdit", "IntervalMinEdit", "IntervalSecEdit"}) Find<QSpinBox>(d, n)->setValue(0);
         },
         "Time interval cannot be 00:00:00", "IntervalMinEdit"},
        {"ping host", 0, title, "Please, specify a host", "PingHostEd"},
        {"tcp host blank", 1, [&](TNorvanDlg& d) { title(d); SetText(d, "TCPHostEd", "   "); }, "Please, specify a host",
         "TCPHostEd"},
        {"tcp data to send", 1,
         [&](TNorvanDlg& d) {
             title(d);
             SetText(d, "TCPHostEd", "h");
             Find<QCheckBox>(d, "tcpSendData")->setChecked(true);
             SetText(d, "tcpInitPacketEdit", "");
         },
         "Please, provide data to send", "tcpInitPacketEdit"},
        {"tcp reply contains nothing", 1,
         [&](TNorvanDlg& d) {
             title(d);
             SetText(d, "TCPHostEd", "h");
             Find<QCheckBox>(d, "tcpCheckReply")->setChecked(true);
             Find<QComboBox>(d, "tcpAlertCombo")->setCurrentIndex(2);
         },
         "Please, provide data to compare", "tcpCheckValEdit"},
        {"week time", 0,
         [&](TNorvanDlg& d) {
             title(d);
             SetText(d, "PingHostEd", "h");
             SetText(d, "WeekTimeEdit", "25:00:00");
         },
         "Invalid time", "WeekTimeEdit"},
        {"private log without a name", 0,
         [&](TNorvanDlg& d) {
             title(d);
             SetText(d, "PingHostEd", "h");
             Find<QCheckBox>(d, "PrivateLogChk")->setChecked(true);
         },
         "Please, specify a private log file name", "PrivateLogEdit"},
        {"expression", 0,
         [&](TNorvanDlg& d) {
             title(d);
             SetText(d, "PingHostEd", "h");
             Find<QComboBox>(d, "DependModeCombo")->setCurrentIndex(1);
             SetText(d, "ExpressionCombo", "(((");
         },
         "", "ExpressionCombo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompt.asked.clear();
        RunNew(c.method, [&](TNorvanDlg& d) {
            c.set(d);
            d.activateWindow();
            Ok(d);
            // A failed check must leave the dialog open with the user's input still in it.
            EXPECT_TRUE(d.isVisible());
            ASSERT_EQ(prompt.asked.size(), 1u) << prompt.asked.front().text << " / " << prompt.asked.back().text;
            if (!c.message.empty()) {
                EXPECT_EQ(prompt.asked[0].text, c.message);
            } else {
                // rfind with position 0 looks at the beginning only, so this means "starts with";
                // what follows the line break may change with the expression.
                EXPECT_EQ(prompt.asked[0].text.rfind("Invalid expression\r\n", 0), 0u) << prompt.asked[0].text;
            }
            // A combo's or spin box's inner edit stands for its control.
            QWidget* f = d.focusWidget();
            while (f && (f->objectName().isEmpty() || f->objectName().startsWith("qt_"))) f = f->parentWidget();
            EXPECT_EQ(f ? f->objectName().toStdString() : "", c.focus);
        });
        // The dialog was closed after a failed check, so no test may have reached the list.
        EXPECT_EQ(tests.Count(), 0);
    }
    // "any reply" with nothing to compare passes.
    RunNew(1, [&](TNorvanDlg& d) {
        title(d);
        SetText(d, "TCPHostEd", "h");
        Find<QCheckBox>(d, "tcpCheckReply")->setChecked(true);
        // Item 1 needs no text to compare, while item 2 with the same empty field is refused in
        // the table above.
        Find<QComboBox>(d, "tcpAlertCombo")->setCurrentIndex(1);
        Ok(d);
    });
    EXPECT_EQ(tests.Count(), 1);
}

// A text the test list could not save (three-byte characters: a line edit takes 32,767 characters) is
// refused on OK, naming it and the bound, and nothing is added; a text at the bound is saved whole.
TEST_F(NorvanDlgTest, TextsLongerThanTheListHoldsAreRefusedNamingTheBound) {
    // U+20AC takes three bytes in UTF-8, so a text can pass the bound in bytes while it is still
    // well within the character limit of the line edit.
    const auto euros = [](int n) { return QString(n, QChar(0x20AC)); };
    // 21846 characters times 3 bytes are 65538, the shortest text of this kind over the bound;
    // 21845 times 3 are exactly 65535.
    const std::string tail = " is 65538 bytes long; a list file holds texts of at most 65535 bytes";
    struct Case {
        const char* control;
        std::string message;
    };
    for (const Case& c : {Case{"HostTitleEd", "The test name" + tail}, Case{"CommentEdit", "The comment" + tail},
                          Case{"URLCombo", "The related URL" + tail}, Case{"PingHostEd", "The Host" + tail}}) {
        SCOPED_TRACE(c.control);
        prompt.asked.clear();
        RunNew(0, [&](TNorvanDlg& d) {
            SetText(d, "HostTitleEd", "t");
            SetText(d, "PingHostEd", "h");
            // Comes after the valid title and host, replacing one of them or filling another
            // field, so the long text is the only thing wrong with the test.
            SetText(d, c.control, euros(21846));
            Ok(d);
            EXPECT_TRUE(d.isVisible());
            ASSERT_EQ(prompt.asked.size(), 1u);
            EXPECT_EQ(prompt.asked[0].text, c.message);
        });
        EXPECT_EQ(tests.Count(), 0);
    }
    prompt.asked.clear();
    RunNew(0, [&](TNorvanDlg& d) {
        // Exactly 65535 bytes: the bound itself is still allowed, so a check written with >=
        // instead of > would fail here.
        SetText(d, "HostTitleEd", euros(21845));
        SetText(d, "PingHostEd", "h");
        Ok(d);
    });
    EXPECT_TRUE(prompt.asked.empty());
    const std::vector<nvtest::TNvlTest> saved = SavedTests();
    ASSERT_EQ(saved.size(), 1u);
    // Compared as UTF-8 after saving, which also shows that the text was not cut in the middle or
    // at its end.
    EXPECT_EQ(saved[0].Common.at("Title"), euros(21845).toStdString());
}

// The three interval boxes are added up with carry. 0:90:75 becomes 75 s = 1 min 15 s, then 91 min
// = 1 h 31 min, so 01:31:15. 23:59:65 would be 24:00:05 and is held at 23:59:59. The third case
// shows that an interval of a few seconds is kept.
TEST_F(NorvanDlgTest, IntervalCarriesSecondsAndMinutesAndStopsAtTheDaysEnd) {
    struct Case {
        int h, m, s;
        const char* stored;
    };
    for (const Case& c : {Case{0, 90, 75, "01:31:15"}, Case{23, 59, 65, "23:59:59"}, Case{0, 0, 5, "00:00:05"}}) {
        tests.Clear(true);
        RunNew(0, [&](TNorvanDlg& d) {
            SetText(d, "PingHostEd", "h");
            // QSpinBox::setValue limits a value to the range of the box, so 90 minutes and 75
            // seconds reach the sum only as long as these ranges go beyond 59.
            Find<QSpinBox>(d, "IntervalHourEdit")->setValue(c.h);
            Find<QSpinBox>(d, "IntervalMinEdit")->setValue(c.m);
            Find<QSpinBox>(d, "IntervalSecEdit")->setValue(c.s);
            Ok(d);
        });
        ASSERT_EQ(tests.Count(), 1);
        EXPECT_EQ(TimeOf(tests.GetTest(0)->Interval), c.stored);
    }
    // The irregular schedule has no interval to check.
    tests.Clear(true);
    RunNew(0, [&](TNorvanDlg& d) {
        SetText(d, "PingHostEd", "h");
        // An interval that the regular schedule refuses; it is set before switching so that the
        // test fails if the check still runs for the irregular one.
        for (const char* n : {"IntervalHourEdit", "IntervalMinEdit", "IntervalSecEdit"}) Find<QSpinBox>(d, n)->setValue(0);
        Find<QToolButton>(d, "IrregularTestPanel")->click();
        Ok(d);
    });
    ASSERT_EQ(tests.Count(), 1);
    // Shows that the test was added with the irregular schedule and not with the regular one.
    EXPECT_EQ(tests.GetTest(0)->ScheduleMode, 1);
}

// Names are compared without regard to case, and the test being edited is left out of the
// comparison. Yes means "let me change the name" and keeps the dialog open; No stores the
// duplicate name.
TEST_F(NorvanDlgTest, RenameWarningOnlyForAnotherTestsName) {
    AddFixtureTest(0, "Gateway");
    TCustomTest& own = AddFixtureTest(1, "Mail");
    // Its own name in another case: no question.
    RunEdit(own, [&](TNorvanDlg& d) {
        SetText(d, "HostTitleEd", "MAIL");
        Ok(d);
    });
    EXPECT_TRUE(prompt.asked.empty());
    EXPECT_EQ(own.Title, "MAIL");
    // Another test's name in another case: asked; Yes keeps the dialog open on the title.
    prompt.answers = {mrYes, mrNo};
    // Presses OK twice on the same title: the first answer, Yes, returns to the dialog, and the
    // second, No, lets it through. The question is therefore asked again each time and not
    // remembered.
    RunEdit(own, [&](TNorvanDlg& d) {
        SetText(d, "HostTitleEd", "gateway");
        Ok(d);
        EXPECT_TRUE(d.isVisible());
        Ok(d);  // No: stored under that name
        EXPECT_FALSE(d.isVisible());
    });
    ASSERT_EQ(prompt.asked.size(), 2u);
    // Quotes the name as typed, "gateway", not the spelling of the test that already has it.
    EXPECT_EQ(prompt.asked[0].text, "Test named \"gateway\" already exists.\r\nDo you want to change the name?");
    EXPECT_EQ(own.Title, "gateway");
}

// One story in four parts, each building on what the one before left: Apply, Next, a test that
// vanishes and the reset question. The order matters, since the second part expects the comment
// applied in the first, and the third deletes the first test.
TEST_F(NorvanDlgTest, EditFlowsApplyNextVanishedAndRefresh) {
    TCustomTest& first = AddFixtureTest(0, "first");
    TCustomTest& second = AddFixtureTest(1, "second");
    // Copied now because the test is deleted further down, and its id is needed for finding it
    // there.
    const int32_t firstId = first.TestId;
    // Apply then Cancel keeps what was applied, drops what came later.
    RunEdit(first, [&](TNorvanDlg& d) {
        SetText(d, "CommentEdit", "applied");
        Click(d, "AddBtn");
        // Changed after Apply; the callback ends without OK, so this text must not reach the test.
        SetText(d, "CommentEdit", "dropped");
    });
    EXPECT_EQ(first.Comment, "applied");

    // Next without Apply: the first test keeps its settings; the second is then edited.
    targets.NextTest = [&]() -> TCustomTest* { return &second; };
    RunEdit(first, [&](TNorvanDlg& d) {
        // The button is enabled because targets.NextTest is set; no target was given for the
        // previous test, so its button stays disabled.
        EXPECT_TRUE(Find<QPushButton>(d, "NextTestBtn")->isEnabled());
        EXPECT_FALSE(Find<QPushButton>(d, "PrevTestBtn")->isEnabled());
        SetText(d, "CommentEdit", "not applied");
        Click(d, "NextTestBtn");
        EXPECT_EQ(Find<QComboBox>(d, "HostTitleEd")->currentText(), "second");
        // The two tests have different methods, so going on must also switch the page, not just
        // refill the common fields.
        EXPECT_EQ(d.Page(1).Page(), Find<QStackedWidget>(d, "PageControl1")->currentWidget());
        SetText(d, "CommentEdit", "second's");
        Ok(d);
    });
    // Taken away again so that the later runs have no next test; the closure also refers to a
    // local variable of this test.
    targets.NextTest = nullptr;
    EXPECT_EQ(first.Comment, "applied");
    EXPECT_EQ(second.Comment, "second's");

    // A test deleted meanwhile (a script): OK tells so and closes.
    prompt.asked.clear();
    RunEdit(first, [&](TNorvanDlg& d) {
        // Deletes the test while its dialog is open. OK must look for it again by identity and not
        // write through what it had when it opened; first is not used below this point.
        tests.Delete(tests.IndexOfId(firstId), true);
        Ok(d);
        EXPECT_FALSE(d.isVisible());
    });
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].text,
              "Cannot find test first!\r\nThe test may have been removed by a script or remote user while you edited "
              "its properties");

    // RefreshMode 1: asked only while monitoring runs and the test has a status.
    TSettings s = *Settings();
    // Works on a copy of the current settings, which takes effect only through PublishSettings on
    // the next line.
    s.Norvan.RefreshMode = 1;
    PublishSettings(s);
    second.Status = 1;
    // Any value other than 0 will do; it makes the difference between "left alone" (4) and "reset"
    // (0) visible.
    second.Recurrences = 4;
    prompt.asked.clear();
    // Monitoring is off, so there must be no question and no reset, even though mode and status
    // would call for them.
    monitoring = false;
    RunEdit(second, [&](TNorvanDlg& d) { Ok(d); });
    EXPECT_TRUE(prompt.asked.empty());
    EXPECT_EQ(second.Recurrences, 4);
    monitoring = true;
    prompt.answers = {mrYes};
    RunEdit(second, [&](TNorvanDlg& d) { Ok(d); });
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].text, "Reset \"Recurrences\" and check status now?");
    // After Yes both effects are expected: the counter returns to 0 and the test is marked for an
    // immediate check.
    EXPECT_EQ(second.Recurrences, 0);
    EXPECT_TRUE(second.RefreshNow);
}

// Deleting b leaves a gap in the middle of the three masters. The dialog shows the remaining two,
// moving a row changes the order, and OK writes both the shorter list and the new order into the
// test.
TEST_F(NorvanDlgTest, MastersDeletedFromTheListAreDroppedAndRowsMove) {
    TCustomTest& a = AddFixtureTest(0, "a");
    TCustomTest& b = AddFixtureTest(0, "b");
    TCustomTest& c = AddFixtureTest(0, "c");
    TCustomTest& dep = AddFixtureTest(1, "dependent");
    dep.AddMasterTest(a, mcAlive);
    dep.AddMasterTest(b, mcDead);
    dep.AddMasterTest(c, mcDeadOrUnknown);
    // Ids are kept because they still identify the masters once the rows have moved and one test
    // is gone.
    const int32_t aId = a.TestId, cId = c.TestId;
    tests.Delete(tests.IndexOfId(b.TestId), true);
    RunEdit(dep, [&](TNorvanDlg& d) {
        auto* view = Find<QTreeWidget>(d, "MastersListView");
        ASSERT_EQ(view->topLevelItemCount(), 2);
        // Row 1 is now c, with its own condition: the entry after the gap must move up as a whole,
        // name and condition together.
        EXPECT_EQ(view->topLevelItem(1)->text(0), "c");
        EXPECT_EQ(view->topLevelItem(1)->text(1), " \"dead\" or \"unknown\"");
        // No row is selected yet, so there is nothing to delete.
        EXPECT_FALSE(Find<QToolButton>(d, "DelMasterBtn")->isEnabled());
        view->setCurrentItem(view->topLevelItem(1));
        // Moves the selected row c above a; without the selection on the line before there would
        // be nothing to move.
        Find<QToolButton>(d, "UpDownMasterBtnUp")->click();
        EXPECT_EQ(view->topLevelItem(0)->text(0), "c");
        Ok(d);
    });
    ASSERT_EQ(dep.MasterCount, 2);
    // The stored order follows the rows, c before a, and no longer the order in which the masters
    // were added.
    EXPECT_EQ(dep.Masters[0].MasterId, cId);
    EXPECT_EQ(dep.Masters[1].MasterId, aId);
    // The master shows its dependents.
    RunEdit(*tests.FindById(aId), [&](TNorvanDlg& d) {
        auto* view = Find<QTreeWidget>(d, "DependsListView");
        ASSERT_EQ(view->topLevelItemCount(), 1);
        EXPECT_EQ(view->topLevelItem(0)->text(0), "dependent");
    });
}

// An agent whose information was never asked gets no question; an operable one without the method is
// asked about, and Yes gives the test back to the monitor.
TEST_F(NorvanDlgTest, AgentSupportQuestionOnlyForAnAgentKnownNotToRunTheMethod) {
    for (const char* name : {"never asked", "operable"}) {
        TOXARec a;
        a.Name = name;
        a.InfoState = std::string(name) == "operable" ? oisOperable : oisNotTested;
        // Ping is not in this list and the test created below is a ping test, so both agents lack
        // the method. Only the state of their information tells them apart.
        a.AvailableTests = "TCP\r\nDNS";
        AgentsList->Add(a, false);
    }
    struct Case {
        int agentIndex;
        std::vector<int> answers;
        size_t asked;
        bool local;
    };
    // The index is the position in the combo: 1 is "never asked" and 2 is "operable", in the order
    // they were added, after an entry at 0. No keeps the chosen agent in spite of the warning.
    for (const Case& c : {Case{1, {}, 0, false}, Case{2, {mrYes}, 1, true}, Case{2, {mrNo}, 1, false}}) {
        SCOPED_TRACE(c.agentIndex);
        tests.Clear(true);
        prompt.asked.clear();
        prompt.answers.assign(c.answers.begin(), c.answers.end());
        RunNew(0, [&](TNorvanDlg& d) {
            SetText(d, "PingHostEd", "h");
            Find<QComboBox>(d, "AgentCombo")->setCurrentIndex(c.agentIndex);
            Ok(d);
        });
        ASSERT_EQ(prompt.asked.size(), c.asked);
        if (c.asked) {
            EXPECT_EQ(prompt.asked[0].text,
                      "Warning: Agent operable does not support specified test.\r\nWould you like to perform "
                      "this test by Norvane?");
        }
        ASSERT_EQ(tests.Count(), 1);
        // AgentId -1 means that the monitor runs the test itself; comparing the two bools checks
        // both directions, so a test that should have kept its agent fails too.
        EXPECT_EQ(tests.GetTest(0)->AgentId == -1, c.local);
    }
}

// The profile's actions side by side: as many rows as the longer column; its id is stored.
TEST_F(NorvanDlgTest, AlertProfileViewShowsBadAndGoodActionsSideBySide) {
    // The list is a local object reached through the global ActionsList, so the pointer must be
    // taken back before the list is gone.
    TActionsList profiles;
    ActionsList = &profiles;
    // Resets the global pointer on every way out, including the return made by a failed ASSERT.
    // Being declared after profiles it is destroyed first, so ActionsList never points to a
    // destroyed list.
    struct Restore {
        ~Restore() { ActionsList = nullptr; }
    } restore;
    // An empty profile comes first so that the one being tested is not at position 0, where a
    // wrong index could go unnoticed.
    profiles.AddNew("empty");
    const int i = profiles.AddNew("mixed");
    TActionsProfile* p = profiles.Item(i);
    for (const char* n : {"bad 1", "bad 2"}) {
        p->BadActions.push_back(CreateActionByMethod(0));
        p->BadActions.back()->Name = n;
    }
    // Three good actions against two bad ones, so that one column is longer and the other has to
    // be filled up.
    for (const char* n : {"good 1", "good 2", "good 3"}) {
        p->GoodActions.push_back(CreateActionByMethod(0));
        p->GoodActions.back()->Name = n;
    }
    RunNew(0, [&](TNorvanDlg& d) {
        SetText(d, "PingHostEd", "h");
        auto* view = Find<QTreeWidget>(d, "AlertsView");
        EXPECT_EQ(view->topLevelItemCount(), 0);
        Find<QComboBox>(d, "AlertsCombo")->setCurrentIndex(i);
        // Two bad and three good actions give max(2, 3) = 3 rows. Row 2 has an empty first cell,
        // because there is no third bad action beside "good 3".
        ASSERT_EQ(view->topLevelItemCount(), 3);
        EXPECT_EQ(view->topLevelItem(1)->text(0), "bad 2");
        EXPECT_EQ(view->topLevelItem(2)->text(0), "");
        EXPECT_EQ(view->topLevelItem(2)->text(1), "good 3");
        Ok(d);
    });
    ASSERT_EQ(tests.Count(), 1);
    // What is stored is the profile's id, not its position in the combo.
    EXPECT_EQ(tests.GetTest(0)->AlertProfileId, p->Id);
}

TEST_F(NorvanDlgTest, PositionAndCompactLayoutComeBackAndHelpFollowsFocus) {
    // Read inside the first dialog and compared in the second, so it has to live outside both
    // callbacks.
    QPoint placed;
    RunNew(0, [&](TNorvanDlg& d) {
        EXPECT_TRUE(d.IsExpanded());
        nvtest::SaveShot(d, "test_properties_new_full");
        Click(d, "Image1");
        EXPECT_FALSE(d.IsExpanded());
        EXPECT_TRUE(Find<QPushButton>(d, "MoreBtn")->isVisible());
        EXPECT_FALSE(Find<QGroupBox>(d, "MastersGroup")->isVisible());
        nvtest::SaveShot(d, "test_properties_new_compact");
        // Moved by an odd offset so that the new place is unlikely to match a default one; pos()
        // is read back afterwards, since the platform decides where the window really ends up.
        d.move(d.pos() + QPoint(17, 9));
        placed = d.pos();
    });
    TCustomTest& t = AddFixtureTest(1, "edited");
    RunEdit(t, [&](TNorvanDlg& d) {
        // The layout and position were left by a dialog for a new test and come back in one for
        // editing, so the two kinds share them.
        EXPECT_FALSE(d.IsExpanded());
        EXPECT_EQ(d.pos(), placed);
        Click(d, "MoreBtn");
        EXPECT_TRUE(d.IsExpanded());
        nvtest::SaveShot(d, "test_properties_edit_full");
        const std::string topic = HelpFile() + "::/HTML/mframe.htm#tests.htm";
        // The topic of the page follows the method, here 1 (TCP). Controls in the common groups
        // have topics of their own, while PortEdit, a control of the page, leads to the page's
        // topic.
        EXPECT_EQ(d.PageHelpTopic(), topic + "#tcp");
        EXPECT_EQ(d.FocusHelpTopic(Find<QWidget>(d, "EnableCombo")), topic + "#DisableEnable");
        EXPECT_EQ(d.FocusHelpTopic(Find<QWidget>(d, "IntervalMinEdit")), topic + "#Schedule");
        EXPECT_EQ(d.FocusHelpTopic(Find<QWidget>(d, "CommonLogChk")), topic + "#Logs");
        EXPECT_EQ(d.FocusHelpTopic(Find<QWidget>(d, "UnknownBadChk")), topic + "#UnknownIsBad");
        EXPECT_EQ(d.FocusHelpTopic(Find<QWidget>(d, "PortEdit")), topic + "#tcp");
    });
}

}  // namespace

namespace {

// "Go to" hands the related URL to the desktop's opener (a failure is told), and the file button puts
// the file chosen in the dialog with the four filters into the box.
TEST_F(NorvanDlgTest, RelatedUrlGoToAndSelectFile) {
    // Must outlive its registration as a handler. The guard below is declared later and therefore
    // destroyed first, so the handler is removed before this object goes, even after a failed
    // assertion.
    RelatedUrlRecorder urls;
    // Catches https addresses only; other schemes still go the ordinary way, which the unknown
    // scheme below relies on.
    QDesktopServices::setUrlHandler("https", &urls, "Open");
    struct Unset {
        ~Unset() { QDesktopServices::unsetUrlHandler("https"); }
    } unset;
    // One answer for each press of the file button; the empty one stands for a cancelled dialog.
    prompt.openAnswers = {"/srv/docs/runbook.txt", ""};
    RunNew(0, [&](TNorvanDlg& d) {
        auto* goTo = Find<QToolButton>(d, "BitBtn4");
        auto* select = Find<QToolButton>(d, "SelectURLBtn");
        EXPECT_EQ(goTo->text(), "Go to");
        EXPECT_EQ(select->toolTip(), "Select file");
        SetText(d, "URLCombo", "https://intranet.example/runbook");
        goTo->click();
        // Checked right after the click: the handler is called directly, without a turn of the
        // event loop.
        EXPECT_EQ(urls.opened, QStringList{"https://intranet.example/runbook"});
        // A scheme nothing opens.
        SetText(d, "URLCombo", "nvnothing:runbook");
        goTo->click();
        nvtest::SaveShot(d, "test_properties_related_url");
        select->click();
        EXPECT_EQ(Find<QComboBox>(d, "URLCombo")->currentText(), "/srv/docs/runbook.txt");
        select->click();  // cancelled: the box keeps its text
        EXPECT_EQ(Find<QComboBox>(d, "URLCombo")->currentText(), "/srv/docs/runbook.txt");
    });
    // One message for two presses of "Go to": the address that was opened must not raise one.
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].text, "Error: No program is registered to open nvnothing:runbook");
    ASSERT_EQ(prompt.openRequests.size(), 2u);
    EXPECT_EQ(prompt.openRequests[0].filter,
              "All files|*.*|HTML documents|*.html;*.htm|MS Word documents|*.doc|Text files|*.txt");
    EXPECT_EQ(prompt.openRequests[0].filterIndex, 1);
    // The file dialog starts from the text in the box, whatever it is: first the address that
    // failed to open, then the file chosen before.
    EXPECT_EQ(prompt.openRequests[0].fileName, "nvnothing:runbook");
    EXPECT_EQ(prompt.openRequests[1].fileName, "/srv/docs/runbook.txt");
}

}  // namespace

#include "norvan_dlg_test.moc"
