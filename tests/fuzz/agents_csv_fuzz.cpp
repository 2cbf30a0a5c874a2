// The agents CSV file of the agent manager's import: every line taken apart into its fields, and the
// agents it describes checked to write back and read again to the same fields.
#include "tests/fuzz/fuzz_input.h"

#include "core/lists/agents_csv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const nv::TAgentsCsvFile file = nv::ParseAgentsCsv(nvfuzz::Bytes(data, size));
    nv::TOxaList list;
    for (const nv::TAgentsCsvLine& line : file.Lines)
        if (line.Error.empty()) list.Add(line.Rec, false);
    // Every field must survive the round trip, quotes and commas included; a line break cannot be inside
    // a line.
    const nv::TAgentsCsvFile again = nv::ParseAgentsCsv(nv::AgentsCsvText(list));
    if (!again.HeaderOk || static_cast<int>(again.Lines.size()) != list.Count()) __builtin_trap();
    for (int i = 0; i < list.Count(); ++i) {
        const nv::TOXARec& a = *list.Item(i);
        const nv::TOXARec& b = again.Lines[static_cast<size_t>(i)].Rec;
        if ((a.Address + a.Name + a.Password).find_first_of("\r\n") != std::string::npos) continue;
        if (!again.Lines[static_cast<size_t>(i)].Error.empty() || a.Address != b.Address || a.Name != b.Name ||
            a.Password != b.Password || a.Port != b.Port || a.Timeout != b.Timeout)
            __builtin_trap();
    }
    return 0;
}
