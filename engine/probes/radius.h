#pragma once
// One RADIUS Access-Request (user name, hidden password, NAS address) and its verified answer.
#include <cstdint>
#include <string>

#include "core/base/exceptions.h"

namespace nv {

class ERadiusException : public Exception {
public:
    using Exception::Exception;
};

class TRadiusClient {
public:
    enum { kText = 0, kInteger = 1, kAddress = 2 };
    static constexpr int kBufferSize = 4096;

    TRadiusClient();

    // A fresh packet: identifier and request authenticator from the system's random source.
    void NewPacket(uint8_t code, const std::string& secret);
    // Appends type, length, value: text bytes as they are, an integer as 4 big-endian bytes,
    // an address (network order) as its 4 bytes.
    void AddAttribute(uint8_t type, const std::string& value, int kind);
    void AddAttribute(uint8_t type, uint32_t value, int kind);
    std::string HidePassword(const std::string& password) const;
    // Sends the packet and waits for one answer; the result of UdpRequest.
    int Send();
    // True when the answer in the reply buffer belongs to the request and carries the server's
    // Response Authenticator for the shared secret.
    bool ReplyIsAuthentic() const;

    std::string Host;
    int Port = 1812;
    int Timeout = 5;  // seconds

    uint8_t Identifier() const { return FPacket[1]; }
    const uint8_t* Authenticator() const { return FPacket + 4; }
    const uint8_t* Packet() const { return FPacket; }
    int Length() const { return FLength; }
    const uint8_t* Reply() const { return FReply; }
    int Result() const { return FResult; }
    const std::string& ErrorText() const { return FErrorText; }

private:
    uint8_t FPacket[kBufferSize];
    int FLength = 20;
    std::string FSecret;
    uint8_t FReply[kBufferSize];
    int FResult = 0;
    std::string FErrorText;
};

// The answer's Code (2 accept, 3 reject, 11 challenge...); 0 or negative on failure with errorText;
// -201 "incorrect reply packet" when the answer is short, not ours or not signed with the secret.
int RadiusCheck(const std::string& host, int port, int timeoutSec, std::string& errorText,
                const std::string& secret, const std::string& password, const std::string& userName);

}  // namespace nv
