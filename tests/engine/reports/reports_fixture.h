/*
 * Builds a small folder tree and empty lists for each test, and points the engine's global hooks
 * (clock, lists, host, prompt, settings) at objects the fixture itself owns. A test then adds its
 * tests by folder id, shapes a report profile, generates the report and reads the file back as
 * text or through a Python script. A derived fixture that overrides SetUp or TearDown has to call
 * the base versions, since the hooks are set and cleared there.
 */
#pragma once
// What the report tests share: a folder tree with a name that needs escaping, tests added by folder,
// title and status, a fixed clock, the system log lines recorded, prompts scripted, and a Python
// reader run on a report file.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/base/datetime.h"
#include "core/base/prompt.h"
#include "core/lists/palette_list.h"
#include "core/lists/report_list.h"
#include "core/model/folders_list.h"
#include "core/model/test_list.h"
#include "core/model/test_methods.h"
#include "core/settings/settings.h"
#include "engine/actions/action_host.h"
#include "engine/reports/reports.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

namespace nvtest::reports {

using namespace nv;

// The system log lines the reports write, recorded.
class RecordingHost : public TActionHost {
public:
    std::vector<std::string> lines;
    void WriteLog(const std::string& text) override { lines.push_back(text); }
    void NotifyTestEdited(TCustomTest&) override {}
};

// Each pair is a column code and its alignment, filling the slots from 0 in the order given. The
// excluded column takes the slot after the last pair, or slot 0 for an empty list, so Columns
// needs one slot more than the pairs passed.
inline TReportProfile Profile(uint8_t kind, std::initializer_list<std::pair<int, int>> columns) {
    TReportProfile p;
    p.Name = "Everything";
    p.ID = 7;
    p.Kind = kind;
    p.StatusFlags = 0x7F;
    p.TestTypes = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    size_t i = 0;
    for (auto [code, align] : columns) {
        p.Columns[i].Code = static_cast<uint8_t>(code);
        p.Columns[i].Include = 1;
        p.Columns[i].Alignment = static_cast<uint8_t>(align);
        ++i;
    }
    // An excluded column between them is never written.
    p.Columns[i].Code = 8;
    p.Columns[i].Include = 0;
    return p;
}

class ReportsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetClock(&clock_);
        auto* root = new TFolderRec;
        InitRootFolder(*root);
        folders_.AddRec(root, true);
        AddFolder(1, 0, "Net & <Co>", false);
        AddFolder(2, 1, "Inherits", true);
        AddFolder(3, 1, "Cut", false);
        AddFolder(4, 3, "Below cut", true);
        // Folder 5 hangs from the root, so a report on folder 1 and its subfolders does not reach
        // it.
        AddFolder(5, 0, "Empty", true);
        SetReportLists(&folders_, &tests_);
        SetActionHost(&host_);
        SetPrompt(&prompt_);
        ReportsList = &reports_;
        TSettings s = *Settings();
        s.Logging.LogSuccessActions = true;
        s.Logging.LogFailedActions = true;
        PublishSettings(s);
    }
    // The hooks hold addresses of this fixture's members, which are destroyed after TearDown, so
    // they are cleared here first. Publishing default settings keeps one test's folder flags from
    // reaching the next test in the process.
    void TearDown() override {
        ReportsList = nullptr;
        SetPrompt(nullptr);
        SetActionHost(nullptr);
        SetReportLists(nullptr, nullptr);
        SetClock(nullptr);
        PublishSettings(TSettings{});
    }
    void AddFolder(int32_t id, int32_t parent, const std::string& name, bool inherit) {
        auto* f = new TFolderRec;
        f->Id = id;
        f->ParentId = parent;
        f->Name = name;
        f->InheritReports = inherit;
        f->InheritColumns = true;
        folders_.AddRec(f, true);
    }
    TCustomTest& AddTest(int32_t folder, const std::string& title, uint8_t status, const std::string& reply = "") {
        auto t = CreateTestByMethod(0);
        t->Title = title;
        t->FolderId = folder;
        t->Status = status;
        t->Reply = reply;
        // Taken before the move, because t no longer gives access to the test afterwards; callers
        // use the reference to fill in counters and times.
        TCustomTest& ref = *t;
        tests_.AddTest(std::move(t), false);
        return ref;
    }
    static void SetFolderFlags(bool show, bool skipEmpty) {
        // Changes a copy of the current settings, so the logging flags from SetUp stay as they
        // are.
        TSettings s = *Settings();
        s.Reports.ShowFolders = show;
        s.Reports.SkipEmptyFolders = skipEmpty;
        PublishSettings(s);
    }

    // Dates count in days, so adding 0.5 gives 12:00 noon.
    FixedClock clock_{EncodeDate(2026, 3, 4) + 0.5};
    nvtest::TempHome home_;
    TFoldersList folders_;
    TTestList tests_;
    RecordingHost host_;
    ScriptedPrompt prompt_;
    TReportsList reports_;
};

inline std::string RunPython(const char* code, const std::string& file) {
    // Beside the report, in the test's own folder: tests run in parallel processes.
    const std::string script = file + ".reader.py";
    // The temporary stream is closed at the end of this statement, so the script is completely
    // written before Python opens it.
    std::ofstream(script) << code;
    return nvtest::RunTool("/usr/bin/python3 " + script + " " + file);
}

}  // namespace nvtest::reports
