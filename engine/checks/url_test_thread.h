#pragma once
// The URL test (method 2): one page fetched with the program's own proxy settings and judged (status,
// contents, frames and images, CRC); the reply is the response time. It runs on this computer only.
#include <memory>

#include "engine/cycle/test_thread.h"

namespace nv {

struct TURLRec;

class TURLTestThread : public TCustomTestThread {
public:
    explicit TURLTestThread(TCustomTest& test);

protected:
    void DoLocalTest() override;

private:
    const TURLRec& rec_;
};

std::unique_ptr<TCustomTestThread> CreateURLTestThread(TCustomTest& test);

}  // namespace nv
