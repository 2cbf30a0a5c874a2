/*
 * Connects the remote control server to the running monitor and manages the server's lifetime.
 * Requests reach the host object, which passes them to the main controller or to program-wide
 * state such as the settings, the user variables and the terminate and restart flags. The owner
 * holds both the host and the server, and starts or stops the server according to the current
 * settings. Reloading the settings through the host calls back into the owner, so a remote request
 * can also switch the server itself off. Ending the program takes two steps: a request sets a
 * flag, and Terminate or Restart then runs the closing callback.
 */
#include "front/main_form/main_form_rci_host.h"

#include <signal.h>
#include <unistd.h>

#include "core/base/prompt.h"
#include "core/model/folders_list.h"
#include "core/settings/settings.h"
#include "core/settings/settings_helpers.h"
#include "core/model/test_list.h"
#include "core/files/test_snapshots.h"
#include "core/lists/user_variables_list.h"
#include "core/lists/user_list.h"
#include "front/app_state.h"
#include "front/main_form/main_form.h"
#include "front/rci/rci_server.h"

namespace nv {

namespace {

// Does not own the object. The owner is whoever holds the pointer returned by StartRemoteControl,
// and the destructor resets this one.
TRemoteControl* g_remote = nullptr;

void SignalOwnStop() { ::kill(::getpid(), SIGTERM); }

}  // namespace

// The folder and the name are joined directly, so the path relies on ProgramFolder() ending in a
// separator.
std::string UserVariablesFilePath() { return ProgramFolder() + "udvmacro.lst"; }

TMainFormRciHost::TMainFormRciHost(TMainForm& form) : CloseProgram(SignalOwnStop), form_(form) {}

TFoldersList& TMainFormRciHost::Folders() { return form_.Folders(); }
TTestList& TMainFormRciHost::Tests() { return form_.Tests(); }

const TUsersList& TMainFormRciHost::Users() {
    // Start-up creates the list before anything can connect; without it nobody may log in.
    static const TUsersList none;
    // The fallback is static, so the returned reference stays valid after the call.
    return UsersList ? *UsersList : none;
}

bool TMainFormRciHost::IsMonitoring() { return form_.IsMonitoring(); }
void TMainFormRciHost::StartMonitoring() { form_.StartMonitoring(); }
void TMainFormRciHost::StopMonitoring() { form_.StopMonitoring(); }
bool TMainFormRciHost::AlertsDisabled() { return form_.AlertsDisabled(); }

void TMainFormRciHost::SetAlertsDisabled(bool disabled) {
    // The settings are changed in a copy and published as a whole, and the controller applies them
    // after that.
    TSettings s = *Settings();
    s.Norvan.AlertsDisabled = disabled;
    PublishSettings(std::move(s));
    form_.ApplySettings(false);
}

void TMainFormRciHost::ReloadSettings() {
    LoadSettings();
    // Values the file holds out of their range are named where the remote operator can read them; a
    // box would hold the reply.
    for (const std::string& problem : Settings()->Problems) WriteSystemLog(problem);
    form_.ApplySettings(true);
    // Comes last, so the server is switched by settings that the controller has already applied.
    if (OnSettingsApplied) OnSettingsApplied();
}

std::string TMainFormRciHost::ListFileName() { return form_.FListFileName; }
TDateTime TMainFormRciHost::StartedAt() { return form_.FStartedAt; }
uint64_t TMainFormRciHost::TestsStarted() { return form_.TestsStarted(); }

std::string TMainFormRciHost::ExportFolderList() { return FolderListBody(form_.Folders(), form_.Tests()); }
std::string TMainFormRciHost::ExportTestList() { return TestListBody(form_.Tests()); }

std::vector<std::pair<std::string, std::string>> TMainFormRciHost::UserVariables() {
    const auto pairs = UDVList.Snapshot();
    std::vector<std::pair<std::string, std::string>> out;
    out.reserve(pairs->Names.size());
    // Names and Values run in parallel: the value at index i belongs to the name at index i. Both
    // come from one snapshot, so they match.
    for (size_t i = 0; i < pairs->Names.size(); ++i) out.emplace_back(pairs->Names[i], pairs->Values[i]);
    return out;
}

void TMainFormRciHost::SetUserVariable(const std::string& name, const std::string& value) {
    UDVList.SetValue(name, value);
}

void TMainFormRciHost::SaveUserVariables() { UDVList.SaveToFile(UserVariablesFilePath()); }
void TMainFormRciHost::LoadUserVariables() { UDVList.LoadFromFile(UserVariablesFilePath()); }

// Sets the flag and does not close anything; Terminate does that. The nv:: prefix reaches the
// global flag, which the member function of the same name would otherwise hide.
void TMainFormRciHost::RequestTerminate() { nv::TerminateRequested = true; }
void TMainFormRciHost::RequestRestart() { nv::RestartRequested = true; }
bool TMainFormRciHost::TerminateRequested() { return nv::TerminateRequested; }
bool TMainFormRciHost::RestartRequested() { return nv::RestartRequested; }

// A restart is the same ending: start-up starts the program again once its event loop has ended.
void TMainFormRciHost::Terminate() {
    if (CloseProgram) CloseProgram();
}
void TMainFormRciHost::Restart() {
    if (CloseProgram) CloseProgram();
}

void TMainFormRciHost::WriteSystemLog(const std::string& message) {
    // The log service is optional, and without one the message is dropped.
    if (!form_.Services.WriteSystemLog) return;
    try {
        form_.Services.WriteSystemLog(message);
    } catch (const std::exception&) {
        // A log that cannot be written must not end the session whose event it records.
    }
}

void TMainFormRciHost::DisableTest(TCustomTest& test) { form_.DisableTest(test); }
void TMainFormRciHost::EnableTest(TCustomTest& test) { form_.EnableTest(test); }
void TMainFormRciHost::ResetTest(TCustomTest& test) { form_.ResetTest(test); }

// --- the server's owner ---

TRemoteControl::TRemoteControl(TMainForm& form) : host_(form), form_(std::make_unique<TRCIForm>(host_)) {
    // The callback captures this, so the object must stay at its address; its deleted copy
    // operations also rule out moving. It uses the default reportFailure, so a failed restart of
    // the server after a remote reload shows no box.
    host_.OnSettingsApplied = [this] { ApplySettings(); };
}

TRemoteControl::~TRemoteControl() {
    // Cleared only if this object is the current one, so destroying an older remote control does
    // not unregister its successor.
    if (g_remote == this) g_remote = nullptr;
    form_->StopRci();
}

void TRemoteControl::ApplySettings(bool reportFailure) {
    const auto s = Settings();
    if (!s->RCI.Enabled) {
        form_->StopRci();
        return;
    }
    // StartRci stands first in the condition so that the server is started whether or not a
    // failure is to be reported.
    if (!form_->StartRci() && reportFailure)
        CurrentPrompt().ShowMessage("Cannot activate RCI. Probably port #" + std::to_string(s->RCI.Port) +
                                    " is in use.");
}

std::unique_ptr<TRemoteControl> StartRemoteControl(TMainForm& form) {
    auto remote = std::make_unique<TRemoteControl>(form);
    // Registered before the server opens, so RemoteControl() already returns the object when the
    // first connection can arrive.
    SetRemoteControl(remote.get());
    remote->ApplySettings();
    return remote;
}

TRemoteControl* RemoteControl() { return g_remote; }
void SetRemoteControl(TRemoteControl* remote) { g_remote = remote; }

}  // namespace nv
