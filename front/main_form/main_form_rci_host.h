#pragma once
// The remote control on the running monitor: TMainFormRciHost gives the server what it needs from the main
// controller, the program's lists and settings; TRemoteControl owns the server and switches it on and
// off by [RCI] Enabled. Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "front/rci/rci_host.h"

namespace nv {

class TMainForm;
class TRCIForm;

class TMainFormRciHost final : public TRciHost {
public:
    explicit TMainFormRciHost(TMainForm& form);

    // Called after ReloadSettings has applied the settings file read again.
    std::function<void()> OnSettingsApplied;
    // Ends the program the way its stop or close does. By default the process sends itself SIGTERM: a
    // service runs its stop handler (the list saved by the service's rules), an application its close
    // query, which saves without asking once a terminate or a restart was requested. A window that owns
    // the closing sets its own.
    std::function<void()> CloseProgram;

    TFoldersList& Folders() override;
    TTestList& Tests() override;
    const TUsersList& Users() override;

    bool IsMonitoring() override;
    void StartMonitoring() override;
    void StopMonitoring() override;
    bool AlertsDisabled() override;
    void SetAlertsDisabled(bool disabled) override;
    void ReloadSettings() override;

    std::string ListFileName() override;
    TDateTime StartedAt() override;
    uint64_t TestsStarted() override;

    std::string ExportFolderList() override;
    std::string ExportTestList() override;

    std::vector<std::pair<std::string, std::string>> UserVariables() override;
    void SetUserVariable(const std::string& name, const std::string& value) override;
    void SaveUserVariables() override;
    void LoadUserVariables() override;

    void RequestTerminate() override;
    void RequestRestart() override;
    bool TerminateRequested() override;
    bool RestartRequested() override;
    void Terminate() override;
    void Restart() override;

    void WriteSystemLog(const std::string& message) override;

    void DisableTest(TCustomTest& test) override;
    void EnableTest(TCustomTest& test) override;
    void ResetTest(TCustomTest& test) override;

private:
    TMainForm& form_;
};

// The user-defined variables' file: program folder + "udvmacro.lst".
std::string UserVariablesFilePath();

class TRemoteControl {
public:
    explicit TRemoteControl(TMainForm& form);
    ~TRemoteControl();
    TRemoteControl(const TRemoteControl&) = delete;
    TRemoteControl& operator=(const TRemoteControl&) = delete;

    // Opens the server when [RCI] Enabled is on, closes it when off. With reportFailure, a server that
    // cannot be opened is said in a message ("Cannot activate RCI. Probably port #<n> is in use.").
    void ApplySettings(bool reportFailure = false);

    TMainFormRciHost& Host() { return host_; }
    TRCIForm& Form() { return *form_; }

private:
    TMainFormRciHost host_;
    std::unique_ptr<TRCIForm> form_;
};

// Creates the program's remote control, makes it the current one and opens the server when [RCI] Enabled
// is on; destroying it closes the server.
std::unique_ptr<TRemoteControl> StartRemoteControl(TMainForm& form);

// The remote control of the running program (none before start-up creates it).
TRemoteControl* RemoteControl();
void SetRemoteControl(TRemoteControl* remote);

}  // namespace nv
