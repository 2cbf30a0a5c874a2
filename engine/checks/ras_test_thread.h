#pragma once
// The dial-up test (method 30, here only): dials a pppd peer up to Retries times, Delay seconds apart, and
// shows each attempt on the listed test while it goes on.
#include <memory>

#include "engine/cycle/test_thread.h"

namespace nv {

struct TRasRec;

class TRASTestThread : public TCustomTestThread {
public:
    explicit TRASTestThread(TCustomTest& test);

protected:
    void DoLocalTest() override;

private:
    const TRasRec& rec_;
};

std::unique_ptr<TCustomTestThread> CreateRASTestThread(TCustomTest& test);

}  // namespace nv
