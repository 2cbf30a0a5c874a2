#pragma once
// The ping test (method 0): echo requests to the host, here or through the test's agent.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/cycle/test_thread.h"

namespace nv {

struct TPingRec;

// Status and reply of a ping run from what came back: 1 "Host is alive" while the lost share (rounded
// percent) stays below maxLostRatio, else 2 "No answer", or 8 "Bad" when some echoes came back. The reply
// by display mode: 1 the average in ms (empty when nothing came back), 2 the lost percent, 4 the received
// percent, other modes empty.
void PingVerdict(int sent, int received, int64_t averageMs, int displayMode, int maxLostRatio, uint8_t& status,
                 std::string& reply);

class TPingTestThread : public TCustomTestThread {
public:
    explicit TPingTestThread(TCustomTest& test);

protected:
    void DoLocalTest() override;
    void DoAgentTest() override;

private:
    const TPingRec& rec_;
    // The run's values with the [Ping_Trace] defaults applied.
    int count_ = 1;
    int timeoutMs_ = 50;
    int packetSize_ = 32;
    int ttl_ = 255;
};

std::unique_ptr<TCustomTestThread> CreatePingTestThread(TCustomTest& test);

}  // namespace nv
