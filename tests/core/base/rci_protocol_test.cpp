/*
 * Checks the remote control protocol from its bytes up: login packets, length-prefixed frames, the
 * splitter that cuts a stream into frames, reply codes, line coding and stamps. A frame is a
 * 4-byte length, low byte first, followed by its body. A login body holds a marker and three
 * fields with 2-byte lengths, and the session key it carries encrypts the frames that follow.
 * Encrypted output is compared with a Perl reference and stamps with a Python one; elsewhere tests
 * cut, spoil or overstate one part of a good frame and expect a refusal.
 */
#include "core/base/rci_protocol.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <vector>

#include "core/base/cipher.h"
#include "core/base/exceptions.h"
#include "tests/support/run_tool.h"

using namespace nv;

namespace {

// The loop variable is unsigned because a signed char from 0x80 up would shift to a negative index
// into digits. Byte 0x8a gives "8a".
std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Takes two digits at a time. Writing the bound as i + 1 < size keeps an empty string from
// wrapping below zero; an odd last digit is dropped, and a pair that does not start with a hex
// digit makes std::stoi throw.
std::string Unhex(const std::string& hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// Runs the Perl reference in one process over groups of arguments; one result per group, in order.
// The arguments go through a file, as long data does not fit a command line.
std::vector<std::string> PerlReference(const char* mode, const std::vector<std::vector<std::string>>& groups) {
    // mkstemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char path[] = "/tmp/nv_rci_ref_XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0) throw std::runtime_error("cannot create a temporary file");
    // Each argument becomes one line of hex, so zero bytes and line feeds inside it cannot split
    // it, and an empty argument is a blank line. Nothing marks where a group ends: callers pass
    // three arguments per group for "login" and two for "frame".
    std::string args;
    for (const auto& g : groups)
        for (const auto& arg : g) args += Hex(arg) + "\n";
    // A short write and an error both differ from the full size. The result is kept instead of
    // thrown here, so that the file is closed first and the throw happens inside the try block,
    // which removes the file.
    const bool written = ::write(fd, args.data(), args.size()) == static_cast<ssize_t>(args.size());
    ::close(fd);
    std::string output;
    try {
        if (!written) throw std::runtime_error("cannot write the reference's arguments");
        output = nvtest::RunTool(std::string("perl ") + NV_SOURCE_DIR + "/tests/support/twofish_cfb8.pl " + mode +
                                 " - < " + path);
    } catch (...) {
        ::unlink(path);
        // The file is gone by now; the error goes on to the test, which fails with the original
        // message.
        throw;
    }
    ::unlink(path);
    std::vector<std::string> results;
    std::istringstream lines(output);
    // A blank line still counts as an empty result, which keeps the results in step with the
    // groups.
    for (std::string line; std::getline(lines, line);) results.push_back(Unhex(line));
    return results;
}

// LengthPrefix returns just the length bytes of the text it is given, so a dummy text of v
// characters yields the two bytes for any chosen v. That allows a length that does not fit the
// field after it, such as U16(200) before "admin".
std::string U16(std::size_t v) { return LengthPrefix(std::string(v, 'x'), 2); }

// A login frame assembled field by field, so a test can spoil any one of them.
std::string LoginFrame(const std::string& marker, const std::string& name, const std::string& digest,
                       const std::string& key) {
    // The parts around the fields take 13 bytes in a whole frame: 4 for the frame length, 3 for
    // the marker and 2 for each of the three field lengths. Tests below use that sum.
    const std::string body = marker + U16(name.size()) + name + U16(digest.size()) + digest + U16(key.size()) + key;
    return PlainFrame(body);
}

// The size must be given: the first byte is zero, and a plain literal would end there and make an
// empty marker.
const std::string kMarker("\x00\x03\x12", 3);

}  // namespace

TEST(RciLogin, BuiltFramesMatchTheReferenceAndParseBack) {
    struct Case {
        std::string name, password;
    };
    // The explicit sizes keep the zero bytes in the third case. A name of 300 bytes needs both
    // bytes of its length field, as 300 is 0x012C.
    const std::vector<Case> cases = {
        {"admin", "secret"},
        {"operator", ""},  // an empty password travels as a digest of length 0
        {std::string("b\x00in\xff\n\r", 7), std::string("p\x00w\xfe", 4)},
        {std::string(300, 'n'), std::string(70, 'p') + "\xc3\xa9"},
        {"", "x"},
    };
    std::vector<std::vector<std::string>> groups;
    std::vector<std::string> packets, keys;
    for (const auto& c : cases) {
        std::string key, packet;
        // The session key is made afresh inside the call. It is handed to the reference along with
        // name and password, since without the same key the two packets could not be equal.
        BuildRCILogin(c.name, c.password, key, packet);
        ASSERT_EQ(key.size(), kSessionKeySize);
        for (unsigned char b : key) EXPECT_LE(b, 254);
        groups.push_back({c.name, c.password, key});
        packets.push_back(packet);
        keys.push_back(key);
    }
    // All cases go to Perl in one run, and the order of the results ties them to the packets.
    const auto want = PerlReference("login", groups);
    ASSERT_EQ(want.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Hex(packets[i]), Hex(want[i]));
        std::string name, digest, reply, encKey;
        ASSERT_TRUE(ParseLoginPacket(packets[i], name, digest, reply, encKey));
        EXPECT_EQ(reply, "200\n");
        EXPECT_EQ(name, cases[i].name);
        EXPECT_EQ(digest, Md5Digest(cases[i].password));
        // The key field is the session key encrypted with the password, so a receiver that knows
        // the password gets the sender's key back. This must hold for the empty password too.
        EXPECT_EQ(DecryptText(encKey, cases[i].password), keys[i]);
    }
    // An empty password has a digest of no bytes at all, not the 16-byte MD5 of an empty text.
    EXPECT_EQ(Md5Digest(cases[1].password).size(), 0u);
}

TEST(RciLogin, EachLoginHasItsOwnSessionKey) {
    std::string k1, k2, p1, p2;
    BuildRCILogin("admin", "pw", k1, p1);
    BuildRCILogin("admin", "pw", k2, p2);
    EXPECT_NE(k1, k2);
    EXPECT_NE(p1, p2);
}

TEST(RciLogin, NameTooLongForItsLengthFieldIsRefused) {
    std::string key, packet;
    // 65536 is one more than two bytes can hold; a wrapped length would read as 0 and shift the
    // fields behind it.
    EXPECT_THROW(BuildRCILogin(std::string(65536, 'n'), "pw", key, packet), Exception);
}

TEST(RciLogin, MalformedFramesAreRefusedWithTheirReply) {
    const std::string good = LoginFrame(kMarker, "admin", std::string(16, 'd'), std::string(16, 'k'));
    // Drops the 4-byte frame length, so that the cases below can put a wrong one before the same
    // body.
    const std::string body = good.substr(4);
    struct Case {
        const char* what;
        std::string frame;
        const char* reply;
    };
    // Each case breaks one rule. 12 bytes are one fewer than the smallest frame can have; a
    // trailing or missing byte makes the stored length disagree with the real one. In "digest runs
    // past the end" the field claims 3 bytes while just the 2 bytes of the key length follow.
    const std::vector<Case> cases = {
        {"empty", "", kRciReplyInvalidInitPacket},
        {"12 bytes", good.substr(0, 12), kRciReplyInvalidInitPacket},
        {"one trailing byte", good + "x", kRciReplyInvalidInitPacket},
        {"stored length one short", LengthPrefix(body.substr(1), 4) + body, kRciReplyInvalidInitPacket},
        {"stored length negative", std::string("\xff\xff\xff\xff", 4) + body, kRciReplyInvalidInitPacket},
        {"cut frame", good.substr(0, good.size() - 1), kRciReplyInvalidInitPacket},
        {"name runs past the end", PlainFrame(kMarker + U16(200) + "admin" + U16(0) + U16(0)),
         kRciReplyInvalidInitPacket},
        {"digest runs past the end", PlainFrame(kMarker + U16(1) + "a" + U16(3) + U16(0)),
         kRciReplyInvalidInitPacket},
        {"key runs past the end", PlainFrame(kMarker + U16(1) + "a" + U16(0) + U16(17) + std::string(16, 'k')),
         kRciReplyInvalidInitPacket},
        {"lengths 0xffff", PlainFrame(kMarker + std::string(6, '\xff')), kRciReplyInvalidInitPacket},
        // The lengths are checked before the marker.
        {"bad marker and short", PlainFrame(std::string("\x00\x03\x13", 3) + U16(9) + "a" + U16(0) + U16(0)),
         kRciReplyInvalidInitPacket},
        {"marker 00 03 13", LoginFrame(std::string("\x00\x03\x13", 3), "admin", "", ""), kRciReplyInvalidAuthMethod},
        {"marker 01 03 12", LoginFrame(std::string("\x01\x03\x12", 3), "admin", "", ""), kRciReplyInvalidAuthMethod},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The outputs start with old values because a refusal must clear the name and the key, so
        // that a caller reusing its variables does not keep those of an earlier login.
        std::string name = "stale", digest = "stale", reply, encKey = "stale";
        EXPECT_FALSE(ParseLoginPacket(c.frame, name, digest, reply, encKey));
        EXPECT_EQ(reply, c.reply);
        EXPECT_EQ(encKey, "");
        EXPECT_EQ(name, "");
    }
}

TEST(RciLogin, FieldsMayLeaveSpareBytesInsideTheStoredLength) {
    // The stored length must match the frame; bytes after the last field inside it are not examined.
    const std::string frame = PlainFrame(kMarker + U16(1) + "a" + U16(0) + U16(2) + "kk" + "spare");
    std::string name, digest, reply, encKey;
    ASSERT_TRUE(ParseLoginPacket(frame, name, digest, reply, encKey));
    EXPECT_EQ(name, "a");
    EXPECT_EQ(digest, "");
    EXPECT_EQ(encKey, "kk");
}

TEST(RciLogin, GarbageNeverReadsOutsideTheFrame) {
    // Run under the sanitizers: every cut and every single-byte change of a valid frame, and random
    // frames whose stored length is right, must be answered without reading past the end.
    std::string key, good;
    BuildRCILogin("operator", "password", key, good);
    std::string name, digest, reply, encKey;
    // Any cut makes the stored length disagree with what is there, so the full frame is the one
    // length accepted. n runs to good.size() inclusive to reach it.
    for (std::size_t n = 0; n <= good.size(); ++n) {
        const bool ok = ParseLoginPacket(good.substr(0, n), name, digest, reply, encKey);
        EXPECT_EQ(ok, n == good.size()) << n;
    }
    for (std::size_t i = 0; i < good.size(); ++i)
        for (int v : {0x00, 0x01, 0x7f, 0x80, 0xff}) {
            std::string f = good;
            f[i] = static_cast<char>(v);
            // A changed byte inside the name, digest or key still leaves a well-formed frame, so
            // both answers are allowed. What must hold is that an accepted frame is at least as
            // long as its fields plus the 13 fixed bytes, and that a refused one does not answer
            // 200.
            if (ParseLoginPacket(f, name, digest, reply, encKey))
                EXPECT_LE(13 + name.size() + digest.size() + encKey.size(), f.size());
            else
                EXPECT_NE(reply, "200\n");
        }
    std::mt19937 rng(14);
    for (int round = 0; round < 20000; ++round) {
        std::string body(rng() % 40, '\0');
        // About one byte in four is drawn from 0 to 7. Field lengths made of wholly random bytes
        // would nearly all exceed a body of at most 39 bytes, and the later checks would seldom be
        // reached.
        for (auto& c : body) c = static_cast<char>(rng() % 4 == 0 ? rng() % 8 : rng());
        // Half of the bodies get the right marker, so that some pass that check. A body shorter
        // than three bytes grows to the marker's length, which is why the frame length is computed
        // after this step.
        if (rng() % 2) body.replace(0, std::min<std::size_t>(3, body.size()), kMarker);
        const std::string f = PlainFrame(body);
        if (ParseLoginPacket(f, name, digest, reply, encKey)) {
            EXPECT_EQ(reply, "200\n");
            EXPECT_LE(13 + name.size() + digest.size() + encKey.size(), f.size());
        }
    }
}

TEST(RciFrame, EncryptedFramesMatchTheReference) {
    const std::string sessionKey = MakeSessionKey();
    // The texts end in "\n\r", the end mark of requests and replies. The last one has 70002 bytes,
    // more than two length bytes can express.
    const std::vector<std::string> texts = {
        std::string("cd\nservers\n\r"),
        "settestparam\nweb1\ntimeout\n5000\n\r",
        "getstatus\n\r",
        "303\n\r",
        "200\n" + EncodeCrLf("Current folder is \\\r\nSubfolders:\r\n\r\n") + "\n\r",
        std::string(70000, '\x00') + "\n\r",  // the length needs all of its bytes
    };
    std::vector<std::vector<std::string>> groups;
    for (const auto& t : texts) groups.push_back({sessionKey, t});
    const auto want = PerlReference("frame", groups);
    ASSERT_EQ(want.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string frame = EncryptFramed(texts[i], sessionKey, 4);
        // Encryption of the same text under the same key must give the same bytes, or a comparison
        // with the reference would not be possible.
        EXPECT_EQ(Hex(frame), Hex(want[i]));
        ASSERT_TRUE(PacketComplete(frame));
        EXPECT_EQ(DecryptText(frame.substr(4), sessionKey), texts[i]);
    }
}

TEST(RciFrame, PlainFrameCarriesItsLength) {
    // 0x19 is 25: the 23 bytes from "602" to "packet", with the line feed between, and the two
    // closing bytes. An empty text still sends its four length bytes.
    EXPECT_EQ(PlainFrame("602\nInvalid init packet\n\r"), std::string("\x19\x00\x00\x00", 4) + "602\nInvalid init packet\n\r");
    EXPECT_EQ(PlainFrame(""), std::string(4, '\0'));
}

TEST(RciFrame, PacketCompleteOnSplitAndShortBuffers) {
    const std::string frame = EncryptFramed("settestparam\nweb1\ntimeout\n5000\n\r", "key", 4);
    for (std::size_t n = 0; n < frame.size(); ++n) EXPECT_FALSE(PacketComplete(frame.substr(0, n))) << n;
    EXPECT_TRUE(PacketComplete(frame));
    EXPECT_TRUE(PacketComplete(frame + "next"));  // the first frame has come; what follows is the next one

    struct Case {
        std::string buffer;
        bool complete;
    };
    // The length is low byte first, so 00 01 00 00 means 256: with 255 bytes behind it the packet
    // is incomplete, with 256 it is complete. A length of -1 is satisfied by any buffer that holds
    // the four bytes, an answer the splitter does not share.
    const std::vector<Case> cases = {
        {"", false},
        {std::string("\x00\x00\x00", 3), false},
        {std::string("\x00\x00\x00\x00", 4), true},
        {std::string("\x01\x00\x00\x00", 4), false},
        {std::string("\x01\x00\x00\x00x", 5), true},
        {std::string("\x00\x01\x00\x00", 4) + std::string(255, 'x'), false},
        {std::string("\x00\x01\x00\x00", 4) + std::string(256, 'x'), true},
        {std::string("\xff\xff\xff\x7f", 4) + std::string(100, 'x'), false},
        {std::string("\xff\xff\xff\xff", 4), true},  // negative lengths are read as signed
    };
    for (const auto& c : cases) EXPECT_EQ(PacketComplete(c.buffer), c.complete) << Hex(c.buffer);
}

// A login and requests as one stream, fed in pieces of every size from one byte to all of it at once: the
// frames come out as they went in, each as soon as its last byte has come, and what follows the last whole
// frame stays held.
TEST(RciFrame, TheSplitterGivesTheFramesWhateverTheReadsBring) {
    std::string key, login;
    BuildRCILogin("admin", "adm1n", key, login);
    // The mix has a frame with no body and one longer than the largest fixed piece, so frames both
    // share a read and stretch over many.
    const std::vector<std::string> sent = {login, EncryptFramed("getstatus\n\r", key, 4), PlainFrame(""),
                                           EncryptFramed(std::string(70000, 'p') + "\n\r", key, 4),
                                           EncryptFramed("help\n\r", key, 4)};
    std::string stream;
    for (const std::string& f : sent) stream += f;
    // Seven bytes are the whole length field and three bytes of data, so the splitter knows how
    // much is missing and has to wait.
    const std::string partial = EncryptFramed("showfolders\n\r", key, 4).substr(0, 7);
    stream += partial;
    // Pieces of 1 and 3 bytes cut the length field itself, 4 ends right after it and 5 one byte
    // later. The last size delivers the stream in a single read.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{4}, std::size_t{5}, std::size_t{47},
                                    std::size_t{4096}, stream.size()}) {
        SCOPED_TRACE(piece);
        TRciFrameSplitter splitter;
        std::vector<std::string> taken;
        // frameEnd is the offset in the stream just past the next expected frame. It starts at the
        // end of the login and moves on by the next frame's size after each take.
        std::size_t fed = 0, frameEnd = sent[0].size();
        while (fed < stream.size()) {
            const std::size_t n = std::min(piece, stream.size() - fed);
            splitter.Append(stream.data() + fed, n);
            fed += n;
            // One read may complete several frames, so frames are taken until none is left; with
            // the whole stream in one piece, this loop yields all five.
            for (std::string frame; splitter.Take(frame);) {
                ASSERT_LT(taken.size(), sent.size());
                // Not before its last byte has come.
                ASSERT_GE(fed, frameEnd);
                taken.push_back(frame);
                if (taken.size() < sent.size()) frameEnd += sent[taken.size()].size();
            }
            // FrameComplete must agree with the Take that just failed: whatever is still held is
            // less than a frame.
            EXPECT_FALSE(splitter.FrameComplete());
        }
        EXPECT_EQ(taken, sent);
        EXPECT_EQ(splitter.Held(), partial);
    }
}

TEST(RciFrame, TheSplitterNeverTakesAFrameOfNegativeLengthAndTellsItsBound) {
    TRciFrameSplitter splitter;
    const std::string negative("\xff\xff\xff\xff", 4);
    splitter.Append(negative.data(), 4);
    // A failed Take must empty the caller's string, so it starts with something in it.
    std::string frame = "x";
    EXPECT_FALSE(splitter.FrameComplete());
    EXPECT_FALSE(splitter.Take(frame));
    EXPECT_EQ(frame, "");
    // A negative length counts as oversized. Since such a frame can never be taken, this answer is
    // how a caller learns that waiting is pointless.
    EXPECT_TRUE(splitter.FrameOversized(kRciMaxRequestSize));
    // Without this the four bad bytes would stay at the front and the login would be held behind
    // them.
    splitter.Clear();
    std::string key, login;
    BuildRCILogin("admin", "adm1n", key, login);
    // The bound is the next frame's: a login's before it is taken, a request's after.
    const std::string big = LengthPrefix(std::string(kRciMaxLoginSize + 1, 'x'), 4);
    // big is just a length field that announces one byte more than a login may have; its data
    // never needs to arrive.
    const std::string stream = login + big;
    splitter.Append(stream.data(), stream.size());
    EXPECT_FALSE(splitter.FrameOversized(kRciMaxLoginSize));
    ASSERT_TRUE(splitter.Take(frame));
    EXPECT_EQ(frame, login);
    // The same four bytes, now at the front, are too much for a login but fit a request. The
    // caller picks the bound that suits its state.
    EXPECT_TRUE(splitter.FrameOversized(kRciMaxLoginSize));
    EXPECT_FALSE(splitter.FrameOversized(kRciMaxRequestSize));
}

TEST(RciFrame, OversizedRequestsAreRecognisedFromTheirLength) {
    // Holds just the four length bytes for the largest allowed request, which is enough because
    // the check reads nothing else.
    const std::string atLimit = LengthPrefix(std::string(kRciMaxRequestSize, 'x'), 4);
    struct Case {
        std::string buffer;
        bool oversized;
    };
    // With fewer than four bytes there is no length to judge, so the answer is no. Adding 1 to the
    // lowest byte of the limit makes the smallest length that is refused, and a set top bit makes
    // the length negative.
    const std::vector<Case> cases = {
        {"", false},
        {std::string("\xff\xff\xff", 3), false},  // no length yet
        {EncryptFramed("getstatus\n\r", "key", 4), false},
        {atLimit, false},
        {std::string(1, static_cast<char>(atLimit[0] + 1)) + atLimit.substr(1), true},
        {std::string("\xff\xff\xff\x7f", 4), true},
        {std::string("\x00\x00\x00\x80", 4), true},  // negative
        {std::string("\xff\xff\xff\xff", 4) + "x", true},
    };
    for (const auto& c : cases) EXPECT_EQ(PacketOversized(c.buffer), c.oversized) << Hex(c.buffer);
}

// Before a login only a login fits: the bound leaves room for a name of 471 bytes beside a digest and a
// session key (the bound on names the operators editor keeps), and a frame one byte longer is refused at its
// length.
TEST(RciFrame, ALoginFrameFitsTheBoundBeforeLoginAndNothingLonger) {
    EXPECT_EQ(kRciMaxLoginNameSize, 471);
    // 471 is the longest name that still fits and 472 the first that does not, so a change in the
    // size of any other login field shows up here.
    for (const auto& [nameLength, oversized] : std::vector<std::pair<size_t, bool>>{{5, false}, {471, false}, {472, true}}) {
        std::string key, packet;
        BuildRCILogin(std::string(nameLength, 'n'), "a password", key, packet);
        // Four bytes are enough for the verdict, so an oversized login can be turned away before
        // its data is read. The same length passes the default bound, which is the one for
        // requests.
        EXPECT_EQ(PacketOversized(packet.substr(0, 4), kRciMaxLoginSize), oversized) << nameLength;
        EXPECT_FALSE(PacketOversized(packet.substr(0, 4))) << nameLength;
    }
    std::string key, packet;
    BuildRCILogin("admin", "", key, packet);  // an empty password gives no digest bytes
    EXPECT_FALSE(PacketOversized(packet, kRciMaxLoginSize));
}

TEST(RciReply, CodesAndTheirTexts) {
    struct Case {
        std::string reply;
        int code;
        const char* text;
    };
    // The code is read from at most the first three characters, so "2000" gives 200 and "20" gives
    // 20. Anything but digits there, even a leading blank, gives 0. All of 200 to 299 reads as
    // "Ok", and a code without a text of its own, such as 199 or 702, reads as "Error".
    const std::vector<Case> cases = {
        {"200\nMonitoring started.\n\r", 200, "Ok"},
        {"250", 250, "Ok"},
        {"299\n", 299, "Ok"},
        {"300\nx", 300, "Error"},
        {"301\n", 301, "Test Error"},
        {"302\n", 302, "Operation already in progress"},
        {"303\n\r", 303, "Session closed: user inactivity timeout"},
        {"400\n", 400, "Warning"},
        {"500\n", 500, "Wrong Command"},
        {"501\n", 501, "Wrong Parameter"},
        {"502\nEndOfTransmission signal missed\n\r", 502, "Wrong Request"},
        {"600\n", 600, "No Rights"},
        {"601\n", 601, "Command is not allowed"},
        {"602\nInvalid user name or password", 602, "Authorization failed"},
        {"700\n", 700, "Operation initiated by another operator"},
        {"701\n\r", 701, "Another operator disconnected you"},
        {"199\n", 199, "Error"},
        {"702\n", 702, "Error"},
        {"2000", 200, "Ok"},
        {"20", 20, "Error"},
        {"", 0, "Error"},
        {"abc", 0, "Error"},
        {"2x0\n", 0, "Error"},
        {" 200", 0, "Error"},
        {std::string("\x8a\xf3\x01garbage", 10), 0, "Error"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReplyCode(c.reply), c.code) << c.reply;
        EXPECT_EQ(ReplyCodeText(c.reply), c.text) << c.reply;
    }
}

TEST(RciReply, ParamLinesAndLineFeeds) {
    // Lines count from 1, and 0 or a negative number is taken as 1. The carriage return after the
    // last line feed forms a third line, which trims to nothing; the line feed count is still 2.
    const std::string reply = "200\nMonitoring started.\n\r";
    EXPECT_EQ(ParamLine(reply, 2), "Monitoring started.");
    EXPECT_EQ(ParamLine(reply, 1), "200");
    EXPECT_EQ(ParamLine(reply, 0), "200");
    EXPECT_EQ(ParamLine(reply, -5), "200");
    EXPECT_EQ(ParamLine(reply, 3), "");
    EXPECT_EQ(ParamLine(reply, 4), "");
    EXPECT_EQ(CountLineFeeds(reply), 2);

    // Blanks and control characters are trimmed at both ends of a line, so " \t5000\x01 " reads as
    // "5000". The empty second line keeps its number and does not move the next one up.
    const std::string params = "web1\n\n \t5000\x01 \n";
    EXPECT_EQ(CountLineFeeds(params), 3);
    EXPECT_EQ(ParamLine(params, 1), "web1");
    EXPECT_EQ(ParamLine(params, 2), "");
    EXPECT_EQ(ParamLine(params, 3), "5000");
    EXPECT_EQ(ParamLine(params, 4), "");
    EXPECT_EQ(ParamLine("", 1), "");
    EXPECT_EQ(CountLineFeeds(""), 0);
    EXPECT_EQ(ParamLine("a b \xc3\xa9\n", 1), "a b \xc3\xa9");  // inner blanks and UTF-8 stay
}

TEST(RciReply, CrLfCoding) {
    struct Case {
        std::string plain, coded;
    };
    // Just the CR LF pair is coded. In "\r\r\n\n" the middle two characters become %0D%0A and the
    // lone ones around them stay, so decoding gives back the same text.
    const std::vector<Case> cases = {
        {"", ""},
        {"one line", "one line"},
        {"a\r\nb\r\n", "a%0D%0Ab%0D%0A"},
        {"\r\r\n\n", "\r%0D%0A\n"},
        {"lone\rcr and lone\nlf", "lone\rcr and lone\nlf"},
        {"\r\n\r\n", "%0D%0A%0D%0A"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeCrLf(c.plain), c.coded);
        EXPECT_EQ(DecodeCrLf(c.coded), c.plain);
    }
    // Decoding accepts the upper-case pair alone: the lower-case form and a single %0D pass
    // through unchanged.
    EXPECT_EQ(DecodeCrLf("%0d%0a%0D%0A%0D"), "%0d%0a\r\n%0D");
    EXPECT_EQ(BoolDigit(true), "1");
    EXPECT_EQ(BoolDigit(false), "0");
}

TEST(RciStamp, WritesAndReadsDDMMYYYYHHNNSS) {
    const TDateTime t = EncodeDate(2024, 3, 5) + EncodeTime(14, 30, 7);
    EXPECT_EQ(RciStampText(t), "05032024143007");
    EXPECT_DOUBLE_EQ(ParseStampText("05032024143007"), t);
    // This date is day 0 of the date type, so the value 0 still has a stamp.
    EXPECT_EQ(RciStampText(EncodeDate(1899, 12, 30)), "30121899000000");

    // An independent reading of the same days-since-1899 values.
    std::vector<TDateTime> times;
    std::mt19937 rng(120);
    // Days stop at 28 so that any month and year drawn makes a valid date. The order in which the
    // arguments call rng is up to the compiler, which does no harm because the expected texts are
    // computed from the same list.
    for (int i = 0; i < 40; ++i)
        times.push_back(EncodeDate(1900 + static_cast<int>(rng() % 200), 1 + rng() % 12, 1 + rng() % 28) +
                        EncodeTime(rng() % 24, rng() % 60, rng() % 60));
    times.push_back(EncodeDate(2024, 2, 29) + EncodeTime(23, 59, 59));
    times.push_back(EncodeDate(9999, 12, 31) + EncodeTime(23, 59, 59));
    std::string args;
    for (TDateTime v : times) {
        char buf[64];
        // 17 significant digits let Python read back exactly the same double.
        std::snprintf(buf, sizeof buf, " %.17g", v);
        args += buf;
    }
    // The script rounds to the nearest second, because a time such as 14:30:07 may come out of the
    // double as 06.999999.
    std::istringstream want(nvtest::RunPython(R"(
import sys, datetime
base = datetime.datetime(1899, 12, 30)
for a in sys.stdin.read().split():
    d = base + datetime.timedelta(days=float(a))
    d = d.replace(microsecond=0) + datetime.timedelta(seconds=round(d.microsecond / 1e6))
    print(d.strftime('%d%m') + '%04d' % d.year + d.strftime('%H%M%S'))
)", {}, args));
    for (TDateTime v : times) {
        std::string line;
        // line is new in each round, so if the script printed too little it stays empty and the
        // comparison fails.
        std::getline(want, line);
        EXPECT_EQ(RciStampText(v), line) << v;
        EXPECT_NEAR(ParseStampText(line), v, 1e-9) << line;
    }
}

TEST(RciStamp, ReaderRefusesWrongLengthsAndBadParts) {
    // Any length other than 14 gives 0 without an exception. That includes the 8-character date on
    // its own, which StampTextToDateTime accepts.
    for (const char* t : {"", "05032024", "0503202414300", "050320241430070", "05032024 1430"})
        EXPECT_EQ(ParseStampText(t), 0) << t;
    // These have the right length, so their parts are read and a bad one throws: day 32, month 13,
    // 29 February 2023, hour 24, minute 60, then a letter, a sign or a blank in place of a digit.
    for (const char* t : {"32032024143007", "05132024143007", "29022023120000", "05032024243007",
                          "05032024146007", "0503202414300x", "05-3202414300 ", "+5032024143007"})
        EXPECT_THROW(ParseStampText(t), EConvertError) << t;
}
