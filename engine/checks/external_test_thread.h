#pragma once
// The external program test (method 6): an outside program judged by its exit code, here or through
// the test's agent.
#include <memory>

#include "engine/cycle/test_thread.h"

namespace nv {

struct TExternalProgRec;

class TExternalTestThread : public TCustomTestThread {
public:
    explicit TExternalTestThread(TCustomTest& test);

protected:
    void DoLocalTest() override;
    void DoAgentTest() override;

private:
    void Judge(uint32_t exitCode);
    const TExternalProgRec& rec_;
};

std::unique_ptr<TCustomTestThread> CreateExternalTestThread(TCustomTest& test);

}  // namespace nv
