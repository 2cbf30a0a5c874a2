/*
 * Binds to an LDAP server and, if asked, runs a search and judges the number of entries found. The
 * client reports through callbacks that set the bind and search fields of the thread; DoLocalTest
 * keeps calling Poll until the field it waits for is set, the time is used up or the run is
 * stopped. A search is sent only after a successful bind.
 */
#include "engine/checks/ldap_test_thread.h"

#include <arpa/inet.h>

#include <chrono>

#include "core/base/exceptions.h"
#include "core/model/test_classes.h"
#include "engine/checks/elapsed.h"
#include "engine/net/blocking_socket.h"
#include "engine/probes/ldap.h"

namespace nv {

namespace {

// A time-out of 0 (the dialog allows it) would end the wait before the bind is answered.
constexpr int kDefaultTimeoutSec = 60;
// The longest single Poll, so that the time budget and a stop request are looked at between steps.
constexpr int kStepMs = 50;

const TLdapRec& RecordOf(TCustomTest& clone) {
    auto* test = dynamic_cast<TLDapTest*>(&clone);
    if (!test) throw Exception("Not an LDAP test");
    return test->Rec;
}

}  // namespace

TLDAPTestThread::TLDAPTestThread(TCustomTest& test) : TCustomTestThread(test), rec_(RecordOf(*Clone)) {}

void TLDAPTestThread::HandleBindResult(int code) {
    if (bindDone_) return;
    bindDone_ = true;
    bindCode_ = code;
}

void TLDAPTestThread::HandleSearchResult() { ++entries_; }

void TLDAPTestThread::HandleSearchComplete(int code) {
    searchDone_ = true;
    searchCode_ = code;
}

uint8_t TLDAPTestThread::FailureStatus(int code) {
    // Connection failures must be picked out first, as the sign test below would turn them into 8
    // or 3.
    if (LdapIsConnectionFailure(code)) return 2;
    return code > 0 ? 8 : 3;  // the server's result codes are positive, libldap's own negative
}

void TLDAPTestThread::DoLocalTest() {
    const TElapsed elapsed;
    Status = 3;
    Reply.clear();
    // The callbacks write these fields and the waits below read them, so they are cleared before
    // the client exists.
    bindDone_ = searchDone_ = false;
    bindCode_ = searchCode_ = entries_ = 0;
    try {
        uint32_t address = 0;
        // Resolving here gives an unknown name its own status, 4; the client is then opened with
        // the dotted address.
        if (!ResolveIPv4(rec_.Server, address)) {
            Status = 4;
            return;
        }
        char dotted[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &address, dotted, sizeof dotted);
        const int timeoutSec = rec_.Timeout > 0 ? rec_.Timeout : kDefaultTimeoutSec;
        TLdapClient client;
        client.OnBindResult = [this](int code) { HandleBindResult(code); };
        client.OnSearchResult = [this] { HandleSearchResult(); };
        client.OnSearchComplete = [this](int code) { HandleSearchComplete(code); };
        int rc = client.Open(dotted, rec_.Port, timeoutSec);
        if (rc == 0) rc = client.Bind(rec_.Password);
        if (rc != 0) {
            Status = FailureStatus(rc);
            return;
        }
        // One budget for bind and search together, spent in steps.
        const int64_t budgetMs = int64_t(timeoutSec) * 1000;
        // done must be a reference, because it watches a field that a callback changes while the
        // loop runs. The result 0 means finished, out of time or stopped, so the caller has to
        // look at the flag as well.
        const auto waitUntil = [&](const bool& done) {
            while (!done && elapsed.Ms() < budgetMs && !Terminated()) {
                const int left = static_cast<int>(budgetMs - elapsed.Ms());
                // With a budget of 60000 ms and 59980 spent, the wait is 20 ms. The clock is read
                // again after the loop's test and may have passed the budget by then, hence the
                // minimum of 1.
                const int wait = left < kStepMs ? (left > 0 ? left : 1) : kStepMs;
                const int code = client.Poll(wait);
                if (code != 0) return code;
            }
            return 0;
        };
        rc = waitUntil(bindDone_);
        // The flag is tested before rc: a bind result that has arrived counts even if Poll
        // returned an error.
        if (!bindDone_) {
            Status = rc ? FailureStatus(rc) : 2;
            return;
        }
        Reply = elapsed.MsText();
        if (bindCode_ != 0) {
            Status = 8;
            return;
        }
        if (!rec_.Search) {
            Status = 1;
            client.Unbind();
            return;
        }
        rc = client.Search(rec_.BaseObject, rec_.SearchFilter);
        if (rc == 0) rc = waitUntil(searchDone_);
        // A lost connection gives 2, while a search that was refused or did not finish gives 8.
        // With a ResultsLimit of 5, four entries give 10 and five give 1.
        if (rc != 0 && LdapIsConnectionFailure(rc)) Status = 2;
        else if (!searchDone_ || searchCode_ != 0) Status = 8;
        else Status = entries_ < rec_.ResultsLimit ? 10 : 1;
        client.Unbind();
        Reply = elapsed.MsText();
    } catch (const std::exception&) {
        Status = 3;
        Reply.clear();
    }
}

std::unique_ptr<TCustomTestThread> CreateLDAPTestThread(TCustomTest& test) {
    return std::make_unique<TLDAPTestThread>(test);
}

}  // namespace nv
