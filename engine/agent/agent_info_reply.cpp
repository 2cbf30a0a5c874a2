/*
 * Interprets the result of a finished agent exchange, either by filling an agent record from the
 * reply or by wording a failure for an operator. Both paths check the exchange's own error first
 * and the reply code second, because a reply that arrived whole can still report a failure.
 */
#include "engine/agent/agent_info_reply.h"

#include "core/files/keyed_string_bound.h"
#include "engine/agent/agent_protocol.h"

namespace nv {

bool ApplyAgentInfoReply(TOXARec& rec, const OxaResult& result, std::string& errorText) {
    const int code = result.ErrorText.empty() ? AgentReplyCode(result.ReplyText) : 0;
    if (!result.ErrorText.empty() || code < 200 || code > 299) {
        errorText = !result.ErrorText.empty() ? result.ErrorText : AgentReplyText(result.ReplyText);
        // A zero-length reply has no error text, yet it counts as oisNoAnswer too; its code 0
        // makes errorText "Error".
        rec.InfoState = result.ReplyText.empty() ? oisNoAnswer : oisBadAnswer;
        return false;
    }
    const std::string& r = result.ReplyText;
    rec.AgentName = CutToKeyedString(AgentReplyValue(r, "AgentName"));
    rec.AgentPlatform = CutToKeyedString(AgentReplyValue(r, "AgentPlatform"));
    rec.AgentVersion = CutToKeyedString(AgentReplyValue(r, "AgentVersion"));
    rec.AgentDeveloper = CutToKeyedString(AgentReplyValue(r, "AgentDeveloper"));
    rec.Comment = CutToKeyedString(AgentReplyValue(r, "Comment"));
    // Unescaping comes before the cut, so the limit applies to the real text and no "%0D" is
    // split.
    rec.AvailableTests = CutToKeyedString(AgentUnescapeCrLf(AgentReplyValue(r, "Available tests")));
    rec.EnabledTests = CutToKeyedString(AgentReplyValue(r, "Enabled tests"));
    rec.InfoState = oisOperable;
    return true;
}

std::string AgentFailureText(const std::string& host, int port, const OxaResult& result) {
    std::string text = result.Ok() ? AgentReplyText(result.ReplyText) : result.ErrorText;
    std::string reason = result.ErrorReason;
    // Once a reply has arrived, only its code can supply a reason: 601 reads "Command is not
    // allowed" and adds the refused request.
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
