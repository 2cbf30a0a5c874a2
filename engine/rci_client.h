#pragma once
// The client side of one remote-control exchange: send a request frame, read one reply frame. The
// telnet relay logs in and relays every command through it.
//
// Socket is the engine's blocking socket (TSyncSocket) or anything with its two calls:
//   void SendText(const std::string& text);             sends the whole text
//   void ReceiveText(int timeoutMs, std::string& text);  one receive; raises nv::Exception on a time-out,
//                                                        an error or a closed peer
#include <chrono>
#include <cstdint>
#include <string>

#include "core/cipher.h"
#include "core/exceptions.h"

namespace nv {

inline constexpr const char* kRciErrorWrongReplyPacket = "Wrong reply packet received";
inline constexpr const char* kRciErrorRequestTimedOut = "Request timed out";
inline constexpr const char* kRciErrorIncompleteReply = "Not complete reply received";

// Sends data (nothing when it is empty) and reads one reply frame within timeoutMs. reply is the frame's
// payload, decrypted under sessionKey when one is given (the login exchange passes none, its reply is
// plain). error is empty on success; otherwise "Wrong reply packet received" (fewer than 4 bytes came),
// "Request timed out" (reply keeps the raw bytes), "Not complete reply received" (no CR in the result),
// or the socket error's message.
template <class Socket>
void RCIRequest(Socket& socket, int timeoutMs, const std::string& data, std::string& reply, std::string& error,
                const std::string& sessionKey) {
    using Clock = std::chrono::steady_clock;
    reply.clear();
    error.clear();
    const auto start = Clock::now();
    const auto limit = std::chrono::milliseconds(timeoutMs);
    try {
        if (!data.empty()) socket.SendText(data);
        std::string received;
        socket.ReceiveText(timeoutMs, received);
        if (received.size() < 4) {
            error = kRciErrorWrongReplyPacket;
            return;
        }
        const std::int64_t payloadLength = ReadLittleEndian(received, 4);
        while (static_cast<std::int64_t>(received.size()) < 4 + payloadLength && Clock::now() - start < limit) {
            std::string more;
            socket.ReceiveText(timeoutMs, more);
            received += more;
        }
        std::string result;
        if (static_cast<std::int64_t>(received.size()) < 4 + payloadLength) {
            error = kRciErrorRequestTimedOut;
            result = received;
        } else {
            // Only this frame: bytes of a message that followed it in the same receive are not part of
            // the reply, and deciphering them with it would append garbage.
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
