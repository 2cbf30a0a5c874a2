#include "engine/agent/agent_info_reply.h"

#include "core/files/list_file_stream.h"
#include "engine/agent/agent_protocol.h"

namespace nv {

namespace {
// A value longer than the agents list stores is cut there, before a character that would not fit
// whole: an agent's answer must never make the list unsaveable.
std::string Storable(std::string value) {
    if (value.size() <= static_cast<size_t>(kMaxKeyedStringLength)) return value;
    size_t end = static_cast<size_t>(kMaxKeyedStringLength);
    while (end > 0 && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80) --end;
    value.resize(end);
    return value;
}
}  // namespace

bool ApplyAgentInfoReply(TOXARec& rec, const OxaResult& result, std::string& errorText) {
    const int code = result.ErrorText.empty() ? AgentReplyCode(result.ReplyText) : 0;
    if (!result.ErrorText.empty() || code < 200 || code > 299) {
        errorText = !result.ErrorText.empty() ? result.ErrorText : AgentReplyText(result.ReplyText);
        rec.InfoState = result.ReplyText.empty() ? oisNoAnswer : oisBadAnswer;
        return false;
    }
    const std::string& r = result.ReplyText;
    rec.AgentName = Storable(AgentReplyValue(r, "AgentName"));
    rec.AgentPlatform = Storable(AgentReplyValue(r, "AgentPlatform"));
    rec.AgentVersion = Storable(AgentReplyValue(r, "AgentVersion"));
    rec.AgentDeveloper = Storable(AgentReplyValue(r, "AgentDeveloper"));
    rec.Comment = Storable(AgentReplyValue(r, "Comment"));
    rec.AvailableTests = Storable(AgentUnescapeCrLf(AgentReplyValue(r, "Available tests")));
    rec.EnabledTests = Storable(AgentReplyValue(r, "Enabled tests"));
    rec.InfoState = oisOperable;
    return true;
}

std::string AgentFailureText(const std::string& host, int port, const OxaResult& result) {
    std::string text = result.Ok() ? AgentReplyText(result.ReplyText) : result.ErrorText;
    std::string reason = result.ErrorReason;
    if (result.Ok()) {
        const int code = AgentReplyCode(result.ReplyText);
        // The agent answers a wrong password under its own key, so the client reads noise without a code.
        if (code == kAgentReplyWrongPassword || code == 0) reason = "the agent refused the login (wrong password)";
        else if (code == kAgentReplyNoRights || code == kAgentReplyNotAllowed) reason = "the agent refused the request";
    }
    text += "\r\nAgent: " + host + ", port " + std::to_string(port);
    if (!reason.empty()) text += "\r\nReason: " + reason;
    return text;
}

}  // namespace nv
