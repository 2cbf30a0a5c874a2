#pragma once
// The rows the log viewer shows for a text log, and their order: a GUI-free part of the viewer window.
#include <array>
#include <string>
#include <vector>

namespace nv {

struct TLogViewRow {
    std::string caption;                // the time text as written
    std::array<std::string, 5> fields;  // "Sys?", "Host", "Status", "Reply", "Test method"
    int number = 0;                     // 1-based place in the file
    int image = -1;                     // status index 0-12, -1 none
};

// The status image of a row: the last of the 13 status names (in table order) found in its status text.
int LogRowImage(const std::string& status);

// The rows of a text log's bytes (lines end in CRLF or LF; fields are split at TAB). An empty last line
// is no record; an empty line elsewhere is an empty row.
std::vector<TLogViewRow> TextLogRows(const std::string& content);

// Three-way comparison by a column of the viewer (0 "Time" ... 5 "Test method"), ascending.
int CompareLogRows(const TLogViewRow& a, const TLogViewRow& b, int column);

}  // namespace nv
