/*
 * Forwards a sink's calls to the logging unit's free functions, the handler living in one global
 * that all instances share.
 */
#include "engine/logging/logging_sink.h"

#include "engine/logging/logging.h"

namespace nv {

// Without nv:: the name would find this member, which would call itself endlessly.
void TLoggingSink::WriteLog(const std::string& message, TCustomTest* test) { nv::WriteLog(message, test); }

void TLoggingSink::WritePrivateLog(const std::string& message, TCustomTest* test, const std::string& fileName) {
    nv::WritePrivateLog(message, test, fileName);
}

void TLoggingSink::SetOnNewCommonLog(TNewCommonLogHandler handler) { nv::OnNewCommonLog = std::move(handler); }

TLogSink::TNewCommonLogHandler TLoggingSink::OnNewCommonLog() const { return nv::OnNewCommonLog; }

}  // namespace nv
