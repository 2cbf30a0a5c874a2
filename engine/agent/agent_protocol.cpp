#include "engine/agent/agent_protocol.h"

#include <charconv>

#include "core/base/cipher.h"
#include "core/base/exceptions.h"
#include "core/base/product_basics.h"
#include "core/base/rci_protocol.h"
#include "core/base/strings.h"

namespace nv {

namespace {

struct ReplyCodeText {
    int code;
    const char* text;
};

// Codes outside 200-299 with a text of their own; every other code reads "Error". The remote control
// interface uses the same codes, but its table differs (602 "Authorization failed", codes 303, 700, 701),
// so the agent keeps its own.
constexpr ReplyCodeText kReplyCodeTexts[] = {
    {kAgentReplyTestError, "Test Error"},
    {kAgentReplyInProgress, "Operation already in progress"},
    {kAgentReplyWarning, "Warning"},
    {kAgentReplyWrongCommand, "Wrong Command"},
    {kAgentReplyWrongParameter, "Wrong Parameter"},
    {kAgentReplyWrongRequest, "Wrong Request"},
    {kAgentReplyNoRights, "No Rights"},
    {kAgentReplyNotAllowed, "Command is not allowed"},
    {kAgentReplyWrongPassword, "Wrong Password"},
};

// Blanks and control characters removed at both ends, as the remote control interface trims its fields
// (a text without a line feed is its own first field).
std::string TrimControls(const std::string& s) { return ParamLine(s, 1); }

// One pass over text: each occurrence of find replaced, the inserted text never searched again.
std::string ReplaceEach(const std::string& text, const std::string& find, const std::string& replacement) {
    std::string out;
    size_t pos = 0;
    for (size_t hit; (hit = text.find(find, pos)) != std::string::npos; pos = hit + find.size())
        out.append(text, pos, hit - pos).append(replacement);
    return out.append(text, pos, std::string::npos);
}

}  // namespace

// The code rule is the one the remote control interface reads its replies by.
int AgentReplyCode(const std::string& reply) { return ReplyCode(reply); }

std::string AgentReplyCodeText(int code) {
    if (code >= 200 && code <= 299) return "Ok";
    for (const auto& entry : kReplyCodeTexts)
        if (entry.code == code) return entry.text;
    return "Error";
}

std::string AgentReplyText(const std::string& reply) { return AgentReplyCodeText(AgentReplyCode(reply)); }

int AgentLineCount(const std::string& text) {
    int count = 0;
    for (char c : text) count += c == '\n';
    return count;
}

std::string AgentReplyLine(const std::string& text, int n, bool trim) {
    return trim ? ParamLine(text, n) : GetField(text, n, '\n');
}

std::string AgentReplyValue(const std::string& text, const std::string& name) {
    const int lines = AgentLineCount(text);
    for (int i = 1; i <= lines; ++i) {
        const std::string line = GetField(text, i, '\n');
        const size_t eq = line.find('=');
        if (eq != std::string::npos && TrimControls(line.substr(0, eq)) == name)
            return TrimControls(line.substr(eq + 1));
    }
    return {};
}

std::string AgentEscapeCrLf(const std::string& text) {
    return ReplaceEach(ReplaceEach(text, "\r", "%0D"), "\n", "%0A");
}

std::string AgentUnescapeCrLf(const std::string& text) {
    return ReplaceEach(ReplaceEach(text, "%0D", "\r"), "%0A", "\n");
}

std::string AgentBoolText(bool flag) { return flag ? "1" : "0"; }

bool AgentTextBool(const std::string& text) { return text == "1"; }

std::string AgentDateText(TDateTime dt) { return DateTimeToStampText(dt); }

TDateTime AgentTextDate(const std::string& text) {
    // The stamp reader takes the time only from long texts; here the time fields are always there.
    if (text.size() < 14) throw EConvertError("'" + text + "' is not a valid date and time");
    return StampTextToDateTime(text);
}

int AgentTextInt(const std::string& text) {
    const std::string plain = TrimControls(text);
    const char* b = plain.data();
    const char* e = b + plain.size();
    if (b != e && *b == '+' && ++b != e && *b == '-') b = e;  // "+-1" is no number
    int value = 0;
    const auto r = std::from_chars(b, e, value);
    if (b == e || r.ec != std::errc() || r.ptr != e)
        throw EConvertError("'" + text + "' is not a valid integer value");
    return value;
}

double AgentTextFloat(const std::string& text) {
    // The wire always writes ".", the local separator is accepted as well: the first "." stands for it.
    const char sep = FormatSettings()->DecimalSeparator;
    std::string local = TrimControls(text);
    if (const size_t dot = local.find('.'); dot != std::string::npos) local[dot] = sep;
    std::string plain;
    for (char c : local) {
        if (c == sep) plain += '.';
        else if (c == '.') throw EConvertError("'" + text + "' is not a valid floating point value");
        else plain += c;
    }
    double value = 0;
    const char* b = plain.data();
    const char* e = b + plain.size();
    if (b != e && *b == '+') ++b;
    const auto r = std::from_chars(b, e, value);
    if (b == e || r.ec != std::errc() || r.ptr != e)
        throw EConvertError("'" + text + "' is not a valid floating point value");
    return value;
}

std::string AgentLengthPrefix(const std::string& data, int n) {
    if (n >= 5 && n <= 7) return LengthPrefix(data, 4);
    return LengthPrefix(data, n);
}

std::string AgentMd5(const std::string& text) { return Md5Digest(text); }

std::string AgentEncrypt(const std::string& text, const std::string& keyText, int n) {
    if (text.empty()) return {};
    const std::string cipher = TwofishCfb8(keyText).Encrypt(text);
    return n == 0 ? cipher : AgentLengthPrefix(cipher, n) + cipher;
}

std::string AgentDecrypt(const std::string& text, const std::string& keyText) { return DecryptText(text, keyText); }

std::string AgentRequestText(const std::string& command, const std::vector<std::string>& params, bool closingCr) {
    std::string text = command + '\n';
    for (const auto& p : params) text += p + '\n';
    if (closingCr) text += '\r';
    return text;
}

AgentRequestPacket BuildAgentRequest(const std::string& password, const std::string& request) {
    return BuildAgentRequest(password, request, MakeSessionKey());
}

AgentRequestPacket BuildAgentRequest(const std::string& password, const std::string& request,
                                     const std::string& sessionKey) {
    const std::string digest = AgentMd5(password);
    std::string body(kAgentPacketKind, 2);
    body += AgentLengthPrefix(digest, 2) + digest;
    body += AgentEncrypt(sessionKey, password, 2);
    body += AgentEncrypt(request, sessionKey, 4);
    return {sessionKey, AgentLengthPrefix(body, 4) + body};
}

int64_t AgentTextInt64(const std::string& text) {
    const std::string plain = Trim(text);
    const char* b = plain.data();
    const char* e = b + plain.size();
    if (b != e && *b == '+' && ++b != e && *b == '-') b = e;  // "+-1" is no number
    int64_t value = 0;
    const auto r = std::from_chars(b, e, value);
    if (b == e || r.ec != std::errc() || r.ptr != e) throw EConvertError("'" + text + "' is not a valid integer value");
    return value;
}

}  // namespace nv
