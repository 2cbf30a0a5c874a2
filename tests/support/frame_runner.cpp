#include "tests/support/frame_runner.h"

#include <QCoreApplication>

#include <stdexcept>

#include "engine/cycle/synchronize.h"
#include "engine/cycle/test_thread_classes.h"

namespace nvtest {

void EnsureCoreApp() {
    if (QCoreApplication::instance()) return;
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
    QCoreApplication::processEvents();
    return {test.Status, test.Reply};
}

}  // namespace nvtest
