#pragma once
// The TCP test (method 1): a connection, optionally a request and a check of what comes back, here or
// through the test's agent.
#include <memory>

#include "engine/cycle/test_thread.h"

namespace nv {

struct TTCPRec;

class TTCPTestThread : public TCustomTestThread {
public:
    explicit TTCPTestThread(TCustomTest& test);

protected:
    void DoLocalTest() override;
    void DoAgentTest() override;

private:
    // Status by the check mode when data came back (local and agent runs agree from mode 1 on).
    void CheckReceived(const std::string& received);

    const TTCPRec& rec_;
    std::string data_;     // the request as sent (empty without the send-data flag)
    std::string compare_;  // the text the reply is checked against
    int timeoutMs_ = 120000;
};

std::unique_ptr<TCustomTestThread> CreateTCPTestThread(TCustomTest& test);

}  // namespace nv
