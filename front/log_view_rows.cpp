#include "front/log_view_rows.h"

#include "core/base/datetime.h"
#include "core/base/exceptions.h"
#include "core/base/product_basics.h"
#include "core/files/log_format.h"
#include "core/base/strings.h"

#include <string_view>
#include <vector>

namespace nv {

namespace {

int Sign(long long v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

}  // namespace

void TLogViewRow::Set(std::string_view caption, const std::array<std::string_view, 5>& fields) {
    text.clear();
    text.reserve(caption.size() + fields[0].size() + fields[1].size() + fields[2].size() + fields[3].size() +
                 fields[4].size());
    text.append(caption);
    ends[0] = static_cast<uint32_t>(text.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        text.append(fields[i]);
        ends[i + 1] = static_cast<uint32_t>(text.size());
    }
}

int LogRowImage(std::string_view status) {
    static const std::vector<std::string_view> names(StatusNames.begin(), StatusNames.begin() + 13);
    int image = -1;
    // Later names win: "Bad contents" holds "Bad" and ends as its own status.
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i].size() <= status.size() && status.find(names[i]) != std::string_view::npos)
            image = static_cast<int>(i);
    return image;
}

std::vector<TLogViewRow> TextLogRows(const std::string& content) {
    // Views into the bytes first: each field is copied once, into its row.
    std::vector<std::string_view> lines;
    lines.reserve(content.size() / 64 + 1);
    std::string_view rest(content);
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    if (!lines.empty() && Trim(std::string(lines.back())).empty()) lines.pop_back();
    std::vector<TLogViewRow> rows(lines.size());
    for (size_t n = 0; n < lines.size(); ++n) {
        TLogViewRow& row = rows[n];
        std::string_view line = lines[n];
        size_t tab = line.find('\t');
        const std::string_view caption = line.substr(0, tab);
        std::array<std::string_view, 5> fields;
        // Fields past the fifth have no column; the row number keeps its own place.
        for (size_t i = 0; tab != std::string_view::npos && i < fields.size(); ++i) {
            line.remove_prefix(tab + 1);
            tab = line.find('\t');
            fields[i] = line.substr(0, tab);
        }
        row.Set(caption, fields);
        row.number = static_cast<int>(n) + 1;
        row.image = LogRowImage(fields[2]);
    }
    return rows;
}

std::vector<TLogViewRow> HtmlLogRows(const std::string& content) {
    std::vector<TLogViewRow> rows;
    std::array<std::string, 5> fields;
    std::string caption;
    int kind = 0;       // of the record being read: 1 system message, 2 test record, 0 none
    size_t filled = 0;  // fields taken so far
    const auto finish = [&] {
        if (!kind) return;
        std::array<std::string_view, 5> views;
        for (size_t i = 0; i < fields.size(); ++i) views[i] = fields[i];
        TLogViewRow row;
        row.Set(caption, views);
        row.number = static_cast<int>(rows.size()) + 1;
        row.image = LogRowImage(fields[2]);
        rows.push_back(std::move(row));
        kind = 0;
    };
    size_t from = 0;
    while (from < content.size()) {
        size_t end = content.find('\n', from);
        if (end == std::string::npos) end = content.size();
        const std::string line = content.substr(from, end - from);
        from = end + 1;
        std::string text;
        const int marker = ExtractLogMarkerText(line, text);
        if (!marker) {
            finish();
            continue;
        }
        if (!kind) {
            kind = marker;
            fields = {};
            fields[0] = marker == 1 ? kTextLogSystemTag : "";
            filled = 1;
            caption = text;
            const size_t stamp = text.find(kLogStampPrefix);
            const size_t stampAt = stamp + std::string_view(kLogStampPrefix).size();
            const size_t close = stamp == std::string::npos ? std::string::npos : text.find(kLogStampSuffix, stampAt + 1);
            if (close != std::string::npos) {
                try {
                    caption = DateTimeToStr(StampTextToDateTime(text.substr(stampAt, close - stampAt)));
                } catch (const Exception&) {
                    caption = text.substr(close + std::string_view(kLogStampSuffix).size());
                }
            }
            continue;
        }
        // A system message has one field after its time, a test record four.
        if (filled < (kind == 1 ? 2u : fields.size())) fields[filled++] = Trim(text);
    }
    finish();
    return rows;
}

int CompareLogRows(const TLogViewRow& a, const TLogViewRow& b, int column) {
    if (column == 4) {
        const std::string ra(a.Field(3)), rb(b.Field(3));
        const int byUnit = Sign(UnitSuffixClass(ra) - UnitSuffixClass(rb));
        if (byUnit) return byUnit;
        return Sign(static_cast<long long>(ParseLeadingInt(ra)) - ParseLeadingInt(rb));
    }
    if (column >= 1 && column <= 5) {
        const int byText = Sign(a.Field(size_t(column - 1)).compare(b.Field(size_t(column - 1))));
        if (byText) return byText;
    }
    return Sign(a.number - b.number);
}

}  // namespace nv
