/*
 * Packs three texts into a fixed-size record and unpacks them again. Both directions walk the
 * kFields table, so they agree on the layout.
 */
#include "core/base/log_handover_record.h"

namespace nv {

namespace {

struct Field {
    size_t offset;
    size_t max;
    std::string LogHandoverRecord::*member;
};

// Each field takes its length byte plus its capacity: 0 + 1 + 255 = 256, 256 + 1 + 128 = 385, and
// 385 + 1 + 128 = 514, the record size.
const Field kFields[] = {
    {0, kLogHandoverLogFileMax, &LogHandoverRecord::logFile},
    {256, kLogHandoverTestNameMax, &LogHandoverRecord::testName},
    {385, kLogHandoverMethodMax, &LogHandoverRecord::method},
};

}  // namespace

std::string CutUtf8(const std::string& text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    // text[end] is the first byte dropped: cutting "aé" (3 bytes) to 2 finds a continuation byte
    // there and leaves "a".
    size_t end = maxBytes;
    // Step back over continuation bytes to the start of the character that would be split.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

std::string EncodeLogHandoverRecord(const LogHandoverRecord& record) {
    std::string data(kLogHandoverRecordSize, '\0');
    for (const Field& f : kFields) {
        const std::string text = CutUtf8(record.*f.member, f.max);
        data[f.offset] = static_cast<char>(text.size());
        data.replace(f.offset + 1, text.size(), text);
    }
    return data;
}

bool DecodeLogHandoverRecord(const std::string& data, LogHandoverRecord& record) {
    if (data.size() != kLogHandoverRecordSize) return false;
    for (const Field& f : kFields) {
        size_t len = static_cast<unsigned char>(data[f.offset]);
        if (len > f.max) len = f.max;
        record.*f.member = data.substr(f.offset + 1, len);
    }
    return true;
}

}  // namespace nv
