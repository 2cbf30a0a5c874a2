#pragma once
// The Reports menu: one item per report profile above its fixed items, filled each time the menu
// opens; an item asks for a file and makes that report of the current folder.
#include <cstdint>
#include <functional>
#include <string>

class QMenuBar;

namespace nv::ui {

// The save dialog's filter and extension of a report kind.
struct TReportFileFilter {
    const char* Filter;
    const char* Extension;
};
TReportFileFilter ReportFileFilter(int kind);

void InstallReportsMenu(QMenuBar& bar, std::function<int32_t()> currentFolderId);

}  // namespace nv::ui
