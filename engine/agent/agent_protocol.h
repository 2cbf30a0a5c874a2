#pragma once
// The agent protocol: how the monitor talks to a remote monitoring agent. One encrypted request per TCP
// connection, one encrypted reply. This unit owns the format: the packet layout, the reply codes and their
// texts, the line conventions and the value encodings. The exchange itself is in engine/oxa_request.h.
//
// Request packet (integers little-endian):
//   u32 length of the rest | 03h 12h | u16 D, D bytes MD5(password) (D = 0 for an empty password) |
//   u16 16, the session key encrypted under the password | u32 R, the request text encrypted under the
//   session key.
// Reply packet: u32 L, then L bytes of reply text encrypted under the session key of the request.
// Every encrypted field uses the system cipher (core/base/cipher.h) and starts from a fresh register.
//
// Request text: the command, LF, each parameter followed by LF, and a closing CR for test requests and
// "GetInfo". Reply text: LF-separated lines; line 1 starts with a three-digit code (200-299 success),
// then positional values or "name=value" lines. Values that may hold line breaks travel with CR as "%0D"
// and LF as "%0A"; dates as DDMMYYYYHHNNSS; decimals with "."; booleans "0" and "1".
//
// Nothing here keeps state; every function may be called from any thread.
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/datetime.h"

namespace nv {

constexpr int kAgentDefaultPort = 1055;

// The first two bytes after the outer length of every request packet.
constexpr char kAgentPacketKind[] = "\x03\x12";

// The reply codes that carry a meaning of their own (200-299 is success).
constexpr int kAgentReplyTestError = 301;
constexpr int kAgentReplyInProgress = 302;
constexpr int kAgentReplyWarning = 400;
constexpr int kAgentReplyWrongCommand = 500;
constexpr int kAgentReplyWrongParameter = 501;
constexpr int kAgentReplyWrongRequest = 502;
constexpr int kAgentReplyNoRights = 600;
constexpr int kAgentReplyNotAllowed = 601;
constexpr int kAgentReplyWrongPassword = 602;

// The first three characters of reply as a decimal number; 0 when they are not one.
int AgentReplyCode(const std::string& reply);
// The text of a reply code: "Ok" for 200-299, the fixed texts of the other known codes, else "Error".
std::string AgentReplyCodeText(int code);
// The text of the reply's code (AgentReplyCodeText(AgentReplyCode(reply))).
std::string AgentReplyText(const std::string& reply);

// The number of LF characters in text.
int AgentLineCount(const std::string& text);
// The n-th LF-separated field (1-based; empty fields count; n <= 1 gives the first), with blanks and
// control characters removed at both ends when trim is set.
std::string AgentReplyLine(const std::string& text, int n, bool trim);
// The trimmed value of the first "name=value" line among lines 1..AgentLineCount(text) whose trimmed part
// before the first "=" equals name (case-sensitive); empty when there is none. A last line without a
// closing LF is not looked at.
std::string AgentReplyValue(const std::string& text, const std::string& name);

// Every CR as "%0D", then every LF as "%0A"; the reverse replaces "%0D" first, then "%0A".
std::string AgentEscapeCrLf(const std::string& text);
std::string AgentUnescapeCrLf(const std::string& text);

std::string AgentBoolText(bool flag);          // "0" or "1"
bool AgentTextBool(const std::string& text);   // true only for exactly "1"

// DDMMYYYYHHNNSS and back. The reader takes every field from its fixed position and throws EConvertError
// on a short text, a non-digit or an impossible date or time.
std::string AgentDateText(TDateTime dt);
TDateTime AgentTextDate(const std::string& text);

// A decimal number written with "." (leading and trailing blanks allowed); throws EConvertError otherwise.
double AgentTextFloat(const std::string& text);
// A whole decimal number (blanks and control characters around it allowed); throws EConvertError with
// "'<text>' is not a valid integer value" otherwise.
int AgentTextInt(const std::string& text);

// The length of data as n little-endian bytes for n = 1, 2 or 4; n = 8 gives the four length bytes and
// four zero bytes; n = 5..7 gives four bytes; any other n gives nothing. Throws nv::Exception when the
// length does not fit.
std::string AgentLengthPrefix(const std::string& data, int n);

// The 16 raw bytes of the MD5 digest of text; empty text gives an empty result.
std::string AgentMd5(const std::string& text);

// text encrypted under keyText, with AgentLengthPrefix(cipher text, n) in front when n is not 0. Empty
// text gives an empty result and no prefix.
std::string AgentEncrypt(const std::string& text, const std::string& keyText, int n);
// text decrypted under keyText; empty stays empty.
std::string AgentDecrypt(const std::string& text, const std::string& keyText);

// A request text: the command, LF, each parameter followed by LF, and a closing CR when closingCr is set
// (test requests and "GetInfo"; the list requests go without it).
std::string AgentRequestText(const std::string& command, const std::vector<std::string>& params,
                             bool closingCr = true);

struct AgentRequestPacket {
    std::string SessionKey;  // the key text that the reply is encrypted under
    std::string Packet;      // the bytes to send
};

// The request packet for request under password, with a fresh session key (MakeSessionKey).
AgentRequestPacket BuildAgentRequest(const std::string& password, const std::string& request);
// The same with a given session key, for callers that must reproduce a packet.
AgentRequestPacket BuildAgentRequest(const std::string& password, const std::string& request,
                                     const std::string& sessionKey);

// A whole decimal number of 64 bits (blanks and control characters around it allowed); throws
// EConvertError with "'<text>' is not a valid integer value" otherwise.
int64_t AgentTextInt64(const std::string& text);

}  // namespace nv
