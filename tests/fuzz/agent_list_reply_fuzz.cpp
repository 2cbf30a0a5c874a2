// A list reply of an agent (processes, services, event logs, drives) as the editors take it apart: the
// reply's code and line 2, its escaped line ends decoded and split into entries.
#include "tests/fuzz/fuzz_input.h"

#include "engine/agent/agent_browse_lists.h"
#include "engine/agent/agent_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string reply = nvfuzz::Bytes(data, size);
    try {
        nv::AgentReplyCode(reply);
        nv::AgentListReplyItems(nv::AgentReplyLine(reply, 2, true));
        nv::AgentListReplyItems(reply);
    } catch (const nv::Exception&) {
    }
    return 0;
}
