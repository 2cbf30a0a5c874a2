#pragma once
// One log file of a given kind, for the length of one record: created or opened, written, closed. The
// dispatcher (engine/logging/logging.h) decides which file and whether to create or append; each kind lays out
// the record in its own file (log_html, log_text, log_dbf).
#include <cstdint>
#include <memory>
#include <string>

#include "core/base/datetime.h"
#include "engine/logging/log_palette.h"
#include "engine/logging/log_record.h"

namespace nv {

struct TLogTargetContext {
    std::string FileName;
    bool SystemLog = false;  // the separate system log (HTML: its two-column header)
    TLogPalette Palette;
    TDateTime Now = 0;
};

class TLogTarget {
public:
    virtual ~TLogTarget() = default;
    // Creates (or empties) the file and writes its header; false when it cannot.
    virtual bool Create() = 0;
    // Opens the existing file for another record; false when it cannot.
    virtual bool OpenForAppend() = 0;
    // Writes one record; failures of plain files raise EInOutError. The file is released when the
    // target is destroyed, whatever happened.
    virtual void Write(const TLogRecord& record) = 0;
};

std::unique_ptr<TLogTarget> MakeHtmlLogTarget(const TLogTargetContext& context);
std::unique_ptr<TLogTarget> MakeTextLogTarget(const TLogTargetContext& context);
std::unique_ptr<TLogTarget> MakeDbfLogTarget(const TLogTargetContext& context);

}  // namespace nv
