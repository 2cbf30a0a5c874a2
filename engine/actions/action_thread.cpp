// The frame the action threads share: start in the process's group, hand result lines to the main thread.
#include "engine/actions/action_threads.h"

#include "engine/actions/action_host.h"
#include "engine/cycle/service_logon.h"
#include "engine/cycle/synchronize.h"

namespace nv {

TActionThread::TActionThread() {
    if (const auto token = ServiceLogonToken()) {
        serviceUser_ = true;
        serviceToken_ = *token;
    }
}

bool TActionThread::Start(std::unique_ptr<TActionThread> thread) {
    auto body = [th = std::shared_ptr<TActionThread>(std::move(thread))]() {
        try {
            th->Execute();
        } catch (...) {
            // Each body reports its own failures; nothing may escape a worker.
        }
        // A line made but not handed over yet.
        if (!th->ResultLine.empty()) ProcessWorkers().Synchronize([&th] { th->LogResult(); });
    };
    return ProcessWorkers().Start(std::move(body));
}

void TActionThread::LogResult() {
    if (ResultLine.empty()) return;
    if (ResultIsError) LogActionFailure(ResultLine);
    else LogActionSuccess(ResultLine);
    ResultLine.clear();
}

void TActionThread::Pass(std::string line, bool isError) {
    ResultLine = std::move(line);
    ResultIsError = isError;
    // The worker waits while the main thread writes it; a stopping program drops the line.
    if (!ProcessWorkers().Synchronize([this] { LogResult(); })) ResultLine.clear();
}

bool TActionThread::Wait(std::chrono::milliseconds time) const { return ProcessWorkers().WaitTerminated(time); }

}  // namespace nv
