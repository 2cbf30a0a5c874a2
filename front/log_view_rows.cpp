/*
 * Turns a text, HTML or DBF log into TLogViewRow items and compares such rows for sorting.
 * TLogRowReader::Open picks one of three readers by the file's extension, and Read then appends
 * rows in portions until it returns false. Each reader keeps its position and last row number
 * between calls, so the portions join without gaps. Text rows point into the shared file bytes,
 * while HTML and DBF rows carry a string of their own. The free functions run a single reader to
 * its end in one call.
 */
#include "front/log_view_rows.h"

#include "core/base/atomic_file.h"
#include "core/base/datetime.h"
#include "core/base/exceptions.h"
#include "core/base/product_basics.h"
#include "core/files/log_format.h"
#include "core/base/strings.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <climits>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/db/dbf.h"

namespace nv {

namespace {

int Sign(long long v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

}  // namespace

// Joins the six texts in one string and notes where each starts. A caption "10:00" followed by a
// first field "Sys" gives the parts {0, 5} and {5, 3}. The arguments may be temporaries, as their
// bytes are copied.
void TLogViewRow::Set(std::string_view caption, const std::array<std::string_view, 5>& fields) {
    auto text = std::make_shared<std::string>();
    text->reserve(caption.size() + fields[0].size() + fields[1].size() + fields[2].size() + fields[3].size() +
                  fields[4].size());
    const auto add = [&](size_t i, std::string_view part) {
        parts_[i] = {static_cast<uint32_t>(text->size()), static_cast<uint32_t>(part.size())};
        text->append(part);
    };
    add(0, caption);
    for (size_t i = 0; i < fields.size(); ++i) add(i + 1, fields[i]);
    // Taken after the last append, because an append may move the buffer. Handing the shared
    // pointer to bytes_ leaves the string itself in place, so base_ stays valid.
    base_ = text->data();
    bytes_ = std::move(text);
}

void TLogViewRow::SetViews(const std::shared_ptr<const std::string>& bytes, std::string_view line,
                           std::string_view caption, const std::array<std::string_view, 5>& fields) {
    bytes_ = bytes;
    // Offsets count from the start of the line and not of the log, so 32 bits are enough for them
    // however large the log is, as long as the single line fits.
    base_ = line.data();
    const auto at = [&](std::string_view part) {
        // An empty part may be a default view that points nowhere in the line.
        if (part.empty()) return std::pair<uint32_t, uint32_t>{0, 0};
        return std::pair<uint32_t, uint32_t>{static_cast<uint32_t>(part.data() - line.data()),
                                             static_cast<uint32_t>(part.size())};
    };
    parts_[0] = at(caption);
    for (size_t i = 0; i < fields.size(); ++i) parts_[i + 1] = at(fields[i]);
}

int LogRowImage(std::string_view status) {
    static const std::vector<std::string_view> names(StatusNames.begin(), StatusNames.begin() + 13);
    // A log's status is almost always one whole status name: its image is known before any search.
    static const std::vector<int> wholeName = [] {
        // Each name goes through the same last-match search as a free status text below, so the
        // shortcut and the search give the same image.
        std::vector<int> images;
        for (std::string_view name : names) {
            int image = -1;
            for (size_t i = 0; i < names.size(); ++i)
                if (name.find(names[i]) != std::string_view::npos) image = static_cast<int>(i);
            images.push_back(image);
        }
        return images;
    }();
    for (size_t i = 0; i < names.size(); ++i)
        if (status.size() == names[i].size() && status == names[i]) return wholeName[i];
    // Stays -1 when no name occurs in the status, which the row shows as no picture.
    int image = -1;
    // Later names win: "Bad contents" holds "Bad" and ends as its own status.
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i].size() <= status.size() && status.find(names[i]) != std::string_view::npos)
            image = static_cast<int>(i);
    return image;
}

namespace {

// Text lines from a position on: one row per line, TAB-separated fields.
class TTextRows {
public:
    // rest_ is built from content_ and not from the parameter, which has been moved from by then.
    // This relies on content_ being declared before rest_.
    explicit TTextRows(std::shared_ptr<const std::string> content) : content_(std::move(content)), rest_(*content_) {}

    // Cuts lines off the front of rest_ and appends a row for each. The first call reserves one
    // row per 64 bytes plus one, so 6400 bytes reserve 101 rows. The result can be false although
    // this call added rows, so a caller has to use them before it stops.
    bool Read(std::vector<TLogViewRow>& rows, size_t count) {
        // Room for the whole log at the first step: a log has hundreds of thousands of rows.
        if (!number_) rows.reserve(rows.size() + rest_.size() / 64 + 1);
        for (size_t n = 0; n < count; ++n) {
            if (rest_.empty()) return false;
            const size_t end = rest_.find('\n');
            std::string_view line = rest_.substr(0, end);
            // A last line without a line feed leaves an empty view, which ends the next pass.
            rest_ = end == std::string_view::npos ? std::string_view() : rest_.substr(end + 1);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            // An empty last line is the end of the file, not a record.
            if (rest_.empty() && Trim(std::string(line)).empty()) return false;
            // The loop below shortens line from the front, so the full line is kept as the base
            // that SetViews measures offsets from.
            const std::string_view whole = line;
            size_t tab = line.find('\t');
            const std::string_view caption = line.substr(0, tab);
            std::array<std::string_view, 5> fields;
            // Fields past the fifth have no column; the row number keeps its own place.
            for (size_t i = 0; tab != std::string_view::npos && i < fields.size(); ++i) {
                // Each pass drops the text up to the last TAB and takes the next piece. For "a",
                // "b" and "c" split by TABs the caption is "a", fields 0 and 1 are "b" and "c",
                // and the rest stay empty. Without a further TAB, substr takes the remainder and
                // the loop ends.
                line.remove_prefix(tab + 1);
                tab = line.find('\t');
                fields[i] = line.substr(0, tab);
            }
            TLogViewRow& row = rows.emplace_back();
            row.SetViews(content_, whole, caption, fields);
            row.number = ++number_;
            row.image = LogRowImage(fields[2]);
        }
        return !rest_.empty();
    }
    size_t Left() const { return rest_.size(); }

private:
    std::shared_ptr<const std::string> content_;
    std::string_view rest_;
    int number_ = 0;
};

// HTML log lines: a record is a run of lines that carry a field marker.
class THtmlRows {
public:
    // Only a view is kept, so the bytes must outlive this reader. The finished rows do not depend
    // on them.
    explicit THtmlRows(std::string_view content) : content_(content) {}

    // Goes line by line. The first line with a marker opens a record, the marked lines after it
    // fill its fields, and the first line without one closes it. A row therefore appears only when
    // its run ends, and the loop stops for count right after a Finish, never with a record half
    // read.
    bool Read(std::vector<TLogViewRow>& rows, size_t count) {
        const size_t target = rows.size() + count;
        while (from_ < content_.size() && rows.size() < target) {
            size_t end = content_.find('\n', from_);
            if (end == std::string_view::npos) end = content_.size();
            const std::string line(content_.substr(from_, end - from_));
            from_ = end + 1;
            std::string text;
            const int marker = ExtractLogMarkerText(line, text);
            if (!marker) {
                // Does nothing when no record is open, so stretches of unmarked lines add no rows.
                Finish(rows);
                continue;
            }
            if (!kind_) {
                Start(marker, text);
                continue;
            }
            // A system message has one field after its time, a test record four.
            if (filled_ < (kind_ == 1 ? 2u : fields_.size())) fields_[filled_++] = Trim(text);
        }
        if (from_ < content_.size()) return true;
        // A log that ends on a marked line has no unmarked line to close its last record, so it is
        // closed here.
        Finish(rows);
        return false;
    }
    // from_ steps one past the end when the last line has no line feed; the limit keeps progress
    // from exceeding the size.
    size_t Position() const { return std::min(from_, content_.size()); }

private:
    void Start(int marker, const std::string& text) {
        kind_ = marker;
        fields_ = {};
        fields_[0] = marker == 1 ? kTextLogSystemTag : "";
        // Field 0 is already set from the marker, so the texts that follow go in from field 1: one
        // for a system message, up to four for a test record. Further texts are dropped.
        filled_ = 1;
        // The whole text serves as the caption unless a complete stamp is found below.
        caption_ = text;
        const size_t stamp = text.find(kLogStampPrefix);
        const size_t stampAt = stamp + std::string_view(kLogStampPrefix).size();
        // The search for the suffix starts one character into the stamp, so a stamp holds at least
        // one character. When the prefix is missing, stampAt is meaningless and is not used.
        const size_t close = stamp == std::string::npos ? std::string::npos : text.find(kLogStampSuffix, stampAt + 1);
        if (close == std::string::npos) return;
        try {
            caption_ = DateTimeToStr(StampTextToDateTime(text.substr(stampAt, close - stampAt)));
        } catch (const Exception&) {
            // A stamp that does not convert gives way to the readable text behind its suffix.
            caption_ = text.substr(close + std::string_view(kLogStampSuffix).size());
        }
    }
    void Finish(std::vector<TLogViewRow>& rows) {
        if (!kind_) return;
        std::array<std::string_view, 5> views;
        for (size_t i = 0; i < fields_.size(); ++i) views[i] = fields_[i];
        TLogViewRow& row = rows.emplace_back();
        // Set copies the texts, so fields_ and caption_ are free for the next record.
        row.Set(caption_, views);
        row.number = ++number_;
        row.image = LogRowImage(fields_[2]);
        // Marks the record as closed, which makes a second Finish harmless and lets the next
        // marked line start a new one.
        kind_ = 0;
    }

    std::string_view content_;
    size_t from_ = 0;
    std::array<std::string, 5> fields_;
    std::string caption_;
    int kind_ = 0;       // of the record being read: 1 system message, 2 test record, 0 none
    size_t filled_ = 0;  // fields taken so far
    int number_ = 0;
};

// The records of a DBF log table in file order.
class TDbfRows {
public:
    // Sets notRegular only to true, so the caller has to clear it first. Every other failure is
    // told by the result alone.
    bool Open(const std::string& fileName, bool& notRegular) {
        dbf_.FileName = fileName;
        dbf_.ReadOnly = true;
        try {
            dbf_.Open();
        } catch (const ENotRegularFile&) {
            notRegular = true;
            return false;
        } catch (const std::exception&) {
            return false;
        }
        // Columns are looked up once by name; a negative index marks one that this table lacks.
        for (size_t i = 0; i < kNames.size(); ++i) fields_[i] = dbf_.FindField(kNames[i]);
        size_ = dbf_.RecordCount();
        dbf_.First();
        return true;
    }

    bool Read(std::vector<TLogViewRow>& rows, size_t count) {
        try {
            return ReadRecords(rows, count);
        } catch (const std::exception&) {
            // A table cut short or damaged under its header: the records read so far are the log.
            return false;
        }
    }
    int64_t Position() const { return position_; }
    int64_t Size() const { return size_; }

private:
    bool ReadRecords(std::vector<TLogViewRow>& rows, size_t count) {
        // Next runs after the last row of a portion too, so the table already stands on the record
        // where the following call goes on, and Eof below is up to date.
        for (size_t n = 0; n < count && !dbf_.Eof(); ++n, dbf_.Next()) {
            // The texts are read before the row is added, so a failure while reading them leaves
            // no blank row behind.
            const std::string status = Text(kStatusStr);
            const std::string caption = Text(kDate) + " " + TimeText(Text(kTime));
            const std::string sys = Has(kSysMsg) && dbf_.Fields(fields_[kSysMsg]).AsBoolean() ? kTextLogSystemTag : "";
            const std::string host = Text(kHost), reply = ReplyText(status), method = Text(kMethod);
            TLogViewRow& row = rows.emplace_back();
            row.Set(caption, {sys, host, status, reply, method});
            row.number = ++number_;
            // A code outside the status table (a damaged record) has no picture.
            const double code = Number(kStatusCode);
            // The range test is written in the negative so that a NaN also ends as -1, and it
            // comes before the cast, which is undefined for values an int cannot hold. A code of
            // 7.9 gives image 7, one of 12.5 gives none.
            row.image = Trim(status).empty() || !Has(kStatusCode) || !(code >= 0 && code <= 12) ? -1 : static_cast<int>(code);
            ++position_;
        }
        return !dbf_.Eof();
    }

    // These values index both kNames and fields_, so the two lists must keep the same order.
    enum { kDate, kTime, kSysMsg, kHost, kStatusCode, kStatusStr, kReply, kReplyTime, kDiskSpace, kMethod };
    static constexpr std::array<const char*, 10> kNames = {"date",       "time",  "SysMsg",    "host",      "status_cod",
                                                           "status_str", "reply", "replytime", "diskspace", "testmethod"};

    bool Has(int f) const { return fields_[size_t(f)] >= 0; }
    // A missing column reads as an empty text, and in Number as 0, so older tables need no special
    // case in most places.
    std::string Text(int f) { return Has(f) ? dbf_.Fields(fields_[size_t(f)]).AsString() : std::string(); }
    double Number(int f) { return Has(f) ? dbf_.Fields(fields_[size_t(f)]).AsFloat() : 0.0; }

    // The reply; an older table without "reply" gives the reply time, else the disk space, else "0"
    // for a status that has a numeric reply.
    std::string ReplyText(const std::string& status) {
        // The presence of the column decides, not its content: an empty reply stays empty and does
        // not fall back to the other columns.
        if (Has(kReply)) return Text(kReply);
        if (Number(kReplyTime) != 0) return Text(kReplyTime);
        if (Number(kDiskSpace) != 0) return Text(kDiskSpace);
        // Compared as a number: a damaged field holds any value, far outside what an integer holds.
        const double code = std::trunc(Number(kStatusCode));
        if (code == 7 || code == 8 || code == 10 || (code == 1 && !status.empty())) return "0";
        return {};
    }

    // "HHNNSS" in the locale's long time form; a text that is no valid time as its three pairs joined by
    // the time separator.
    static std::string TimeText(const std::string& t) {
        const auto two = [&](size_t at, int& out) {
            if (t.size() < at + 2 || !std::isdigit(static_cast<unsigned char>(t[at])) ||
                !std::isdigit(static_cast<unsigned char>(t[at + 1])))
                return false;
            out = (t[at] - '0') * 10 + (t[at + 1] - '0');
            return true;
        };
        int h = 0, n = 0, s = 0;
        TDateTime time = 0;
        // "093005" gives 9, 30 and 5 and is formatted as a time. The length test refuses longer
        // texts that merely begin with six digits.
        if (t.size() == 6 && two(0, h) && two(2, n) && two(4, s) && TryEncodeTime(h, n, s, 0, time))
            return FormatDateTime("tt", time);
        const char sep = FormatSettings()->TimeSeparator;
        const auto part = [&](size_t at) { return at < t.size() ? t.substr(at, 2) : std::string(); };
        // "256000" is no valid time and becomes "25:60:00" with a colon as separator; a short
        // "9301" becomes "93:01:", as a pair past the end is empty.
        return part(0) + sep + part(2) + sep + part(4);
    }

    TDbf dbf_;
    std::array<int, 10> fields_{};
    int64_t size_ = 0;
    int64_t position_ = 0;
    int number_ = 0;
};

}  // namespace

std::vector<TLogViewRow> TextLogRows(const std::string& content) {
    return TextLogRows(std::make_shared<const std::string>(content));
}

std::vector<TLogViewRow> TextLogRows(std::shared_ptr<const std::string> content) {
    std::vector<TLogViewRow> rows;
    // The reader is gone after this statement, but each row shares ownership of the bytes its
    // views point into.
    TTextRows(std::move(content)).Read(rows, SIZE_MAX);
    return rows;
}

std::vector<TLogViewRow> HtmlLogRows(const std::string& content) {
    std::vector<TLogViewRow> rows;
    THtmlRows(content).Read(rows, SIZE_MAX);
    return rows;
}

std::vector<TLogViewRow> DbfLogRows(const std::string& fileName) {
    TDbfRows reader;
    bool notRegular = false;
    // Only a failed open raises; damage met later ends the list at the rows read so far.
    if (!reader.Open(fileName, notRegular)) throw EInOutError("Cannot open " + fileName);
    std::vector<TLogViewRow> rows;
    reader.Read(rows, SIZE_MAX);
    return rows;
}

TLogViewForm LogViewFormOfFile(const std::string& fileName) {
    const size_t slash = fileName.rfind('/');
    const size_t dot = fileName.rfind('.');
    // A dot before the last slash belongs to a folder name, so "/logs.d/today" has no extension
    // and is read as text.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return TLogViewForm::Text;
    const std::string ext = LowerAscii(fileName.substr(dot));
    if (ext == ".dbf") return TLogViewForm::Dbf;
    if (ext.compare(0, 4, ".htm") == 0) return TLogViewForm::Html;
    return TLogViewForm::Text;
}

struct TLogRowReader::Impl {
    TLogViewForm form = TLogViewForm::Text;
    // Declared before html, which only views these bytes, so that it is destroyed after it. After
    // a failed open of a text or HTML log both readers stay empty, and Read then returns false.
    std::shared_ptr<const std::string> content;
    std::optional<TTextRows> text;
    std::optional<THtmlRows> html;
    TDbfRows dbf;
};

// With an Impl from the start, Read, Position and Size can be called before Open and give false or
// 0.
TLogRowReader::TLogRowReader() : impl_(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
TLogRowReader::~TLogRowReader() = default;

bool TLogRowReader::Open(const std::string& fileName) {
    // A new Impl drops the position and numbering of an earlier log. Text rows already handed out
    // keep their bytes alive themselves.
    impl_ = std::make_unique<Impl>();
    notRegular_ = false;
    impl_->form = LogViewFormOfFile(fileName);
    if (impl_->form == TLogViewForm::Dbf) return impl_->dbf.Open(fileName, notRegular_);
    // A plain read takes no lock: the monitor goes on appending while the viewer reads.
    try {
        impl_->content = std::make_shared<const std::string>(ReadWholeFile(fileName));
    } catch (const ENotRegularFile&) {
        notRegular_ = true;
        return false;
    } catch (const EInOutError&) {
        return false;
    }
    if (impl_->form == TLogViewForm::Html)
        impl_->html.emplace(*impl_->content);
    else
        impl_->text.emplace(impl_->content);
    return true;
}

bool TLogRowReader::Read(std::vector<TLogViewRow>& rows, size_t count) {
    if (impl_->text) return impl_->text->Read(rows, count);
    if (impl_->html) return impl_->html->Read(rows, count);
    if (impl_->form == TLogViewForm::Dbf) return impl_->dbf.Read(rows, count);
    return false;
}

int64_t TLogRowReader::Position() const {
    if (impl_->text) return static_cast<int64_t>(impl_->content->size() - impl_->text->Left());
    if (impl_->html) return static_cast<int64_t>(impl_->html->Position());
    return impl_->dbf.Position();
}

int64_t TLogRowReader::Size() const {
    if (impl_->form == TLogViewForm::Dbf) return impl_->dbf.Size();
    // An empty log has size 0 as well, so a share of progress must not be divided by it unchecked.
    return impl_->content ? static_cast<int64_t>(impl_->content->size()) : 0;
}

int CompareLogRows(const TLogViewRow& a, const TLogViewRow& b, int column) {
    // Replies are ordered by the class of their unit first and by their leading number within it,
    // so 9 comes before 10, which a text comparison would reverse. Equal numbers give 0 at once,
    // without the row number as a tie-breaker.
    if (column == 4) {
        const std::string ra(a.Field(3)), rb(b.Field(3));
        const int byUnit = Sign(UnitSuffixClass(ra) - UnitSuffixClass(rb));
        if (byUnit) return byUnit;
        return Sign(static_cast<long long>(ParseLeadingInt(ra)) - ParseLeadingInt(rb));
    }
    // Column 1 is field 0, hence the shift by one. Column 0 skips this and sorts by place in the
    // file, which also settles equal texts.
    if (column >= 1 && column <= 5) {
        const int byText = Sign(a.Field(size_t(column - 1)).compare(b.Field(size_t(column - 1))));
        if (byText) return byText;
    }
    return Sign(a.number - b.number);
}

}  // namespace nv
