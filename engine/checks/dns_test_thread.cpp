/*
 * Sends one DNS query and turns the outcome into a status. Failures to reach the server are sorted
 * by the code DnsQuery returns; once an answer is there, the reply is the time taken, and the
 * parsed records decide between 1 and 8. Exceptions end as status 3 with their text as the reply.
 */
#include "engine/checks/dns_test_thread.h"

#include <string>
#include <vector>

#include "core/base/exceptions.h"
#include "core/base/strings.h"
#include "core/model/test_classes.h"
#include "engine/checks/elapsed.h"
#include "engine/net/blocking_socket.h"
#include "engine/probes/dns.h"

namespace nv {

namespace {

const TDnsRec& RecordOf(TCustomTest& clone) {
    auto* test = dynamic_cast<TDnsTest*>(&clone);
    if (!test) throw Exception("Not a DNS test");
    return test->Rec;
}

}  // namespace

TDNSTestThread::TDNSTestThread(TCustomTest& test) : TCustomTestThread(test), rec_(RecordOf(*Clone)) {}

void TDNSTestThread::DoLocalTest() {
    const TElapsed elapsed;
    Status = 3;
    Reply.clear();
    try {
        // A name that cannot be put into a question is the test's fault: say so instead of a bare "Unknown".
        EncodeDnsName(rec_.Hostname);
        std::string answer, error;
        const int r = DnsQuery(rec_.Hostname, rec_.Server, rec_.Port, rec_.QueryType, !rec_.UseUDP,
                               rec_.QueryFlags, rec_.Timeout, answer, error);
        // Without an answer the reply stays empty. A socket that could not be set up leaves the
        // test at 3, an unresolved server name gives 4, and the remaining failures give 2.
        if (r <= 0) {
            if (r == kSockInitFailed || r == kSockCreateFailed) Status = 3;
            else if (r == kSockResolveFailed) Status = 4;
            else Status = 2;
            return;
        }
        // Taken before the answer is parsed, so the time covers the query and not the parsing. It
        // also stays as the reply when the records then lead to status 8.
        Reply = elapsed.MsText();
        std::vector<std::string> lines;
        if (DnsParseAnswer(answer, rec_.QueryType, rec_.Hostname, lines) <= 0) {
            Status = 8;
            return;
        }
        Status = 1;
        if (rec_.CheckResult) {
            const std::string expected = LowerAscii(Trim(rec_.ExpectedResult));
            bool found = false;
            for (const auto& line : lines) found = found || LowerAscii(line) == expected;
            if (!found) Status = 8;
        }
    } catch (const std::exception& e) {
        Status = 3;
        Reply = e.what();
    }
}

std::unique_ptr<TCustomTestThread> CreateDNSTestThread(TCustomTest& test) {
    return std::make_unique<TDNSTestThread>(test);
}

}  // namespace nv
