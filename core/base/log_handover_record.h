#pragma once
// The record that hands a log file, and optionally one test of it, to the log-analysis program:
// 514 bytes of three length-prefixed fields (one length byte, the text, zeros after it).
#include <cstddef>
#include <string>

namespace nv {

constexpr size_t kLogHandoverRecordSize = 514;
// Field capacities in bytes (the length byte not counted).
constexpr size_t kLogHandoverLogFileMax = 255;
constexpr size_t kLogHandoverTestNameMax = 128;
constexpr size_t kLogHandoverMethodMax = 128;

struct LogHandoverRecord {
    std::string logFile;
    std::string testName;  // empty when no test is handed over
    std::string method;    // the test's short method text; empty without a test
};

// Longer texts are cut to their field, never inside a UTF-8 character.
std::string EncodeLogHandoverRecord(const LogHandoverRecord& record);
// False unless data is exactly 514 bytes. A length byte larger than its field reads as the whole field.
bool DecodeLogHandoverRecord(const std::string& data, LogHandoverRecord& record);

// Text cut to at most maxBytes bytes, backing off so that no UTF-8 character is split.
std::string CutUtf8(const std::string& text, size_t maxBytes);

}  // namespace nv
