/*
 * Drives one directory connection whose requests return at once and whose answers are picked up by
 * Poll. Open prepares the handle, Bind and Search send requests and keep their message ids, and
 * Poll matches each bind or search answer against those ids before it raises an event. Unbind
 * drops the handle and both ids, after which the other calls give LDAP_PARAM_ERROR until Open runs
 * again.
 */
#include "engine/probes/ldap.h"

#include <ldap.h>
#include <sys/time.h>

#include <mutex>

namespace nv {

namespace {

LDAP* Handle(void* ld) { return static_cast<LDAP*>(ld); }

// libldap sets up its process-wide options on first use; doing it once here keeps that out of racing
// test threads.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] {
        int version = 0;
        // The value read is not used; the call is made for the initialisation it sets off.
        ldap_get_option(nullptr, LDAP_OPT_PROTOCOL_VERSION, &version);
    });
}

}  // namespace

bool LdapIsConnectionFailure(int code) {
    return code == LDAP_SERVER_DOWN || code == LDAP_TIMEOUT || code == LDAP_CONNECT_ERROR;
}

TLdapClient::~TLdapClient() { Unbind(); }

int TLdapClient::Open(const std::string& address, int port, int timeoutSec) {
    GlobalInit();
    // Releases the handle of an earlier Open, so the client can be opened again.
    Unbind();
    const std::string uri = "ldap://" + address + ":" + std::to_string(port);
    LDAP* ld = nullptr;
    // Only creates the handle; the network is first touched by the first request, so an
    // unreachable server shows up in Bind.
    int rc = ldap_initialize(&ld, uri.c_str());
    if (rc != LDAP_SUCCESS) return rc;
    ld_ = ld;
    const int version = LDAP_VERSION3;
    ldap_set_option(ld, LDAP_OPT_PROTOCOL_VERSION, &version);
    timeval tv{timeoutSec, 0};
    ldap_set_option(ld, LDAP_OPT_NETWORK_TIMEOUT, &tv);
    // Keeps libldap from following referrals to other servers.
    ldap_set_option(ld, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
    return LDAP_SUCCESS;
}

int TLdapClient::Bind(const std::string& password) {
    if (!ld_) return LDAP_PARAM_ERROR;
    // cred points at the password's own bytes and carries their length. The cast only satisfies
    // berval, which has no const form.
    berval cred{static_cast<ber_len_t>(password.size()), const_cast<char*>(password.data())};
    return ldap_sasl_bind(Handle(ld_), "", LDAP_SASL_SIMPLE, &cred, nullptr, nullptr, &bindId_);
}

int TLdapClient::Search(const std::string& base, const std::string& filter) {
    if (!ld_) return LDAP_PARAM_ERROR;
    // No attributes: only the entries are counted.
    char noAttrs[] = LDAP_NO_ATTRS;
    // The list must end with a null pointer. An empty filter goes as null below, for which libldap
    // uses (objectClass=*).
    char* attrs[] = {noAttrs, nullptr};
    return ldap_search_ext(Handle(ld_), base.c_str(), LDAP_SCOPE_SUBTREE, filter.empty() ? nullptr : filter.c_str(),
                           attrs, 1, nullptr, nullptr, nullptr, 0, &searchId_);
}

int TLdapClient::Poll(int ms) {
    if (!ld_) return LDAP_PARAM_ERROR;
    // Whole seconds and the rest in microseconds: 1500 ms gives 1 and 500000.
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    LDAPMessage* msg = nullptr;
    // Takes at most one message per call, so the caller keeps polling until OnSearchComplete. A
    // return of LDAP_SUCCESS alone does not tell whether anything came.
    const int type = ldap_result(Handle(ld_), LDAP_RES_ANY, LDAP_MSG_ONE, &tv, &msg);
    if (type == 0) return LDAP_SUCCESS;  // nothing yet
    if (type < 0) {
        int code = LDAP_OTHER;
        ldap_get_option(Handle(ld_), LDAP_OPT_RESULT_CODE, &code);
        // A failed wait must not look like success, even if the handle has no error code.
        return code == LDAP_SUCCESS ? LDAP_OTHER : code;
    }
    const int id = ldap_msgid(msg);
    if (type == LDAP_RES_SEARCH_ENTRY) {
        if (id == searchId_ && OnSearchResult) OnSearchResult();
        ldap_msgfree(msg);
        return LDAP_SUCCESS;
    }
    if (type == LDAP_RES_BIND || type == LDAP_RES_SEARCH_RESULT) {
        int code = LDAP_OTHER;
        // The final 1 makes libldap free msg, so this branch must not call ldap_msgfree itself.
        if (ldap_parse_result(Handle(ld_), msg, &code, nullptr, nullptr, nullptr, nullptr, 1) != LDAP_SUCCESS)
            code = LDAP_DECODING_ERROR;
        if (type == LDAP_RES_BIND && id == bindId_ && OnBindResult) OnBindResult(code);
        if (type == LDAP_RES_SEARCH_RESULT && id == searchId_ && OnSearchComplete) OnSearchComplete(code);
        return LDAP_SUCCESS;
    }
    ldap_msgfree(msg);  // references and anything else are not counted
    return LDAP_SUCCESS;
}

void TLdapClient::Unbind() {
    if (ld_) ldap_unbind_ext(Handle(ld_), nullptr, nullptr);
    ld_ = nullptr;
    // With -1 no later answer can match a request of the closed connection.
    bindId_ = searchId_ = -1;
}

std::string TLdapClient::ErrorText(int code) const { return ldap_err2string(code); }

}  // namespace nv
