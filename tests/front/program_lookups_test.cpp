// The program's start-up installs every look-up the lower layers leave open: names of schedules,
// action profiles and agents reach the export, the import, the macros and the dependency expressions;
// log errors reach the status bar. Checked through the public entry points after the real start-up.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <fstream>

#include "core/base/atomic_file.h"
#include "core/files/test_text_export.h"
#include "core/files/test_text_import.h"
#include "core/lists/agent_list.h"
#include "core/lists/schedule_list.h"
#include "core/model/test_methods.h"
#include "core/text/macro_environment.h"
#include "core/text/message_macros.h"
#include "engine/actions/actions_list.h"
#include "engine/cycle/monitor.h"
#include "engine/cycle/test_thread.h"
#include "engine/logging/logging.h"
#include "front/monitor_program.h"
#include "front/program_lookups.h"
#include "core/files/test_list_file.h"
#include "tests/front/front_fixture.h"
#include "tests/support/run_tool.h"

namespace nv::testing {
namespace {

// Qt keeps references to argc and argv for the application's whole life, hence the statics. The
// object is made once per process, shared by the tests that follow and not deleted; an instance
// that already exists is used as it is.
void StartApplication() {
    static int argc = 1;
    static char name[] = "test_front";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

// A check that reports "Ok" at once; the dependency tests only ask whether one was started.
class InstantThread : public TCustomTestThread {
public:
    explicit InstantThread(TCustomTest& test) : TCustomTestThread(test) {}

protected:
    void DoLocalTest() override {
        Status = 1;
        Reply = "1 ms";
    }
};

// Every test gets a fresh program plus one schedule, one action profile and one agent in the
// global lists. Tests refer to these by id, and the look-ups under test turn the ids into names
// and back.
class ProgramLookupsTest : public FrontTest {
protected:
    void SetUp() override {
        FrontTest::SetUp();
        StartApplication();
        program = std::make_unique<TMonitorProgram>(std::vector<std::string>{});
        NewTestList(program->folders, program->tests);
        // AddNew returns a position in the list, while a test stores the id, so the id is read
        // from the new item and kept. The profile below is handled the same way.
        scheduleId = SchedulesList->Item(SchedulesList->AddNew("Work hours"))->ID;
        profileId = ActionsList->Item(ActionsList->AddNew("Mail ops"))->Id;
        TOXARec agent;
        agent.Name = "Agent One";
        // A fixed id, which NamesReachExportMacrosAndImport assigns as AgentId.
        agent.ID = 3;
        AgentsList->Add(agent, true);
    }
    void TearDown() override {
        // Threads are stopped while the tests they work on still exist, since the program owns
        // those tests. The null check is needed because a test may already have destroyed the
        // program, as EverySlotIsEmptyAgainOnceTheProgramEnds does.
        if (program && program->form->Monitor()) program->form->Monitor()->StopTestThreads();
        program.reset();
        FrontTest::TearDown();
    }
    // The list takes ownership, and the returned reference lasts only as long as the test stays in
    // the program's list. Each test is made with method 1 whatever its title says, so "Ping web"
    // is just a title.
    TCustomTest& AddTest(const std::string& title) {
        auto t = CreateTestByMethod(1);
        t->Title = title;
        TTestList& list = program->tests;
        return *list.GetTest(list.AddTest(std::move(t), false));
    }
    std::string Export() {
        const std::string path = Path("out.nvi");
        ExportTestsToFile(path, TExportMode::AllTests, program->tests, program->folders, 0, {}, "t.nvl");
        return ReadWholeFile(path);
    }
    struct Imported {
        int32_t errors = 0;
        std::vector<std::string> problems;
        TTestList tests;
    };
    // Runs the import on the given text, written in binary mode so that its line ends arrive
    // unchanged. The new tests land in a list of their own, apart from the program's; messages not
    // flagged as errors are dropped.
    std::unique_ptr<Imported> Import(const std::string& text) {
        const std::string path = Path("in.nvi");
        std::ofstream(path, std::ios::binary) << text;
        auto r = std::make_unique<Imported>();
        r->errors = ImportTestsFromFile(
            path, r->tests, program->tests,
            [&](const std::string& m, bool isError) {
                if (isError) r->problems.push_back(m);
            },
            program->folders);
        return r;
    }

    std::unique_ptr<TMonitorProgram> program;
    int32_t scheduleId = 0;
    int32_t profileId = 0;
};

// The lower bound lets the table grow without a change here, and it keeps an empty table from
// passing the loop without a single check.
TEST_F(ProgramLookupsTest, EverySlotIsListed) {
    // A slot added to the table without both halves would leave the program half wired.
    ASSERT_GE(ProgramLookupSlots().size(), 7u);
    for (const TProgramLookupSlot& s : ProgramLookupSlots()) {
        EXPECT_NE(s.install, nullptr) << s.name;
        EXPECT_NE(s.remove, nullptr) << s.name;
    }
}

TEST_F(ProgramLookupsTest, NamesReachExportMacrosAndImport) {
    TCustomTest& t = AddTest("Ping web");
    t.ScheduleId = scheduleId;
    t.AlertProfileId = profileId;
    t.AgentId = 3;

    const std::string exported = Export();
    EXPECT_NE(exported.find("Schedule    = Work hours"), std::string::npos) << exported;
    EXPECT_NE(exported.find("Alerts      = Mail ops"), std::string::npos) << exported;
    EXPECT_EQ(ExpandMessageMacros("%SCHEDULENAME%|%ALERTPROFILE%|%AGENT%", nullptr, &t),
              "Work hours|Mail ops|Agent One");

    // The names differ in letter case from the stored ones, so a match shows that case is ignored.
    // The second record sets a default profile and the third names none, which is why the third,
    // at index 2, is expected to carry profileId.
    const auto in = Import("method = ping\ntitle = copy\nSchedule = work HOURS\nAlerts = mail ops\n"
                           "method = ping\ntitle = second\nDefaultAlertProfile = Mail Ops\n"
                           "method = ping\ntitle = third\n");
    EXPECT_EQ(in->errors, 0);
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(in->problems.empty()) << in->problems.front();
    ASSERT_EQ(in->tests.Count(), 3);
    EXPECT_EQ(in->tests.GetTest(0)->ScheduleId, scheduleId);
    EXPECT_EQ(in->tests.GetTest(0)->AlertProfileId, profileId);
    EXPECT_EQ(in->tests.GetTest(2)->AlertProfileId, profileId);
}

TEST_F(ProgramLookupsTest, DeletedProfileAndScheduleShowEmptyAndImportReportsThem) {
    TCustomTest& t = AddTest("Ping web");
    t.ScheduleId = scheduleId;
    t.AlertProfileId = profileId;
    // Delete takes a position, not an id. The test keeps both ids afterwards, so the checks below
    // look at ids that no longer lead to an entry.
    ActionsList->Delete(ActionsList->IndexOfID(profileId));
    SchedulesList->Delete(SchedulesList->IndexOfID(scheduleId));

    const std::string exported = Export();
    // The line end directly after "= " shows that the line is still written, with an empty name
    // and no leftover id.
    EXPECT_NE(exported.find("Schedule    = \r\n"), std::string::npos) << exported;
    EXPECT_NE(exported.find("Alerts      = \r\n"), std::string::npos) << exported;
    EXPECT_EQ(ExpandMessageMacros("[%SCHEDULENAME%][%ALERTPROFILE%]", nullptr, &t), "[][]");

    const auto in = Import("method = ping\ntitle = copy\nAlerts = Mail ops\n");
    // "Alerts" stands on the third line of the imported text, hence #3. Comparing the whole vector
    // also shows that nothing else was reported.
    EXPECT_EQ(in->problems, std::vector<std::string>{"  Wrong action profile name (line #3)"});
}

TEST_F(ProgramLookupsTest, LegacyListKeepsItsScheduleAndProfileAssignments) {
    // The legacy records (written by an independent generator) name schedule "Nights" and profile
    // "Page me"; loading resolves the names to the program's ids, in any letter case.
    const int32_t nights = SchedulesList->Item(SchedulesList->AddNew("NIGHTS"))->ID;
    const int32_t pageMe = ActionsList->Item(ActionsList->AddNew("page me"))->Id;
    const std::string path = Path("old.nvl");
    nvtest::RunTool(std::string("python3 ") + NV_SOURCE_DIR + "/tests/support/test_list_fixture.py '" + path +
                    "' legacy");
    TFoldersList folders;
    TTestList tests;
    LoadTestListFile(path, folders, tests, false);
    // Without this, a load that produced no tests would pass the loop below unchecked.
    ASSERT_GT(tests.Count(), 0);
    for (int i = 0; i < tests.Count(); ++i) {
        EXPECT_EQ(tests.GetTest(i)->ScheduleId, nights) << tests.GetTest(i)->Title;
        EXPECT_EQ(tests.GetTest(i)->AlertProfileId, pageMe) << tests.GetTest(i)->Title;
    }
    // The list is rewritten in the current format, which keeps the ids.
    TFoldersList f2;
    TTestList t2;
    // Nothing is saved explicitly in between: the same path is read again, so this sees what the
    // first load left on disk.
    LoadTestListFile(path, f2, t2, false);
    ASSERT_EQ(t2.Count(), tests.Count());
    EXPECT_EQ(t2.GetTest(0)->ScheduleId, nights);
    EXPECT_EQ(t2.GetTest(0)->AlertProfileId, pageMe);
}

TEST_F(ProgramLookupsTest, MacroEnvironmentSeesTheProgramsTestsAndFolders) {
    TCustomTest& open = AddTest("M open");
    open.SetStatus(1, "1 ms", 0);
    TCustomTest& other = AddTest("other");
    // Comparing addresses shows that the look-up returns the program's own test and not a copy.
    EXPECT_EQ(MacroEnvironment()->FindTestByTitle("m OPEN"), &open);
    // The macro is expanded on behalf of "other", but the title between the colons makes it read
    // "M open". Status 1 comes out as two digits, "01".
    EXPECT_EQ(ExpandMessageMacros("%::M open::STATUSID%", nullptr, &other), "01");
    EXPECT_EQ(MacroEnvironment()->MonitoringActive(), program->form->IsMonitoring());
}

TEST_F(ProgramLookupsTest, DependantRunsExactlyWhenItsExpressionOverTwoTestsHolds) {
    TCustomTest& open = AddTest("M open");
    TCustomTest& closed = AddTest("M closed");
    TCustomTest& d = AddTest("dependant");
    d.DependsOn = 1;
    // STATUSID expands to text such as "01", yet the first row below holds against a plain 1, so
    // the comparison is numeric.
    d.DpExpression = "%::M open::STATUSID% == 1 and %::M closed::STATUSID% == 2";
    d.DpOStatus = "Bad";
    d.SyncAlerts = true;
    TMonitor& monitor = *program->form->Monitor();
    // With this factory a started check finishes at once and needs no network; the test only
    // counts the starts.
    monitor.SetThreadFactory([](TCustomTest& test) { return std::make_unique<InstantThread>(test); });

    const struct {
        uint8_t open, closed;
        // Only 1/2 meets both halves. 1/1 fails the second half, while 2/2 and 4/2 fail the first,
        // so neither half alone is enough to start the dependant.
        int started;
    } rows[] = {{1, 2, 1}, {1, 1, 0}, {2, 2, 0}, {4, 2, 0}};
    for (const auto& row : rows) {
        open.SetStatus(row.open, "", 0);
        closed.SetStatus(row.closed, "", 0);
        // Put back to 3 on each row, so that the 8 expected below cannot be left over from the row
        // before.
        d.SetStatus(3, "", 0);
        int started = 0;
        monitor.RunTest(d, started);
        // The casts make the statuses print as numbers; a uint8_t would be streamed as a
        // character.
        EXPECT_EQ(started, row.started) << int(row.open) << "/" << int(row.closed);
        if (row.started == 0) {
            EXPECT_EQ(d.GetStatus(), 8) << int(row.open) << "/" << int(row.closed);
        }
        // The next row changes statuses and runs the same test again, so no thread of this row may
        // still be working on it. ASSERT ends the test if one does not stop in five seconds.
        ASSERT_TRUE(monitor.StopTestThreads(std::chrono::milliseconds(5000)));
    }
}

TEST_F(ProgramLookupsTest, LogErrorsReachTheStatusBar) {
    // A regular file where a folder is needed makes opening blocker/log.txt fail, even for a user
    // with full rights.
    std::ofstream(Path("blocker")) << "a file, not a folder";
    WriteLogRecord("message", nullptr, Path("blocker/log.txt"), 1, false, false);
    // rfind with position 0 is a "starts with" check; the rest of the message is left open.
    EXPECT_EQ(program->form->StatusText().rfind("Error: Cannot ", 0), 0u) << program->form->StatusText();
}

TEST_F(ProgramLookupsTest, EverySlotIsEmptyAgainOnceTheProgramEnds) {
    TCustomTest& t = AddTest("Ping web");
    t.ScheduleId = scheduleId;
    // This destroys the program together with its tests, so t dangles from here on and a new test
    // outside any list is used for the schedule name.
    program.reset();
    EXPECT_EQ(MacroEnvironment()->FindTestByTitle("Ping web"), nullptr);
    TCustomTest& loose = *CreateTestByMethod(1).release();
    std::unique_ptr<TCustomTest> owner(&loose);
    loose.ScheduleId = 1;
    EXPECT_EQ(loose.GetScheduleName(), "");
}

}  // namespace
}  // namespace nv::testing
