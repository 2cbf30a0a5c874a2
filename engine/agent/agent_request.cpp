#include "engine/agent/agent_request.h"

#include <chrono>
#include <cstdint>
#include <memory>

#include "core/base/cipher.h"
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

}  // namespace

OxaResult ReceiveAgentReply(TSyncSocket& socket, int timeoutMs, const std::string& sessionKey) {
    OxaResult result;
    try {
        TFrameReader reader(socket, timeoutMs);
        ReadReplyFrame(socket, reader, timeoutMs, sessionKey, result);
    } catch (const EYQSyncSockError& e) {
        result.ReplyText.clear();
        result.ErrorText = e.what();
    }
    return result;
}

OxaResult OxaRequest(TSyncSocket* socket, const std::string& host, int port, int timeoutMs,
                     const std::string& password, const std::string& request) {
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

    try {
        TFrameReader reader(*socket, timeoutMs);
        socket->Connect(host, port, timeoutMs);
        const AgentRequestPacket packet = BuildAgentRequest(password, request);
        socket->SendText(packet.Packet);
        ReadReplyFrame(*socket, reader, timeoutMs, packet.SessionKey, result);
    } catch (const EYQSyncSockError& e) {
        result.ReplyText.clear();
        result.ErrorText = e.what();
    }
    return result;
}

}  // namespace nv
