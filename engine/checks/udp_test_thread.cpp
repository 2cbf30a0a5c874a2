/*
 * Sends a datagram and judges the answer, or the silence, by the test's alert mode. DoLocalTest
 * sends it from here with retries, while DoAgentTest has the agent do it and reads the outcome
 * from the reply lines. Both set Status from the outcome first and then call CheckReceived, which
 * replaces it or lets it stand. The request and the comparison data are decoded once, in the
 * constructor, for both ways.
 */
#include "engine/checks/udp_test_thread.h"

#include <algorithm>

#include "core/base/exceptions.h"
#include "core/model/test_classes.h"
#include "engine/agent/agent_protocol.h"
#include "engine/agent/agent_test_requests.h"
#include "engine/net/blocking_socket.h"
#include "engine/checks/elapsed.h"
#include "engine/checks/reply_check.h"

namespace nv {

namespace {

const TUDPRec& RecordOf(TCustomTest& clone) {
    auto* test = dynamic_cast<TUDPTest*>(&clone);
    if (!test) throw Exception("Not a UDP test");
    return test->Rec;
}

}  // namespace

TUdpTestThread::TUdpTestThread(TCustomTest& test) : TCustomTestThread(test), rec_(RecordOf(*Clone)) {
    data_ = DecodeProbeRequest(rec_.DataToSend);
    compare_ = DecodeProbeData(rec_.CheckData);
}

void TUdpTestThread::CheckReceived(int result, const std::string& received) {
    switch (rec_.AlertMode) {
        case kReplyCheckNoReply:
            // Without data the caller's status stands, so it must be set before this call: a
            // time-out stays 2.
            if (result > 0) Status = 1;
            break;
        case kReplyCheckAnyReply:
            if (result > 0) Status = 8;
            else if (result == 0) Status = 7;
            break;
        default:
            // The text checks judge the data whatever the outcome, an empty text when nothing came back.
            Status = ReplyCheckStatus(rec_.AlertMode, received, compare_);
    }
}

void TUdpTestThread::DoLocalTest() {
    const TElapsed elapsed;
    Status = 3;
    Reply.clear();
    // As long as the limit handed to UdpRequest, so the answer has room for as many bytes as may
    // be asked for.
    std::string buffer(kProbeDataLimit, '\0');
    std::string received, error;
    int r = 0;
    // At least one request: a run that asked nothing must not judge the silence.
    for (int retries = std::max(1, rec_.Retries); retries > 0 && !Terminated();) {
        r = UdpRequest(rec_.Server, rec_.Port, rec_.Timeout, error, kProbeDataLimit, static_cast<int>(data_.size()),
                       buffer.data(), data_.data());
        if (r > 0) {
            // The clock started before the loop, so the time includes failed tries: two time-outs
            // of 1000 ms and an answer after 20 ms show about 2020 ms.
            Reply = elapsed.MsText();
            received.assign(buffer.data(), static_cast<size_t>(r));
            break;
        }
        // A socket that cannot be set up and a name that does not resolve end the loop at once; a
        // time-out or another failure uses up one try.
        if (r == kSockInitFailed || r == kSockCreateFailed) {
            Status = 3;
            break;
        }
        if (r == kSockResolveFailed) {
            Status = 4;
            break;
        }
        Status = r == kSockTimeout ? 2 : 3;
        --retries;
    }
    CheckReceived(r, received);
}

void TUdpTestThread::DoAgentTest() {
    const std::string request = AgentUdpRequest(rec_.Server, rec_.Port, rec_.Timeout, rec_.Retries, data_);
    std::string reply, error;
    try {
        if (!AgentRequest(request, reply, error)) {
            // Any failure but the agent's own test error leaves Status and Reply as they are at
            // this point.
            if (!error.empty() || AgentReplyCode(reply) != kAgentReplyTestError) return;
            // The agent's probe failed: line 3 carries its result code.
            const int r = AgentTextInt(AgentReplyLine(reply, 3, true));
            if (r == kSockTimeout) Status = 2;
            else if (r == kSockResolveFailed) Status = 4;
            else if (r > kSockTimeout || r < kSockReadFailed) return;  // not a code the check knows
            // A failure that leaves status 3 keeps its reply text; with another status the reply
            // is emptied.
            if (Status != 3) Reply.clear();
            CheckReceived(r, std::string());
            return;
        }
        Reply = std::to_string(AgentTextInt(AgentReplyLine(reply, 2, true))) + " ms";
        // CheckReceived looks at the sign of the result, so 1 simply says that data came back. The
        // data travels on one line with its line breaks escaped and must be unescaped before it is
        // compared.
        CheckReceived(1, AgentUnescapeCrLf(AgentReplyLine(reply, 3, false)));
    } catch (const EConvertError& e) {
        Status = 3;
        Reply = e.what();
    }
}

std::unique_ptr<TCustomTestThread> CreateUdpTestThread(TCustomTest& test) {
    return std::make_unique<TUdpTestThread>(test);
}

}  // namespace nv
