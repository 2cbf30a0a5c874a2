#pragma once
// The Reports menu: one item per report profile above its fixed items, filled each time the menu
// opens; an item asks for a file and makes that report of the current folder.
#include <cstdint>
#include <functional>
#include <string>

class QIcon;
class QMenuBar;

namespace nv::ui {

// The save dialog's filter and extension of a report kind.
struct TReportFileFilter {
    const char* Filter;
    const char* Extension;
};
TReportFileFilter ReportFileFilter(int kind);

// The picture of a report kind's menu item: a page marked with the kind (0 HTML, 1 WML, 2 DBF, 3 text,
// 4 HTML with buttons, 5 HTML from templates); other kinds get the HTML page.
const QIcon& ReportKindIcon(int kind);

void InstallReportsMenu(QMenuBar& bar, std::function<int32_t()> currentFolderId);

}  // namespace nv::ui
