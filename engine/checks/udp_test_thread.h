#pragma once
// The UDP test (method 33): a datagram request and its answer, retried on silence, here or through the
// test's agent.
#include <memory>
#include <string>

#include "engine/cycle/test_thread.h"

namespace nv {

struct TUDPRec;

class TUdpTestThread : public TCustomTestThread {
public:
    explicit TUdpTestThread(TCustomTest& test);

protected:
    void DoLocalTest() override;
    void DoAgentTest() override;

private:
    // The alert-mode check on the outcome: result is the last request's result (> 0 data came back).
    void CheckReceived(int result, const std::string& received);

    const TUDPRec& rec_;
    std::string data_;
    std::string compare_;
};

std::unique_ptr<TCustomTestThread> CreateUdpTestThread(TCustomTest& test);

}  // namespace nv
