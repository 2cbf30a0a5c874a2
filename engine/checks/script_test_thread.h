#pragma once
// The script test (method 32): a user's script judged by what its function "performtest" returns, here
// or through the test's agent.
#include <memory>

#include "engine/cycle/test_thread.h"

namespace nv {

struct TScriptRec;

class TScriptTestThread : public TCustomTestThread {
public:
    explicit TScriptTestThread(TCustomTest& test);

protected:
    void DoLocalTest() override;
    void DoAgentTest() override;

private:
    const TScriptRec& rec_;
};

std::unique_ptr<TCustomTestThread> CreateScriptTestThread(TCustomTest& test);

}  // namespace nv
