#pragma once
// The rows the log viewer shows for a text log, and their order: a GUI-free part of the viewer window.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nv {

// One row: its texts kept in one string (a log holds hundreds of thousands of rows, and one allocation
// per row instead of one per text is what keeps loading quick).
struct TLogViewRow {
    std::string text;                  // the caption and the fields, one after the other
    std::array<uint32_t, 7> ends = {};  // where the caption and fields 0-4 end in text, after a start of 0
    int number = 0;                    // 1-based place in the file
    int image = -1;                    // status index 0-12, -1 none

    // The time text as written.
    std::string_view Caption() const { return Part(0); }
    // "Sys?", "Host", "Status", "Reply", "Test method" for 0-4.
    std::string_view Field(size_t i) const { return Part(i + 1); }
    // Sets the caption and fields from their texts.
    void Set(std::string_view caption, const std::array<std::string_view, 5>& fields);

private:
    std::string_view Part(size_t i) const {
        const uint32_t from = i == 0 ? 0 : ends[i - 1];
        return std::string_view(text).substr(from, ends[i] - from);
    }
};

// The status image of a row: the last of the 13 status names (in table order) found in its status text.
int LogRowImage(std::string_view status);

// The rows of a text log's bytes (lines end in CRLF or LF; fields are split at TAB). An empty last line
// is no record; an empty line elsewhere is an empty row.
std::vector<TLogViewRow> TextLogRows(const std::string& content);

// The rows of an HTML log's bytes: each run of lines holding a field marker is one record; the time
// cell's stamp is shown in the locale's date-time form.
std::vector<TLogViewRow> HtmlLogRows(const std::string& content);

// Three-way comparison by a column of the viewer (0 "Time" ... 5 "Test method"), ascending.
int CompareLogRows(const TLogViewRow& a, const TLogViewRow& b, int column);

}  // namespace nv
