#pragma once
// What the actions need from parts of the monitor built elsewhere: the system log, the test list's
// edit notification, the folder tree and the script runner. Start-up installs the monitor's host;
// tests install their own. Without a host, log lines and notifications go nowhere.
#include <cstdint>
#include <string>

namespace nv {

class TCustomTest;
struct TFolderRec;

class TActionHost {
public:
    virtual ~TActionHost() = default;
    // One line of the system log.
    virtual void WriteLog(const std::string& text) = 0;
    // The test list's "test edited" event for a test whose properties an action changed.
    virtual void NotifyTestEdited(TCustomTest& test) = 0;
    // The folder of the tree with this id, or none. A scheduled run looks its folder up again before
    // each action, since an action may remove it.
    virtual TFolderRec* FindFolder(int32_t /*id*/) { return nullptr; }
    // Runs a script file of the main program for a test (or none). False when this program has no
    // script runner: the script action then writes a failure line.
    virtual bool ExecuteScript(const std::string& /*scriptFile*/, TCustomTest* /*test*/) { return false; }
    // Writes the log records that still wait in memory for the end of the event loop's turn. Called before
    // the actions of a result or a scheduled run, so that what they send or start (a log attached to a
    // mail, a program that reads the log) finds the record of the result that fired them.
    virtual void WriteWaitingLogRecords() {}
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
