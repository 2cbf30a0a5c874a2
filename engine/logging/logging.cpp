#include "engine/logging/logging.h"

#include <array>
#include <memory>

#include "core/base/product_basics.h"
#include "core/settings/settings.h"
#include "engine/logging/log_file.h"
#include "engine/logging/log_odbc.h"
#include "engine/logging/log_record.h"
#include "engine/logging/log_target.h"

namespace nv {

std::function<void(TCustomTest*)> OnNewCommonLog;

namespace {

TLogStatusHandler& StatusHandler() {
    static TLogStatusHandler handler;
    return handler;
}

using TLogTargetFactory = std::unique_ptr<TLogTarget> (*)(const TLogTargetContext&);
// Indexed by the log kind; the plug-in kind writes no file.
constexpr std::array<TLogTargetFactory, 3> kLogTargets{MakeHtmlLogTarget, MakeTextLogTarget, MakeDbfLogTarget};

}  // namespace

void SetLogStatusHandler(TLogStatusHandler handler) { StatusHandler() = std::move(handler); }

void ShowLogStatus(const std::string& text) {
    if (StatusHandler()) StatusHandler()(text);
}

void ShowLogError(const std::string& text) { ShowLogStatus("Error: " + text); }

std::string CommonLogName() {
    const auto s = Settings();
    switch (s->Norvan.LogNameMethod) {
        case 0: return s->Norvan.LogFileName;
        case 1:
        case 2: return ExpandDateMacro(s->Norvan.LogFile2Name);
        default: return {};
    }
}

TLogKind LogKindOfFile(const std::string& fileName) {
    const size_t slash = fileName.rfind('/');
    const size_t dot = fileName.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return LogFormatText;
    std::string ext = fileName.substr(dot);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (ext == ".htm" || ext == ".html") return LogFormatHTML;
    if (ext == ".dbf") return LogFormatDBF;
    return LogFormatText;
}

void WriteLogRecord(const std::string& message, TCustomTest* test, const std::string& fileName, uint8_t kind,
                    bool noSizeLimit, bool systemLog) {
    // The plug-in kind writes no file, and so never counts as having created the common log: otherwise
    // every record would hand all tests' states to the ODBC log again.
    if (fileName.empty() || kind >= kLogTargets.size()) return;
    const auto s = Settings();
    TLogTargetContext context;
    context.FileName = fileName;
    context.SystemLog = systemLog;
    if (kind == LogFormatHTML) context.Palette = CurrentLogPalette();
    context.Now = Now();
    std::unique_ptr<TLogTarget> target = kLogTargets[kind](context);

    const int64_t size = LogFileSize(fileName);
    bool create = size < 0;
    if (!create && !noSizeLimit && size >= int64_t(s->Norvan.LogMaxSize) * 1024) {
        if (s->Norvan.LogOverMode == 0) return;  // the limit is reached: the record is dropped
        create = true;                            // start over
    }
    if (create ? !target->Create() : !target->OpenForAppend()) {
        ShowLogError((create ? "Cannot create log file \"" : "Cannot open log file \"") + fileName + "\"");
        return;
    }
    target->Write(test ? TLogRecord::ForTest(*test, context.Now) : TLogRecord::ForMessage(message, context.Now));
    target.reset();
    if (create && OnNewCommonLog && fileName == CommonLogName()) OnNewCommonLog(test);
}

void WriteLog(const std::string& message, TCustomTest* test) {
    const auto s = Settings();
    if (!test && !s->Logging.SysLogSameFile && !s->Logging.SysLogFileName.empty()) {
        const std::string& name = s->Logging.SysLogFileName;
        WriteLogRecord(message, nullptr, name, LogKindOfFile(name), true, true);
        return;
    }
    WriteLogRecord(message, test, CommonLogName(), uint8_t(s->Norvan.LogFormat), s->Norvan.LogSizeMode != 0, false);
    if (test && s->Logging.UseODBClog && !s->Logging.odbcLogSource.empty()) WriteODBCLog(*test);
}

void WritePrivateLog(const std::string& message, TCustomTest* test, const std::string& fileName) {
    if (fileName.empty()) return;
    const auto s = Settings();
    WriteLogRecord(message, test, ExpandDateMacro(fileName), LogKindOfFile(fileName), s->Norvan.PrivLogSizeMode != 0,
                   false);
}

}  // namespace nv
