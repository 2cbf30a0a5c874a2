#pragma once
// The test list of the main window without the window: one row per test of the store (caption and seven
// sub-items), the sort column and direction, and the selection. The window of the program binds a list
// view to it; the chart and the reports read the rows in their display order.
#include <functional>
#include <string>
#include <vector>

#include "analyzer/log_storage.h"

namespace nv::tessaly {

constexpr char kSystemRowCaption[] = "-- SysLog --";
constexpr int kTestListColumnCount = 8;
extern const char* const kTestListColumns[kTestListColumnCount];

struct TTestRow {
    std::string Caption;
    // 0 method, 1 period, 2 alive share, 3 dead share, 4 average, 5 min, 6 max; the system row has two.
    std::vector<std::string> SubItems;
    const std::string& SubItem(size_t i) const {
        static const std::string none;
        return i < SubItems.size() ? SubItems[i] : none;
    }
    bool IsSystemRow() const { return Caption == kSystemRowCaption && SubItem(0).empty(); }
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
    void Sort();
    // The column caption with the sort mark (" >>" descending, " <<" ascending) on the sort column.
    std::string ColumnCaption(int column) const;
};

}  // namespace nv::tessaly
