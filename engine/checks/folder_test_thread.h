#pragma once
// The folder size test (method 4): the total size of a folder's or a file's files, here or through the test's agent.
#include <memory>

#include "engine/cycle/test_thread.h"

namespace nv {

struct TFolderSizeRec;

class TFolderTestThread : public TCustomTestThread {
public:
    explicit TFolderTestThread(TCustomTest& test);

protected:
    void DoLocalTest() override;
    void DoAgentTest() override;

private:
    const TFolderSizeRec& rec_;
};

std::unique_ptr<TCustomTestThread> CreateFolderTestThread(TCustomTest& test);

}  // namespace nv
