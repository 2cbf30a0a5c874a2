/*
 * Drives test threads from the calling thread by pumping Qt events until the worker group is
 * empty, then reads status and reply from the listed tests themselves. The callbacks in the
 * environment stand in for the program's test and agent lookups.
 */
#include "tests/support/frame_runner.h"

#include <QCoreApplication>

#include <stdexcept>

#include "engine/cycle/synchronize.h"
#include "engine/cycle/test_thread_classes.h"

namespace nvtest {

void EnsureCoreApp() {
    if (QCoreApplication::instance()) return;
    // QCoreApplication keeps a reference to argc and uses argv for its whole life, so these are
    // static. The application is never deleted.
    static int argc = 1;
    static char name[] = "frame_runner";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
    nv::InitMainThread();
}

FrameResult RunThroughFrame(nv::TCustomTest& test, const std::map<int32_t, nv::TAgentRecord>& agents) {
    EnsureCoreApp();
    nv::TWorkerGroup workers;
    nv::TTestThreadEnv env;
    env.Workers = &workers;
    // The result finds its listed test by id. The lambdas refer to the caller's objects, which
    // must outlive the wait below.
    env.FindById = [&test](int32_t id) { return id == test.TestId ? &test : nullptr; };
    env.FindAgent = [&agents](int32_t id, nv::TAgentRecord& agent) {
        const auto it = agents.find(id);
        if (it == agents.end()) return false;
        agent = it->second;
        return true;
    };
    env.IsServiceMode = [] { return false; };
    if (!nv::TCustomTestThread::Start(nv::CreateTestThread(test), env))
        throw std::runtime_error("the test thread was not started");
    while (workers.Running() > 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // One more pass delivers events queued between the last pass and the count reaching zero.
    QCoreApplication::processEvents();
    return {test.Status, test.Reply};
}

std::vector<FrameResult> RunThroughFrameTogether(const std::vector<nv::TCustomTest*>& tests) {
    EnsureCoreApp();
    nv::TWorkerGroup workers;
    nv::TTestThreadEnv env;
    env.Workers = &workers;
    // The first match wins, so with two tests of id 5 the second would never be found.
    env.FindById = [&tests](int32_t id) -> nv::TCustomTest* {
        for (nv::TCustomTest* t : tests)
            if (t->TestId == id) return t;
        return nullptr;
    };
    env.FindAgent = [](int32_t, nv::TAgentRecord&) { return false; };
    env.IsServiceMode = [] { return false; };
    for (nv::TCustomTest* t : tests)
        if (!nv::TCustomTestThread::Start(nv::CreateTestThread(*t), env))
            throw std::runtime_error("the test thread was not started");
    while (workers.Running() > 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
    std::vector<FrameResult> results;
    // Results follow the order of tests, not the order of finishing: results[i] belongs to
    // tests[i].
    for (nv::TCustomTest* t : tests) results.push_back({t->Status, t->Reply});
    return results;
}

}  // namespace nvtest
