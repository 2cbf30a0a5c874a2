#include "engine/net/rci_client.h"

#include <cstdint>

#include "core/base/cipher.h"
#include "core/base/exceptions.h"
#include "engine/net/frame_reader.h"

namespace nv {

void RCIRequest(TSyncSocket& socket, int timeoutMs, const std::string& data, std::string& reply, std::string& error,
                const std::string& sessionKey) {
    reply.clear();
    error.clear();
    TFrameReader reader(socket, timeoutMs);
    try {
        if (!data.empty()) socket.SendText(data);
        std::string received;
        socket.ReceiveText(timeoutMs, received);
        if (!reader.ReadLengthField(received)) {
            error = kRciErrorWrongReplyPacket;
            return;
        }
        const std::int64_t payloadLength = ReadLittleEndian(received, kFrameLengthBytes);
        const auto short_ = [&] { return static_cast<std::int64_t>(received.size()) < 4 + payloadLength; };
        while (short_() && reader.ReadMore(received)) {
        }
        std::string result;
        if (short_()) {
            error = kRciErrorRequestTimedOut;
            result = received;
        } else {
            // Only this frame: a message that followed it in the same receive is not part of the reply,
            // and deciphering it together with the reply would append garbage.
            result = received.substr(4, payloadLength > 0 ? static_cast<std::size_t>(payloadLength) : 0);
            if (!sessionKey.empty()) result = DecryptText(result, sessionKey);
        }
        if (result.find('\r') == std::string::npos) error = kRciErrorIncompleteReply;
        reply = result;
    } catch (const Exception& e) {
        error = e.what();
    }
}

}  // namespace nv
