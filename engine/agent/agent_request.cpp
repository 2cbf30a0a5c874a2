#include "engine/agent/agent_request.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>

#include "core/base/cipher.h"
#include "core/model/test_timeouts.h"
#include "engine/net/frame_reader.h"
#include "engine/agent/agent_protocol.h"

namespace nv {

namespace {

// Reads one reply frame through reader into result (the error text, or the reply decrypted under key).
void ReadReplyFrame(TSyncSocket& socket, TFrameReader& reader, int timeoutMs, const std::string& key,
                    OxaResult& result) {
    std::string data;
    socket.ReceiveText(timeoutMs, data);
    if (!reader.ReadLengthField(data)) {
        result.ErrorText = kAgentWrongReplyPacket;
        return;
    }
    const std::uint64_t length = static_cast<std::uint32_t>(ReadLittleEndian(data, kFrameLengthBytes));
    if (length > kAgentMaxReplyLength) {
        result.ErrorText = "Reply packet too long: " + std::to_string(length) + " bytes announced, at most " +
                           std::to_string(kAgentMaxReplyLength) + " accepted";
        return;
    }
    while (data.size() - kFrameLengthBytes < length) {
        if (!reader.ReadMore(data)) {
            result.ErrorText = kAgentRequestTimedOut;
            return;
        }
    }
    result.ReplyText = AgentDecrypt(data.substr(kFrameLengthBytes), key);
}

// "5 s", or "1500 ms" for a time-out that is no whole number of seconds.
std::string TimeoutWords(int timeoutMs) {
    return timeoutMs % 1000 == 0 ? std::to_string(timeoutMs / 1000) + " s" : std::to_string(timeoutMs) + " ms";
}

// What a peer that sent too little did: a read that failed without a system error either waited out the
// time-out or found the connection ended, and a socket readable at once (at its end) tells the second.
// Either way no reply came; the time says how long it was waited for.
std::string SilentOrClosed(TSyncSocket& socket, int timeoutMs, std::chrono::steady_clock::time_point start) {
    if (!(socket.IsOpen() && socket.WaitForRead(-1))) return "no reply within " + TimeoutWords(timeoutMs);
    const auto waited = std::chrono::ceil<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
    return "no reply within " + std::to_string(std::max<long long>(waited, 1)) + " s: the connection was closed";
}

// The failure of the exchange, with its reason: the system's text, else what the time or the peer did.
void SetSocketFailure(OxaResult& result, const EYQSyncSockError& e, TSyncSocket& socket, int timeoutMs,
                      std::chrono::steady_clock::time_point start) {
    result.ReplyText.clear();
    result.ErrorText = e.what();
    if (!e.ErrorText().empty()) result.ErrorReason = e.ErrorText();
    else if (e.ErrorClass() == kSockTimeout) result.ErrorReason = "no connection within " + TimeoutWords(timeoutMs);
    else if (e.ErrorClass() == kSockReadFailed || e.ErrorClass() == kSockSendFailed)
        result.ErrorReason = SilentOrClosed(socket, timeoutMs, start);
}

// A stop function as the socket's waits look at it.
class TFunctionStop final : public TSocketStop {
public:
    explicit TFunctionStop(const std::function<bool()>& stopped) : stopped_(stopped) {}
    bool Stopped() const override { return stopped_(); }

private:
    const std::function<bool()>& stopped_;
};

}  // namespace

int AgentTimeoutMs(int timeoutMs) {
    return EffectiveTimeoutMs(timeoutMs, TTimeoutUnit::Milliseconds, kDefaultAgentTimeoutMs);
}

OxaResult ReceiveAgentReply(TSyncSocket& socket, int timeoutMs, const std::string& sessionKey) {
    timeoutMs = AgentTimeoutMs(timeoutMs);
    OxaResult result;
    const auto start = std::chrono::steady_clock::now();
    try {
        TFrameReader reader(socket, timeoutMs);
        ReadReplyFrame(socket, reader, timeoutMs, sessionKey, result);
    } catch (const EYQSyncSockError& e) {
        SetSocketFailure(result, e, socket, timeoutMs, start);
    }
    return result;
}

OxaResult OxaRequest(TSyncSocket* socket, const std::string& host, int port, int timeoutMs,
                     const std::string& password, const std::string& request) {
    timeoutMs = AgentTimeoutMs(timeoutMs);
    OxaResult result;
    std::unique_ptr<TSyncSocket> own;
    if (!socket) {
        own = std::make_unique<TSyncSocket>(TSyncSocket::kStream, true);
        socket = own.get();
    }
    struct Closer {
        TSyncSocket* socket;
        ~Closer() { socket->Close(); }
    } closer{socket};

    const auto start = std::chrono::steady_clock::now();
    try {
        TFrameReader reader(*socket, timeoutMs);
        socket->Connect(host, port, timeoutMs);
        const AgentRequestPacket packet = BuildAgentRequest(password, request);
        socket->SendText(packet.Packet);
        ReadReplyFrame(*socket, reader, timeoutMs, packet.SessionKey, result);
    } catch (const EYQSyncSockError& e) {
        SetSocketFailure(result, e, *socket, timeoutMs, start);
    }
    if (result.ErrorText == kAgentWrongReplyPacket && result.ErrorReason.empty())
        result.ErrorReason = SilentOrClosed(*socket, timeoutMs, start);
    // Whatever the stop broke off looks like a silent or vanished peer: say what really ended it.
    if (!result.Ok() && socket->StopRequested()) {
        result.ErrorText = kAgentRequestStopped;
        result.ErrorReason.clear();
    }
    return result;
}

OxaResult OxaRequest(const std::string& host, int port, int timeoutMs, const std::string& password,
                     const std::string& request, const std::function<bool()>& stopped) {
    TSyncSocket socket(TSyncSocket::kStream, true);
    const TFunctionStop stop(stopped);
    if (stopped) socket.SetStop(&stop);
    return OxaRequest(&socket, host, port, timeoutMs, password, request);
}

}  // namespace nv
