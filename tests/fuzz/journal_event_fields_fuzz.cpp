// The event fields and cursor of a journal entry from the entry's data fields, which hold whatever the
// logging programs wrote. Input: "NAME=value" fields separated by NUL bytes; the first field is also
// read as a cursor.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/base/exceptions.h"
#include "platform/journal_event_fields.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> fields;
    size_t from = 0;
    while (from <= input.size()) {
        const size_t nul = input.find('\0', from);
        fields.push_back(input.substr(from, nul == std::string_view::npos ? std::string_view::npos : nul - from));
        if (nul == std::string_view::npos) break;
        from = nul + 1;
    }
    try {
        nv::EventLogEntry entry;
        nv::JournalEventFields(fields, [](uint32_t uid) { return uid % 2 ? std::string("user") : std::string(); },
                               entry);
        std::string seqnumId;
        uint64_t sequence = 0;
        nv::ParseJournalCursor(fields.front(), seqnumId, sequence);
    } catch (const nv::Exception&) {
    }
    return 0;
}
