// What the configurator's receiver takes from other programs: the agent message body and the status
// record inside a copy-data body. What decodes is encoded again and must read back the same.
#include "tests/fuzz/fuzz_input.h"

#include "agenttools/configurator/agent_messages.h"
#include "platform/msgbus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = nvfuzz::Bytes(data, size);
    nv::cfg::TAgentMessage m;
    if (nv::cfg::DecodeAgentMessage(input, m)) {
        nv::cfg::TAgentMessage again;
        if (!nv::cfg::DecodeAgentMessage(nv::cfg::EncodeAgentMessage(m), again) || again.WParam != m.WParam ||
            again.Sender != m.Sender)
            std::abort();
    }
    nv::CopyDataPacket packet;
    std::string record = input;
    if (nv::DecodeCopyData(input, packet) && packet.data.size() == nv::cfg::kStatusRecordSize) record = packet.data;
    nv::cfg::TAgentStatus s;
    if (nv::cfg::DecodeStatusRecord(record, s)) {
        if (s.Name.size() > 80 || s.Platform.size() > 80 || s.Version.size() > 80 || s.Developer.size() > 80)
            std::abort();
        nv::cfg::TAgentStatus again;
        if (!nv::cfg::DecodeStatusRecord(nv::cfg::EncodeStatusRecord(s), again) || again.Name != s.Name ||
            again.Developer != s.Developer || again.Rejected != s.Rejected || again.Running != s.Running)
            std::abort();
    }
    return 0;
}
