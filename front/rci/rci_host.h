#pragma once
// What the remote control and the bulk test commands need of the rest of the monitor: the lists, the
// main controller's operations and the program-wide requests. The main controller implements it; tests
// use a recording double. Everything here runs in the main thread.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/base/datetime.h"

namespace nv {

class TCustomTest;
class TFoldersList;
class TTestList;
class TUsersList;

// The main controller's test operations: each updates the test, its list item and the modified flag.
class TTestOperations {
public:
    virtual ~TTestOperations() = default;
    virtual void DisableTest(TCustomTest& test) = 0;
    virtual void EnableTest(TCustomTest& test) = 0;
    virtual void ResetTest(TCustomTest& test) = 0;
};

class TRciHost : public TTestOperations {
public:
    virtual TFoldersList& Folders() = 0;
    virtual TTestList& Tests() = 0;
    // The operators who may log in.
    virtual const TUsersList& Users() = 0;

    // --- monitoring and alerts ---
    virtual bool IsMonitoring() = 0;
    virtual void StartMonitoring() = 0;
    virtual void StopMonitoring() = 0;
    // [Norvan] AlertsDisabled.
    virtual bool AlertsDisabled() = 0;
    // [Norvan] AlertsDisabled := disabled, then the controller applies the settings (columns untouched).
    virtual void SetAlertsDisabled(bool disabled) = 0;
    // Reads the settings file again and applies it, columns included. May stop or restart the remote
    // control (the server defers that until the reply to the current request has gone out). A file that
    // cannot be read raises EInOutError and leaves the settings in force as they were.
    virtual void ReloadSettings() = 0;

    // --- what "getstatus" reports ---
    // The loaded list file's name; empty for a new list.
    virtual std::string ListFileName() = 0;
    // When the program started.
    virtual TDateTime StartedAt() = 0;
    // Test runs started since the program started.
    virtual uint64_t TestsStarted() = 0;

    // --- the binary bodies of "folderlist" and "testlist" (version, count, snapshot records) ---
    virtual std::string ExportFolderList() = 0;
    virtual std::string ExportTestList() = 0;

    // --- user-defined variables (udvmacro.lst in the program folder) ---
    // Name ("udv_" prefix included) and value of every variable, in list order.
    virtual std::vector<std::pair<std::string, std::string>> UserVariables() = 0;
    virtual void SetUserVariable(const std::string& name, const std::string& value) = 0;
    // Both raise an exception carrying the message on failure.
    virtual void SaveUserVariables() = 0;
    virtual void LoadUserVariables() = 0;

    // --- program-wide requests, carried out by the remote control's timer after the reply ---
    virtual void RequestTerminate() = 0;  // TerminateRequested := true
    virtual void RequestRestart() = 0;    // RestartRequested := true
    virtual bool TerminateRequested() = 0;
    virtual bool RestartRequested() = 0;
    // Ends the program (stops the service in service mode, else closes the main window).
    virtual void Terminate() = 0;
    // Restarts the program (restarts the service in service mode, else closes the main window so the
    // program starts itself again).
    virtual void Restart() = 0;

    // A message for the system log.
    virtual void WriteSystemLog(const std::string& message) = 0;
};

}  // namespace nv
