/*
 * Builds the agent request texts for the log-watch tests. Each function lays its parameters out as
 * an ordered list of strings and passes it with the command name to AgentRequestText. Parameters
 * carry no names, only their place in the list, so one that does not apply is sent as an empty
 * string rather than left out.
 */
#include "engine/agent/log_test_requests.h"

#include <charconv>
#include <vector>

#include "core/base/exceptions.h"
#include "core/base/strings.h"
#include "engine/agent/agent_protocol.h"

namespace nv {

std::string AgentNtLogRequest(const TAgentNtLogQuery& q) {
    // Stored credentials stay out of the request unless UseUser is set; their two places are kept
    // so that the later parameters do not shift.
    std::vector<std::string> p = {q.Computer,
                                  q.Log,
                                  q.Source,
                                  q.UseUser ? q.Username : std::string(),
                                  q.UseUser ? q.Password : std::string(),
                                  q.LastEvent ? "1" : "0",
                                  AgentDateText(q.BookmarkTime),
                                  std::to_string(q.BookmarkIndex),
                                  std::to_string(q.CheckComp),
                                  AgentEscapeCrLf(q.CompList),
                                  std::to_string(q.CheckID),
                                  AgentEscapeCrLf(q.IDList),
                                  std::to_string(q.CheckDescr),
                                  AgentEscapeCrLf(q.DescrList),
                                  std::to_string(q.CheckType)};
    // The lowest bit goes first: a TypeSet of 17 (binary 10001) gives the flags 1, 0, 0, 0, 1.
    // Bits 5 to 7 are not sent.
    for (int i = 0; i < 5; ++i) p.push_back(AgentBoolText((q.TypeSet >> i) & 1));
    return AgentRequestText(kAgentNtLogCommand, p);
}

std::string AgentTextLogRequest(const std::string& file, const std::string& lookFor, int64_t position,
                                int64_t size, int64_t stamp, bool expression, bool lastEvent, bool matchCase,
                                bool wholeWord) {
    return AgentRequestText(kAgentTextLogCommand,
                            {file, AgentEscapeCrLf(lookFor), std::to_string(position), std::to_string(size),
                             std::to_string(stamp), AgentBoolText(expression), AgentBoolText(lastEvent),
                             AgentBoolText(matchCase), AgentBoolText(wholeWord)});
}


}  // namespace nv
