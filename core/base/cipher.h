#pragma once
// The one cipher of the system and the byte helpers that frame its output. Stored passwords, the remote
// control interface, the agent protocol, the telnet relay and the agent tools all encrypt through here, so a
// text enciphered by one of them deciphers in any other.
//
// Cipher: Twofish (128-bit blocks) keyed with the 20-byte SHA-1 digest of the key text (the key schedule
// pads it with zeros to 192 bits), 8-bit cipher feedback, initial register = the block of sixteen 0xFF bytes
// enciphered once. Every message starts from that initial register, so equal texts under one key give equal
// cipher texts; the output always has the input's length.
//
// All texts are byte strings; digests and cipher texts are raw bytes, not hexadecimal.
#include <cstdint>
#include <memory>
#include <string>

namespace nv {

// The SHA-1 digest of data: 20 raw bytes (also for empty data).
std::string Sha1Digest(const std::string& data);

// The MD5 digest of data: 16 raw bytes. Empty data gives an empty result, not the digest of the empty
// string: an empty password travels as a digest of length 0.
std::string Md5Digest(const std::string& data);

// The length of data as a little-endian integer of size bytes: 1, 2 or 4, or 8 (the 32-bit length followed
// by four zero bytes). Any other size gives an empty result. Throws nv::Exception when the length does not
// fit the prefix, rather than writing a length that would misframe the data after it.
std::string LengthPrefix(const std::string& data, int size);

// The little-endian value of the first size bytes of bytes: 1 and 2 bytes unsigned, 4 bytes as a signed
// 32-bit value, 8 bytes as is. Any other size gives 0. Throws EConvertError when bytes is shorter than size.
std::int64_t ReadLittleEndian(const std::string& bytes, int size);

// One keyed cipher. Each Encrypt or Decrypt call is one message and starts from the initial register, so
// one object can serve a whole session.
class TwofishCfb8 {
public:
    static constexpr std::size_t kBlockSize = 16;

    explicit TwofishCfb8(const std::string& keyText);
    ~TwofishCfb8();
    TwofishCfb8(const TwofishCfb8&) = delete;
    TwofishCfb8& operator=(const TwofishCfb8&) = delete;

    std::string Encrypt(const std::string& text) const;
    std::string Decrypt(const std::string& data) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// text encrypted under keyText; when prefixSize is not 0, LengthPrefix(cipher text, prefixSize) in front.
// An empty text gives an empty result, without a prefix.
std::string EncryptFramed(const std::string& text, const std::string& keyText, int prefixSize);

// The inverse of EncryptFramed with prefix size 0: text decrypted under keyText; empty for empty text.
std::string DecryptText(const std::string& text, const std::string& keyText);

// Bytes in a session key, the key text of one remote connection.
constexpr std::size_t kSessionKeySize = 16;

// A fresh session key: kSessionKeySize bytes from the kernel's random source, each in 0..254.
// Throws nv::Exception when the random source fails.
std::string MakeSessionKey();

}  // namespace nv
