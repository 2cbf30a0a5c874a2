#pragma once
// The alert actions of a running monitor: the controller's alert sink fires the profiles of
// ActionsList through the action dispatcher (test results, scheduler slots, folder resets, the start
// and stop profiles of monitoring and alerts), and the actions write their lines to the system log and
// announce the tests they change through the test list.
#include <string>

#include "engine/actions/action_host.h"

namespace nv {

class TMainForm;

class TAlertActions final : public TActionHost {
public:
    // Binds the form's alert sink (after CreateMonitor) and installs itself as the actions' host.
    explicit TAlertActions(TMainForm& form);
    // Unbinds both; the form outlives this object.
    ~TAlertActions() override;
    TAlertActions(const TAlertActions&) = delete;
    TAlertActions& operator=(const TAlertActions&) = delete;

    void WriteLog(const std::string& text) override;
    void NotifyTestEdited(TCustomTest& test) override;
    TFolderRec* FindFolder(int32_t id) override;
    bool ExecuteScript(const std::string& scriptFile, TCustomTest* test) override;
    void WriteWaitingLogRecords() override;

private:
    TMainForm& form_;
};

}  // namespace nv
