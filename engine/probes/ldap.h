#pragma once
// An LDAP client on libldap for the bind-and-search check: asynchronous simple bind and subtree search,
// whose results arrive as events while the caller polls in small steps.
#include <functional>
#include <string>

namespace nv {

// Client-side codes of libldap (negative) that mean the server could not be reached or did not answer.
bool LdapIsConnectionFailure(int code);

class TLdapClient {
public:
    // The first bind result code, each entry found, the search's final code.
    std::function<void(int code)> OnBindResult;
    std::function<void()> OnSearchResult;
    std::function<void(int code)> OnSearchComplete;

    TLdapClient() = default;
    ~TLdapClient();
    TLdapClient(const TLdapClient&) = delete;
    TLdapClient& operator=(const TLdapClient&) = delete;

    // Version 3, the network time-out for the connect; address is a numeric IPv4 address. Returns 0 or
    // the libldap code of the failure.
    int Open(const std::string& address, int port, int timeoutSec);
    // Simple bind with an empty name and the password; sends the request (connecting first).
    int Bind(const std::string& password);
    int Search(const std::string& base, const std::string& filter);
    // Waits up to ms for results and raises their events. Returns 0, or the code of a failed wait.
    int Poll(int ms);
    void Unbind();
    std::string ErrorText(int code) const;

private:
    void* ld_ = nullptr;
    int bindId_ = -1;
    int searchId_ = -1;
};

}  // namespace nv
