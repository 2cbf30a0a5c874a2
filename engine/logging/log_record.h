#pragma once
// One record of a log as every kind of log lays it out: a system message, or a test's result, taken at
// one moment.
#include <cstdint>
#include <string>

#include "core/base/datetime.h"

namespace nv {

class TCustomTest;

struct TLogRecord {
    bool System = false;
    std::string Message;          // system message
    TCustomTest* Test = nullptr;  // test record
    TDateTime Time = 0;
    uint8_t Status = 0;
    std::string TestName;
    std::string StatusName;
    std::string Reply;
    std::string MethodText;

    static TLogRecord ForMessage(const std::string& message, TDateTime time);
    // While the test's check runs, the result before it (last status and last reply); otherwise the
    // effective status (9 when disabled) and the current reply.
    static TLogRecord ForTest(TCustomTest& test, TDateTime time);
};

// The record's date and time in the log's format (kLogDateTimeFormat with the current format settings).
// Records of the same second share one formatting: it is the same text unless the formats show
// milliseconds, and then every record is formatted on its own.
std::string LogDateTimeText(TDateTime time);

// The name of a status byte; empty for a value no status has.
std::string LogStatusName(uint8_t status);

}  // namespace nv
