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
// Whether CompareTests orders a field by a text (with CompareText), and that text of a test; a sort of
// many tests can take these texts once per test instead of once per comparison.
bool SortsByText(int field);
std::string SortText(const TCustomTest& test, int field);
int CompareSortTexts(const std::string& a, const std::string& b);

// A ratio as the statistics columns show it ("66.67 %" with two digits after the dot).
std::string FormatPercent(double value);
// A performance-counter reply in the unit its DisplayMode asks for; other tests' replies and
// replies that are not numbers stay as they are.
std::string FormatPerfReply(const TCustomTest& test, const std::string& reply);
// The same for a number; false (text untouched) when no performance-counter formatting applies.
bool FormatPerfValue(const TCustomTest& test, double value, std::string& text);

}  // namespace nv
