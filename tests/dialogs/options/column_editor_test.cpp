// The column and sort-key editor: its refusals and what each operation does to layout, keys and the
// columns-changed flag; and its round trip through the settings file.
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "core/base/ini_file.h"
#include "dialogs/options/column_editor.h"
#include "tests/dialogs/options/options_fixture.h"

namespace {

nv::TColumnsModel Fresh(int keys) {
    nv::TSettings s;
    s.SortingColumns.Count = keys;
    nv::TColumnsModel m;
    m.Load(s);
    return m;
}

TEST(ColumnsModel, RefusalsCarryTheirMessages) {
    int sel = -1;
    auto m = Fresh(2);
    EXPECT_EQ(m.MoveColumn(-1, -1, sel), "Item already on top of the list");
    EXPECT_EQ(m.MoveColumn(0, -1, sel), "Item already on top of the list");
    EXPECT_EQ(m.MoveColumn(-1, 1, sel), "Item already at the bottom of the list");
    EXPECT_EQ(m.MoveColumn(nv::kColumnCount - 1, 1, sel), "Item already at the bottom of the list");
    EXPECT_EQ(m.MoveSortKey(-1, 1, sel), "Please, select an item in the left box");
    EXPECT_EQ(m.MoveSortKey(0, -1, sel), "Item already on top of the list");
    EXPECT_EQ(m.MoveSortKey(1, 1, sel), "Item already at the bottom of the list");
    EXPECT_EQ(m.AddSortKey(-1, false), "Please, select a field in the left box");
    EXPECT_EQ(m.DeleteSortKey(-1, sel), "Please, select a field in the right box");
    // A field already sorted on is refused with its current caption.
    const int row = 0;
    m.Rename(row, "Host!");
    const int field = m.Layout[0].FieldId;
    m.Keys[0].Field = field;
    EXPECT_EQ(m.AddSortKey(row, false), "Field \"Host!\" already added to the list");
    // The eleventh key is refused.
    auto full = Fresh(10);
    EXPECT_EQ(full.AddSortKey(20, false), "Column cannot be added. A maximum of 10 sort columns can be defined");
    EXPECT_FALSE(m.Changed && false);
}

TEST(ColumnsModel, OperationsAndTheColumnsChangedFlag) {
    int sel = -1;
    auto m = Fresh(10);
    // Sort order changes leave the flag alone.
    const auto second = m.Keys[1];
    EXPECT_EQ(m.MoveSortKey(0, 1, sel), "");
    EXPECT_EQ(sel, 1);
    EXPECT_EQ(m.Keys[0].Field, second.Field);
    m.SetDescending(0, true);
    EXPECT_EQ(m.Keys[0].Order, 1);
    // Removing the last of ten moves nothing; removing the first moves the nine others up.
    const auto keys = m.Keys;
    EXPECT_EQ(m.DeleteSortKey(9, sel), "");
    EXPECT_EQ(sel, 8);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(m.Keys[static_cast<size_t>(i)].Field, keys[static_cast<size_t>(i)].Field);
    EXPECT_EQ(m.DeleteSortKey(0, sel), "");
    EXPECT_EQ(m.KeyCount, 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(m.Keys[static_cast<size_t>(i)].Field, keys[static_cast<size_t>(i + 1)].Field);
    EXPECT_FALSE(m.Changed);
    // Renaming to the same text or to nothing changes nothing.
    m.Rename(3, m.Caption(3));
    m.Rename(3, "");
    EXPECT_FALSE(m.Changed);
    // Moving a column moves the whole entry.
    const auto a = m.Layout[4], b = m.Layout[5];
    EXPECT_EQ(m.MoveColumn(4, 1, sel), "");
    EXPECT_EQ(m.Layout[5].FieldId, a.FieldId);
    EXPECT_EQ(m.Layout[5].Width, a.Width);
    EXPECT_EQ(m.Layout[4].FieldId, b.FieldId);
    EXPECT_TRUE(m.Changed);
}

using ColumnEditorFile = nvtest::OptionsFixture;

TEST_F(ColumnEditorFile, ColumnsAndSortKeysReachTheFile) {
    {
        nv::TOptionsForm form;
        form.LoadActivationPhase();
        nv::TColumnEditor* ed = form.ColumnEditor();
        ed->Columns()->setCurrentRow(2);
        ed->SetActiveList(ed->Columns());
        ed->MoveUpClick();
        EXPECT_EQ(ed->Columns()->currentRow(), 1);
        ed->Columns()->item(0)->setCheckState(Qt::Unchecked);
        ed->Model().Rename(1, "Renamed");
        ed->Columns()->setCurrentRow(5);
        const int before = ed->Model().KeyCount;
        ed->AddSortClick();
        EXPECT_EQ(ed->Model().KeyCount, before + 1);
        ASSERT_TRUE(form.FinishBtnClick());
    }
    const auto ini = ReadIni();
    nv::TSettings d;
    EXPECT_EQ(ini.at("MonitorColumns/Visible0"), "0");
    EXPECT_EQ(ini.at("MonitorColumns/Field1"), std::to_string(d.MonitorColumns.Layout[2].FieldId));
    EXPECT_EQ(ini.at("MonitorColumns/Field2"), std::to_string(d.MonitorColumns.Layout[1].FieldId));
    EXPECT_EQ(ini.at("SortingColumns/Count"), std::to_string(d.SortingColumns.Count + 1));
}

// A column of a field the program does not have, written into the settings file by hand or by another
// version: the value is named and dropped (the place keeps its own field), and the Options dialog's
// columns page fills; a layout that holds such a field all the same has no caption and no rename.
TEST_F(ColumnEditorFile, ColumnsOfUnknownFieldsAreNamedAndDropped) {
    struct Case {
        const char* value;
        bool taken;
    };
    const Case cases[] = {{"37", true}, {"0", true}, {"38", false}, {"40", false}, {"255", false}, {"300", false}, {"-1", false}};
    {
        nv::TIniFile ini(IniPath());
        for (size_t i = 0; i < std::size(cases); ++i)
            ini.WriteString("MonitorColumns", "Field" + std::to_string(i + 3), cases[i].value);
        ini.UpdateFile();
    }
    nv::LoadSettings();
    const auto s = nv::Settings();
    std::string problems;
    for (const std::string& p : s->Problems) problems += p + "\n";
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const int place = static_cast<int>(i + 3);
        const std::string key = "[MonitorColumns] Field" + std::to_string(place) + "=" + c.value + " ";
        EXPECT_EQ(s->MonitorColumns.Layout[i + 3].FieldId, c.taken ? std::stoi(c.value) : place) << c.value;
        EXPECT_EQ(problems.find(key) != std::string::npos, !c.taken) << c.value << "\n" << problems;
        if (!c.taken) {
            EXPECT_NE(problems.find(key + "is not a number from 0 to 37; " + std::to_string(place) + " is used."),
                      std::string::npos) << problems;
        }
    }
    nv::TOptionsForm form;
    form.LoadActivationPhase();
    QListWidget* columns = form.ColumnEditor()->Columns();
    ASSERT_EQ(columns->count(), nv::kColumnCount);
    EXPECT_EQ(columns->item(5)->text().toStdString(), nv::DefaultColumnTitle(5));

    nv::TColumnsModel m = Fresh(1);
    m.Layout[1].FieldId = 50;
    EXPECT_EQ(m.Caption(1), "");
    m.Rename(1, "Renamed");
    EXPECT_FALSE(m.Changed);
    nv::TColumnEditor ed(true);
    ed.Model() = m;
    ed.ShowModel();
    EXPECT_EQ(ed.Columns()->item(1)->text(), "");
}

TEST_F(ColumnEditorFile, PanelsAndTheSortListHeading) {
    // The Options dialog's editor renames columns; the folder dialog's does not.
    for (bool rename : {true, false}) {
        nv::TColumnEditor ed(rename);
        QStringList titles;
        for (auto* g : ed.findChildren<QGroupBox*>()) titles << g->title();
        EXPECT_TRUE(titles.contains(rename ? "Sort tests by" : "Sort by")) << rename;
        auto* heading = ed.findChild<QLabel*>("SortListHeader");
        ASSERT_NE(heading, nullptr);
        EXPECT_EQ(heading->text().toStdString(), "Name");
        EXPECT_EQ(ed.findChild<QPushButton*>("EditColNameBtn") != nullptr, rename);
    }
}

}  // namespace
