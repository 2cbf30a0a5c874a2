#pragma once
// The service user: in service mode the monitor may log on as a configured account. The password is
// checked through PAM; the account's ids become the process-wide service logon token, and the test kinds
// that run as that user switch their thread's file-system user and group to it for the check and start
// programs with it (StartProgram's token). The password is never written anywhere.
#include <optional>
#include <string>

#include "core/base/system_helpers.h"

namespace nv {

// Checks name and password with PAM and looks the account up. On failure error holds the reason
// (PAM's text, or the account lookup's).
bool LogonUserPam(const std::string& name, const std::string& password, UserToken& token, std::string& error);

// The service logon token (none = the service's own account). Written in the main thread before the first
// test starts; read by test threads afterwards.
std::optional<UserToken> ServiceLogonToken();
void SetServiceLogonToken(std::optional<UserToken> token);

// Switches the calling thread's file-system user and group to the token's for the rest of the run: after
// a successful service logon the monitor's own thread works as that user, so the logs, reports and
// settings it writes belong to that account.
void ImpersonateServiceUser(const UserToken& token);

// Switches the calling thread's file-system user and group to the token's for its lifetime and back to
// the previous ones at its end. Without a token the thread works as the process's own account meanwhile
// (a thread started by an impersonating thread would otherwise carry that user along).
class TServiceUserScope {
public:
    explicit TServiceUserScope(const UserToken* token);
    ~TServiceUserScope();
    TServiceUserScope(const TServiceUserScope&) = delete;
    TServiceUserScope& operator=(const TServiceUserScope&) = delete;

private:
    bool active_ = false;
    int oldUid_ = -1;
    int oldGid_ = -1;
};

}  // namespace nv
