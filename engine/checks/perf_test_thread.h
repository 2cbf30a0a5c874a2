#pragma once
// The performance-counter test (method 31): one counter read here or through the test's agent, judged
// against a limit or by its change since the previous run (the previous reply and the last test time).
#include <memory>
#include <string>

#include "core/base/datetime.h"
#include "engine/cycle/test_thread.h"

namespace nv {

struct TPerfRec;

class TPerfTestThread : public TCustomTestThread {
public:
    explicit TPerfTestThread(TCustomTest& test);

    // Reply := value with two decimals; status by the condition (0-3 against the limit, 6-14 by the change
    // against the previous reply); other conditions leave the status as it was.
    void CheckValue(const TPerfRec& settings, double value);

    // The previous reply and time a change is judged against (filled from the listed test).
    std::string PreviousValue;
    TDateTime PreviousTime = 0.0;

protected:
    void DoLocalTest() override;
    void DoAgentTest() override;

private:
    const TPerfRec& rec_;
};

std::unique_ptr<TCustomTestThread> CreatePerfTestThread(TCustomTest& test);

}  // namespace nv
