#pragma once
// The file compare test (method 21): two files compared by date, size or contents, one file searched for
// another or for a text, here or through the test's agent.
#include <memory>

#include "engine/cycle/test_thread.h"

namespace nv {

struct TFileCompareRec;

class TFileCompareTestThread : public TCustomTestThread {
public:
    explicit TFileCompareTestThread(TCustomTest& test);

protected:
    void DoLocalTest() override;
    void DoAgentTest() override;

private:
    const TFileCompareRec& rec_;
};

std::unique_ptr<TCustomTestThread> CreateFileCompareTestThread(TCustomTest& test);

}  // namespace nv
