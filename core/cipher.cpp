// TEMPORARY STAND-IN until the cipher module lands on main.
#include "core/cipher.h"

#include <nettle/sha1.h>
#include <nettle/twofish.h>

#include <array>
#include <cstring>

namespace nv {
namespace {

std::string Cfb8(const std::string& text, const std::string& keyText, bool encrypt) {
    uint8_t digest[SHA1_DIGEST_SIZE];
    sha1_ctx sha;
    sha1_init(&sha);
    // The cipher key is the 20-byte SHA-1 digest of keyText, so key texts of any length work, an
    // empty one too.
    sha1_update(&sha, keyText.size(), reinterpret_cast<const uint8_t*>(keyText.data()));
    sha1_digest(&sha, sizeof digest, digest);
    twofish_ctx ctx;
    twofish_set_key(&ctx, sizeof digest, digest);
    std::array<uint8_t, 16> reg;
    reg.fill(0xFF);
    // The register starts as sixteen 0xFF bytes encrypted under the key, so both directions derive
    // the same start and none is stored with the text.
    twofish_encrypt(&ctx, 16, reg.data(), reg.data());
    std::string out(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i) {
        std::array<uint8_t, 16> block;
        twofish_encrypt(&ctx, 16, block.data(), reg.data());
        const uint8_t in = static_cast<uint8_t>(text[i]);
        const uint8_t res = in ^ block[0];
        // The register takes the ciphertext byte in both directions; feeding back the plain byte
        // when decrypting would spoil the bytes that follow.
        const uint8_t cipherByte = encrypt ? res : in;
        std::memmove(reg.data(), reg.data() + 1, 15);
        reg[15] = cipherByte;
        out[i] = static_cast<char>(res);
    }
    return out;
}

}  // namespace

std::string EncryptFramed(const std::string& text, const std::string& keyText, int prefixSize) {
    std::string body = Cfb8(text, keyText, true);
    std::string prefix;
    // The length goes in unencrypted, low byte first: 300 with prefixSize 2 gives 0x2C 0x01.
    // DecryptText expects the body without it.
    for (int i = 0; i < prefixSize; ++i) prefix.push_back(static_cast<char>((text.size() >> (8 * i)) & 0xFF));
    return prefix + body;
}

std::string DecryptText(const std::string& text, const std::string& keyText) { return Cfb8(text, keyText, false); }

}  // namespace nv
