#pragma once
// The drive space test (method 3): the free space of a local drive, here or through the test's agent.
#include <memory>

#include "engine/cycle/test_thread.h"

namespace nv {

struct TDiskSpaceRec;

class TDriveTestThread : public TCustomTestThread {
public:
    explicit TDriveTestThread(TCustomTest& test);

protected:
    void DoLocalTest() override;
    void DoAgentTest() override;

private:
    void Judge(int64_t freeKb);
    const TDiskSpaceRec& rec_;
};

std::unique_ptr<TCustomTestThread> CreateDriveTestThread(TCustomTest& test);

}  // namespace nv
