#pragma once
// The DNS test (method 26): one query to the test's name server, judged by whether records of the asked
// type came back and, when asked for, whether the expected one is among them. It runs on this computer
// only; through an agent it answers the frame's "not implemented".
#include <memory>

#include "engine/cycle/test_thread.h"

namespace nv {

struct TDnsRec;

class TDNSTestThread : public TCustomTestThread {
public:
    explicit TDNSTestThread(TCustomTest& test);

protected:
    void DoLocalTest() override;

private:
    const TDnsRec& rec_;
};

std::unique_ptr<TCustomTestThread> CreateDNSTestThread(TCustomTest& test);

}  // namespace nv
