/*
 * Builds one RADIUS request in a fixed buffer, sends it over UDP and checks that the answer was
 * made with the shared secret. NewPacket must come first, because it sets the secret and the
 * random authenticator that HidePassword and ReplyIsAuthentic both compute with. AddAttribute then
 * appends at FLength, and Send writes the final length just before the packet leaves. RadiusCheck
 * runs these steps in order and turns exceptions into a result of 0.
 */
#include "engine/probes/radius.h"

#include <nettle/md5.h>
#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "engine/net/ip_helpers.h"
#include "engine/net/blocking_socket.h"

namespace nv {

namespace {

// One below kBufferSize, so an attribute that passes the size check fits in FPacket.
constexpr int kMaxPacket = 4095;

// Bytes 0..254 from the kernel's cryptographic source (255 is redrawn).
void RandomBytes(uint8_t* out, size_t n) {
    size_t done = 0;
    while (done < n) {
        uint8_t buf[64];
        const ssize_t got = getrandom(buf, sizeof buf, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw ERadiusException("Cannot get random bytes");
        }
        for (ssize_t i = 0; i < got && done < n; ++i)
            if (buf[i] != 255) out[done++] = buf[i];
    }
}

// Two updates hash a and b as if they were joined, without building the joined text.
void Md5(const uint8_t* a, size_t alen, const uint8_t* b, size_t blen, uint8_t digest[16]) {
    md5_ctx ctx;
    md5_init(&ctx);
    md5_update(&ctx, alen, a);
    md5_update(&ctx, blen, b);
    md5_digest(&ctx, 16, digest);
}

}  // namespace

TRadiusClient::TRadiusClient() {
    std::memset(FPacket, 0, sizeof FPacket);
    std::memset(FReply, 0, sizeof FReply);
}

void TRadiusClient::NewPacket(uint8_t code, const std::string& secret) {
    // The header takes 20 bytes: code, identifier, two of length and 16 of authenticator.
    FLength = 20;
    std::memset(FPacket, 0, sizeof FPacket);
    FPacket[0] = code;
    RandomBytes(FPacket + 1, 1);
    RandomBytes(FPacket + 4, 16);
    FSecret = secret;
}

void TRadiusClient::AddAttribute(uint8_t type, const std::string& value, int kind) {
    if (kind != kText) throw ERadiusException("wrong value type");
    // The length byte counts the two header bytes too.
    if (value.size() > 253) throw ERadiusException("Attribute value cannot exceed 253 bytes");
    if (FLength + 2 + static_cast<int>(value.size()) > kMaxPacket)
        throw ERadiusException("Packet size cannot exceed 4086 bytes");
    FPacket[FLength] = type;
    FPacket[FLength + 1] = static_cast<uint8_t>(value.size() + 2);
    std::memcpy(FPacket + FLength + 2, value.data(), value.size());
    FLength += 2 + static_cast<int>(value.size());
}

// The value becomes 4 raw bytes and takes the text path, which does the size check. As an integer,
// 1812 (0x0714) becomes 00 00 07 14.
void TRadiusClient::AddAttribute(uint8_t type, uint32_t value, int kind) {
    std::string bytes(4, '\0');
    if (kind == kInteger) {
        for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (24 - 8 * i));
    } else if (kind == kAddress) {
        std::memcpy(bytes.data(), &value, 4);
    } else {
        throw ERadiusException("wrong value type");
    }
    AddAttribute(type, bytes, kText);
}

// Each 16-byte block of the password, filled up with zeros, is XORed with MD5(secret + previous
// block). 20 characters give 32 bytes, and an empty password still gives 16. Above 240 characters
// the result is at least 256 bytes, which AddAttribute refuses.
std::string TRadiusClient::HidePassword(const std::string& password) const {
    std::string hidden;
    const size_t chunks = password.empty() ? 1 : (password.size() + 15) / 16;
    const auto* secret = reinterpret_cast<const uint8_t*>(FSecret.data());
    const uint8_t* previous = FPacket + 4;  // the request authenticator, then each hidden block
    for (size_t i = 0; i < chunks; ++i) {
        uint8_t block[16];
        Md5(secret, FSecret.size(), previous, 16, block);
        for (size_t j = 0; j < 16; ++j) {
            const size_t k = i * 16 + j;
            block[j] ^= k < password.size() ? static_cast<uint8_t>(password[k]) : 0;
        }
        hidden.append(reinterpret_cast<const char*>(block), 16);
        // Taken again after each append, which may move the string's storage.
        previous = reinterpret_cast<const uint8_t*>(hidden.data() + i * 16);
    }
    return hidden;
}

int TRadiusClient::Send() {
    // High byte first: a length of 300 is sent as 1 and 44.
    FPacket[2] = static_cast<uint8_t>(FLength >> 8);
    FPacket[3] = static_cast<uint8_t>(FLength & 255);
    FResult = UdpRequest(Host, Port, Timeout, FErrorText, kBufferSize, FLength, FReply, FPacket);
    return FResult;
}

bool TRadiusClient::ReplyIsAuthentic() const {
    if (FResult < 20 || FReply[1] != FPacket[1]) return false;
    const int length = (FReply[2] << 8) | FReply[3];
    // The length comes from the answer itself, so it is held to the bytes received before the hash
    // runs over it; bytes beyond it are ignored.
    if (length < 20 || length > FResult) return false;
    // Response Authenticator = MD5(Code, Identifier, Length, Request Authenticator, attributes, secret).
    uint8_t digest[16];
    md5_ctx ctx;
    md5_init(&ctx);
    md5_update(&ctx, 4, FReply);
    md5_update(&ctx, 16, FPacket + 4);
    md5_update(&ctx, static_cast<size_t>(length - 20), FReply + 20);
    md5_update(&ctx, FSecret.size(), reinterpret_cast<const uint8_t*>(FSecret.data()));
    md5_digest(&ctx, 16, digest);
    return std::memcmp(digest, FReply + 4, 16) == 0;
}

int RadiusCheck(const std::string& host, int port, int timeoutSec, std::string& errorText,
                const std::string& secret, const std::string& password, const std::string& userName) {
    try {
        TRadiusClient client;
        client.Host = host;
        client.Port = port;
        client.Timeout = timeoutSec;
        client.NewPacket(1, secret);
        const std::string hidden = client.HidePassword(password);
        client.AddAttribute(1, userName, TRadiusClient::kText);
        client.AddAttribute(2, hidden, TRadiusClient::kText);
        client.AddAttribute(4, GetLocalAddress(), TRadiusClient::kAddress);
        const int result = client.Send();
        errorText = client.ErrorText();
        // Nothing usable arrived: the value of UdpRequest goes back with its error text, and the
        // reply buffer is not read.
        if (result <= 0) return result;
        if (!client.ReplyIsAuthentic()) {
            errorText = "incorrect reply packet";
            return -201;
        }
        return client.Reply()[0];
    } catch (const std::exception& e) {
        errorText = e.what();
        return 0;
    }
}

}  // namespace nv
