#pragma once
// Fixture of the main window tests: a fresh program folder, default settings, scripted answers, the
// controller over its own folders and tests with the monitor taking results, and the window over it.
// The monitoring cycle stays off: the tests hand results to the tests themselves, as the cycle would.
#include <gtest/gtest.h>

#include <QTableView>
#include <fstream>
#include <memory>
#include <string>

#include "core/model/custom_test.h"
#include "core/model/folders_list.h"
#include "core/base/prompt.h"
#include "core/settings/settings.h"
#include "core/model/test_list.h"
#include "core/model/test_methods.h"
#include "front/app_state.h"
#include "front/main_form/main_form.h"
#include "front/ui/main_window.h"
#include "front/ui/test_list_model.h"
#include "tests/support/qt_app.h"
#include "tests/support/temp_home.h"

namespace nv::testing {

// Test statuses.
constexpr uint8_t kAlive = 1, kDead = 2, kUnknown = 3;

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        nvtest::QtApp();
        home_ = std::make_unique<nvtest::TempHome>();
        TSettings settings;
        // The system-log lines the windows write go into the test's home, not the folder it runs in.
        settings.Norvan.LogFileName = home_->File("nvmonitor.txt");
        PublishSettings(settings);
        SetSettingsFileName("norvan.ini");
        SetPrompt(&prompt);
        ServiceMode = false;
        NewTestList(folders, tests);
        form = std::make_unique<TMainForm>(folders, tests, std::vector<std::string>{});
        form->Services.WriteSystemLog = [](const std::string&) {};
        form->CreateMonitor();
        form->Services.SetCycleActive = nullptr;  // no timer runs the tests; results come from the test
        form->BindTestListEvents();
        form->FCurrentFolderId = 0;
    }
    void TearDown() override {
        window.reset();
        form.reset();
        tests.Clear(true);
        folders.Clear(true);
        SetPrompt(nullptr);
        PublishSettings(TSettings());
        home_.reset();
    }
    template <class Fn>
    static void Edit(Fn fn) {
        TSettings s = *Settings();
        fn(s);
        PublishSettings(std::move(s));
    }
    void WriteFile(const std::string& name, const std::string& text) const {
        std::ofstream(home_->File(name), std::ios::binary) << text;
    }
    ui::TMainWindow& OpenWindow() {
        window = std::make_unique<ui::TMainWindow>(*form);
        window->show();
        return *window;
    }
    int32_t AddFolder(const std::string& name, int32_t parent) {
        TFolderRec f;
        f.Name = name;
        f.ParentId = parent;
        f.InheritColumns = f.InheritColors = true;
        return folders.GetFolder(folders.AddCopy(f, false))->Id;
    }
    // A test filled before it joins the list, as the properties dialog hands it over.
    TCustomTest& AddTest(const std::string& title, int32_t folderId, double interval = 0.0) {
        auto t = CreateTestByMethod(0);
        t->Title = title;
        t->Interval = interval;
        t->FolderId = folderId;
        t->ScheduleId = -1;
        t->AlertProfileId = -1;
        t->AgentId = -1;
        const int i = tests.AddTest(std::move(t), false);
        return *tests.GetTest(i);
    }
    // The titles of the list's lines; folder rows as "[path]".
    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        const ui::TTestListModel& m = window->ListModel();
        for (int r = 0; r < m.rowCount(); ++r)
            out.push_back(m.TestAt(r) ? m.TestAt(r)->Title : "[" + folders.GetFolderPath(m.FolderOfRow(r)) + "]");
        return out;
    }
    void Select(const TCustomTest& t) const {
        const int row = window->ListModel().IndexOfTestItem(&t);
        ASSERT_GE(row, 0) << t.Title;
        window->HostList().selectRow(row);
    }

    std::unique_ptr<nvtest::TempHome> home_;
    ScriptedPrompt prompt;
    TFoldersList folders;
    TTestList tests;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<ui::TMainWindow> window;
};

}  // namespace nv::testing
