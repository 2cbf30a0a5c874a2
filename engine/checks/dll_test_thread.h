#pragma once
// The plug-in test (method 7): plug-in libraries are not loaded, so the test always ends "Unknown".
#include <memory>

#include "engine/cycle/test_thread.h"

namespace nv {

class TDLLTestThread : public TCustomTestThread {
public:
    using TCustomTestThread::TCustomTestThread;

protected:
    void DoLocalTest() override {
        Status = 3;
        Reply.clear();
    }
};

std::unique_ptr<TCustomTestThread> CreateDLLTestThread(TCustomTest& test);

}  // namespace nv
