#pragma once
// The RADIUS test (method 35): one Access-Request, re-sent on silence, and the server's answer, on this
// computer only.
#include <memory>

#include "engine/cycle/test_thread.h"

namespace nv {

struct TRadiusRec;

class TRadiusTestThread : public TCustomTestThread {
public:
    explicit TRadiusTestThread(TCustomTest& test);

protected:
    void DoLocalTest() override;

private:
    const TRadiusRec& rec_;
};

std::unique_ptr<TCustomTestThread> CreateRadiusTestThread(TCustomTest& test);

}  // namespace nv
