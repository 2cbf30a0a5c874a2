#pragma once
// The service test (method 17): whether a service runs, here or on another computer, or through the
// test's agent.
#include <memory>

#include "engine/cycle/test_thread.h"

namespace nv {

struct TServiceRec;

class TServiceTestThread : public TCustomTestThread {
public:
    explicit TServiceTestThread(TCustomTest& test);

protected:
    void DoLocalTest() override;
    void DoAgentTest() override;

private:
    const TServiceRec& rec_;
};

std::unique_ptr<TCustomTestThread> CreateServiceTestThread(TCustomTest& test);

}  // namespace nv
