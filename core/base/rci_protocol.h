#pragma once
// The wire format of the remote control interface, shared by the server inside the monitor and by the
// telnet relay: frames, the login message, reply codes and their texts, and the line helpers both sides
// use on request and reply texts. The cipher and the length prefixes are core/cipher.h.
//
// Frame: a u32 little-endian payload length, then the payload. The login message travels in the clear;
// every later message is the text enciphered under the session key (EncryptFramed(text, key, 4)).
// Request text: command, LF, each parameter followed by LF, then CR. Reply text: three-digit code, LF,
// message, LF, CR; several lines in the message travel with each CR LF written as "%0D%0A".
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/base/datetime.h"

namespace nv {

// Marker bytes that open a login message: the only authentication method there is.
inline constexpr char kRciLoginMarker[] = {'\x00', '\x03', '\x12'};

// Replies of ParseLoginPacket.
inline constexpr const char* kRciReplyInvalidInitPacket = "602\nInvalid init packet";
inline constexpr const char* kRciReplyInvalidAuthMethod = "602\nInvalid authentication method";

// The number formed by the first three characters of reply (fewer when it is shorter); 0 when they
// are not a number.
int ReplyCode(const std::string& reply);

// The fixed text of the reply's code: 200-299 "Ok", 301 "Test Error" ... 701 "Another operator
// disconnected you", any other code (300 included) "Error".
std::string ReplyCodeText(const std::string& reply);

// The number of LF characters; on a request's parameter part, the number of parameters.
int CountLineFeeds(const std::string& text);

// The index-th LF-separated field of text (1-based; empty fields count; index 1 or less gives the
// first; empty when there are fewer fields), with blanks and control characters removed at both
// ends. ParamLine(reply, 2) is a reply's message.
std::string ParamLine(const std::string& text, int index);

// Multi-line message bodies: every CR LF pair as "%0D%0A" and back.
std::string EncodeCrLf(const std::string& text);
std::string DecodeCrLf(const std::string& text);

// "1" for true, "0" for false.
std::string BoolDigit(bool flag);

// Local time as "DDMMYYYYHHNNSS".
std::string RciStampText(TDateTime time);
// The inverse of RciStampText. 0 when text is not exactly 14 characters long; throws EConvertError on
// a part that is not a number or an impossible date or time.
TDateTime ParseStampText(const std::string& text);

// payload with its u32 length in front: the frame of a reply that travels in the clear (the replies
// to a login). Encrypted frames are EncryptFramed(text, sessionKey, 4).
std::string PlainFrame(const std::string& payload);

// Checks and splits a login frame (length prefix included). On success name, digest and
// encryptedSessionKey hold the message's fields and replyText is "200\n". On failure replyText is
// "602\nInvalid init packet" (too short, a stored length that does not match the frame, a field that
// runs past the end) or "602\nInvalid authentication method" (a wrong marker), and name, digest and
// encryptedSessionKey are empty. Never reads outside frame.
bool ParseLoginPacket(const std::string& frame, std::string& name, std::string& digest, std::string& replyText,
                      std::string& encryptedSessionKey);

// True when buffer holds more than 3 bytes and at least 4 + the (signed 32-bit) length stored in its
// first 4 bytes: its first frame has come whole.
bool PacketComplete(const std::string& buffer);

// Requests are short command lines and parameter values; a frame announcing more than this is not one,
// and a server closes the connection rather than buffer it.
inline constexpr std::int64_t kRciMaxRequestSize = 1 << 20;

// A login message is a marker, the operator's name, the password's digest and the enciphered session key,
// each of the last three behind a u16 length: 41 bytes beside the name. This bound leaves a name of 471
// bytes; a frame announcing more before a login is no login, and a server closes the connection rather
// than buffer it.
inline constexpr std::int64_t kRciMaxLoginSize = 512;
// The longest operator name (in bytes, as it travels) whose login fits kRciMaxLoginSize: an operator with a
// longer name could never log in, so none is given one.
inline constexpr std::int64_t kRciMaxLoginNameSize = kRciMaxLoginSize - 41;

// True when buffer holds a length (its first 4 bytes) that is negative or above limit.
bool PacketOversized(const std::string& buffer, std::int64_t limit = kRciMaxRequestSize);

// The frames of one connection's byte stream, whatever its reads bring: one frame split over many reads,
// many frames in one, a login and the requests behind it.
class TRciFrameSplitter {
public:
    void Append(const char* data, std::size_t size);
    // The bytes held that no frame taken so far covers: the front of the next frame and what follows it.
    std::string Held() const { return bytes_.substr(start_); }
    std::size_t HeldSize() const { return bytes_.size() - start_; }
    // Whether the next frame has come whole; never one whose length is negative.
    bool FrameComplete() const;
    // Whether the next frame's length, once its 4 bytes have come, is negative or above limit: a reader
    // ends the connection rather than wait for it.
    bool FrameOversized(std::int64_t limit) const;
    // The next frame's length field (signed), once its 4 bytes have come.
    std::int64_t NextLength() const;
    // Takes the next frame (its length field included) when it has come whole; false and frame empty
    // otherwise, and always for a negative length.
    bool Take(std::string& frame);
    void Clear();

private:
    std::string bytes_;
    std::size_t start_ = 0;  // where the bytes not yet taken begin
};

// A fresh session key and the complete login frame for name and password: marker, name, MD5 digest of
// the password (0 bytes for an empty one), and the session key enciphered under the password, each field
// with a u16 length, the whole with a u32 length. Throws nv::Exception when the name does not fit a u16
// length or the random source fails.
void BuildRCILogin(const std::string& name, const std::string& password, std::string& sessionKey,
                   std::string& packet);

}  // namespace nv
