#pragma once
// The rows the log viewer shows for a log in any of its three forms, and their order: the GUI-free part
// of the viewer window.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nv {

// One row. Its texts are views into bytes the row keeps alive: a text log's rows share the log's own
// bytes (a log holds hundreds of thousands of rows, and neither a copy nor an allocation per row is what
// keeps loading quick); other rows keep their texts in one string of their own.
struct TLogViewRow {
    int number = 0;   // 1-based place in the file
    int image = -1;   // status index 0-12, -1 none

    // The time text as written.
    std::string_view Caption() const { return Part(0); }
    // "Sys?", "Host", "Status", "Reply", "Test method" for 0-4.
    std::string_view Field(size_t i) const { return Part(i + 1); }
    // Sets the caption and fields from copies of their texts.
    void Set(std::string_view caption, const std::array<std::string_view, 5>& fields);
    // Sets them as views into bytes (every view lies in one line of them) that the row keeps alive.
    void SetViews(const std::shared_ptr<const std::string>& bytes, std::string_view line, std::string_view caption,
                  const std::array<std::string_view, 5>& fields);

private:
    std::string_view Part(size_t i) const { return {base_ + parts_[i].first, parts_[i].second}; }

    std::shared_ptr<const std::string> bytes_;
    const char* base_ = nullptr;                           // where the row's texts start in bytes_
    std::array<std::pair<uint32_t, uint32_t>, 6> parts_{};  // start after base_ and length of each text
};

// The status image of a row: the last of the 13 status names (in table order) found in its status text.
int LogRowImage(std::string_view status);

// The rows of a text log's bytes (lines end in CRLF or LF; fields are split at TAB). An empty last line
// is no record; an empty line elsewhere is an empty row.
std::vector<TLogViewRow> TextLogRows(const std::string& content);
// The same over bytes the rows share instead of a copy of their own.
std::vector<TLogViewRow> TextLogRows(std::shared_ptr<const std::string> content);

// The rows of an HTML log's bytes: each run of lines holding a field marker is one record; the time
// cell's stamp is shown in the locale's date-time form.
std::vector<TLogViewRow> HtmlLogRows(const std::string& content);

// The rows of a DBF log: the caption from "date" and "time", the fields from "SysMsg", "host",
// "status_str", the reply ("reply", or for an older table without it "replytime", "diskspace" and the
// status code) and "testmethod". Raises when the table cannot be opened.
std::vector<TLogViewRow> DbfLogRows(const std::string& fileName);

// How the viewer reads a file, by its extension in lower case: exactly ".dbf" is a DBF log, one that
// starts with ".htm" an HTML log, anything else text lines.
enum class TLogViewForm { Text, Html, Dbf };
TLogViewForm LogViewFormOfFile(const std::string& fileName);

// Reads a log's rows a few at a time, so that a window can show its progress and stay responsive while a
// large log loads. Text and HTML logs are read at once into memory without locking them (the monitor
// keeps appending); a record written after that is not part of this load.
class TLogRowReader {
public:
    TLogRowReader();
    ~TLogRowReader();
    TLogRowReader(const TLogRowReader&) = delete;
    TLogRowReader& operator=(const TLogRowReader&) = delete;

    // False when the file cannot be opened (or is not a table, for a DBF log). A name that leads to no
    // regular file (a folder, a FIFO, a device) is refused unread, and NotRegular then tells so.
    bool Open(const std::string& fileName);
    bool NotRegular() const { return notRegular_; }
    // Appends up to count rows, numbered on from the rows read before; false once the log has no more.
    bool Read(std::vector<TLogViewRow>& rows, size_t count);
    // The progress: where the reader is and where it ends (bytes, or records of a DBF log).
    int64_t Position() const;
    int64_t Size() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    bool notRegular_ = false;
};

// Three-way comparison by a column of the viewer (0 "Time" ... 5 "Test method"), ascending.
int CompareLogRows(const TLogViewRow& a, const TLogViewRow& b, int column);

}  // namespace nv
