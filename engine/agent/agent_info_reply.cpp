#include "engine/agent/agent_info_reply.h"

#include "engine/agent/agent_protocol.h"

namespace nv {

bool ApplyAgentInfoReply(TOXARec& rec, const OxaResult& result, std::string& errorText) {
    const int code = result.ErrorText.empty() ? AgentReplyCode(result.ReplyText) : 0;
    if (!result.ErrorText.empty() || code < 200 || code > 299) {
        errorText = !result.ErrorText.empty() ? result.ErrorText : AgentReplyText(result.ReplyText);
        rec.InfoState = result.ReplyText.empty() ? oisNoAnswer : oisBadAnswer;
        return false;
    }
    const std::string& r = result.ReplyText;
    rec.AgentName = AgentReplyValue(r, "AgentName");
    rec.AgentPlatform = AgentReplyValue(r, "AgentPlatform");
    rec.AgentVersion = AgentReplyValue(r, "AgentVersion");
    rec.AgentDeveloper = AgentReplyValue(r, "AgentDeveloper");
    rec.Comment = AgentReplyValue(r, "Comment");
    rec.AvailableTests = AgentUnescapeCrLf(AgentReplyValue(r, "Available tests"));
    rec.EnabledTests = AgentReplyValue(r, "Enabled tests");
    rec.InfoState = oisOperable;
    return true;
}

}  // namespace nv
