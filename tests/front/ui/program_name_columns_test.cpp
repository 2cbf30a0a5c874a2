// The main window over the program's real start-up shows the names of a test's schedule, action profile
// and agent in their list columns: start-up installed the look-ups that give them.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTableView>

#include <map>

#include "core/lists/agent_list.h"
#include "core/lists/schedule_list.h"
#include "core/model/column_layout.h"
#include "core/model/test_methods.h"
#include "core/settings/settings.h"
#include "engine/actions/actions_list.h"
#include "front/app_state.h"
#include "front/monitor_program.h"
#include "front/ui/main_window.h"
#include "front/ui/test_list_model.h"
#include "tests/support/qt_app.h"
#include "tests/support/temp_home.h"

namespace nv::testing {
namespace {

// The texts come from the list model: the row is found by title, then each column's display text
// is filed under its field id and compared with the name given to the record.
TEST(ProgramNameColumns, ScheduleProfileAndAgentColumnsShowTheNames) {
    nvtest::QtApp();
    nvtest::TempHome home;
    PublishSettings(TSettings());
    SetSettingsFileName("norvan.ini");
    ServiceMode = false;
    {
        // The copy is changed and published before the program and window are built, so both start
        // with the three columns visible.
        TSettings s = *Settings();
        for (TColumnEntry& e : s.MonitorColumns.Layout)
            if (e.FieldId == 12 || e.FieldId == 13 || e.FieldId == 37) e.Visible = true;
        PublishSettings(std::move(s));
    }
    {
        TMonitorProgram program({});
        NewTestList(program.folders, program.tests);
        // Item takes the position that AddNew returns; the test refers to the record by its id, so
        // the id is read back here.
        const int32_t schedule = SchedulesList->Item(SchedulesList->AddNew("Work hours"))->ID;
        const int32_t profile = ActionsList->Item(ActionsList->AddNew("Mail ops"))->Id;
        TOXARec agent;
        agent.Name = "Agent One";
        agent.ID = 3;
        AgentsList->Add(agent, true);
        auto t = CreateTestByMethod(0);
        t->Title = "Ping web";
        t->ScheduleId = schedule;
        t->AlertProfileId = profile;
        t->AgentId = 3;
        program.tests.AddTest(std::move(t), false);
        program.form->FCurrentFolderId = 0;

        // Declared after program because it is built on program.form: locals are destroyed in
        // reverse order, so the window goes first.
        ui::TMainWindow window(*program.form);
        window.show();
        const ui::TTestListModel& m = window.ListModel();
        // Stays -1 when no row carries the title; the assertion below then ends the test before a
        // cell of that row is requested.
        int row = -1;
        for (int r = 0; r < m.rowCount(); ++r)
            if (m.TestAt(r) && m.TestAt(r)->Title == "Ping web") row = r;
        ASSERT_GE(row, 0);
        // A field without a column reads back from the map as an empty string, which fails the
        // comparison.
        std::map<int, std::string> shown;
        for (int c = 0; c < m.columnCount(); ++c)
            shown[m.FieldOfColumn(c)] = m.data(m.index(row, c), Qt::DisplayRole).toString().toStdString();
        EXPECT_EQ(shown[12], "Work hours");
        EXPECT_EQ(shown[13], "Mail ops");
        EXPECT_EQ(shown[37], "Agent One");
    }
    PublishSettings(TSettings());
}

// A fresh program's "Test name" column fits a typical name with its status picture, as the program's
// own start-up lays the list out.
TEST(ProgramNameColumns, TestNameColumnFitsATypicalName) {
    nvtest::QtApp();
    nvtest::TempHome home;
    PublishSettings(TSettings());
    SetSettingsFileName("norvan.ini");
    ServiceMode = false;
    {
        TMonitorProgram program({});
        NewTestList(program.folders, program.tests);
        auto t = CreateTestByMethod(36);
        t->Title = "HTTP www.example.com";
        program.tests.AddTest(std::move(t), false);
        program.form->FCurrentFolderId = 0;
        ui::TMainWindow window(*program.form);
        window.show();
        const ui::TTestListModel& m = window.ListModel();
        ASSERT_EQ(m.FieldOfColumn(0), 0);
        QTableView& list = window.HostList();
        // Text width, picture width and 16 pixels of spare room: a 130-pixel text with a 16-pixel
        // picture would need 130 + 16 + 16 = 162. The text is measured in the list's own font.
        const int needed = list.fontMetrics().horizontalAdvance("HTTP www.example.com") + list.iconSize().width() + 16;
        EXPECT_GE(list.horizontalHeader()->sectionSize(0), needed);
        EXPECT_EQ(list.horizontalHeader()->sectionSize(0), kTestNameColumnWidth);
        window.resize(700, 300);
        nvtest::SaveShot(window, "test_name_column_default");
    }
    PublishSettings(TSettings());
}

}  // namespace
}  // namespace nv::testing
