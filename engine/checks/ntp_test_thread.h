#pragma once
// The NTP test (method 34): one SNTP exchange, re-sent on silence, and the server's time against this
// computer's clock, on this computer only.
#include <memory>
#include <string>

#include "core/base/datetime.h"
#include "engine/cycle/test_thread.h"

namespace nv {

struct TNTPRec;

// Status and reply of a query that got the server's time (UTC) when this computer's UTC time was utcNow;
// responseTime is the reply of display mode 0.
void NtpVerdict(const TNTPRec& rec, TDateTime serverTime, TDateTime utcNow, const std::string& responseTime,
                uint8_t& status, std::string& reply);

class TNtpTestThread : public TCustomTestThread {
public:
    explicit TNtpTestThread(TCustomTest& test);

protected:
    void DoLocalTest() override;

private:
    const TNTPRec& rec_;
};

std::unique_ptr<TCustomTestThread> CreateNtpTestThread(TCustomTest& test);

}  // namespace nv
