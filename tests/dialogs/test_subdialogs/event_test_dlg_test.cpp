// The event-log test dialog on the builder's record: OK without change byte for byte, each control its
// own field, the list texts, and the log and source drop-downs over journal files.
#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <filesystem>

#include "core/base/prompt.h"
#include "dialogs/test_subdialogs/event_test_dlg.h"
#include "platform/event_log_reader.h"
#include "tests/dialogs/test_subdialogs/builder_records.h"
#include "tests/support/qt_app.h"
#include "tests/support/journal_fixture.h"
#include "tests/support/temp_home.h"

using namespace nv;

TEST(EventTestDialog, ListTexts) {
    // Splitting this text on CRLF gives an empty piece, "error", an empty piece, two spaces and
    // "disk"; pieces that are empty or only blanks are dropped, which leaves two entries.
    EXPECT_EQ(EventListEntries("\r\nerror\r\n\r\n  \r\ndisk\r\n"), (std::vector<std::string>{"error", "disk"}));
    // The stored form opens with one CRLF and ends each entry with another, so a text holding
    // blank lines does not come back as it was.
    EXPECT_EQ(EventListText(EventListEntries("\r\nerror\r\n\r\n  \r\ndisk\r\n")), "\r\nerror\r\ndisk\r\n");
    EXPECT_EQ(EventListText({}), "");
    // Blanks around an entry's text survive, while an empty entry adds no line of its own.
    EXPECT_EQ(EventListText({" a b ", ""}), "\r\n a b \r\n");
    nvtest::QtApp();
    TEventTestDlg d;
    TNTLogRec rec{};
    rec.DescrList = "\r\nerror\r\n\r\n  \r\ndisk\r\n";
    d.LoadFrom(rec);
    // Two entries plus one empty row at the end for typing the next one; an empty list therefore
    // still shows one row.
    EXPECT_EQ(d.DescrList()->rowCount(), 3);
    EXPECT_EQ(d.CompList()->rowCount(), 1);
    d.StoreTo(rec);
    EXPECT_EQ(rec.DescrList, "\r\nerror\r\ndisk\r\n");
    EXPECT_EQ(rec.CompList, "");
    // Down on the last row appends one; Ctrl+Delete takes the current one out.
    d.show();
    // Rows 0 and 1 hold "error" and "disk", so row 2 is the empty last row, the one where Down
    // adds a row.
    d.DescrList()->setCurrentCell(2, 0);
    QTest::keyClick(d.DescrList(), Qt::Key_Down);
    EXPECT_EQ(d.DescrList()->rowCount(), 4);
    // Row 0 is "error". After its removal the empty rows below "disk" are still in the table, and
    // the store must skip them.
    d.DescrList()->setCurrentCell(0, 0);
    QTest::keyClick(d.DescrList(), Qt::Key_Delete, Qt::ControlModifier);
    d.StoreTo(rec);
    EXPECT_EQ(rec.DescrList, "\r\ndisk\r\n");
    nvtest::SaveShot(d, "event_test_dlg");
}

TEST(EventTestDialog, OkWithoutChangeKeepsTheRecordAndEachControlChangesItsField) {
    nvtest::QtApp();
    // 19 is matched with the number after an "M" tag in the builder's output. That output is kept
    // in a static, so the second call for this record type below does not run the script again.
    TNTLogRec base = nvtest::BuilderRecord<TNTLogRec>(19);
    // Lists and type set in the form the dialog stores them.
    base.CompList = "\r\npc1\r\npc2\r\n";
    base.IDList = "\r\n4625\r\n";
    base.DescrList = "\r\nerror\r\ndisk full\r\n";
    // 0x15 has bits 0, 2 and 4 set. Bit 1 is clear, so the "type 1" row below has something to
    // switch on.
    base.TypeSet = 0x15;
    // Each mode differs from the value its row in the table below sets; with equal values a
    // control that does nothing would pass.
    base.CheckComp = 1, base.CheckID = 2, base.CheckDescr = 3, base.CheckType = 1, base.ReportMode = 0;
    const std::string bytes = nvtest::RecordBytes(base);
    // Each call gets a fresh dialog, so no change leaks into the next one. The result starts as a
    // copy of base and is compared as bytes, so a control that also alters a foreign field is
    // caught.
    auto run = [&](const std::function<void(TEventTestDlg&)>& act) {
        TEventTestDlg d;
        d.LoadFrom(base);
        act(d);
        TNTLogRec out = base;
        d.StoreTo(out);
        return nvtest::RecordBytes(out);
    };
    EXPECT_EQ(run([](TEventTestDlg&) {}), bytes);
    // The builder's own modes, out of the dialog's range, are kept too.
    {
        TNTLogRec raw = nvtest::BuilderRecord<TNTLogRec>(19);
        // Only the modes stay as built. Lists with blank lines would be rewritten on store and
        // hide what is checked here.
        raw.CompList = base.CompList, raw.IDList = base.IDList, raw.DescrList = base.DescrList, raw.TypeSet = base.TypeSet;
        TEventTestDlg d;
        d.LoadFrom(raw);
        TNTLogRec out = raw;
        d.StoreTo(out);
        EXPECT_EQ(nvtest::RecordBytes(out), nvtest::RecordBytes(raw));
    }
    struct Change {
        const char* what;
        std::function<void(TEventTestDlg&)> act;
        std::function<void(TNTLogRec&)> expect;
    };
    // Ticking type 1 adds bit 1: 0x15 | 0x02 = 0x17. "pc3" goes into row 2, the empty row after
    // pc1 and pc2, as a new item that the table then owns. Clearing "disk full" must drop the
    // entry, not leave a blank line in the text.
    const std::vector<Change> changes = {
        {"computer", [](TEventTestDlg& d) { d.ComputerCombo()->setEditText("\\\\beta"); }, [](TNTLogRec& r) { r.Computer = "\\\\beta"; }},
        {"log", [](TEventTestDlg& d) { d.LogCombo()->setEditText("System"); }, [](TNTLogRec& r) { r.Log = "System"; }},
        {"source", [](TEventTestDlg& d) { d.SourceCombo()->setEditText("sshd"); }, [](TNTLogRec& r) { r.Source = "sshd"; }},
        {"use user", [](TEventTestDlg& d) { d.UseUser()->setChecked(false); }, [](TNTLogRec& r) { r.UseUser = false; }},
        {"user", [](TEventTestDlg& d) { d.UserEdit()->setText("joe"); }, [](TNTLogRec& r) { r.Username = "joe"; }},
        {"password", [](TEventTestDlg& d) { d.PasswordEdit()->setText("pw"); }, [](TNTLogRec& r) { r.Password = "pw"; }},
        {"comp mode", [](TEventTestDlg& d) { d.CompMode()->button(2)->setChecked(true); }, [](TNTLogRec& r) { r.CheckComp = 2; }},
        {"id mode", [](TEventTestDlg& d) { d.IdMode()->button(0)->setChecked(true); }, [](TNTLogRec& r) { r.CheckID = 0; }},
        {"descr mode", [](TEventTestDlg& d) { d.DescrMode()->button(1)->setChecked(true); }, [](TNTLogRec& r) { r.CheckDescr = 1; }},
        {"type mode", [](TEventTestDlg& d) { d.TypeMode()->button(0)->setChecked(true); }, [](TNTLogRec& r) { r.CheckType = 0; }},
        {"report", [](TEventTestDlg& d) { d.ReportMode()->button(1)->setChecked(true); }, [](TNTLogRec& r) { r.ReportMode = 1; }},
        {"type 1", [](TEventTestDlg& d) { d.TypeCheck(1)->setChecked(true); }, [](TNTLogRec& r) { r.TypeSet = 0x17; }},
        {"comp list", [](TEventTestDlg& d) { d.CompList()->setItem(2, 0, new QTableWidgetItem("pc3")); },
         [](TNTLogRec& r) { r.CompList = "\r\npc1\r\npc2\r\npc3\r\n"; }},
        {"id list", [](TEventTestDlg& d) { d.IdList()->item(0, 0)->setText("7"); }, [](TNTLogRec& r) { r.IDList = "\r\n7\r\n"; }},
        {"descr list", [](TEventTestDlg& d) { d.DescrList()->item(1, 0)->setText(""); }, [](TNTLogRec& r) { r.DescrList = "\r\nerror\r\n"; }},
    };
    for (const auto& c : changes) {
        // The compared values are raw record bytes, so the trace is what names the failing
        // control.
        SCOPED_TRACE(c.what);
        TNTLogRec want = base;
        c.expect(want);
        EXPECT_EQ(run(c.act), nvtest::RecordBytes(want));
    }
}

TEST(EventTestDialog, DropDownsReadTheJournalOnceAndFallBack) {
    nvtest::QtApp();
    nvtest::TempHome home;
    std::filesystem::create_directories(home.File("remote"));
    // The two entries differ in ident, and these idents are what the source drop-down must list.
    nvtest::AppendJournal(home.File("remote/r.journal"),
                          {{.t = 1700000000000000, .host = "beta", .msg = "a", .ident = "kernel"},
                           {.t = 1700000000000001, .host = "beta", .msg = "b", .ident = "smartd"}});
    const std::string folder = home.File("remote");
    // The opener sends the dialog's reads to the test's folder instead of the machine's own
    // journal. It captures the path by value, as it is handed to code outside this scope.
    SetEventLogOpener([folder](const std::string& c, const std::string& l) { return OpenJournalLog(c, l, folder); });
    ScriptedPrompt prompt;
    SetPrompt(&prompt);
    {
        TEventTestDlg d;
        TNTLogRec rec{};
        rec.Computer = "\\\\beta";
        rec.Log = "System";
        d.LoadFrom(rec);
        d.DropSources();
        // An assertion that ends the test, because the next line reads item 0.
        ASSERT_EQ(d.SourceCombo()->count(), 2);
        EXPECT_EQ(d.SourceCombo()->itemText(0).toStdString(), "kernel");
        EXPECT_EQ(d.LogCombo()->currentText().toStdString(), "System");
        d.DropLogs();  // the same computer: nothing read
        EXPECT_EQ(d.Browse().RememberedComputer, "\\\\beta");
        // The folder has no entries for this host, so the log list cannot be read and the local
        // one of three logs takes its place.
        d.ComputerCombo()->setEditText("\\\\nobody");
        d.DropLogs();
        // One message in total also shows that the earlier drops for \\beta raised none.
        ASSERT_EQ(prompt.asked.size(), 1u);
        EXPECT_EQ(prompt.asked[0].text, "Cannot retrieve list of Event Logs from \\\\nobody\r\nWill be used local system list");
        EXPECT_EQ(d.LogCombo()->count(), 3);
        // The source list keeps what it read until the log changes.
        d.DropSources();
        // Still the two sources read for \\beta, although the computer box now names \\nobody.
        EXPECT_EQ(d.SourceCombo()->count(), 2);
    }
    // The prompt is a local object, so its pointer must be withdrawn before the test returns; the
    // dialog is already gone by then, closed by the inner block.
    SetPrompt(nullptr);
    SetEventLogOpener({});
}
