#pragma once
// The monitor's log sink on the logging unit: what the cycle records goes to the real log files.
#include "engine/logging/log_sink.h"

namespace nv {

class TLoggingSink : public TLogSink {
public:
    void WriteLog(const std::string& message, TCustomTest* test) override;
    void WritePrivateLog(const std::string& message, TCustomTest* test, const std::string& fileName) override;
    void SetOnNewCommonLog(TNewCommonLogHandler handler) override;
    TNewCommonLogHandler OnNewCommonLog() const override;
};

}  // namespace nv
