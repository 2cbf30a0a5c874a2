#pragma once
// The test list of the main window without the window: one row per test of the store (caption and seven
// sub-items), the sort column and direction, and the selection. The window of the program binds a list
// view to it; the chart and the reports read the rows in their display order.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analyzer/log_storage.h"

namespace nv::tessaly {

constexpr char kSystemRowCaption[] = "-- SysLog --";
constexpr int kTestListColumnCount = 8;
extern const char* const kTestListColumns[kTestListColumnCount];

// One row keeps its texts in one block: the offsets where each text ends, then the texts back to back.
// A list of millions of tests would otherwise hold eight strings and a vector per row (about 300 bytes).
class TTestRow {
public:
    TTestRow() = default;
    TTestRow(std::string_view caption, const std::vector<std::string>& subItems) { Assign(caption, subItems); }
    TTestRow(const TTestRow& other) { *this = other; }
    TTestRow& operator=(const TTestRow& other);
    TTestRow(TTestRow&&) noexcept = default;
    TTestRow& operator=(TTestRow&&) noexcept = default;

    void Assign(std::string_view caption, const std::vector<std::string>& subItems);
    std::string_view Caption() const { return Text(0); }
    // 0 method, 1 period, 2 alive share, 3 dead share, 4 average, 5 min, 6 max; the system row has two.
    // A sub-item past the row's count reads empty.
    std::string_view SubItem(size_t i) const { return i < count_ ? Text(i + 1) : std::string_view(); }
    size_t SubItemCount() const { return count_; }
    // Sets sub-item i, adding empty ones before it where the row has fewer.
    void SetSubItem(size_t i, std::string_view text);
    bool IsSystemRow() const { return Caption() == kSystemRowCaption && SubItem(0).empty(); }

private:
    // Text k (0 the caption, then the sub-items) ends at offset End(k) of the texts.
    size_t End(size_t k) const;
    std::string_view Text(size_t k) const;
    size_t HeaderBytes() const { return (static_cast<size_t>(count_) + 1) * (wide_ ? 4 : 2); }

    std::unique_ptr<char[]> data_;
    uint32_t size_ = 0;  // bytes in data_
    uint8_t count_ = 0;  // sub-items
    bool wide_ = false;  // offsets of four bytes (texts of 64 KB or more), else two
};

// Fills one row from one test list.
void FillTestRow(const TLogStorage& store, const TLogList& list, TTestRow& row);

class TTestListModel {
public:
    std::vector<TTestRow> Rows;  // display order
    int SortColumn = 0;
    bool Descending = false;
    int Selected = -1;
    // Called after every change of the rows (rebuild, sort) for the window to redraw.
    std::function<void()> OnChanged;

    // Rebuilds every row from the store and keeps the selected test selected.
    void RefreshTestList(const TLogStorage& store);
    int CompareRows(const TTestRow& a, const TTestRow& b) const;
    // The column-click handler: the sort column again toggles the direction.
    void SortByColumn(int column);
    // The rows in CompareRows' order, stable (rows that compare equal keep their order); the selected
    // row stays selected.
    void Sort();
    // The column caption with the sort mark (" >>" descending, " <<" ascending) on the sort column.
    std::string ColumnCaption(int column) const;

private:
    // The row indices in sorted order.
    std::vector<uint32_t> SortedOrder() const;
    // Puts the rows in this order (row i the one at order[i]); the order is used up.
    void Sort(std::vector<uint32_t>& order);
};

}  // namespace nv::tessaly
