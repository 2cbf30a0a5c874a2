/*
 * Connects to a TCP port, optionally sends a request, and judges what comes back, either directly
 * through TcpRequest or through an agent. The constructor decodes the request and the comparison
 * text once, so both routes use the same bytes and the same timeout. Without a reply check a
 * successful request gives status 1; with one, the check mode decides between 7 and 8.
 */
#include "engine/checks/tcp_test_thread.h"

#include "core/base/exceptions.h"
#include "core/model/test_classes.h"
#include "engine/agent/agent_protocol.h"
#include "engine/agent/agent_test_requests.h"
#include "engine/net/blocking_socket.h"
#include "engine/checks/elapsed.h"
#include "engine/checks/reply_check.h"

namespace nv {

namespace {

constexpr int kDefaultTimeoutMs = 120000;

const TTCPRec& RecordOf(TCustomTest& clone) {
    auto* test = dynamic_cast<TTCPTest*>(&clone);
    if (!test) throw Exception("Not a TCP test");
    return test->Rec;
}

// The status of a failed request: no answer for a time-out and for send, receive and connection errors.
uint8_t FailureStatus(int result) {
    switch (result) {
        case kSockTimeout: case kSockSendFailed: case kSockReadFailed: case kSockConnectFailed: return 2;
        case kSockResolveFailed: return 4;
        default: return 3;
    }
}

}  // namespace

TTCPTestThread::TTCPTestThread(TCustomTest& test) : TCustomTestThread(test), rec_(RecordOf(*Clone)) {
    if (rec_.SendData) data_ = DecodeProbeRequest(rec_.DataToSend);
    // Only a reply that is checked is compared.
    if (rec_.CheckReply) compare_ = DecodeProbeData(rec_.ExpectedReply);
    // A stored timeout of 0 stands for the default of 120000 ms.
    timeoutMs_ = rec_.Timeout ? rec_.Timeout : kDefaultTimeoutMs;
}

void TTCPTestThread::CheckReceived(const std::string& received) {
    if (rec_.ReplyCheckMode == kReplyCheckNoReply) Status = 7;
    else if (rec_.ReplyCheckMode == kReplyCheckAnyReply) Status = 8;
    else Status = ReplyCheckStatus(rec_.ReplyCheckMode, received, compare_);
}

void TTCPTestThread::DoLocalTest() {
    const TElapsed elapsed;
    Status = 3;
    Reply.clear();
    // The size of this buffer is also the number of bytes asked for: 8192 when the reply is
    // checked, 0 when it is not.
    std::string received(rec_.CheckReply ? kProbeDataLimit : 0, '\0');
    std::string error;
    const int r = TcpRequest(rec_.Host, rec_.Port, timeoutMs_, error, static_cast<int>(received.size()),
                             static_cast<int>(data_.size()), received.data(), data_.data());
    // A result of 0 or less ends here, so CheckReceived below has at least one byte and needs no
    // case for an empty reply.
    if (r <= 0) {
        Status = FailureStatus(r);
        return;
    }
    Reply = elapsed.MsText();
    if (!rec_.CheckReply) {
        Status = 1;
        return;
    }
    // Drops the unused zero bytes; with them, a two-byte reply "OK" would be compared as 8192
    // bytes and never equal "OK".
    received.resize(static_cast<size_t>(r));
    CheckReceived(received);
}

void TTCPTestThread::DoAgentTest() {
    const std::string request = AgentTcpRequest(rec_.Host, rec_.Port, timeoutMs_, data_, rec_.CheckReply);
    std::string reply, error;
    try {
        if (!AgentRequest(request, reply, error)) {
            // Unless the agent itself reported a failed test, Status and Reply stay as
            // AgentRequest left them.
            if (!error.empty() || AgentReplyCode(reply) != kAgentReplyTestError) return;
            // The agent's probe failed: line 3 carries its result code.
            const int r = AgentTextInt(AgentReplyLine(reply, 3, true));
            // Only these socket codes are translated, by the same table as in a local run; another
            // number changes nothing.
            if (r == kSockTimeout || r == kSockSendFailed || r == kSockReadFailed || r == kSockConnectFailed ||
                r == kSockResolveFailed) {
                Status = FailureStatus(r);
                Reply.clear();
            }
            return;
        }
        Reply = std::to_string(AgentTextInt(AgentReplyLine(reply, 2, true))) + " ms";
        const std::string received = AgentUnescapeCrLf(AgentReplyLine(reply, 3, false));
        if (!rec_.CheckReply) {
            Status = 1;
            return;
        }
        // An agent can report success with an empty text, so these two modes are decided here by
        // whether data arrived, before CheckReceived, which assumes that it did.
        if (rec_.ReplyCheckMode == kReplyCheckNoReply) Status = received.empty() ? 8 : 7;
        else if (rec_.ReplyCheckMode == kReplyCheckAnyReply) Status = received.empty() ? 7 : 8;
        else CheckReceived(received);
    } catch (const EConvertError& e) {
        // A number in the agent's answer that cannot be converted ends the run as 3, and the
        // message replaces a time that may already be in Reply.
        Status = 3;
        Reply = e.what();
    }
}

std::unique_ptr<TCustomTestThread> CreateTCPTestThread(TCustomTest& test) {
    return std::make_unique<TTCPTestThread>(test);
}

}  // namespace nv
