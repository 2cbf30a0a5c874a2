#pragma once
// The HTML log: a page header written when the file is created, then one table row per record, each
// record ending the file with "</table>" (which the next record replaces). Lines end in CR LF.
#include <string>

#include "core/base/datetime.h"
#include "engine/logging/log_palette.h"
#include "engine/logging/log_record.h"

namespace nv {

// The page up to the table's header row. systemLog: the two columns of the separate system log.
std::string HtmlLogHeader(const TLogPalette& palette, bool systemLog, TDateTime now);
// One record's row and the closing "</table>". Every value is escaped (TextToHTML), system messages too.
std::string HtmlLogRecord(const TLogRecord& record, const TLogPalette& palette);

}  // namespace nv
