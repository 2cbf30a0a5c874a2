#pragma once
// The action dispatcher as the monitor calls it: the alerts of a test result, and the action profiles that
// scheduled slots, folder resets, pauses and start or stop run. The actions unit implements it.
#include <cstdint>

namespace nv {

class TCustomTest;

class TAlertSink {
public:
    virtual ~TAlertSink() = default;
    virtual void ExecuteTestActions(TCustomTest& test) = 0;
    // folderId: the folder the profile runs for (kRootFolder for the scheduler slots).
    virtual void ExecuteScheduledActions(int32_t profileId, int32_t folderId) = 0;
};

}  // namespace nv
