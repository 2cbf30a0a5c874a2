#pragma once
// The SNMP test (method 18): GET of one variable from an agent (or from this computer's own MIB-II when
// no agent host is given), judged against a limit, a text, or its change since the previous run.
#include <memory>
#include <string>

#include "core/base/datetime.h"
#include "engine/cycle/test_thread.h"
#include "platform/snmp_value.h"

namespace nv {

struct TSNMPRec;

class TSNMPTestThread : public TCustomTestThread {
public:
    explicit TSNMPTestThread(TCustomTest& test);

protected:
    void DoLocalTest() override;

private:
    // Main thread, before the result is stored: the listed test keeps the value text just read (empty
    // after a failed GET) as the base of the next run's change.
    void StoreValue(TCustomTest& test);
    void JudgeNumber(long double value);
    void JudgeText(const std::string& text);

    const TSNMPRec& rec_;
    std::string previousValue_;
    TDateTime previousTime_ = 0.0;
    std::string lastValue_;
    bool writeBack_ = false;
};

std::unique_ptr<TCustomTestThread> CreateSNMPTestThread(TCustomTest& test);

}  // namespace nv
