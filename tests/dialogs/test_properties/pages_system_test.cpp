// The pages of the tests that look at a computer or run code, driven as a user
// would: their checks, the computer and OS rules, the couplings, proposed
// titles and comments, warnings, and the buttons and drop-downs with the real
// services behind them (process list, event-log lists over a fake journal, the
// counter collector, the script runner, the dial-up entries, the event-log and script dialogs).
#include <QAbstractItemView>
#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "core/base/strings.h"
#include "core/lists/agent_list.h"
#include "dialogs/test_properties/pages_system_helpers.h"
#include "dialogs/test_subdialogs/event_test_dlg.h"
#include "dialogs/test_subdialogs/script_form.h"
#include "front/ui/perf_counter_browser.h"
#include "platform/event_log_reader.h"
#include "platform/fake_event_log_reader.h"
#include "tests/dialogs/test_properties/test_dialog_fixture.h"
#include "tests/support/fake_agent.h"
#include "tests/support/pmcd_server.h"
#include "tests/support/wait_cursor_watch.h"
#include "tests/support/qt_wait.h"
#include "dialogs/test_properties/page_control_helpers.h"

using namespace nv;
using namespace nv::dialogs;
using nvtest::Messages;

namespace {

class SystemPagesTest : public nvtest::TestDialogTest {
protected:
    void TearDown() override {
        SetEventLogOpener({});
        ::unsetenv("NORVANE_PPP_PEERS");
        nvtest::TestDialogTest::TearDown();
    }
    static void Title(TNorvanDlg& d) { SetText(d, "HostTitleEd", "t"); }
    static QWidget* FocusedControl(TNorvanDlg& d) {
        QWidget* f = d.focusWidget();
        while (f && (f->objectName().isEmpty() || f->objectName().startsWith("qt_"))) f = f->parentWidget();
        return f;
    }
    template <class R>
    static R& RecOf(TCustomTest* t) {
        return dynamic_cast<TRecordTest<R>&>(*t).Rec;
    }
    // A test of the method added through the dialog, its page set up by step.
    TCustomTest* AddThroughDialog(int method, const std::function<void(TNorvanDlg&)>& step) {
        tests.Clear(true);
        prompt.asked.clear();
        RunNew(method, [&](TNorvanDlg& d) {
            Title(d);
            step(d);
            Ok(d);
            EXPECT_FALSE(d.isVisible()) << (prompt.asked.empty() ? "" : prompt.asked.back().text);
        });
        return tests.Count() == 1 ? tests.GetTest(0) : nullptr;
    }
};

// The checks of every page in order, the first failure wins: the message and the focused control.
TEST_F(SystemPagesTest, ChecksGiveTheirMessageAndFocus) {
    struct Case {
        const char* name;
        int method;
        std::function<void(TNorvanDlg&)> set;
        std::string message;
        const char* focus;
    };
    const auto inside = [](TNorvanDlg& d, const char* script) {
        d.findChild<QRadioButton*>("scriptUseHML")->setChecked(true);
        RecOf<TScriptRec>(d.WorkingTest()).Script = script;
    };
    const std::vector<Case> cases = {
        {"external program", 6, [](TNorvanDlg& d) { SetText(d, "ExternalCmdEdit", "  "); },
         "Please, provide command line to execute", "ExternalCmdEdit"},
        {"plug-in", 7, [](TNorvanDlg&) {}, "Please, specify a DLL", "ExternalDLLEdit"},
        {"process", 16, [](TNorvanDlg& d) { SetText(d, "prProcCombo", " "); }, "Please, specify a process",
         "prProcCombo"},
        {"service", 17, [](TNorvanDlg& d) { SetText(d, "srvServiceCombo", ""); }, "Please, specify a service",
         "srvServiceCombo"},
        {"event log", 19,
         [](TNorvanDlg& d) {
             d.findChild<QPushButton*>("ShowLogConnBtn")->click();
             SetText(d, "LogFilesCombo", "");
         },
         "Please, select a log", "LogFilesCombo"},
        {"dial-up", 30, [](TNorvanDlg& d) { SetText(d, "rasConnectionCombo", ""); },
         "Please, select a dial-up connection", "rasConnectionCombo"},
        {"counter", 31, [](TNorvanDlg& d) { SetText(d, "perfCounterEdit", " "); },
         "Please, specify a performance counter", "perfCounterEdit"},
        {"script file", 32, [](TNorvanDlg& d) { SetText(d, "scriptLanguageCombo", ""); }, "Please, specify a file name",
         "scriptFilenameEdit"},
        {"script text", 32, [&](TNorvanDlg& d) { inside(d, " \r\n "); }, "Please, provide a scrip", "scriptEditBtn"},
        {"performtest", 32, [&](TNorvanDlg& d) { inside(d, "function check() {}"); },
         "Script must have \"performtest\" function", "scriptEditBtn"},
        {"language", 32,
         [&](TNorvanDlg& d) {
             inside(d, "Function PerformTest()\r\nEnd Function");
             SetText(d, "scriptLanguageCombo", " ");
         },
         "Please, specify script language", "scriptLanguageCombo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompt.asked.clear();
        RunNew(c.method, [&](TNorvanDlg& d) {
            Title(d);
            c.set(d);
            d.activateWindow();
            Ok(d);
            EXPECT_TRUE(d.isVisible());
            ASSERT_EQ(prompt.asked.size(), 1u);
            EXPECT_EQ(prompt.asked[0].text, c.message);
            QWidget* f = FocusedControl(d);
            EXPECT_EQ(f ? f->objectName().toStdString() : "", c.focus);
            if (c.method == 19) {
                // The log's group is shown again.
                EXPECT_TRUE(d.findChild<QWidget*>("LogFilesCombo")->isVisibleTo(&d));
                EXPECT_FALSE(d.findChild<QWidget*>("LogConnChk")->isVisibleTo(&d));
            }
        });
        EXPECT_EQ(tests.Count(), 0);
    }
    // The CPU page has no check; a script from a file needs no "performtest" in the test.
    EXPECT_NE(AddThroughDialog(20, [](TNorvanDlg&) {}), nullptr);
    TCustomTest* script = AddThroughDialog(32, [](TNorvanDlg& d) {
        SetText(d, "scriptFilenameEdit", "/srv/check.vbs");
        RecOf<TScriptRec>(d.WorkingTest()).Script = "no function here";
    });
    ASSERT_NE(script, nullptr);
    EXPECT_TRUE(RecOf<TScriptRec>(script).ExternalFile);
    EXPECT_EQ(RecOf<TScriptRec>(script).ScriptFile, "/srv/check.vbs");
    EXPECT_EQ(RecOf<TScriptRec>(script).Language, "VBScript");
    EXPECT_EQ(RecOf<TScriptRec>(script).Timeout, 10000);
    // Inside the list with the function (any case) it is taken.
    script = AddThroughDialog(32, [](TNorvanDlg& d) {
        d.findChild<QRadioButton*>("scriptUseHML")->setChecked(true);
        RecOf<TScriptRec>(d.WorkingTest()).Script = "Function PerformTest()\r\nEnd Function";
    });
    ASSERT_NE(script, nullptr);
    EXPECT_FALSE(RecOf<TScriptRec>(script).ExternalFile);
}

// The computer rule and the CPU page's OS rule, as stored.
TEST_F(SystemPagesTest, ComputersAreStoredByTheComputerAndOsRules) {
    struct Case {
        const char* name;
        int method;
        const char* computer;
        int os;  // CPU: the OS item chosen, -1 none
        std::string stored;
        int storedOs;
    };
    const std::vector<Case> cases = {
        {"process on this computer", 16, "<local computer>", -1, "", 0},
        {"process, other case and blanks", 16, "  <Local Computer> ", -1, "", 0},
        {"process on a host", 16, " \\\\build7 ", -1, "\\\\build7", 0},
        {"service on this computer", 17, "<LOCAL COMPUTER>", -1, "", 0},
        {"event log on a host", 19, "\\\\logs1", -1, "\\\\logs1", 0},
        {"cpu: server1 with NT", 20, "server1", 0, "\\\\server1", 1},
        {"cpu: \\\\server1 with NetWare", 20, "\\\\server1", 1, "server1", 2},
        {"cpu: \\\\server1 stays with NT", 20, "\\\\server1", 0, "\\\\server1", 1},
        {"cpu: empty computer with NetWare is NT", 20, "", 1, "", 1},
        {"cpu: this computer", 20, "<local computer>", -1, "", 1},
        {"cpu: this computer in capitals", 20, "<LOCAL computer>", 1, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCustomTest* t = AddThroughDialog(c.method, [&](TNorvanDlg& d) {
            if (c.method == 16) SetText(d, "prProcCombo", "sshd");
            const char* field = c.method == 16   ? "prCompCombo"
                                : c.method == 17 ? "srvCompCombo"
                                : c.method == 19 ? "LogCompCombo"
                                                 : "cpuCompCombo";
            SetText(d, field, c.computer);
            if (c.method == 19) SetText(d, "LogFilesCombo", "System");
            if (c.os >= 0) Find<QComboBox>(d, "cpuOSCombo")->setCurrentIndex(c.os);
        });
        ASSERT_NE(t, nullptr);
        const TRecordView r = t->Params();
        EXPECT_EQ(r.GetText(static_cast<size_t>(r.Desc().IndexOf("Computer"))), c.stored);
        if (c.method == 20) {
            EXPECT_EQ(RecOf<TCPURec>(t).OS, c.storedOs);
        }
    }
}

// An empty stored computer shows as this computer; the CPU page enables the OS
// for another computer only, and the connect-as fields only with NT chosen.
TEST_F(SystemPagesTest, CpuPageEnablingFollowsTheComputerAndOs) {
    TCustomTest& t = AddFixtureTest(20, "cpu");
    RecOf<TCPURec>(&t).Computer = "";
    RecOf<TCPURec>(&t).OS = 2;
    RunEdit(t, [&](TNorvanDlg& d) {
        auto* comp = Find<QComboBox>(d, "cpuCompCombo");
        auto* os = Find<QComboBox>(d, "cpuOSCombo");
        EXPECT_EQ(comp->currentText(), "<local computer>");
        EXPECT_EQ(os->currentIndex(), 0);
        EXPECT_FALSE(os->isEnabled());
        EXPECT_FALSE(Find<QCheckBox>(d, "cpuConnectChk")->isEnabled());
        comp->setEditText("server1");
        EXPECT_TRUE(os->isEnabled());
        EXPECT_TRUE(Find<QCheckBox>(d, "cpuConnectChk")->isEnabled());
        EXPECT_TRUE(Find<QLineEdit>(d, "cpuPswdEdit")->isEnabled());
        os->setCurrentIndex(1);
        EXPECT_FALSE(Find<QCheckBox>(d, "cpuConnectChk")->isEnabled());
        EXPECT_FALSE(Find<QLineEdit>(d, "cpuUserEdit")->isEnabled());
        os->setCurrentIndex(0);
        EXPECT_EQ(comp->currentText(),
                  "\\\\server1");  // the OS change applies the rule at once
        os->setCurrentIndex(1);
        EXPECT_EQ(comp->currentText(), "server1");
        nvtest::SaveShot(d, "test_properties_cpu_netware");
    });
}

// The process page keeps its minimum at or below its maximum and one of its alerts on.
TEST_F(SystemPagesTest, ProcessCountsAndAlertsAreCoupled) {
    RunNew(16, [&](TNorvanDlg& d) {
        auto* minEdit = Find<QSpinBox>(d, "prMinCountEdit");
        auto* maxEdit = Find<QSpinBox>(d, "prMaxCountEdit");
        auto* minChk = Find<QCheckBox>(d, "prMinAlertChk");
        auto* maxChk = Find<QCheckBox>(d, "prMaxAlertChk");
        EXPECT_EQ(Find<QComboBox>(d, "prProcCombo")->currentText(), "ntvdm");
        EXPECT_EQ(Find<QComboBox>(d, "prCompCombo")->currentText(), "<local computer>");
        EXPECT_TRUE(minChk->isChecked());
        EXPECT_FALSE(maxChk->isChecked());
        EXPECT_EQ(minEdit->value(), 1);
        EXPECT_EQ(maxEdit->value(), 10);
        minEdit->setValue(25);
        EXPECT_EQ(maxEdit->value(), 25);
        maxEdit->setValue(7);
        EXPECT_EQ(minEdit->value(), 7);
        maxEdit->setValue(0);  // the minimum stops at 1 and carries the maximum back up
        EXPECT_EQ(minEdit->value(), 1);
        EXPECT_EQ(maxEdit->value(), 1);
        // Unchecking "Alert when less than" while "Alert when more than" is unchecked checks the latter.
        minChk->setChecked(false);
        EXPECT_TRUE(maxChk->isChecked());
        maxChk->setChecked(false);
        EXPECT_TRUE(minChk->isChecked());
    });
}

// Stored values the controls show differently: the counter condition and the window mode.
TEST_F(SystemPagesTest, ConditionAndWindowModeItems) {
    struct Case {
        int stored;
        int item;  // -1: the combo stays as it was
    };
    for (const Case& c : {Case{0, 0}, Case{3, 3}, Case{6, 4}, Case{9, 7}, Case{14, 12}}) {
        SCOPED_TRACE("condition " + std::to_string(c.stored));
        TCustomTest& t = AddFixtureTest(31, "perf " + std::to_string(c.stored));
        RecOf<TPerfRec>(&t).Condition = c.stored;
        RunEdit(t, [&](TNorvanDlg& d) {
            EXPECT_EQ(Find<QComboBox>(d, "perfConditionEdit")->currentIndex(), c.item);
            Ok(d);
        });
        EXPECT_EQ(RecOf<TPerfRec>(&t).Condition, c.stored);
    }
    // Item 7 chosen by hand is condition 9.
    TCustomTest* perf = AddThroughDialog(31, [](TNorvanDlg& d) {
        SetText(d, "perfCounterEdit", "\\\\pm1\\kernel.all.load");
        Find<QComboBox>(d, "perfConditionEdit")->setCurrentIndex(7);
        Find<QDoubleSpinBox>(d, "perfValueEdit")->setValue(2.5);
    });
    ASSERT_NE(perf, nullptr);
    EXPECT_EQ(RecOf<TPerfRec>(perf).Condition, 9);
    EXPECT_DOUBLE_EQ(RecOf<TPerfRec>(perf).Value, 2.5);

    const int modes[] = {1, 0, 3, 2, 7, 4};
    for (const Case& c : {Case{0, 1}, Case{1, 0}, Case{2, 3}, Case{3, 2}, Case{4, 5}, Case{7, 4}, Case{5, -1}}) {
        SCOPED_TRACE("window mode " + std::to_string(c.stored));
        TCustomTest& t = AddFixtureTest(6, "prog " + std::to_string(c.stored));
        RecOf<TExternalProgRec>(&t).WindowMode = c.stored;
        int shown = -1;
        RunEdit(t, [&](TNorvanDlg& d) {
            auto* combo = Find<QComboBox>(d, "WinModeCombo");
            shown = combo->currentIndex();
            if (c.item >= 0) {
                EXPECT_EQ(shown, c.item);
            } else {
                EXPECT_GE(shown, 0);
            }
            Ok(d);
        });
        // Mode 5 no item stands for: stored as the value of the item the combo kept.
        EXPECT_EQ(RecOf<TExternalProgRec>(&t).WindowMode, c.item >= 0 ? c.stored : modes[shown]);
    }
}

// A stored real value keeps its digits the spin does not show; the script time-out is whole seconds.
TEST_F(SystemPagesTest, StoredNumbersKeepTheirPrecisionUntilChanged) {
    TCustomTest& t = AddFixtureTest(31, "precise");
    RecOf<TPerfRec>(&t).Value = 0.123456789;
    RunEdit(t, [&](TNorvanDlg& d) { Ok(d); });
    EXPECT_EQ(RecOf<TPerfRec>(&t).Value, 0.123456789);
    RunEdit(t, [&](TNorvanDlg& d) {
        Find<QDoubleSpinBox>(d, "perfValueEdit")->setValue(7.5);
        Ok(d);
    });
    EXPECT_EQ(RecOf<TPerfRec>(&t).Value, 7.5);

    TCustomTest& s = AddFixtureTest(32, "timeout");
    RecOf<TScriptRec>(&s).Timeout = 2500;
    RunEdit(s, [&](TNorvanDlg& d) {
        EXPECT_EQ(Find<QSpinBox>(d, "scriptTimeoutEdit")->value(), 2);
        Ok(d);
    });
    EXPECT_EQ(RecOf<TScriptRec>(&s).Timeout, 2000);
}

// Proposed titles and comments of every page of this group.
TEST_F(SystemPagesTest, ProposedTitlesAndComments) {
    struct Case {
        int method;
        std::function<void(TNorvanDlg&)> set;
        std::string title, comment;
    };
    const std::vector<Case> cases = {
        {6, [](TNorvanDlg& d) { SetText(d, "ExternalCmdEdit", "/usr/bin/check-disk -w 10"); }, "check-disk",
         "/usr/bin/check-disk -w 10"},
        {7, [](TNorvanDlg& d) { SetText(d, "ExternalDLLEdit", "/opt/p/plug.dll"); }, "plug.dll", "/opt/p/plug.dll"},
        {16, [](TNorvanDlg& d) { SetText(d, "prProcCombo", "sshd"); }, "sshd", "Process sshd on <local computer>"},
        {17,
         [](TNorvanDlg& d) {
             SetText(d, "srvServiceCombo", "cron");
             SetText(d, "srvCompCombo", "\\\\srv2");
         },
         "cron", "Service cron on \\\\srv2"},
        {19,
         [](TNorvanDlg& d) {
             SetText(d, "LogCompCombo", "\\\\dc1");
             SetText(d, "LogSourceCombo", "sshd");
         },
         "NTLog \\\\dc1:sshd", "NTLog \\\\dc1:sshd"},
        {20, [](TNorvanDlg&) {}, "CPU <local computer>", "CPU Usage on <local computer>"},
        {30, [](TNorvanDlg& d) { SetText(d, "rasConnectionCombo", "office"); }, "RAS: office", "RAS: office"},
        {31, [](TNorvanDlg& d) { SetText(d, "perfCounterEdit", "\\\\pm1\\sample.colour(red)"); },
         "PerfCounter: sample.colour(red)", "PerfCounter: \\\\pm1\\sample.colour(red)"},
        {32, [](TNorvanDlg& d) { SetText(d, "scriptFilenameEdit", "/srv/scripts/disk.js"); }, "VBScript: disk.js",
         "VBScript: disk.js"},
        {32,
         [](TNorvanDlg& d) {
             d.findChild<QRadioButton*>("scriptUseHML")->setChecked(true);
             SetText(d, "scriptLanguageCombo", "JScript");
         },
         "JScript: ", "JScript: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        RunNew(c.method, [&](TNorvanDlg& d) {
            c.set(d);
            d.TestMethodPageExit();
            EXPECT_EQ(Find<QComboBox>(d, "HostTitleEd")->currentText().toStdString(), c.title);
            EXPECT_EQ(Find<QLineEdit>(d, "CommentEdit")->text().toStdString(), c.comment);
            EXPECT_TRUE(Find<QCheckBox>(d, "UnknownBadChk")->isEnabled());
            EXPECT_TRUE(d.PageHelpTopic().ends_with(std::string("tests.htm") + PageDesc(c.method).HelpAnchor))
                << d.PageHelpTopic();
        });
    }
}

// The warnings under the buttons; the event-log one only when the journal cannot be read.
TEST_F(SystemPagesTest, WarningsShowTheirTexts) {
    const std::string nt = "Warning: This test works on Windows NT/2000/XP only";
    struct Case {
        int method;
        std::string starts;  // empty: no warning
    };
    FakeEventLog journal;
    EventLogEntry e;
    e.Source = "sshd";
    e.Description = "hello";
    journal.Add(e);
    SetEventLogOpener([&](const std::string&, const std::string&) { return journal.Open(); });
    const std::vector<Case> cases = {
        {16, nt + "\r\nTo check processes on a remote computer you must have "
                  "appropriate rights"},
        {17, nt + "\r\nNT services can be checked from a Windows 95/98 machine"},
        {19, ""},
        {20,
         "Warning: This test is implemented for Windows NT/2000/XP and "
         "Novell Netware\r\n\r\nTo check CPU Usage"},
        {31, nt},
        {30, ""},
        {6, ""},
        {7, ""},
        {32, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        RunNew(c.method, [&](TNorvanDlg& d) {
            auto* memo = Find<QLabel>(d, "WarnMemo");
            EXPECT_EQ(memo->isVisibleTo(&d), !c.starts.empty());
            EXPECT_EQ(memo->text().toStdString().rfind(c.starts, 0), 0u) << memo->text().toStdString();
        });
    }
    journal.FailOpen("No journal files were found.");
    RunNew(19, [&](TNorvanDlg& d) {
        auto* memo = Find<QLabel>(d, "WarnMemo");
        EXPECT_TRUE(memo->isVisibleTo(&d));
        EXPECT_EQ(memo->text().toStdString(), nt);
    });
}

// The event-log page: its lists come from the journal (each read once per
// computer and log), its groups show one at a time, and its filters are edited
// in the event-log dialog and shown as texts.
TEST_F(SystemPagesTest, EventLogListsGroupsAndFilters) {
    FakeEventLog journal;
    for (const char* src : {"sshd", "cron", "sshd"}) {
        EventLogEntry e;
        e.Source = src;
        e.Description = "m";
        e.Type = 4;
        journal.Add(e);
    }
    int opened = 0;
    SetEventLogOpener([&](const std::string&, const std::string&) {
        ++opened;
        return journal.Open();
    });
    TCustomTest* t = AddThroughDialog(19, [&](TNorvanDlg& d) {
        auto* logs = Find<QComboBox>(d, "LogFilesCombo");
        auto* sources = Find<QComboBox>(d, "LogSourceCombo");
        // A new event-log test shows its own empty fields and "Any" filters.
        EXPECT_EQ(Find<QComboBox>(d, "LogCompCombo")->currentText(), "<local computer>");
        EXPECT_EQ(logs->currentText(), "");
        EXPECT_EQ(Find<QLineEdit>(d, "logTypeEdit")->text(), "Any");
        opened = 0;
        logs->showPopup();
        logs->hidePopup();
        EXPECT_EQ(opened, 1);
        EXPECT_GE(logs->findText("System"), 0);
        logs->showPopup();  // same computer: not read again
        logs->hidePopup();
        EXPECT_EQ(opened, 1);
        logs->setEditText("System");
        sources->showPopup();
        sources->hidePopup();
        EXPECT_EQ(opened, 2);
        EXPECT_EQ(sources->count(), 2);
        EXPECT_EQ(sources->itemText(0), "cron");
        sources->setEditText("sshd");

        // The groups: one shown at a time.
        EXPECT_TRUE(logs->isVisibleTo(&d));
        EXPECT_FALSE(Find<QLineEdit>(d, "logTypeEdit")->isVisibleTo(&d));
        Click(d, "ShowLogEventBtn");
        EXPECT_FALSE(logs->isVisibleTo(&d));
        EXPECT_TRUE(Find<QLineEdit>(d, "logTypeEdit")->isVisibleTo(&d));
        nvtest::SaveShot(d, "test_properties_event_log_alert");
        Click(d, "ShowLogConnBtn");
        EXPECT_TRUE(Find<QCheckBox>(d, "LogConnChk")->isVisibleTo(&d));
        EXPECT_FALSE(Find<QLineEdit>(d, "logTypeEdit")->isVisibleTo(&d));
        Click(d, "ShowLogEventBtn");

        // The type filter through the event-log dialog: the page's fields go with it.
        {
            nvtest::ModalDriver inner1;
            inner1.Then([&](QWidget* w) {
                auto* dlg = dynamic_cast<TEventTestDlg*>(w);
                ASSERT_NE(dlg, nullptr);
                EXPECT_EQ(dlg->LogCombo()->currentText(), "System");
                EXPECT_EQ(dlg->SourceCombo()->currentText(), "sshd");
                EXPECT_EQ(dlg->TypeMode()->button(0), dlg->focusWidget());
                dlg->TypeMode()->button(1)->setChecked(true);
                dlg->TypeCheck(0)->setChecked(true);
                dlg->TypeCheck(4)->setChecked(true);
                dlg->DescrMode()->button(2)->setChecked(true);
                dlg->accept();
            });
            Click(d, "NtLogBtn2");
            EXPECT_TRUE(inner1.Done());
        }
        EXPECT_EQ(Find<QLineEdit>(d, "logTypeEdit")->text(), "Error, Failure audit");
        EXPECT_EQ(Find<QLineEdit>(d, "LogDescrEdit")->text(), "Except: ");
        EXPECT_EQ(logs->currentText(), "System");
        // Cancel changes nothing.
        {
            nvtest::ModalDriver inner2;
            inner2.Then([](QWidget* w) {
                auto* dlg = dynamic_cast<TEventTestDlg*>(w);
                ASSERT_NE(dlg, nullptr);
                dlg->TypeMode()->button(0)->setChecked(true);
                dlg->reject();
            });
            Click(d, "NtLogBtn2");
            EXPECT_TRUE(inner2.Done());
        }
        EXPECT_EQ(Find<QLineEdit>(d, "logTypeEdit")->text(), "Error, Failure audit");
    });
    ASSERT_NE(t, nullptr);
    const TNTLogRec& r = RecOf<TNTLogRec>(t);
    EXPECT_EQ(r.Log, "System");
    EXPECT_EQ(r.Source, "sshd");
    EXPECT_EQ(r.Computer, "");
    EXPECT_EQ(r.CheckType, 1);
    EXPECT_EQ(r.TypeSet, 1 | 16);
    EXPECT_EQ(r.CheckDescr, 2);
}

TEST(SystemPagesTexts, EventFilterTexts) {
    struct Case {
        int mode;
        const char* items;
        const char* quote;
        const char* text;
    };
    for (const Case& c : {Case{0, "\r\na\r\n", "", "Any"}, Case{1, "\r\npc1\r\n\r\n  \r\npc2\r\n", "", "pc1, pc2"},
                          Case{2, "4625\r\n", "", "Except: 4625"},
                          Case{3, "\r\nfail\r\nerr\r\n", "\"", "All: \"fail\", \"err\""}, Case{1, "", "", ""}}) {
        EXPECT_EQ(FormatEventFilter(c.mode, c.items, c.quote), c.text);
    }
    EXPECT_EQ(FormatEventTypeFilter(0, 31), "Any");
    EXPECT_EQ(FormatEventTypeFilter(1, 31), "Error, Warning, Information, Success audit, Failure audit");
    EXPECT_EQ(FormatEventTypeFilter(2, 2 | 8), "Except: Warning, Success audit");
    EXPECT_EQ(LastPathElement("\\\\host\\kernel.all.load(1 minute)"), "kernel.all.load(1 minute)");
}

// The process list of this computer fills the drop-down; the dial-up entries are the peers files.
TEST_F(SystemPagesTest, ProcessListAndDialUpEntriesComeFromThisComputer) {
    const std::string peers = nv::ProgramFolder() + "peers";
    std::filesystem::create_directories(peers);
    std::ofstream(peers + "/office") << "/dev/ttyS0\n";
    std::ofstream(peers + "/home-isp") << "/dev/ttyS1\n";
    ::setenv("NORVANE_PPP_PEERS", peers.c_str(), 1);
    RunNew(16, [&](TNorvanDlg& d) {
        auto* procs = Find<QComboBox>(d, "prProcCombo");
        procs->showPopup();
        procs->hidePopup();
        std::ifstream comm("/proc/self/comm");
        std::string self;
        std::getline(comm, self);
        EXPECT_GE(procs->findText(QString::fromStdString(self)), 0) << self;
        EXPECT_EQ(procs->currentText(), "ntvdm");  // the text stays
    });
    EXPECT_TRUE(prompt.asked.empty()) << Messages(prompt).front();
    // The entries are read when the dialog is made.
    std::unique_ptr<TNorvanDlg> dlg = std::make_unique<TNorvanDlg>(tests, &folders);
    auto* ras = dlg->findChild<QComboBox*>("rasConnectionCombo");
    ASSERT_NE(ras, nullptr);
    ASSERT_EQ(ras->count(), 2);
    EXPECT_EQ(ras->itemText(0), "home-isp");
    EXPECT_EQ(ras->itemText(1), "office");
}

// The program and plug-in pages: the file choosers and the kill warning on a click only.
TEST_F(SystemPagesTest, ProgramAndPluginButtons) {
    const std::string dll = nv::ProgramFolder() + "check.dll";
    std::ofstream(dll) << "MZ";
    TCustomTest* t = AddThroughDialog(7, [&](TNorvanDlg& d) {
        {
            nvtest::ModalDriver inner3;
            inner3.Then([&](QWidget* w) {
                auto* f = qobject_cast<QFileDialog*>(w);
                ASSERT_NE(f, nullptr);
                EXPECT_EQ(f->windowTitle(), "Plug-in");
                EXPECT_EQ(f->selectedNameFilter(), "DLL (*.dll)");
                f->selectFile(QString::fromStdString(dll));
                static_cast<QDialog*>(f)->accept();
            });
            Click(d, "ExternalDLLBtn");
            EXPECT_TRUE(inner3.Done());
        }
        EXPECT_EQ(Messages(prompt), std::vector<std::string>{"Error: \"" + dll + "\" is not a plug-in for Norvane"});
        EXPECT_EQ(Find<QLineEdit>(d, "ExternalDLLEdit")->text().toStdString(), dll);
        SetText(d, "DllParamsCombo", "-v 2");
        prompt.asked.clear();
    });
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(RecOf<TDLLRec>(t).DLLFile, dll);
    EXPECT_EQ(RecOf<TDLLRec>(t).ReservedStr1.Text, "-v 2");

    t = AddThroughDialog(6, [&](TNorvanDlg& d) {
        {
            nvtest::ModalDriver inner4;
            inner4.Then([](QWidget* w) {
                auto* f = qobject_cast<QFileDialog*>(w);
                ASSERT_NE(f, nullptr);
                EXPECT_EQ(f->windowTitle(), "External application");
                f->reject();
            });
            Click(d, "ExternalCmdBtn");
            EXPECT_TRUE(inner4.Done());
        }
        EXPECT_EQ(Find<QLineEdit>(d, "ExternalCmdEdit")->text(), "");
        SetText(d, "ExternalCmdEdit", "  /bin/true  ");
        QTest::mouseClick(Find<QCheckBox>(d, "KillAppChk"), Qt::LeftButton);
        ASSERT_EQ(prompt.asked.size(), 1u);
        EXPECT_EQ(prompt.asked[0].text.rfind("If the external application does not complete within", 0), 0u);
        prompt.asked.clear();
        nvtest::SaveShot(d, "test_properties_external_program");
    });
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(RecOf<TExternalProgRec>(t).CommandLine, "/bin/true");
    EXPECT_TRUE(RecOf<TExternalProgRec>(t).UseKillAfter);
    EXPECT_EQ(RecOf<TExternalProgRec>(t).Condition, 3);
    EXPECT_EQ(RecOf<TExternalProgRec>(t).WindowMode, 1);
    // Loading a test with the box checked shows nothing.
    prompt.asked.clear();
    RunEdit(*t, [](TNorvanDlg& d) { Ok(d); });
    EXPECT_TRUE(prompt.asked.empty());
}

// The program box holds a command line: its "..." starts at the program the test would start, the first
// word as the start splits it, found in PATH when it is a bare name and in the program folder, where
// the test runs, when it is relative; the arguments after it play no part.
TEST_F(SystemPagesTest, TheProgramButtonStartsAtTheProgramOfTheCommandLine) {
    const std::string folder = nv::ProgramFolder();
    for (const char* sub : {"my tools", "sub", "bin"}) std::filesystem::create_directories(folder + sub);
    for (const char* file : {"my tools/check", "sub/run.sh", "bin/nvtool"}) std::ofstream(folder + file) << "x";
    std::filesystem::permissions(folder + "bin/nvtool", std::filesystem::perms::owner_all);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (folder + "bin:" + oldPath).c_str(), 1);
    struct Case {
        std::string box, folder, name;
    } cases[] = {
        {"\"" + folder + "my tools/check\" -v --host 127.0.0.1", folder + "my tools", "check"},
        {"sub/run.sh --x \"a b\"", folder + "sub", "run.sh"},
        {"  nvtool --flag", folder + "bin", "nvtool"},
        {"", folder.substr(0, folder.size() - 1), ""},
    };
    std::vector<std::string> seen;
    RunNew(6, [&](TNorvanDlg& d) {
        for (const Case& c : cases) {
            SetText(d, "ExternalCmdEdit", QString::fromStdString(c.box));
            nvtest::ModalDriver chooser;
            chooser.Then([&seen](QWidget* w) {
                auto* f = qobject_cast<QFileDialog*>(w);
                auto* name = f ? f->findChild<QLineEdit*>("fileNameEdit") : nullptr;
                seen.push_back(f && name ? f->directory().absolutePath().toStdString() + " | " + name->text().toStdString()
                                         : std::string("<no file dialog>"));
                w->close();
            });
            Click(d, "ExternalCmdBtn");
            EXPECT_TRUE(chooser.Done()) << c.box;
        }
        d.reject();
    });
    ::setenv("PATH", oldPath.c_str(), 1);
    ASSERT_EQ(seen.size(), std::size(cases));
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], cases[i].folder + " | " + cases[i].name) << cases[i].box;
}

// The script page: Edit goes through the script editor, Test runs the script and tells its status.
TEST_F(SystemPagesTest, ScriptEditAndTest) {
    TCustomTest* t = AddThroughDialog(32, [&](TNorvanDlg& d) {
        // The script chooser offers the scripts of every language first.
        {
            nvtest::ModalDriver chooser;
            chooser.Then([](QWidget* w) {
                auto* f = qobject_cast<QFileDialog*>(w);
                ASSERT_NE(f, nullptr);
                EXPECT_EQ(f->selectedNameFilter(), "Scripts (*.js;*.pl;*.vbs;*.ph*)");
                EXPECT_EQ(f->nameFilters().size(), 6);
                f->reject();
            });
            Click(d, "scriptFileBtn");
            EXPECT_TRUE(chooser.Done());
        }
        // File mode without a file.
        Click(d, "scriptEditBtn");
        EXPECT_EQ(Messages(prompt), std::vector<std::string>{"Please, specify a file name"});
        prompt.asked.clear();
        d.findChild<QRadioButton*>("scriptUseHML")->setChecked(true);
        SetText(d, "scriptLanguageCombo", "JScript");
        {
            nvtest::ModalDriver inner5;
            inner5.Then([](QWidget* w) {
                auto* f = dynamic_cast<TScriptForm*>(w);
                ASSERT_NE(f, nullptr);
                EXPECT_EQ(f->Timeout()->value(), 10);
                // Busy for a moment, so the hourglass of the trial run below can be seen.
                f->Memo()->setPlainText(
                    "function performtest() {\n  var end = Date.now() + 200; while (Date.now() < end) {}\n"
                    "  return 'ok:12 items';\n}");
                f->Timeout()->setValue(20);
                f->accept();
            });
            Click(d, "scriptEditBtn");
            EXPECT_TRUE(inner5.Done());
        }
        EXPECT_EQ(Find<QSpinBox>(d, "scriptTimeoutEdit")->value(), 20);
        EXPECT_NE(RecOf<TScriptRec>(d.WorkingTest()).Script.find("performtest"), std::string::npos);
        EXPECT_TRUE(nvtest::HourglassSeenDuring([&] { Click(d, "scriptTestBtn"); }));
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        ASSERT_EQ(prompt.asked.size(), 1u);
        EXPECT_EQ(prompt.asked[0].text, "Script executed\r\nStatus: Ok\r\nReply: 12 items");
        prompt.asked.clear();
        nvtest::SaveShot(d, "test_properties_script");
    });
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(RecOf<TScriptRec>(t).ExternalFile);
    EXPECT_EQ(RecOf<TScriptRec>(t).Timeout, 20000);
    EXPECT_EQ(RecOf<TScriptRec>(t).Language, "JScript");
}

// The counter page against a real collector: browse picks a counter into the
// field and its history, "Get current value" reads it.
TEST_F(SystemPagesTest, PerfCounterBrowseAndValueFromTheCollector) {
    RunNew(31, [&](TNorvanDlg& d) {
        Click(d, "perfGetValBtn");
        EXPECT_EQ(Messages(prompt), std::vector<std::string>{"Please, select a counter"});
    });
    if (!nvtest::PmcdServer::Available()) GTEST_SKIP() << "pcp is not installed";
    nvtest::PmcdServer pmcd;
    ASSERT_TRUE(pmcd.Ok()) << pmcd.Log();
    const std::string counter = "\\\\" + pmcd.Host() + "\\sample.long.hundred";
    prompt.asked.clear();
    TCustomTest* t = AddThroughDialog(31, [&](TNorvanDlg& d) {
        SetText(d, "perfCounterEdit", "\\\\" + QString::fromStdString(pmcd.Host()) + "\\sample.long.one");
        {
            nvtest::ModalDriver inner6;
            inner6.Then([&](QWidget* w) {
                auto* b = dynamic_cast<TPerfCounterBrowser*>(w);
                ASSERT_NE(b, nullptr);
                b->ListMetrics();
                const auto found = b->MetricList->findItems("sample.long.hundred", Qt::MatchExactly);
                ASSERT_EQ(found.size(), 1);
                b->MetricList->setCurrentItem(found.front());
                b->accept();
            });
            Click(d, "perfBrowseBtn");
            EXPECT_TRUE(inner6.Done());
        }
        auto* combo = Find<QComboBox>(d, "perfCounterEdit");
        EXPECT_EQ(combo->currentText().toStdString(), counter);
        ASSERT_GE(combo->count(), 2);
        EXPECT_EQ(combo->itemText(0).toStdString(), counter);
        EXPECT_EQ(combo->itemText(1).toStdString(), "\\\\" + pmcd.Host() + "\\sample.long.one");
        Click(d, "perfGetValBtn");
        EXPECT_TRUE(nvtest::ProcessEventsUntil([&d] { return !PageRequestBusy(d.Page(31)); }, 10000));
        EXPECT_DOUBLE_EQ(Find<QDoubleSpinBox>(d, "perfValueEdit")->value(), 100.0);
        nvtest::SaveShot(d, "test_properties_perf_counter");
    });
    EXPECT_TRUE(prompt.asked.empty()) << Messages(prompt).front();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(RecOf<TPerfRec>(t).PerfCounter, counter);
    EXPECT_DOUBLE_EQ(RecOf<TPerfRec>(t).Value, 100.0);
}

// Every page of the group drawn, for a person to look at.
TEST_F(SystemPagesTest, PagesAreDrawn) {
    for (int m : {16, 17, 19, 20, 31, 30, 6, 7, 32}) {
        RunNew(m, [&](TNorvanDlg& d) {
            const std::string name = "test_properties_page_" + std::to_string(m);
            nvtest::SaveShot(d, name.c_str());
        });
    }
}

}  // namespace

namespace {

// With an agent chosen in the dialog the lists and the counter value come from it, asked with the
// page's connect-as fields.
TEST_F(SystemPagesTest, ListsAndValuesComeFromTheChosenAgent) {
    nvtest::FakeAgent agent("pw");
    agent.SetReply("GetProcessesList", "200 Ok\ninit%0D%0Asshd\n");
    agent.SetReply("GetServicesList", "200 Ok\ncron%0D%0Assh\n");
    agent.SetReply("TEST-PerfCounter", "200 Ok\n 12.5 \n");
    TOXARec a;
    a.Name = "branch";
    a.Address = "127.0.0.1";
    a.Port = agent.Port();
    a.Password = "pw";
    a.Timeout = 3000;
    AgentsList->Add(a, false);
    const auto useAgent = [](TNorvanDlg& d) { Find<QComboBox>(d, "AgentCombo")->setCurrentIndex(1); };
    RunNew(16, [&](TNorvanDlg& d) {
        useAgent(d);
        Find<QCheckBox>(d, "prConnectChk")->setChecked(true);
        SetText(d, "prUserCombo", "joe");
        SetText(d, "prPswdEdit", "secret");
        SetText(d, "prCompCombo", "\\\\far");
        auto* procs = Find<QComboBox>(d, "prProcCombo");
        procs->showPopup();
        EXPECT_FALSE(procs->view()->isVisible());  // shut until the list is in
        EXPECT_TRUE(nvtest::ProcessEventsUntil([&d] { return !PageListReadBusy(d.Page(16)); }, 10000));
        EXPECT_TRUE(procs->view()->isVisible());
        procs->hidePopup();
        EXPECT_EQ(procs->count(), 2);
        EXPECT_EQ(procs->itemText(1), "sshd");
    });
    RunNew(17, [&](TNorvanDlg& d) {
        useAgent(d);
        SetText(d, "srvUserCombo", "ignored");  // the box is not checked
        auto* services = Find<QComboBox>(d, "srvServiceCombo");
        services->showPopup();
        EXPECT_TRUE(nvtest::ProcessEventsUntil([&d] { return !PageListReadBusy(d.Page(17)); }, 10000));
        services->hidePopup();
        EXPECT_EQ(services->itemText(0), "cron");
    });
    RunNew(31, [&](TNorvanDlg& d) {
        useAgent(d);
        SetText(d, "perfCounterEdit", "\\\\far\\kernel.all.load");
        Click(d, "perfGetValBtn");
        EXPECT_TRUE(nvtest::ProcessEventsUntil([&d] { return !PageRequestBusy(d.Page(31)); }, 10000));
        EXPECT_DOUBLE_EQ(Find<QDoubleSpinBox>(d, "perfValueEdit")->value(), 12.5);
    });
    EXPECT_TRUE(prompt.asked.empty()) << Messages(prompt).front();
    const auto requests = agent.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].Text, "GetProcessesList\n\\\\far\njoe\nsecret\n\r");
    EXPECT_EQ(requests[1].Text, "GetServicesList\n\n\n\n\r");
    EXPECT_EQ(requests[2].Text.rfind("TEST-PerfCounter\n\\\\far\\kernel.all.load\n", 0), 0u) << requests[2].Text;
}

// An agent's process list holding control bytes, direction controls and bytes that are no UTF-8: its
// items show escaped, the one chosen from the open list (arrow keys and Enter) is stored with the bytes
// the agent sent, and opening the test again shows it escaped and stores it unchanged. The name proposed
// from the item has its control bytes as blanks: a TAB in a name would split the log's records.
TEST_F(SystemPagesTest, AnAgentsListShowsEscapedAndTheChosenItemKeepsItsBytes) {
    nvtest::FakeAgent agent("pw");
    const std::vector<std::string> items = {"init", "esc\x1b[2Jname\x07", "file\xe2\x80\xae" "gnp.exe\xe2\x80\xad end",
                                            "raw\xff\xfe" "name", "tab\there"};
    std::string line;
    for (size_t i = 0; i < items.size(); ++i) line += (i ? "%0D%0A" : "") + items[i];
    agent.SetReply("GetProcessesList", "200 Ok\n" + line + "\n");
    TOXARec a;
    a.Name = "branch";
    a.Address = "127.0.0.1";
    a.Port = agent.Port();
    a.Password = "pw";
    a.Timeout = 3000;
    AgentsList->Add(a, false);
    const struct {
        int index;
        const char* shown;
        const char* title;  // proposed from the item
    } cases[] = {
        {1, "esc\\x1B[2Jname\\x07", "esc [2Jname"},
        {2, "file\\xE2\\x80\\xAEgnp.exe\\xE2\\x80\\xAD end", "file\xe2\x80\xae" "gnp.exe\xe2\x80\xad end"},
        // The name box holds text: bytes that are no UTF-8 come out of it as U+FFFD.
        {3, "raw\\xFF\\xFEname", "raw\xef\xbf\xbd\xef\xbf\xbd" "name"},
        {4, "tab\\x09here", "tab here"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        TCustomTest* t = AddThroughDialog(16, [&](TNorvanDlg& d) {
            Find<QComboBox>(d, "AgentCombo")->setCurrentIndex(1);
            auto* procs = Find<QComboBox>(d, "prProcCombo");
            procs->showPopup();
            ASSERT_TRUE(nvtest::ProcessEventsUntil(
                [&] { return !PageListReadBusy(d.Page(16)) && procs->view()->isVisible(); }, 10000));
            ASSERT_EQ(procs->count(), 5);
            EXPECT_EQ(procs->itemText(c.index).toStdString(), c.shown);
            QTest::keyClick(procs->view(), Qt::Key_Home);
            for (int i = 0; i < c.index; ++i) QTest::keyClick(procs->view(), Qt::Key_Down);
            QTest::keyClick(procs->view(), Qt::Key_Return);
            EXPECT_FALSE(procs->view()->isVisible());
            EXPECT_EQ(procs->currentText().toStdString(), c.shown);
            SetText(d, "HostTitleEd", "");
            d.TestMethodPageExit();
            EXPECT_EQ(Find<QComboBox>(d, "HostTitleEd")->currentText().toStdString(), c.title);
        });
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->Title, c.title);
        EXPECT_EQ(RecOf<TProcessRec>(t).Process, items[c.index]);
        RunEdit(*t, [&](TNorvanDlg& d) {
            EXPECT_EQ(Find<QComboBox>(d, "prProcCombo")->currentText().toStdString(), c.shown);
            SetText(d, "HostTitleEd", "again");
            Ok(d);
        });
        EXPECT_EQ(t->Title, "again");
        EXPECT_EQ(RecOf<TProcessRec>(t).Process, items[c.index]);
    }
    EXPECT_TRUE(prompt.asked.empty()) << Messages(prompt).front();
}

}  // namespace

namespace {

// An agent that refuses after a while: each list read from it and dropped before the answer (the
// computer typed anew, the page left for another method, the dialog closed) shows nothing, neither the
// refusal nor a change of the list; the event-log page, whose lists are read once per computer and log,
// reads a dropped list again at the next drop-down. A list that is read keeps the list shut until its
// answer, and the refusal then comes as it always has.
TEST_F(SystemPagesTest, ListReadsDroppedBeforeTheAgentAnswersShowNothing) {
    nvtest::FakeAgent refusing("pw");  // every request answered "500", 300 ms late
    nvtest::FakeAgentBehaviour slow;
    slow.DelayMs = 300;
    refusing.SetBehaviour(slow);
    TOXARec a;
    a.Name = "refusing";
    a.Address = "127.0.0.1";
    a.Port = refusing.Port();
    a.Password = "pw";
    a.Timeout = 5000;
    AgentsList->Add(a, false);
    // Waits until the agent has heard n requests and its answers have had time to come back.
    const auto heard = [&refusing](size_t n) {
        EXPECT_TRUE(nvtest::ProcessEventsUntil([&] { return refusing.Requests().size() >= n; }, 5000));
        QTest::qWait(800);
    };
    RunNew(16, [&](TNorvanDlg& d) {
        Find<QComboBox>(d, "AgentCombo")->setCurrentIndex(1);
        auto* procs = Find<QComboBox>(d, "prProcCombo");
        const int count = procs->count();
        procs->showPopup();
        EXPECT_TRUE(PageListReadBusy(d.Page(16)));
        EXPECT_FALSE(procs->view()->isVisible());
        SetText(d, "prCompCombo", "\\\\other");
        EXPECT_FALSE(PageListReadBusy(d.Page(16)));
        EXPECT_EQ(d.cursor().shape(), Qt::ArrowCursor);
        heard(1);
        procs->showPopup();
        Find<QComboBox>(d, "TestMethodRadio")->setCurrentIndex(17);
        EXPECT_FALSE(PageListReadBusy(d.Page(16)));
        heard(2);
        EXPECT_EQ(procs->count(), count);
        Find<QComboBox>(d, "TestMethodRadio")->setCurrentIndex(16);
        procs->showPopup();
        EXPECT_TRUE(nvtest::ProcessEventsUntil([&d] { return !PageListReadBusy(d.Page(16)); }, 5000));
        procs->hidePopup();
    });
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].text.rfind("Error: 500", 0), 0u) << prompt.asked[0].text;
    prompt.asked.clear();
    RunNew(19, [&](TNorvanDlg& d) {
        Find<QComboBox>(d, "AgentCombo")->setCurrentIndex(1);
        auto* logs = Find<QComboBox>(d, "LogFilesCombo");
        logs->showPopup();
        Find<QComboBox>(d, "AgentCombo")->setCurrentIndex(0);
        EXPECT_FALSE(PageListReadBusy(d.Page(19)));
        heard(4);
        Find<QComboBox>(d, "AgentCombo")->setCurrentIndex(1);
        logs->showPopup();  // read again: the dropped read left nothing remembered
        EXPECT_TRUE(PageListReadBusy(d.Page(19)));
        EXPECT_TRUE(nvtest::ProcessEventsUntil([&d] { return !PageListReadBusy(d.Page(19)); }, 5000));
        logs->hidePopup();
        logs->showPopup();  // read and remembered: the list opens at once
        EXPECT_FALSE(PageListReadBusy(d.Page(19)));
        logs->hidePopup();
        // Closed while the sources of a log are read.
        SetText(d, "LogFilesCombo", "System");
        Find<QComboBox>(d, "LogSourceCombo")->showPopup();
        EXPECT_TRUE(PageListReadBusy(d.Page(19)));
        d.reject();
    });
    heard(6);
    // The one refusal of the log list that was read, with the system's own list in its place.
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].text, "Cannot retrieve list of Event Logs.\r\nWill be used local system list");
}

// A prompt that notes the cursor each message is shown with.
class CursorNotingPrompt : public ScriptedPrompt {
public:
    std::vector<int> shapes;
    int MessageDlg(const std::string& text, TMsgDlgType type, int buttons) override {
        const QCursor* c = QGuiApplication::overrideCursor();
        shapes.push_back(c ? static_cast<int>(c->shape()) : -1);
        return ScriptedPrompt::MessageDlg(text, type, buttons);
    }
};

// The process list, service list and the agent's drive list are read beside the window under its busy
// cursor, as are the counter value and the file CRC; each list fills in once read (a dropped-down list
// opens then), a failure's message comes with the normal cursor again, and nothing stays overridden.
TEST_F(SystemPagesTest, HourglassWhileListsAndValuesAreFetched) {
    nvtest::FakeAgent agent("pw");
    agent.SetReply("GetProcessesList", "200 Ok\ninit%0D%0Asshd\n");
    agent.SetReply("GetServicesList", "200 Ok\ncron%0D%0Assh\n");
    agent.SetReply("TEST-PerfCounter", "200 Ok\n 12.5 \n");
    agent.SetReply("TEST-FileCRC", "200 Ok\n-77\n");
    agent.SetReply("GetDriveList", "200 Ok\nC:\\\tFIXED\n");
    nvtest::FakeAgentBehaviour slow;
    slow.DelayMs = 400;
    agent.SetBehaviour(slow);
    nvtest::FakeAgent refusing("pw");  // every request answered "500"
    for (const auto* f : {&agent, &refusing}) {
        TOXARec a;
        a.Name = f == &agent ? "branch" : "refusing";
        a.Address = "127.0.0.1";
        a.Port = f->Port();
        a.Password = "pw";
        a.Timeout = 5000;
        AgentsList->Add(a, false);
    }
    CursorNotingPrompt noting;
    SetPrompt(&noting);
    struct Back {
        Prompt* p;
        ~Back() { SetPrompt(p); }
    } back{&prompt};
    const int wait = static_cast<int>(Qt::WaitCursor);
    const auto drop = [](QComboBox* c) {
        c->showPopup();
        c->hidePopup();
    };
    // The counter value and the file CRC wait beside the window: the button reads "Stop" over the
    // window's busy cursor until the answer is in.
    std::vector<std::string> beside;
    // A list read beside the window, the dialog under the busy cursor until it is in.
    const auto read = [&](TNorvanDlg& d, int method, const std::string& what, const std::function<void()>& fire) {
        fire();
        std::string during = PageListReadBusy(d.Page(method)) ? "reading" : "read at once";
        during += d.cursor().shape() == Qt::BusyCursor ? ", busy cursor" : ", no busy cursor";
        EXPECT_TRUE(nvtest::ProcessEventsUntil([&d, method] { return !PageListReadBusy(d.Page(method)); }, 10000))
            << what;
        during += d.cursor().shape() == Qt::ArrowCursor ? ", then normal" : ", then still busy";
        beside.push_back(what + ": " + during);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << what;
    };
    const auto clickAndWait = [&](TNorvanDlg& d, const char* button, const std::string& what) {
        auto* b = Find<QPushButton>(d, button);
        const QString caption = b->text();
        Click(d, button);
        std::string during = b->text().toStdString();
        during += d.cursor().shape() == Qt::BusyCursor ? ", busy cursor" : ", no busy cursor";
        EXPECT_TRUE(nvtest::ProcessEventsUntil([b, caption] { return b->text() == caption; }, 10000)) << what;
        during += d.cursor().shape() == Qt::ArrowCursor ? ", then normal" : ", then still busy";
        beside.push_back(what + ": " + during);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << what;
    };
    RunNew(16, [&](TNorvanDlg& d) {
        Find<QComboBox>(d, "AgentCombo")->setCurrentIndex(1);
        read(d, 16, "processes", [&] { drop(Find<QComboBox>(d, "prProcCombo")); });
        EXPECT_EQ(Find<QComboBox>(d, "prProcCombo")->count(), 2);
        Find<QComboBox>(d, "AgentCombo")->setCurrentIndex(2);
        read(d, 16, "processes refused", [&] { drop(Find<QComboBox>(d, "prProcCombo")); });
        EXPECT_EQ(Find<QComboBox>(d, "prProcCombo")->count(), 2);
    });
    RunNew(17, [&](TNorvanDlg& d) {
        Find<QComboBox>(d, "AgentCombo")->setCurrentIndex(1);
        read(d, 17, "services", [&] { drop(Find<QComboBox>(d, "srvServiceCombo")); });
        EXPECT_EQ(Find<QComboBox>(d, "srvServiceCombo")->itemText(0), "cron");
        Find<QComboBox>(d, "AgentCombo")->setCurrentIndex(2);
        read(d, 17, "services refused", [&] { drop(Find<QComboBox>(d, "srvServiceCombo")); });
    });
    RunNew(31, [&](TNorvanDlg& d) {
        Find<QComboBox>(d, "AgentCombo")->setCurrentIndex(1);
        SetText(d, "perfCounterEdit", "\\\\far\\kernel.all.load");
        clickAndWait(d, "perfGetValBtn", "counter");
        EXPECT_DOUBLE_EQ(Find<QDoubleSpinBox>(d, "perfValueEdit")->value(), 12.5);
        Find<QComboBox>(d, "AgentCombo")->setCurrentIndex(2);
        clickAndWait(d, "perfGetValBtn", "counter refused");
    });
    RunNew(8, [&](TNorvanDlg& d) {
        Find<QComboBox>(d, "AgentCombo")->setCurrentIndex(1);
        SetText(d, "FilenameEdit2", "/remote/file.dat");
        clickAndWait(d, "GetFileCRCBtn", "crc");
        EXPECT_EQ(Find<QLineEdit>(d, "FileCRCEdit")->text(), "-77");
        Find<QComboBox>(d, "AgentCombo")->setCurrentIndex(2);
        clickAndWait(d, "GetFileCRCBtn", "crc refused");
    });
    RunNew(3, [&](TNorvanDlg& d) {
        QApplication::processEvents();
        read(d, 3, "drives", [&] { Find<QComboBox>(d, "AgentCombo")->setCurrentIndex(1); });
        EXPECT_GE(Find<QComboBox>(d, "DriveCombo")->findText("C:\\  FIXED"), 0);
        read(d, 3, "drives refused", [&] { Find<QComboBox>(d, "AgentCombo")->setCurrentIndex(2); });
        EXPECT_GE(Find<QComboBox>(d, "DriveCombo")->findText("C:\\  FIXED"), 0);
    });
    EXPECT_EQ(beside, (std::vector<std::string>{"processes: reading, busy cursor, then normal",
                                                "processes refused: reading, busy cursor, then normal",
                                                "services: reading, busy cursor, then normal",
                                                "services refused: reading, busy cursor, then normal",
                                                "counter: Stop, busy cursor, then normal",
                                                "counter refused: Stop, busy cursor, then normal",
                                                "crc: Stop, busy cursor, then normal",
                                                "crc refused: Stop, busy cursor, then normal",
                                                "drives: reading, busy cursor, then normal",
                                                "drives refused: reading, busy cursor, then normal"}));
    // Five refusals, each told with the normal cursor.
    ASSERT_EQ(noting.asked.size(), 5u) << (noting.asked.empty() ? std::string() : noting.asked.front().text);
    for (const auto& a : noting.asked) EXPECT_EQ(a.text.rfind("Error: 500", 0), 0u) << a.text;
    EXPECT_EQ(noting.shapes, std::vector<int>(5, -1));

    // This computer's file: the hourglass while the file is read through (seen at its progress).
    const std::string big = File("big.dat");
    std::ofstream(big) << std::string(8 << 20, 'x');
    int duringLocal = -2;
    RunNew(8, [&](TNorvanDlg& d) {
        SetText(d, "FilenameEdit2", QString::fromStdString(big));
        auto* bar = d.findChild<QProgressBar*>("CRCProgressBar1");
        ASSERT_NE(bar, nullptr);
        QObject::connect(bar, &QProgressBar::valueChanged, bar, [&] {
            const QCursor* c = QGuiApplication::overrideCursor();
            if (duringLocal == -2) duringLocal = c ? static_cast<int>(c->shape()) : -1;
        });
        Click(d, "GetFileCRCBtn");
        EXPECT_FALSE(Find<QLineEdit>(d, "FileCRCEdit")->text().isEmpty());
    });
    EXPECT_EQ(duringLocal, wait);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace
