#include "front/log_view_rows.h"

#include "core/base/product_basics.h"
#include "core/base/strings.h"

namespace nv {

namespace {

int Sign(long long v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

}  // namespace

int LogRowImage(const std::string& status) {
    int image = -1;
    // Later names win: "Bad contents" holds "Bad" and ends as its own status.
    for (size_t i = 0; i < 13 && i < StatusNames.size(); ++i)
        if (status.find(StatusNames[i]) != std::string::npos) image = static_cast<int>(i);
    return image;
}

std::vector<TLogViewRow> TextLogRows(const std::string& content) {
    std::vector<std::string> lines;
    size_t from = 0;
    while (from < content.size()) {
        size_t end = content.find('\n', from);
        if (end == std::string::npos) end = content.size();
        std::string line = content.substr(from, end - from);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        from = end + 1;
    }
    if (!lines.empty() && Trim(lines.back()).empty()) lines.pop_back();
    std::vector<TLogViewRow> rows;
    rows.reserve(lines.size());
    for (const std::string& line : lines) {
        TLogViewRow row;
        size_t start = 0;
        size_t tab = line.find('\t');
        row.caption = line.substr(0, tab);
        // Fields past the fifth have no column; the row number keeps its own place.
        for (size_t i = 0; tab != std::string::npos && i < row.fields.size(); ++i) {
            start = tab + 1;
            tab = line.find('\t', start);
            row.fields[i] = line.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
        }
        row.number = static_cast<int>(rows.size()) + 1;
        row.image = LogRowImage(row.fields[2]);
        rows.push_back(std::move(row));
    }
    return rows;
}

int CompareLogRows(const TLogViewRow& a, const TLogViewRow& b, int column) {
    if (column == 4) {
        const int byUnit = Sign(UnitSuffixClass(a.fields[3]) - UnitSuffixClass(b.fields[3]));
        if (byUnit) return byUnit;
        return Sign(static_cast<long long>(ParseLeadingInt(a.fields[3])) - ParseLeadingInt(b.fields[3]));
    }
    if (column >= 1 && column <= 5) {
        const int byText = Sign(a.fields[column - 1].compare(b.fields[column - 1]));
        if (byText) return byText;
    }
    return Sign(a.number - b.number);
}

}  // namespace nv
