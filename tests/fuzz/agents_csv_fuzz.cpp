// The agents CSV file of the agent manager's import: every line taken apart into its fields, and the
// agents it describes checked to write back and read again to the same fields.
#include "tests/fuzz/fuzz_input.h"

#include "core/lists/agents_csv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const nv::TAgentsCsvFile file = nv::ParseAgentsCsv(nvfuzz::Bytes(data, size));
    nv::TOxaList list;
    for (const nv::TAgentsCsvLine& line : file.Lines)
        if (line.Error.empty()) list.Add(line.Rec, false);
    // Names and passwords with quotes or commas must survive the round trip; an address is written as it
    // is, so only lines whose address has neither are compared.
    const nv::TAgentsCsvFile again = nv::ParseAgentsCsv(nv::AgentsCsvText(list));
    if (!again.HeaderOk || static_cast<int>(again.Lines.size()) != list.Count()) __builtin_trap();
    for (int i = 0; i < list.Count(); ++i) {
        const nv::TOXARec& a = *list.Item(i);
        const nv::TOXARec& b = again.Lines[static_cast<size_t>(i)].Rec;
        if (a.Address.find_first_of(",\"\r\n") != std::string::npos) continue;
        if (a.Name.find_first_of("\r\n") != std::string::npos || a.Password.find_first_of("\r\n") != std::string::npos)
            continue;
        if (a.Name != b.Name || a.Password != b.Password || a.Port != b.Port || a.Timeout != b.Timeout) __builtin_trap();
    }
    return 0;
}
