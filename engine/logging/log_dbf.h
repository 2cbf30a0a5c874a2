#pragma once
// The DBF log: a dBase table with the ten fields of the log (core/files/log_format.h kDbfLogColumns), one
// record appended and posted per log record.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/db/dbf.h"
#include "engine/logging/log_record.h"

namespace nv {

// Clears the table's field definitions and sets those of the DBF log.
void SetDbfLogFields(TDbf& table);

// The numbers a test record's reply gives: n is the text before the first blank as a 64-bit integer;
// " ms" in the reply makes it the reply time, " Kb", " Mb", " Gb" the disk space in bytes (each on its own,
// the last one found winning). Nothing when there is no blank, n is not an integer, or the bytes overflow.
struct TDbfLogReplyNumbers {
    std::optional<int64_t> ReplyTime;
    std::optional<int64_t> DiskSpace;
};
TDbfLogReplyNumbers DbfLogReplyNumbers(const std::string& reply);

// Appends and posts one record to the open table. Texts longer than their fields are cut; a reply or a
// number that cannot be stored leaves its field empty and the record is still written.
void WriteDbfLogRecord(TDbf& table, const TLogRecord& record);

}  // namespace nv
