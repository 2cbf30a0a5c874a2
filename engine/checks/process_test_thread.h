#pragma once
// The process test (method 16): how many instances of a program run, here or through the test's agent.
#include <memory>

#include "engine/cycle/test_thread.h"

namespace nv {

struct TProcessRec;

class TProcessTestThread : public TCustomTestThread {
public:
    explicit TProcessTestThread(TCustomTest& test);

protected:
    void DoLocalTest() override;
    void DoAgentTest() override;

private:
    void Judge(int count);
    const TProcessRec& rec_;
};

std::unique_ptr<TCustomTestThread> CreateProcessTestThread(TCustomTest& test);

}  // namespace nv
