#pragma once
// Comparing tests on the display fields of the test view, and the number formats those fields use.
// The field texts themselves are TCustomTest::GetFieldText.
#include <cstdint>
#include <string>

#include "core/model/custom_test.h"
#include "core/model/folders_list.h"

namespace nv {

constexpr int kDisplayFieldCount = 38;

// -1, 0 or 1, ascending. A strict weak ordering for every field, so sorts may use it.
int CompareTests(const TCustomTest& a, const TCustomTest& b, int field);
int CompareTestsBySortKeys(const TCustomTest& a, const TCustomTest& b, const TSortKeys& keys, int count);
// The key of a field whose comparison costs a formatting or a parse (texts, comment lines, replies),
// so that a sort of many tests takes it once per test instead of once per comparison. CompareSortKeys of
// two tests' keys of one field orders them as CompareTests does.
struct TSortKeyValue {
    std::string Text;  // lower case
    int Class = 0;     // of a reply: its unit
    double Number = 0;
};
bool TakesSortKey(int field);
TSortKeyValue SortKeyOf(const TCustomTest& test, int field);
int CompareSortKeys(int field, const TSortKeyValue& a, const TSortKeyValue& b);

// A ratio as the statistics columns show it ("66.67 %" with two digits after the dot).
std::string FormatPercent(double value);
// A performance-counter reply in the unit its DisplayMode asks for; other tests' replies and
// replies that are not numbers stay as they are.
std::string FormatPerfReply(const TCustomTest& test, const std::string& reply);
// The same for a number; false (text untouched) when no performance-counter formatting applies.
bool FormatPerfValue(const TCustomTest& test, double value, std::string& text);

}  // namespace nv
