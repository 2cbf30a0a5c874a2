// The log hand-over record and the copy-data body around it, as a receiver gets them from another
// program: decoded, and what decodes is encoded again and must read back the same.
#include "tests/fuzz/fuzz_input.h"

#include "core/base/log_handover_record.h"
#include "platform/msgbus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = nvfuzz::Bytes(data, size);
    nv::CopyDataPacket packet;
    std::string record = input;
    if (nv::DecodeCopyData(input, packet) && packet.data.size() == nv::kLogHandoverRecordSize) record = packet.data;
    nv::LogHandoverRecord r;
    if (nv::DecodeLogHandoverRecord(record, r)) {
        nv::LogHandoverRecord again;
        if (!nv::DecodeLogHandoverRecord(nv::EncodeLogHandoverRecord(r), again)) std::abort();
        // Fields may only shrink when a cut falls inside a character of damaged text.
        if (again.logFile.size() > r.logFile.size() || again.testName.size() > r.testName.size()) std::abort();
    }
    return 0;
}
