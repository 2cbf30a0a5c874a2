#pragma once
// The SMTP test (method 23): greeting, HELO and an optional VRFY of one address, on this computer only.
#include <memory>

#include "engine/cycle/test_thread.h"

namespace nv {

struct TSMTPRec;

class TSMTPTestThread : public TCustomTestThread {
public:
    explicit TSMTPTestThread(TCustomTest& test);

protected:
    void DoLocalTest() override;

private:
    const TSMTPRec& rec_;
};

std::unique_ptr<TCustomTestThread> CreateSMTPTestThread(TCustomTest& test);

}  // namespace nv
