// Tests and folders removed by an alert action while the main thread is inside the result that fired it:
// a real test thread hands its result over, the first action deletes the test and its folder, and
// nothing after it touches freed memory (run under ASan: make test-asan). They are freed on the event
// loop's next turn.
#include <QCoreApplication>
#include <chrono>
#include <thread>

#include "core/model/deferred_free.h"
#include "core/model/folders_list.h"
#include "core/model/test_list.h"
#include "core/model/test_methods.h"
#include "engine/actions/action_dispatcher.h"
#include "engine/actions/actions_list.h"
#include "engine/cycle/synchronize.h"
#include "engine/cycle/test_thread.h"
#include "tests/engine/monitor_fixture.h"
#include "tests/support/fake_recording_action.h"

using namespace nv;
using namespace nvtest;

namespace {

class BadResultThread : public TCustomTestThread {
public:
    using TCustomTestThread::TCustomTestThread;

protected:
    void DoLocalTest() override {
        Status = 2;
        Reply = "No answer";
    }
};

}  // namespace

TEST(DeletionSafety, AResultWhoseFirstActionDeletesTestAndFolder) {
    EnsureApp();
    TFoldersList folders;
    TTestList tests;
    NewTestList(folders, tests);
    TFolderRec rec;
    rec.Name = "Servers";
    const int32_t folderId = folders.GetFolder(folders.AddCopy(rec, false))->Id;
    auto made = CreateTestByMethod(0);
    made->Title = "web";
    made->FolderId = folderId;

    TActionsList profiles;
    TActionsList* saved = ActionsList;
    ActionsList = &profiles;
    made->AlertProfileId = profiles.Item(profiles.AddNew("Alerts"))->Id;
    TCustomTest* test = tests.GetTest(tests.AddTest(std::move(made), false));
    const int32_t testId = test->TestId;
    // The monitor's change handler: the actions of each result.
    tests.SetOnTestChange([](TCustomTest& t) {
        if (!t.IsChecking()) ExecuteTestActions(t);
    });

    TActionJournal journal;
    std::string seenTitle;
    int keptInside = -1;
    auto deleter = std::make_unique<FakeRecordingAction>(&journal, [&](TCustomTest* t) {
        tests.Delete(tests.IndexOfId(t->TestId), true);
        folders.Delete(folders.IndexOfId(folderId), true);
        seenTitle = t->Title;  // still readable: freeing waits for the event loop
        keptInside = DeferredFreeCount();
    });
    deleter->Name = "deleter";
    deleter->BadList = 1;
    deleter->RepeatCount = -1;
    profiles.Item(0)->AddAction(std::move(deleter));
    auto after = std::make_unique<FakeRecordingAction>(&journal);
    after->Name = "after";
    after->BadList = 1;
    after->RepeatCount = -1;
    profiles.Item(0)->AddAction(std::move(after));

    TWorkerGroup workers;
    TTestThreadEnv env;
    env.Workers = &workers;
    env.FindById = [&tests](int32_t id) { return tests.FindById(id); };
    int results = 0, ends = 0;
    auto thread = std::make_unique<BadResultThread>(*test, [&results](TCustomTest& t) {
        if (!t.IsChecking()) ++results;
    });
    thread->OnTerminate = [&ends](TCustomTest&) { ++ends; };
    ASSERT_TRUE(TCustomTestThread::Start(std::move(thread), env));
    results = 0;  // the "Checking.." of the start
    for (int i = 0; i < 2000 && journal.empty(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    workers.StopAndJoin(std::chrono::seconds(5));

    EXPECT_EQ(journal, (std::vector<std::string>{"deleter"}));
    EXPECT_EQ(seenTitle, "web");
    EXPECT_EQ(tests.FindById(testId), nullptr);
    EXPECT_EQ(folders.FindById(folderId), nullptr);
    // The result's own handlers did not run on the deleted test.
    EXPECT_EQ(results, 0);
    EXPECT_EQ(ends, 0);
    // Kept while the result was being taken, freed on a later turn of the event loop.
    EXPECT_EQ(keptInside, 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(DeferredFreeCount(), 0);
    ActionsList = saved;
}

// Outside a result or an action a removal frees at once; inside nested scopes it waits for the outermost.
TEST(DeletionSafety, ScopesNestAndOnlyTheOutermostReleases) {
    int freed = 0;
    FreeLater([&freed] { ++freed; });
    EXPECT_EQ(freed, 1);
    SetDeferredFreePoster(nullptr);
    {
        TDeferFreeScope outer;
        {
            TDeferFreeScope inner;
            FreeLater([&freed] { ++freed; });
        }
        EXPECT_EQ(freed, 1);
        EXPECT_TRUE(FreeIsDeferred());
    }
    EXPECT_EQ(freed, 2);
    EXPECT_FALSE(FreeIsDeferred());
    EnsureApp();  // puts the event-loop poster back for the tests that follow
}
