#include "core/base/cipher.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <vector>

#include "core/base/exceptions.h"

using namespace nv;

namespace {

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string Unhex(const std::string& hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

struct Pair {
    std::string key;
    std::string data;
};

// Runs the Perl reference over every pair in one process; one result per pair, in order.
std::vector<std::string> PerlCipher(const char* mode, const std::vector<Pair>& pairs) {
    std::string cmd = std::string("perl ") + NV_SOURCE_DIR + "/tests/support/twofish_cfb8.pl " + mode;
    for (const auto& p : pairs) cmd += " '" + Hex(p.key) + "' '" + Hex(p.data) + "'";
    FILE* f = popen(cmd.c_str(), "r");
    if (!f) throw std::runtime_error("cannot start perl");
    std::string output;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) output.append(buf, n);
    const int status = pclose(f);
    if (status != 0) throw std::runtime_error("perl reference failed: " + output);
    std::vector<std::string> results;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) results.push_back(Unhex(line));
    return results;
}

// Binary content that covers every byte value, line ends and zeros included.
std::string BinaryText(std::size_t length, unsigned seed) {
    std::string s;
    for (std::size_t i = 0; i < length; ++i) s += static_cast<char>((i * 97 + seed * 31 + (i >> 3)) & 0xFF);
    return s;
}

std::vector<std::string> Keys() {
    return {"abc", "", std::string("\x00\xfe\x0a\x0d\x80 key", 10), std::string(100, 'k') + "\xc3\xa9",
            MakeSessionKey()};
}

}  // namespace

TEST(Cipher, KnownVector) {
    const std::string want = Unhex("e33b5849f01bd41a023e8b");
    EXPECT_EQ(Hex(EncryptFramed("getstatus\n\r", "abc", 0)), Hex(want));
    EXPECT_EQ(DecryptText(want, "abc"), "getstatus\n\r");
    // Each message restarts the key stream, so a session sends the same request as the same bytes.
    TwofishCfb8 session("abc");
    EXPECT_EQ(session.Encrypt("getstatus\n\r"), want);
    EXPECT_EQ(session.Encrypt("getstatus\n\r"), want);
    EXPECT_EQ(session.Decrypt(want), "getstatus\n\r");
}

TEST(Cipher, EncryptFramedPutsLengthPrefixInFront) {
    const std::string body = EncryptFramed("getstatus\n\r", "abc", 0);
    struct Case { int size; std::string prefix; } cases[] = {
        {0, ""},
        {1, std::string("\x0b", 1)},
        {2, std::string("\x0b\x00", 2)},
        {4, std::string("\x0b\x00\x00\x00", 4)},
        {8, std::string("\x0b\x00\x00\x00\x00\x00\x00\x00", 8)},
        {3, ""},  // not a prefix size: no prefix
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Hex(EncryptFramed("getstatus\n\r", "abc", c.size)), Hex(c.prefix + body)) << c.size;
        // Empty text gives nothing at all, not a zero length.
        EXPECT_EQ(EncryptFramed("", "abc", c.size), "") << c.size;
    }
    EXPECT_EQ(DecryptText("", "abc"), "");
}

TEST(Cipher, WrongKeyGivesGarbageNotAnError) {
    const std::string sealed = EncryptFramed("getstatus\n\r", "abc", 0);
    const std::string opened = DecryptText(sealed, "abd");
    EXPECT_EQ(opened.size(), sealed.size());
    EXPECT_NE(opened, "getstatus\n\r");
}

// Both directions against the Perl implementation, several keys, texts of 0, 1, 17 and 200 binary bytes.
TEST(Cipher, AgreesWithPerlReference) {
    std::vector<Pair> ours;     // key, our cipher text
    std::vector<Pair> plain;    // key, plain text
    for (const auto& key : Keys()) {
        unsigned seed = 1;
        for (std::size_t length : {0u, 1u, 17u, 200u}) {
            const std::string text = BinaryText(length, seed++ + static_cast<unsigned>(key.size()));
            plain.push_back({key, text});
            ours.push_back({key, EncryptFramed(text, key, 0)});
        }
    }
    const auto perlOpened = PerlCipher("dec", ours);
    const auto perlSealed = PerlCipher("enc", plain);
    ASSERT_EQ(perlOpened.size(), plain.size());
    ASSERT_EQ(perlSealed.size(), plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
        SCOPED_TRACE("key " + Hex(plain[i].key) + ", " + std::to_string(plain[i].data.size()) + " bytes");
        EXPECT_EQ(Hex(perlOpened[i]), Hex(plain[i].data));
        EXPECT_EQ(Hex(DecryptText(perlSealed[i], plain[i].key)), Hex(plain[i].data));
        EXPECT_EQ(Hex(perlSealed[i]), Hex(ours[i].data));
    }
}

TEST(Cipher, Digests) {
    EXPECT_EQ(Hex(Md5Digest("abc")), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Md5Digest(""), "");  // an empty password travels as a digest of length 0
    EXPECT_EQ(Hex(Md5Digest(std::string("\x00", 1))), "93b885adfe0da089cdf634904fd59f71");
    EXPECT_EQ(Hex(Sha1Digest("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(Hex(Sha1Digest("")), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST(Cipher, LengthPrefixAndReadBack) {
    struct Case { std::size_t length; int size; std::string want; } cases[] = {
        {0, 1, std::string("\x00", 1)},
        {255, 1, "\xff"},
        {258, 2, "\x02\x01"},
        {65535, 2, "\xff\xff"},
        {0x10203, 4, std::string("\x03\x02\x01\x00", 4)},
        {0x10203, 8, std::string("\x03\x02\x01\x00\x00\x00\x00\x00", 8)},
        {5, 0, ""},
        {5, 3, ""},
        {5, -1, ""},
    };
    for (const auto& c : cases) {
        const std::string prefix = LengthPrefix(std::string(c.length, 'x'), c.size);
        EXPECT_EQ(Hex(prefix), Hex(c.want)) << c.length << "/" << c.size;
        if (!prefix.empty()) {
            EXPECT_EQ(ReadLittleEndian(prefix + "junk", c.size), static_cast<std::int64_t>(c.length));
        }
    }
    // A length that does not fit would misframe everything after it.
    EXPECT_THROW(LengthPrefix(std::string(256, 'x'), 1), Exception);
    EXPECT_THROW(LengthPrefix(std::string(65536, 'x'), 2), Exception);
    EXPECT_THROW(EncryptFramed(std::string(256, 'x'), "abc", 1), Exception);
}

TEST(Cipher, ReadLittleEndianSignedness) {
    const std::string ff(8, '\xff');
    EXPECT_EQ(ReadLittleEndian(ff, 1), 255);
    EXPECT_EQ(ReadLittleEndian(ff, 2), 65535);
    EXPECT_EQ(ReadLittleEndian(ff, 4), -1);  // a stored frame length is read as signed 32-bit
    EXPECT_EQ(ReadLittleEndian(ff, 8), -1);
    EXPECT_EQ(ReadLittleEndian(std::string("\x00\x00\x00\x80", 4), 4), INT32_MIN);
    EXPECT_EQ(ReadLittleEndian(std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8), 8), 0x0807060504030201);
    EXPECT_EQ(ReadLittleEndian(ff, 3), 0);
    EXPECT_THROW(ReadLittleEndian("abc", 4), EConvertError);
    EXPECT_THROW(ReadLittleEndian("", 1), EConvertError);
}

TEST(Cipher, SessionKeysAvoidByte255) {
    std::set<std::string> keys;
    std::set<unsigned char> seen;
    for (int i = 0; i < 1000; ++i) {
        const std::string key = MakeSessionKey();
        ASSERT_EQ(key.size(), kSessionKeySize);
        for (unsigned char c : key) {
            ASSERT_NE(c, 0xFF);
            seen.insert(c);
        }
        keys.insert(key);
    }
    EXPECT_EQ(keys.size(), 1000u);
    // 16000 draws leave a value out with odds below 1e-27: every value 0..254 is reachable.
    EXPECT_EQ(seen.size(), 255u);
    // A session key is a key text like any other, binary bytes and all.
    const std::string key = MakeSessionKey();
    EXPECT_EQ(DecryptText(EncryptFramed(key, "secret", 0), "secret"), key);
}
