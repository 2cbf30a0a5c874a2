#pragma once
// The LDAP test (method 27): an anonymous simple bind with the test's password and, when asked, a subtree
// search whose entries are counted, on this computer only. Bind and search share one time-out.
#include <memory>

#include "engine/cycle/test_thread.h"

namespace nv {

struct TLdapRec;

class TLDAPTestThread : public TCustomTestThread {
public:
    explicit TLDAPTestThread(TCustomTest& test);

    // Events of the client: the bind's result (only the first counts), an entry found, the search's end.
    void HandleBindResult(int code);
    void HandleSearchResult();
    void HandleSearchComplete(int code);

protected:
    void DoLocalTest() override;

private:
    // Status of a client failure by its libldap code.
    static uint8_t FailureStatus(int code);

    const TLdapRec& rec_;
    bool bindDone_ = false;
    int bindCode_ = 0;
    int entries_ = 0;
    bool searchDone_ = false;
    int searchCode_ = 0;
};

std::unique_ptr<TCustomTestThread> CreateLDAPTestThread(TCustomTest& test);

}  // namespace nv
