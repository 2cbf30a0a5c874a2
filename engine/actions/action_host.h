#pragma once
// What the actions that work on a test need from parts of the monitor built elsewhere: the system
// log and the test list's edit notification. Start-up installs the monitor's host; tests install
// their own. Without a host, log lines and notifications go nowhere.
#include <string>

namespace nv {

class TCustomTest;

class TActionHost {
public:
    virtual ~TActionHost() = default;
    // One line of the system log.
    virtual void WriteLog(const std::string& text) = 0;
    // The test list's "test edited" event for a test whose properties an action changed.
    virtual void NotifyTestEdited(TCustomTest& test) = 0;
};

TActionHost* CurrentActionHost();
void SetActionHost(TActionHost* host);  // nullptr removes it; the caller keeps the object alive

// Raised while an action's change of a test is announced, so that the handler of the edit event
// refreshes the test without marking the test list modified. Main thread only.
extern bool EditedByAction;

// Success lines are written only when [Logging] LogSuccessActions is on, failure lines only when
// LogFailedActions is on.
void LogActionSuccess(const std::string& text);
void LogActionFailure(const std::string& text);

}  // namespace nv
