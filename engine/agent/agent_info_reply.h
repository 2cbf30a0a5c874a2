#pragma once
// An agent's answer to "GetInfo" taken into its record: the agent manager, the agents chooser and the
// connection parameters dialog read it the same way.
#include <string>

#include "core/lists/agent_list.h"
#include "engine/agent/agent_request.h"

namespace nv {

// The end of an information request: rec updated from the exchange's result (state 2 with the
// reply's values, each cut and marked where longer than the agents list stores; 3 without a reply, 4
// with a failing one, values kept). False with the error text.
bool ApplyAgentInfoReply(TOXARec& rec, const OxaResult& result, std::string& errorText);

// What an operator is told of a failed request to the agent at host:port: the error text, the address,
// and the reason where one is known (refused, time-out, the login refused for a wrong password: a reply
// without a code is one the agent sealed under its own password).
std::string AgentFailureText(const std::string& host, int port, const OxaResult& result);

}  // namespace nv
