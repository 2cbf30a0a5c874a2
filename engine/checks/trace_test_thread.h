#pragma once
// The trace test (method 28): the route to the host hop by hop, judged by hop count, times or the
// addresses on the way. It runs on this computer only; the route and the hop report are written back
// into the listed test for the next run and the macros.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/cycle/test_thread.h"

namespace nv {

struct TTraceRec;
class TTraceRoute;

// A trace stops past this hop whatever the settings say.
constexpr int kTraceHopLimit = 250;

class TTraceTestThread : public TCustomTestThread {
public:
    explicit TTraceTestThread(TCustomTest& test);

    // Handlers of the trace: one answered hop, one hop that failed.
    void HandleHop(TTraceRoute& sender, int hop, const std::string& address, int timeMs);
    void HandleHopError(TTraceRoute& sender, const std::string& message);
    // Main thread, before the result is stored: the new route and hop report go into the listed test.
    void StoreTraceResult(TCustomTest& test);

protected:
    void DoLocalTest() override;

private:
    // Status by check mode and reply by display mode of a trace that ran to its end.
    void Judge(int64_t elapsedMs);

    const TTraceRec& rec_;
    std::string lastRoute_;  // the listed test's route of the previous run
    int hopsLimit_ = 32;
    bool writeBack_ = false;
    bool stopped_ = false;
    int hopCount_ = 0;
    int64_t totalMs_ = 0;
    int maxMs_ = 0;
    int errors_ = 0;
    std::string route_;
    std::string hopReport_;
};

std::unique_ptr<TCustomTestThread> CreateTraceTestThread(TCustomTest& test);

}  // namespace nv
