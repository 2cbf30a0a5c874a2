#pragma once
// The file count test (method 29): how many entries of a folder match a mask and a count mode, here or through the test's agent.
#include <memory>

#include "engine/cycle/test_thread.h"

namespace nv {

struct TCountFilesRec;

class TCountFilesTestThread : public TCustomTestThread {
public:
    explicit TCountFilesTestThread(TCustomTest& test);

protected:
    void DoLocalTest() override;
    void DoAgentTest() override;

private:
    const TCountFilesRec& rec_;
};

std::unique_ptr<TCustomTestThread> CreateCountFilesTestThread(TCustomTest& test);

}  // namespace nv
