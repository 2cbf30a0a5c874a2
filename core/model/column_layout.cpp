#include "core/model/column_layout.h"

namespace nv {

const std::string& DefaultColumnTitle(int fieldId) {
    static const std::array<std::string, kColumnCount> titles{
        "Test name",      "Status",         "Recurrences",       "Reply",           "Last test time",
        "Last status",    "Last reply",     "Interval",          "Test method",     "Comment",
        "Related URL",    "Master test",    "Schedule",          "Alert profile",   "Private log",
        "Alive %",        "Dead %",         "Unknown %",         "Total time",      "Alive time",
        "Dead time",      "Unknown time",   "Total tests",       "Passed tests",    "Failed tests",
        "Unknown tests",  "Average reply",  "Min reply",         "Max reply",       "Status changed at",
        "Status changes", "Created at",     "Modified at",       "Comment line #2", "Comment line #3",
        "Comment line #4", "Comment line #5", "Test by"};
    static const std::string none;
    return fieldId >= 0 && fieldId < kColumnCount ? titles[static_cast<size_t>(fieldId)] : none;
}

void SetDefaultColumns(TColumnLayout& layout) {
    for (int i = 0; i < kColumnCount; ++i) {
        TColumnEntry& e = layout[static_cast<size_t>(i)];
        if (e.Width != -1) continue;
        e.FieldId = static_cast<uint8_t>(i);
        // The test's name is the column read first: wide enough for a name such as "HTTP www.example.com".
        e.Width = i == 0 ? kTestNameColumnWidth : i == 37 ? 120 : 80;
        e.Visible = i <= 32;
        // Names, times, methods, comments and the other free texts read best left-aligned.
        const bool left = i == 0 || i == 4 || (i >= 8 && i <= 14) || i == 29 || i >= 31;
        e.Centred = !left;
    }
}

}  // namespace nv
