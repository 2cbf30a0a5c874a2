#pragma once
// The layout of the 38 test-list columns: which field stands at each position, its width, whether it is
// shown and whether its text is centred. Used by the program settings and by folders with their own layout.
#include <array>
#include <cstdint>
#include <string>

namespace nv {

constexpr int kColumnCount = 38;
constexpr int kMaxSortKeys = 10;  // sort keys of a layout
constexpr int kTestNameColumnWidth = 180;  // the default width of "Test name"; the other columns take 80 or 120

struct TColumnEntry {
    uint8_t FieldId = 0;
    int32_t Width = -1;  // pixels; -1 = not set
    bool Visible = false;
    bool Centred = false;
};

using TColumnLayout = std::array<TColumnEntry, kColumnCount>;

// Built-in title of a column by field id ("Test name" ... "Test by"); empty outside 0..37.
const std::string& DefaultColumnTitle(int fieldId);

// Gives every position whose width is -1 the default entry of that position; set positions stay.
void SetDefaultColumns(TColumnLayout& layout);

}  // namespace nv
