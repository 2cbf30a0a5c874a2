// PAM conversation answering the password prompt, and the file-system id switch of one thread.
#include "engine/cycle/service_logon.h"

#include <security/pam_appl.h>
#include <pwd.h>
#include <sys/fsuid.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace nv {

namespace {

// The PAM service consulted; without a file of its own PAM uses its "other" rules.
constexpr char kPamService[] = "norvane";

struct TConversationData {
    const std::string* Password;
};

int Conversation(int count, const pam_message** messages, pam_response** responses, void* data) {
    if (count <= 0) return PAM_CONV_ERR;
    auto* replies = static_cast<pam_response*>(std::calloc(static_cast<size_t>(count), sizeof(pam_response)));
    if (!replies) return PAM_BUF_ERR;
    const auto* d = static_cast<const TConversationData*>(data);
    for (int i = 0; i < count; ++i) {
        const int style = messages[i]->msg_style;
        if (style == PAM_PROMPT_ECHO_OFF || style == PAM_PROMPT_ECHO_ON) {
            replies[i].resp = ::strdup(d->Password->c_str());
            if (!replies[i].resp) {
                for (int j = 0; j < i; ++j) std::free(replies[j].resp);
                std::free(replies);
                return PAM_BUF_ERR;
            }
        }
    }
    *responses = replies;
    return PAM_SUCCESS;
}

std::mutex gTokenLock;
std::optional<UserToken> gToken;

}  // namespace

bool LogonUserPam(const std::string& name, const std::string& password, UserToken& token, std::string& error) {
    error.clear();
    TConversationData data{&password};
    pam_conv conv{&Conversation, &data};
    pam_handle_t* handle = nullptr;
    int rc = pam_start(kPamService, name.c_str(), &conv, &handle);
    if (rc != PAM_SUCCESS) {
        error = pam_strerror(handle, rc);
        if (handle) pam_end(handle, rc);
        return false;
    }
    rc = pam_authenticate(handle, PAM_SILENT);
    if (rc == PAM_SUCCESS) rc = pam_acct_mgmt(handle, PAM_SILENT);
    if (rc != PAM_SUCCESS) {
        error = pam_strerror(handle, rc);
        pam_end(handle, rc);
        return false;
    }
    pam_end(handle, rc);

    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    const int e = ::getpwnam_r(name.c_str(), &pw, buf.data(), buf.size(), &found);
    if (e != 0 || !found) {
        error = e != 0 ? std::strerror(e) : "Unknown user";
        return false;
    }
    token.uid = found->pw_uid;
    token.gid = found->pw_gid;
    return true;
}

std::optional<UserToken> ServiceLogonToken() {
    std::lock_guard<std::mutex> g(gTokenLock);
    return gToken;
}

void SetServiceLogonToken(std::optional<UserToken> token) {
    std::lock_guard<std::mutex> g(gTokenLock);
    gToken = token;
}

namespace {

// The file-system ids this thread is known to work as, set by the scopes below; -1 when not known (a
// new thread inherits those of the thread that made it, and ImpersonateServiceUser changes them). A
// check runs in a scope, and two switches and two switches back cost as much as the check's own socket
// calls: a thread that already works as the user asked for skips them.
struct TKnownFsIds {
    long Uid = -1;
    long Gid = -1;
};
thread_local TKnownFsIds tKnownFsIds;

// The process's own account: nothing in the program changes its effective ids.
const UserToken& ProcessIds() {
    static const UserToken ids{::geteuid(), ::getegid()};
    return ids;
}

}  // namespace

// setfsuid and setfsgid act on the calling thread only, which is what a test thread needs.
void ImpersonateServiceUser(const UserToken& token) {
    tKnownFsIds = {};
    ::setfsgid(token.gid);
    ::setfsuid(token.uid);
}

TServiceUserScope::TServiceUserScope(const UserToken* token) {
    const UserToken target = token ? *token : ProcessIds();
    if (tKnownFsIds.Uid == long(target.uid) && tKnownFsIds.Gid == long(target.gid)) return;
    oldGid_ = ::setfsgid(target.gid);
    oldUid_ = ::setfsuid(target.uid);
    // Back at the end only when there is anything to go back to.
    active_ = oldUid_ != int(target.uid) || oldGid_ != int(target.gid);
    // The switch fails without a word when it is not allowed; it is sure only for root and for the
    // process's own ids, and otherwise left unknown so that the next scope switches again.
    const UserToken& own = ProcessIds();
    if (own.uid == 0 || (target.uid == own.uid && target.gid == own.gid))
        tKnownFsIds = {long(target.uid), long(target.gid)};
    else
        tKnownFsIds = {};
}

TServiceUserScope::~TServiceUserScope() {
    if (!active_) return;
    ::setfsuid(static_cast<uid_t>(oldUid_));
    ::setfsgid(static_cast<gid_t>(oldGid_));
    // Taking back the ids the thread had before is always allowed.
    tKnownFsIds = {oldUid_, oldGid_};
}

}  // namespace nv
