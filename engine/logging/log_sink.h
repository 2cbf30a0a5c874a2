#pragma once
// Where the monitor writes its log records: the common log, the system log and a test's private log. The
// logging unit implements it; a failed write throws.
#include <functional>
#include <string>

namespace nv {

class TCustomTest;

class TLogSink {
public:
    using TNewCommonLogHandler = std::function<void(TCustomTest* test)>;

    virtual ~TLogSink() = default;
    // A system message (test none) or the record of a test in the common log.
    virtual void WriteLog(const std::string& message, TCustomTest* test) = 0;
    // The record of a test in its private log file.
    virtual void WritePrivateLog(const std::string& message, TCustomTest* test, const std::string& fileName) = 0;
    // Called after a record created a new common log file (test: the record's test, none for a message).
    virtual void SetOnNewCommonLog(TNewCommonLogHandler handler) = 0;
    virtual TNewCommonLogHandler OnNewCommonLog() const = 0;
};

}  // namespace nv
