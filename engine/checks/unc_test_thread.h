#pragma once
// The network share test (method 10): availability or free space of a share, here or through the test's
// agent.
#include <cstdint>
#include <memory>

#include "engine/cycle/test_thread.h"

namespace nv {

struct TUNCRec;

class TUNCTestThread : public TCustomTestThread {
public:
    explicit TUNCTestThread(TCustomTest& test);

    // Status and reply of modes 1 and 2 from the share's figures (bytes). A total of 0 gives 3 with an
    // empty reply in percent mode.
    static void JudgeSpace(const TUNCRec& rec, uint64_t total, uint64_t totalFree, uint64_t callerFree,
                           uint8_t& status, std::string& reply);

protected:
    void DoLocalTest() override;
    void DoAgentTest() override;

private:
    const TUNCRec& rec_;
};

std::unique_ptr<TCustomTestThread> CreateUNCTestThread(TCustomTest& test);

}  // namespace nv
