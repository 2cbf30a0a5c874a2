// The report profiles editor driven as a user would on the offscreen platform: the list commands, the
// kind and its controls, the hosts, tests and fields (moved with their widths), the colour scheme and
// the two attribute dialogs; OK read back by Python, Cancel leaving the file as it was.
#include "dialogs/profiles/reports_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <filesystem>

#include "core/lists/palette_list.h"
#include "core/model/column_layout.h"
#include "core/model/test_list.h"
#include "core/model/test_methods.h"
#include "dialogs/profiles/palettes_form.h"
#include "dialogs/profiles/report_attribute_dialogs.h"
#include "engine/reports/reports.h"
#include "core/files/damaged_list_file.h"
#include "engine/logging/logging.h"
#include "tests/dialogs/dialogs_fixture.h"
#include "tests/support/oversized_record_lists.h"
#include "core/base/system_helpers.h"
#include "tests/support/program_on_path.h"
#include "tests/support/run_tool.h"

using namespace nv;
using namespace nv::dialogs;
using nvtest::Messages;
using nvtest::ModalDriver;

namespace {

// Each test starts from two stored profiles, Daily at index 0 and Wap at index 1, and a palette
// list with an added palette, all of them in memory and on disk. A test opens the editor through
// Run, acts on the window in a lambda, and then checks ReportsList, the file or the messages once
// the window has closed.
class ReportsFormTest : public nvtest::DialogsTest {
protected:
    void SetUp() override {
        DialogsTest::SetUp();
        TPaletteRec dark;
        dark.Name = "Dark";
        // Add gives back an index, so the ID is read from the item in the list. Daily refers to
        // the palette by this ID.
        darkId = PalettesList->Item(PalettesList->Add(dark, false))->ID;
        PalettesList->SaveToFile(File("Palettes.lst"));
        TReportProfile daily = TReportsEditorModel::NewProfile("Daily");
        // Each width carries its starting index, 100 for entry 0, 101 for entry 1 and so on, so
        // after a move the width shows which entry came along.
        for (int i = 0; i < kReportColumnCount; ++i) daily.Columns[static_cast<size_t>(i)].Width = 100 + i;
        daily.PaletteID = darkId;
        dailyId = ReportsList->Item(ReportsList->Add(daily, false))->ID;
        TReportProfile wap = TReportsEditorModel::NewProfile("Wap");
        wap.Kind = rkWML;
        wap.PaletteID = 4242;  // a palette deleted since
        wapId = ReportsList->Item(ReportsList->Add(wap, false))->ID;
        ReportsList->SaveToFile(ReportsFile());
    }
    std::string ReportsFile() const { return File("RepPList.lst"); }

    // Opens the editor on the profile with this ID, or on none in particular with -1, and runs the
    // step inside it. The step has to be queued first, because EditReportProfiles returns only
    // after its window has closed. The result is the ID of the profile selected at OK, or -1 after
    // Cancel.
    int Run(int32_t id, const std::function<void(TRepProfWin&)>& step) {
        ModalDriver driver;
        driver.Then([&](QWidget* w) {
            auto* win = qobject_cast<TRepProfWin*>(w);
            EXPECT_NE(win, nullptr) << w->windowTitle().toStdString();
            if (win) step(*win);
            // A failed ASSERT in a step leaves the lambda and not the test, so the window may
            // still be open here. Rejecting it ends the modal loop; without this the test would
            // hang.
            if (w->isVisible()) {
                if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
            }
        });
        const int result = EditReportProfiles(id);
        EXPECT_TRUE(driver.Done());
        EXPECT_TRUE(driver.unexpected.empty());
        return result;
    }
    // Sends a real press and release, so a disabled button does not react, as it would not for a
    // user.
    static void Click(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    static QStringList Names(const TRepProfWin& w) {
        QStringList out;
        for (int i = 0; i < w.List()->count(); ++i) out << w.List()->item(i)->text();
        return out;
    }
    // Changes the item itself, which makes the list report a changed item just as a click on the
    // box would, whether or not the row is scrolled into view.
    static void Check(QListWidget* l, int row, bool on) { l->item(row)->setCheckState(on ? Qt::Checked : Qt::Unchecked); }

    // Taken from the lists after Add, because profiles are opened and palettes compared by ID
    // while indexes shift when a profile is deleted.
    int32_t darkId = -1, dailyId = -1, wapId = -1;
};

// One long session: Daily is edited, a profile is created, Daily is copied, the copy is renamed
// and Wap is deleted before a single OK. The steps depend on the row order left by the ones
// before, so a step put in between shifts the row numbers used later.
TEST_F(ReportsFormTest, ListCommandsFieldsAndAttributesThenOkWriteWhatTheWindowShowed) {
    int32_t newId = -1;
    const int result = Run(dailyId, [&](TRepProfWin& w) {
        EXPECT_EQ(w.windowTitle(), "Report profiles");
        EXPECT_EQ(Names(w), QStringList({"Daily", "Wap"}));
        EXPECT_EQ(w.SelectedIndex(), 0);
        EXPECT_EQ(w.PaletteEdit()->text(), "Dark");
        EXPECT_EQ(w.FieldsList()->count(), 38);
        EXPECT_EQ(w.FieldsList()->item(0)->text(), QString::fromStdString(DefaultColumnTitle(ReportsList->Item(0)->Columns[0].Code)));

        // Hosts: Good and Disabled only; tests: all cleared but method 3.
        w.MarkAll(w.StatusList(), false);
        Check(w.StatusList(), 0, true);
        Check(w.StatusList(), 6, true);
        w.MarkAll(w.TypesList(), false);
        Check(w.TypesList(), 3, true);
        // The first field moved down through the pop-up menu, with its width; the third unchecked.
        const QString first = w.FieldsList()->item(0)->text(), second = w.FieldsList()->item(1)->text();
        // With no current row the menu still works on the first field: Move Up is off and Move
        // Down swaps rows 0 and 1.
        w.FieldsList()->setCurrentRow(-1);
        QMenu* menu = w.PopupFor(w.FieldsList());
        // Stops the step before the indexing below could run past the end of a shorter menu.
        ASSERT_EQ(menu->actions().size(), 5);
        EXPECT_FALSE(menu->actions()[3]->isEnabled());  // Move Up on the first item
        menu->actions()[4]->trigger();                  // Move Down
        EXPECT_EQ(w.FieldsList()->item(0)->text(), second);
        EXPECT_EQ(w.FieldsList()->item(1)->text(), first);
        Check(w.FieldsList(), 2, false);
        // Headers from files: a bare name goes to the program folder, quotes are dropped.
        w.HeaderCheck()->setChecked(true);
        w.HeaderEdit()->setText("head.htm");
        w.FooterCheck()->setChecked(true);
        w.FooterEdit()->setText("\"/srv/www/foot.htm\"");

        // New: blanks reduced, the program's layout, appended and selected.
        prompt.inputAnswers = {std::string("  Compact   view ")};
        // The answer has to be waiting before the click, since the name is asked for while the
        // click is handled. "  Compact   view " loses its outer blanks and its inner run of three
        // becomes one.
        Click(w.NewButton());
        EXPECT_EQ(prompt.inputRequests.back().title, "New report profile");
        EXPECT_EQ(prompt.inputRequests.back().prompt, "Profile name");
        EXPECT_EQ(Names(w), QStringList({"Daily", "Wap", "Compact view"}));
        // New puts the profile into ReportsList while the window is still open, so its ID can be
        // read before OK. Cancel therefore has to take such changes back, which a later test
        // checks.
        newId = ReportsList->Item(2)->ID;
        EXPECT_EQ(w.PaletteEdit()->text(), "<Default>");  // the first palette
        // Picking Compact HTML opens its attributes at once, with the defaults.
        {
        // A second driver for the dialog opened from within the editor. It has to be set up before
        // the kind is picked, as that call does not return until the attributes dialog has closed.
        ModalDriver attributes;
        attributes.Then([](QWidget* d) {
            auto* a = qobject_cast<ThtmlRepWin*>(d);
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->windowTitle(), "HTML report attributes");
            EXPECT_EQ(a->HeightEdit()->value(), 20);
            EXPECT_EQ(a->WidthEdit()->value(), 40);
            EXPECT_EQ(a->SecondsEdit()->value(), 60);
            EXPECT_EQ(a->FieldCombo()->currentText(), "<nothing>");
            nvtest::SaveShot(*a, "report_compact_attributes");
            a->StyleCombo()->setCurrentIndex(1);
            // The combo index is one above the stored field id because "<nothing>" takes an entry:
            // index 4 is read back from the file as 3.
            a->FieldCombo()->setCurrentIndex(4);  // field id 3
            a->HeightEdit()->setValue(30);
            a->WidthEdit()->setValue(900);  // above the range: 800
            a->RefreshCheck()->setChecked(true);
            a->SecondsEdit()->setValue(120);
            a->accept();
        });
        w.KindCombo()->setCurrentIndex(rkCompactHTML);
        // QComboBox emits activated for a user's choice and not for setCurrentIndex, so the test
        // emits it by hand. Without it the attributes dialog would not open.
        Q_EMIT w.KindCombo()->activated(rkCompactHTML);
        EXPECT_TRUE(attributes.Done());
        }
        EXPECT_TRUE(w.AttributesButton()->isEnabled());
        EXPECT_TRUE(w.HeaderCheck()->isEnabled());
        nvtest::SaveShot(w, "report_profiles_compact");

        // Copy, rename; a copy of Daily made Custom HTML with its templates.
        w.List()->setCurrentRow(0);
        // Coming back to Daily shows the stored form of the name typed as "head.htm", now with the
        // program folder in front.
        EXPECT_EQ(w.HeaderEdit()->text().toStdString(), ProgramFolder() + "head.htm");
        prompt.inputAnswers = {std::string("Custom")};
        // The copy is taken from Daily, the selected row, and becomes the selected profile itself,
        // so the kind picked next applies to the copy and Daily stays HTML.
        Click(w.CopyButton());
        EXPECT_EQ(prompt.inputRequests.back().title, "Copy report profile");
        EXPECT_EQ(prompt.inputRequests.back().prompt, "New profile`s name");
        ModalDriver templates;
        templates.Then([](QWidget* d) {
            auto* t = qobject_cast<Thtml3RepWin*>(d);
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->windowTitle(), "HTML report template");
            EXPECT_TRUE(t->TestButton()->isEnabled());
            EXPECT_TRUE(t->TestButton()->isVisible());
            EXPECT_EQ(t->Pages()->count(), 6);
            EXPECT_TRUE(t->HeaderMemo()->toPlainText().contains("Norvane Report"));
            EXPECT_EQ(t->ClassList()->currentRow(), 0);
            EXPECT_EQ(t->ItemMemo()->toPlainText().toStdString(), DefaultCustomTemplates().Items[0]);
            nvtest::SaveShot(*t, "report_custom_templates");
            t->ItemMemo()->setPlainText("good %TestName%");
            // Changing the class keeps the text typed for the class being left and loads the next
            // one. The good text is stored here, while the bad text is still in the memo when the
            // dialog is accepted; both are found in the file.
            t->ClassList()->setCurrentRow(1);
            t->ItemMemo()->setPlainText("bad %TestName%");
            t->GapMemo()->setPlainText("<br>");
            t->accept();
        });
        w.KindCombo()->setCurrentIndex(rkCustomHTML);
        Q_EMIT w.KindCombo()->activated(rkCustomHTML);
        EXPECT_TRUE(templates.Done());
        // Custom HTML turns off the fields and the external header, unlike Compact HTML, which
        // left the header enabled above.
        EXPECT_FALSE(w.FieldsList()->isEnabled());
        EXPECT_FALSE(w.HeaderCheck()->isEnabled());
        nvtest::SaveShot(w, "report_profiles_custom");
        prompt.inputAnswers = {std::string("Custom HTML")};
        Click(w.RenameButton());
        EXPECT_EQ(prompt.inputRequests.back().title, "Rename report profile");
        // The rename prompt starts with the current name filled in.
        EXPECT_EQ(prompt.inputRequests.back().value, "Custom");

        // Delete Wap without a question.
        w.List()->setCurrentRow(1);
        Click(w.DeleteButton());
        EXPECT_EQ(Names(w), QStringList({"Daily", "Compact view", "Custom HTML"}));
        // The selection stays at the same index: out of Daily, Wap, Compact view and Custom HTML,
        // removing row 1 moves Compact view up into it.
        EXPECT_EQ(w.SelectedIndex(), 1);
        // Selecting Daily again before OK is what makes the editor return dailyId below.
        w.List()->setCurrentRow(0);
        nvtest::SaveShot(w, "report_profiles_html");
        Click(w.OkButton());
    });
    EXPECT_EQ(result, dailyId);

    const QJsonObject file = ReadBack("read_reports", ReportsFile());
    EXPECT_EQ(file["signature"].toString(), "YqNvReport");
    EXPECT_EQ(file["version"].toInt(), 7);
    EXPECT_EQ(file["rest"].toInt(), 0);
    const QJsonArray reports = file["reports"].toArray();
    ASSERT_EQ(reports.size(), 3);
    const QJsonObject daily = reports[0].toObject(), compact = reports[1].toObject(), custom = reports[2].toObject();
    EXPECT_EQ(daily["name"].toString(), "Daily");
    EXPECT_EQ(daily["kind"].toInt(), rkHTML);
    // One bit for each checked row: row 0 gives 1 and row 6 gives 64, so 65 in all.
    EXPECT_EQ(daily["status"].toInt(), 1 | 64);
    // The same bit-per-row set written as five bytes in hex, lowest byte first: row 3 alone is 1
    // << 3, hence 08 followed by zeros.
    EXPECT_EQ(daily["types"].toString(), "0800000000");
    EXPECT_EQ(daily["use_header"].toInt(), 1);
    EXPECT_EQ(daily["header"].toString().toStdString(), ProgramFolder() + "head.htm");
    EXPECT_EQ(daily["footer"].toString(), "/srv/www/foot.htm");
    EXPECT_EQ(daily["palette"].toInt(), darkId);
    // The first two layout entries swapped, widths included.
    const TReportProfile fresh = TReportsEditorModel::NewProfile("x");
    const QJsonArray cols = daily["columns"].toArray();
    // Each column is read back as code, width and checked state. The codes are compared with those
    // of a fresh profile, so the test does not depend on their numbers. Entry 0 now holds the
    // second code with width 101, and entry 2, unchecked but not moved, keeps 102.
    EXPECT_EQ(cols[0].toArray()[0].toInt(), fresh.Columns[1].Code);
    EXPECT_EQ(cols[0].toArray()[1].toInt(), 101);
    EXPECT_EQ(cols[1].toArray()[0].toInt(), fresh.Columns[0].Code);
    EXPECT_EQ(cols[1].toArray()[1].toInt(), 100);
    EXPECT_EQ(cols[2].toArray()[2].toInt(), 0);
    EXPECT_EQ(cols[2].toArray()[1].toInt(), 102);

    EXPECT_EQ(compact["name"].toString(), "Compact view");
    EXPECT_EQ(compact["id"].toInt(), newId);
    EXPECT_EQ(compact["kind"].toInt(), rkCompactHTML);
    EXPECT_EQ(compact["status"].toInt(), 15);
    // A new profile has all its tests marked: four full bytes and 3f make 32 + 6 = 38 bits. The
    // status 15 above is likewise the first four rows, left as New set them.
    EXPECT_EQ(compact["types"].toString(), "ffffffff3f");
    EXPECT_EQ(compact["palette"].toInt(), 0);
    EXPECT_EQ(compact["layout"].toInt(), 1);
    EXPECT_EQ(compact["field"].toInt(), 3);
    EXPECT_EQ(compact["height"].toInt(), 30);
    EXPECT_EQ(compact["width"].toInt(), 800);
    EXPECT_EQ(compact["autorefresh"].toInt(), 1);
    EXPECT_EQ(compact["refresh"].toInt(), 120);

    EXPECT_EQ(custom["kind"].toInt(), rkCustomHTML);
    EXPECT_EQ(custom["templates_set"].toInt(), 1);
    const QJsonArray t = custom["templates"].toArray();  // header, footer, folder title, gap, 7 items
    EXPECT_EQ(t[3].toString(), "<br>");
    // The item templates start at index 4, so class n is at 4 + n. Classes 0 and 1 hold the typed
    // texts, and class 2, not touched, still has its default at index 6.
    EXPECT_EQ(t[4].toString(), "good %TestName%");
    EXPECT_EQ(t[5].toString(), "bad %TestName%");
    EXPECT_EQ(t[6].toString().toStdString(), DefaultCustomTemplates().Items[2]);
    EXPECT_TRUE(t[0].toString().contains("Generated on %Date% at %Time%"));
}

// RepPList.lst whose first of three profiles is named over the bound: nothing is read, and OK writes the
// list without profiles while the three stay in RepPList.damaged.~nv, named in the system log.
TEST_F(ReportsFormTest, OkOverAFileReadInPartKeepsTheDamagedBytesBesideIt) {
    // Sends the notes about damaged lists to the program log for this test. The hook is global, so
    // it is emptied again after the editor has closed.
    SetDamagedListLog([](const std::string& line) { nv::WriteLog(line); });
    const auto& files = nvtest::OversizedRecordLists();
    WriteFileAtomic(ReportsFile(), files.at("reports"));
    // The failed load leaves the list empty, which is the state the editor is then opened in. OK
    // saves that empty list over the file on disk.
    EXPECT_ANY_THROW(ReportsList->LoadFromFile(ReportsFile()));
    ASSERT_EQ(ReportsList->Count(), 0);
    Run(-1, [&](TRepProfWin& w) { Click(w.OkButton()); });
    SetDamagedListLog({});
    // The log is closed before its text file is read back, so that the lines written so far can be
    // found in it.
    nv::CloseLogFiles();
    EXPECT_EQ(ReadWholeFile(ReportsFile()), files.at("reports_saved"));
    EXPECT_EQ(ReadWholeFile(File("RepPList.damaged.~nv")), files.at("reports"));
    EXPECT_NE(ReadWholeFile(File("nvmonitor.txt"))
                  .find("The damaged list file \"" + ReportsFile() +
                        "\" was saved with no records, as none was read; its former bytes are kept in \"" +
                        File("RepPList.damaged.~nv") + "\""),
              std::string::npos);
}

// Makes a change of each sort, to fields, marks and the list itself, because the editor works on
// ReportsList directly and Cancel has to undo them all.
TEST_F(ReportsFormTest, CancelLeavesFileAndListAsTheyWere) {
    const std::string before = ReadWholeFile(ReportsFile());
    Run(-1, [&](TRepProfWin& w) {
        w.MoveField(0, 5);
        w.MarkAll(w.StatusList(), true);
        prompt.inputAnswers = {std::string("More")};
        Click(w.NewButton());
        w.List()->setCurrentRow(1);
        Click(w.DeleteButton());
        Click(w.CancelButton());
    });
    EXPECT_EQ(ReadWholeFile(ReportsFile()), before);
    std::vector<std::string> names;
    ReportsList->GetNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"Daily", "Wap"}));
    // Width 100 at entry 0 shows that the field move was undone too; had it been kept, another
    // entry's width would stand here.
    EXPECT_EQ(ReportsList->Item(0)->Columns[0].Width, 100);
}

// The first profile of an empty list: its fields are on view at once, not only after the editor was
// closed and opened again.
TEST_F(ReportsFormTest, NewProfileInAnEmptyListShowsItsFieldsAtOnce) {
    ReportsList->Clear();
    ReportsList->SaveToFile(ReportsFile());
    Run(-1, [&](TRepProfWin& w) {
        EXPECT_EQ(w.FieldsList()->count(), 0);
        prompt.inputAnswers = {std::string("Weekly")};
        Click(w.NewButton());
        ASSERT_EQ(w.FieldsList()->count(), 38);
        // What the view draws: the first and the last field each at their place in the list.
        QListWidget* fields = w.FieldsList();
        // Asks the view which row it has at the centre of the given row's rectangle. The answer
        // equals the row once the view has laid it out; an empty rectangle gives -1.
        const auto shownAt = [fields](int row) {
            fields->scrollToItem(fields->item(row));
            const QRect r = fields->visualItemRect(fields->item(row));
            return r.isValid() ? fields->indexAt(r.center()).row() : -1;
        };
        // The view may lay out its items later, from the event loop, so this waits with events
        // running, up to 200 times 10 ms, and stops as soon as row 0 is in place. After a timeout
        // the check below fails.
        for (int i = 0; i < 200 && shownAt(0) != 0; ++i) QTest::qWait(10);
        EXPECT_EQ(shownAt(0), 0);
        EXPECT_EQ(shownAt(37), 37);
        fields->scrollToTop();
        EXPECT_EQ(fields->item(0)->text(), "Test name");
        EXPECT_EQ(fields->item(0)->checkState(), Qt::Checked);
        nvtest::SaveShot(w, "report_profiles_new_in_empty_list");
        Click(w.OkButton());
    });
    ASSERT_EQ(ReportsList->Count(), 1);
    EXPECT_EQ(ReportsList->Item(0)->Name, "Weekly");
}

TEST_F(ReportsFormTest, DraggedFieldMovesWithItsWidth) {
    Run(dailyId, [&](TRepProfWin& w) {
        const QString first = w.FieldsList()->item(0)->text();
        // What a drop of the first field before the fourth does to the list's model.
        ASSERT_TRUE(w.FieldsList()->model()->moveRow(QModelIndex(), 0, QModelIndex(), 3));
        // The destination 3 names the row to insert before, counted while the field is still in
        // its old place, so the field ends up at row 2.
        EXPECT_EQ(w.FieldsList()->item(2)->text(), first);
        Click(w.OkButton());
    });
    const TReportProfile& p = *ReportsList->FindByID(dailyId);
    const TReportProfile fresh = TReportsEditorModel::NewProfile("x");
    EXPECT_EQ(p.Columns[2].Code, fresh.Columns[0].Code);
    // Dragging entry 0 before entry 3 turns the widths 100, 101, 102, 103 into 101, 102, 100, 103;
    // the fourth entry and those after it stay put.
    EXPECT_EQ(p.Columns[2].Width, 100);
    EXPECT_EQ(p.Columns[0].Width, 101);
    EXPECT_EQ(p.Columns[1].Width, 102);
    EXPECT_EQ(p.Columns[3].Width, 103);
}

TEST_F(ReportsFormTest, KindsAndTheirControls) {
    Run(wapId, [&](TRepProfWin& w) {
        // A deleted palette: the "<Default>" palette's name, but WML shows none.
        EXPECT_EQ(w.PaletteEdit()->text(), "");
        EXPECT_FALSE(w.PaletteButton()->isEnabled());
        EXPECT_FALSE(w.AttributesButton()->isEnabled());
        EXPECT_TRUE(w.FieldsList()->isEnabled());
        nvtest::SaveShot(w, "report_profiles_wml");
        w.KindCombo()->setCurrentIndex(rkTXT);
        Q_EMIT w.KindCombo()->activated(rkTXT);
        nvtest::SaveShot(w, "report_profiles_txt");
        w.KindCombo()->setCurrentIndex(rkHTML);
        Q_EMIT w.KindCombo()->activated(rkHTML);
        w.List()->setCurrentRow(0);
        // Leaving Wap and returning refreshes the controls for its new kind. Its palette ID
        // matches no palette, so the name shown is "<Default>".
        w.List()->setCurrentRow(1);
        EXPECT_EQ(w.PaletteEdit()->text(), "<Default>");
        EXPECT_TRUE(w.PaletteButton()->isEnabled());

        // HTML -> DBF empties and unchecks the external files on the next selection.
        w.List()->setCurrentRow(0);
        // Set while Daily is still HTML, since DBF disables the header controls.
        w.HeaderCheck()->setChecked(true);
        w.HeaderEdit()->setText("h.htm");
        w.KindCombo()->setCurrentIndex(rkDBF);
        Q_EMIT w.KindCombo()->activated(rkDBF);
        EXPECT_FALSE(w.HeaderEdit()->isEnabled());
        nvtest::SaveShot(w, "report_profiles_dbf");
        w.List()->setCurrentRow(1);
        w.List()->setCurrentRow(0);
        EXPECT_EQ(w.HeaderEdit()->text(), "");
        EXPECT_FALSE(w.HeaderCheck()->isChecked());
        Click(w.OkButton());
    });
    EXPECT_EQ(ReportsList->Item(1)->PaletteID, 4242);  // kept until another palette is chosen
}

TEST_F(ReportsFormTest, PaletteButtonOpensTheColourProfilesOnTheProfilesPalette) {
    Run(dailyId, [&](TRepProfWin& w) {
        ModalDriver palettes;
        palettes.Then([](QWidget* d) {
            auto* p = qobject_cast<TPalettesWin*>(d);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->List()->currentItem()->text(), "Dark");
            // Row 0 is the default palette, stored as ID 0. Accepting the inner dialog hands it to
            // the profile, and the editor's own OK then keeps it there.
            p->List()->setCurrentRow(0);
            QTest::mouseClick(p->OkButton(), Qt::LeftButton);
        });
        Click(w.PaletteButton());
        EXPECT_TRUE(palettes.Done());
        EXPECT_EQ(w.PaletteEdit()->text(), "<Default>");
        Click(w.OkButton());
    });
    EXPECT_EQ(ReportsList->FindByID(dailyId)->PaletteID, 0);
}

// Each case opens the editor anew. The first three end in Cancel and so leave Daily and Wap for
// the next one; the last empties the list and has to stay last. An id of -2 marks that case and is
// not a profile's ID.
TEST_F(ReportsFormTest, RulesAsATable) {
    struct Case {
        const char* what;
        int32_t id;
        const char* button;
        std::optional<std::string> answer;
        std::vector<std::string> messages;
        QStringList names;
    };
    // Daily is the selected profile, so renaming it to "DAILY" clashes with its own name: the
    // comparison ignores case and does not leave out the profile being renamed. A blank answer is
    // reduced to nothing and is dropped without a message.
    const std::vector<Case> cases = {
        {"a change of case only is a clash", 0, "rename", std::string("DAILY"), {"Report profile \"DAILY\" already exists"},
         {"Daily", "Wap"}},
        {"a clash after blanks are reduced", 0, "new", std::string(" wap "), {"Report profile \"wap\" already exists"},
         {"Daily", "Wap"}},
        {"an empty answer does nothing", 0, "new", std::string(" "), {}, {"Daily", "Wap"}},
        {"an empty list: only New", -2, "", std::nullopt, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Forgets what was asked in the previous case, so that its messages are not counted again.
        prompt.asked.clear();
        if (c.id == -2) {
            // The higher index goes first; deleting 0 first would move Wap to 0 and leave nothing
            // at 1.
            ReportsList->Delete(1);
            ReportsList->Delete(0);
            std::filesystem::remove(ReportsFile());
        }
        const int result = Run(c.id == -2 ? -1 : dailyId, [&](TRepProfWin& w) {
            if (c.id == -2) {
                EXPECT_EQ(w.SelectedIndex(), -1);
                EXPECT_FALSE(w.ParamsGroup()->isEnabled());
                EXPECT_FALSE(w.CopyButton()->isEnabled());
                EXPECT_FALSE(w.RenameButton()->isEnabled());
                EXPECT_FALSE(w.DeleteButton()->isEnabled());
                EXPECT_TRUE(w.NewButton()->isEnabled());
                Click(w.OkButton());
                return;
            }
            prompt.inputAnswers = {c.answer};
            Click(std::string(c.button) == "new" ? w.NewButton() : w.RenameButton());
            EXPECT_EQ(Names(w), c.names);
            Click(w.CancelButton());
        });
        // Holds for the last case as well: OK with no profile selected also returns -1.
        EXPECT_EQ(result, -1);
        EXPECT_EQ(Messages(prompt), c.messages);
    }
}

TEST_F(ReportsFormTest, StoredFileNames) {
    // A bare name gets the program folder, a full path has its ".." resolved, and an empty name
    // stays empty instead of turning into the program folder itself.
    const std::pair<std::string, std::string> cases[] = {
        {"head.htm", ProgramFolder() + "head.htm"},
        {"\"head.htm\"", ProgramFolder() + "head.htm"},
        {"/a/b/../c.htm", "/a/c.htm"},
        {"", ""},
    };
    for (const auto& [typed, stored] : cases) EXPECT_EQ(TReportsEditorModel::StoredFileName(typed), stored) << typed;
}

TEST_F(ReportsFormTest, RefusedRightOpensNothing) {
    CurrentUserID = UsersList->FindByName("op1")->ID;
    ModalDriver driver;
    EXPECT_EQ(EditReportProfiles(-1), -1);
    // Gives a window that might have been queued the time to appear before the driver's list of
    // seen windows is checked.
    QTest::qWait(20);
    EXPECT_TRUE(driver.seen.empty());
}

}  // namespace

namespace {

// The templates' Test button: a custom HTML report of the whole list, made with the templates as they
// stand in the window (not yet stored), opened in the desktop's viewer (xdg-open, recorded here) and
// removed with the window; html5lib reads the page.
TEST_F(ReportsFormTest, TemplatesTestButtonWritesTheWholeListAndOpensIt) {
    // The root folder holds one good test and the subfolder one good and one bad. Names and
    // replies contain tags, quotes, an ampersand and a backslash, so the report has to escape them
    // for HTML and, in the bad item's button, for script as well.
    TFoldersList folders;
    TTestList tests;
    NewTestList(folders, tests);
    auto* sub = new TFolderRec;
    sub->Id = 4;
    sub->ParentId = 0;
    sub->Name = "Sub <folder>";
    folders.AddRec(sub, true);
    const std::tuple<int32_t, const char*, uint8_t, const char*> made[] = {
        {0, "gateway", 1, "5 ms"}, {4, "web", 1, "<b>&'\"</b>"}, {4, "mail 'm'", 2, "\\ <i>"}};
    for (const auto& [folder, title, status, reply] : made) {
        auto t = CreateTestByMethod(0);
        t->Title = title;
        t->FolderId = folder;
        t->Status = status;
        t->Reply = reply;
        tests.AddTest(std::move(t), false);
    }
    SetReportLists(&folders, &tests);
    nvtest::RecordingProgramOnPath opener(File(""), "xdg-open");
    const std::string file = Thtml3RepWin::TryFileName();
    TReportProfile profile = TReportsEditorModel::NewProfile("Custom");
    profile.Kind = rkCustomHTML;
    {
        // The inner scope sets the window's lifetime: the report file exists while the window
        // does, so it is read inside the scope and looked for in vain after it.
        Thtml3RepWin window;
        ModalDriver driver;
        driver.Then([&](QWidget* w) {
            auto* t = qobject_cast<Thtml3RepWin*>(w);
            ASSERT_NE(t, nullptr);
            // The default templates, a good item changed and not yet stored into its class.
            t->ItemMemo()->setPlainText("<li class=good title=\"%Reply%\">%TestName%: %Reply%</li>");
            t->FolderTitleMemo()->setPlainText("<h3>%FullPath%</h3><ul>");
            t->SummaryMemo()->setPlainText("</ul>");
            QTest::mouseClick(t->TestButton(), Qt::LeftButton);
            nvtest::SaveShot(*t, "report_custom_templates_tried");
            t->reject();
        });
        EXPECT_FALSE(window.Execute(profile));
        EXPECT_TRUE(driver.Done());
        EXPECT_TRUE(driver.unexpected.empty());
        EXPECT_EQ(opener.Args(), file + "\n");
        // The streamed text is evaluated only when the check fails, and then the list has a first
        // message to show.
        EXPECT_TRUE(Messages(prompt).empty()) << Messages(prompt).front();
        const std::string read = nvtest::RunPython(
            "import sys, html5lib\n"
            "doc = html5lib.parse(open(sys.argv[1], 'rb').read(), namespaceHTMLElements=False)\n"
            "print('TITLE', doc.find('.//title').text)\n"
            "for e in doc.iter():\n"
            "    if e.tag == 'h3': print('FOLDER', e.text)\n"
            "    if e.tag == 'li': print('ITEM', e.get('class'), e.get('title'), '|', e.text)\n"
            "print('FOOTER', 'This report was generated by' in ''.join(doc.find('.//body').itertext()))\n"
            // The default template of the bad class: its button's click text, run by node.
            "import json, subprocess\n"
            "for i in doc.iter('input'):\n"
            "    js = 'function showinfo(s) { console.log(JSON.stringify(s)); }\\n' + i.get('onclick')\n"
            "    out = subprocess.run(['node', '-e', js], capture_output=True, text=True)\n"
            "    print('BUTTON', i.get('class'), json.dumps(i.get('value')), out.stdout.strip(), out.stderr.strip())\n",
            {file});
        // Each value comes back as it was put in, so it was escaped exactly once per layer; the
        // doubled backslash is JSON for the single one in the reply. The bad test follows the
        // footer because the script prints buttons in a second loop, and the closing space stands
        // before an empty error output.
        EXPECT_EQ(read, "TITLE Norvane report\n"
                        "FOLDER Root\\\n"
                        "ITEM good 5 ms | gateway: 5 ms\n"
                        "FOLDER Root\\Sub <folder>\\\n"
                        "ITEM good <b>&'\"</b> | web: <b>&'\"</b>\n"
                        "FOOTER True\n"
                        "BUTTON Bad \"0\" \"Test name:        \\tmail 'm'\\nStatus:           \\tNo answer\\n"
                        "Recurrences:      \\t0\\nReply:            \\t\\\\ <i>\" ")
            << read;
        // Cancel stored nothing into the profile.
        EXPECT_EQ(profile.TemplatesSet, 0);
    }
    EXPECT_FALSE(std::filesystem::exists(file));

    // No viewer to open it with: the system's reason; a report that cannot be made: its error only.
    {
        // Copied into a string before setenv, which may invalidate the pointer from getenv, so
        // that the value can be put back afterwards.
        const std::string path = std::getenv("PATH");
        setenv("PATH", File("nothing-here").c_str(), 1);
        Thtml3RepWin window;
        ModalDriver driver;
        driver.Then([&](QWidget* w) {
            QTest::mouseClick(qobject_cast<Thtml3RepWin*>(w)->TestButton(), Qt::LeftButton);
            // The first click makes the report and fails to find the viewer; with the lists taken
            // away, the second fails before there is anything to open. This gives the two messages
            // below, in that order.
            SetReportLists(nullptr, nullptr);
            QTest::mouseClick(qobject_cast<Thtml3RepWin*>(w)->TestButton(), Qt::LeftButton);
            qobject_cast<QDialog*>(w)->reject();
        });
        window.Execute(profile);
        setenv("PATH", path.c_str(), 1);
        EXPECT_EQ(Messages(prompt), (std::vector<std::string>{"Error : " + SystemErrorText(ENOENT),
                                                                "Error: no test list to report on"}));
    }
    // The file is removed with the window even though no viewer could be started for it.
    EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
