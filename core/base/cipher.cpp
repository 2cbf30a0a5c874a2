/*
 * Hashes, enciphers and frames byte strings with nettle. Constructing a TwofishCfb8 hashes the key
 * text and prepares the key schedule and starting register once; Encrypt and Decrypt then work on
 * a copy of that register, so the order of calls does not matter. EncryptFramed and DecryptText
 * build such an object for a single message, while LengthPrefix and ReadLittleEndian write and
 * read little-endian numbers.
 */
#include "core/base/cipher.h"

#include <nettle/cfb.h>
#include <nettle/md5.h>
#include <nettle/sha1.h>
#include <nettle/twofish.h>
#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "core/base/exceptions.h"

namespace nv {

namespace {

const std::uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }
std::uint8_t* Bytes(std::string& s) { return reinterpret_cast<std::uint8_t*>(s.data()); }

// Adapts twofish_encrypt to the void-context signature that nettle's cfb8 functions call. Cipher
// feedback runs the block cipher forwards in both directions, so decryption uses this too.
void EncipherBlocks(const void* ctx, std::size_t length, std::uint8_t* dst, const std::uint8_t* src) {
    twofish_encrypt(static_cast<const twofish_ctx*>(ctx), length, dst, src);
}

}  // namespace

std::string Sha1Digest(const std::string& data) {
    sha1_ctx ctx;
    sha1_init(&ctx);
    sha1_update(&ctx, data.size(), Bytes(data));
    std::string digest(SHA1_DIGEST_SIZE, '\0');
    sha1_digest(&ctx, digest.size(), Bytes(digest));
    return digest;
}

std::string Md5Digest(const std::string& data) {
    if (data.empty()) return {};
    md5_ctx ctx;
    md5_init(&ctx);
    md5_update(&ctx, data.size(), Bytes(data));
    std::string digest(MD5_DIGEST_SIZE, '\0');
    md5_digest(&ctx, digest.size(), Bytes(digest));
    return digest;
}

std::string LengthPrefix(const std::string& data, int size) {
    if (size != 1 && size != 2 && size != 4 && size != 8) return {};
    // The 8-byte form carries a 32-bit length, so it holds no more than the 4-byte one.
    const int valueBytes = size == 8 ? 4 : size;
    // The 64-bit one keeps the shift by 32 defined for sizes 4 and 8; a 1-byte prefix gets the
    // limit 255.
    const std::uint64_t limit = (std::uint64_t{1} << (8 * valueBytes)) - 1;
    const std::uint64_t length = data.size();
    if (length > limit)
        throw Exception("Data of " + std::to_string(length) + " bytes is too long for a " +
                        std::to_string(size) + "-byte length prefix");
    std::string prefix(static_cast<std::size_t>(size), '\0');
    // Lowest byte first: 300 (0x012C) with size 2 gives 2C 01. With size 8 the upper four bytes
    // keep their zeros.
    for (int i = 0; i < valueBytes; ++i) prefix[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    return prefix;
}

std::int64_t ReadLittleEndian(const std::string& bytes, int size) {
    if (size != 1 && size != 2 && size != 4 && size != 8) return 0;
    if (bytes.size() < static_cast<std::size_t>(size))
        throw EConvertError("Cannot read a " + std::to_string(size) + "-byte number from " +
                            std::to_string(bytes.size()) + " bytes");
    std::uint64_t value = 0;
    // Runs from the highest byte down: 2C 01 gives 1, then 1 * 256 + 44 = 300. The unsigned cast
    // keeps a char above 0x7F from sign-extending over the bits already read.
    for (int i = size - 1; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(bytes[i]);
    // Goes through int32_t so that FF FF FF FF reads as -1, not 4294967295.
    if (size == 4) return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    return static_cast<std::int64_t>(value);
}

struct TwofishCfb8::Impl {
    twofish_ctx ctx;
    std::array<std::uint8_t, kBlockSize> initialRegister;
};

TwofishCfb8::TwofishCfb8(const std::string& keyText) : impl_(std::make_unique<Impl>()) {
    // A 20-byte key: the Twofish key schedule pads it with zeros to 192 bits.
    const std::string key = Sha1Digest(keyText);
    twofish_set_key(&impl_->ctx, key.size(), Bytes(key));
    std::array<std::uint8_t, kBlockSize> ones;
    ones.fill(0xFF);
    twofish_encrypt(&impl_->ctx, kBlockSize, impl_->initialRegister.data(), ones.data());
}

// Defined here, where Impl is complete, because unique_ptr needs the whole type to delete it.
TwofishCfb8::~TwofishCfb8() = default;

std::string TwofishCfb8::Encrypt(const std::string& text) const {
    std::string out(text.size(), '\0');
    if (text.empty()) return out;
    // The cfb8 call shifts cipher bytes through the register it is given; using the stored one
    // would make the next message depend on this one.
    auto reg = impl_->initialRegister;
    cfb8_encrypt(&impl_->ctx, EncipherBlocks, kBlockSize, reg.data(), text.size(), Bytes(out), Bytes(text));
    return out;
}

std::string TwofishCfb8::Decrypt(const std::string& data) const {
    std::string out(data.size(), '\0');
    if (data.empty()) return out;
    auto reg = impl_->initialRegister;
    cfb8_decrypt(&impl_->ctx, EncipherBlocks, kBlockSize, reg.data(), data.size(), Bytes(out), Bytes(data));
    return out;
}

std::string EncryptFramed(const std::string& text, const std::string& keyText, int prefixSize) {
    if (text.empty()) return {};
    std::string cipherText = TwofishCfb8(keyText).Encrypt(text);
    if (prefixSize == 0) return cipherText;
    return LengthPrefix(cipherText, prefixSize) + cipherText;
}

std::string DecryptText(const std::string& text, const std::string& keyText) {
    if (text.empty()) return {};
    return TwofishCfb8(keyText).Decrypt(text);
}

std::string MakeSessionKey() {
    std::string key;
    key.reserve(kSessionKeySize);
    std::array<std::uint8_t, 32> pool;
    // getrandom may return fewer bytes than asked and 255s are dropped, so drawing repeats until
    // the key is full.
    while (key.size() < kSessionKeySize) {
        const ssize_t got = getrandom(pool.data(), pool.size(), 0);
        if (got < 0) {
            // A signal interrupted the call before it delivered bytes, so it is simply repeated.
            if (errno == EINTR) continue;
            throw Exception(std::string("Cannot make a session key: ") + std::strerror(errno));
        }
        // Dropping 255 rather than folding it keeps the other 255 values equally likely.
        for (ssize_t i = 0; i < got && key.size() < kSessionKeySize; ++i)
            if (pool[i] != 0xFF) key.push_back(static_cast<char>(pool[i]));
    }
    return key;
}

}  // namespace nv
