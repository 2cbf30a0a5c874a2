#include "front/ui/reports_menu.h"

#include <QMenu>
#include <QMenuBar>

#include "core/base/prompt.h"
#include "core/lists/report_list.h"
#include "core/settings/settings.h"
#include "engine/reports/reports.h"
#include "front/ui/main_menu.h"

namespace nv::ui {

TReportFileFilter ReportFileFilter(int kind) {
    switch (kind) {
        case rkWML: return {"WML files|*.wml|All files|*.*", "wml"};
        case rkDBF: return {"DBF files|*.dbf|All files|*.*", "dbf"};
        case rkTXT: return {"TXT files|*.txt|All files|*.*", "txt"};
        default: return {"HTML files|*.htm*|All files|*.*", "htm"};
    }
}

namespace {

// Asks for the file and writes the report; the profile is looked up again, the dialog may have run
// long enough for the list to be reloaded.
void MakeReport(int32_t profileId, int32_t folderId) {
    const TReportProfile* found = ReportsList ? ReportsList->FindByID(profileId) : nullptr;
    if (!found) return;
    const TReportProfile profile = *found;
    const TReportFileFilter f = ReportFileFilter(profile.Kind);
    SaveDialogRequest request;
    request.defaultExt = f.Extension;
    request.filter = f.Filter;
    std::string chosen;
    if (!CurrentPrompt().SaveDialog(request, chosen) || chosen.empty()) return;
    GenerateReport(folderId, Settings()->Interface.ShowSubfolders ? kReportEverySubfolder : kReportFolderOnly, profile,
                   false, chosen);
}

void Refill(QMenu& menu, const std::function<int32_t()>& currentFolderId) {
    // All but the fixed last three items (a separator, the report manager, the autogenerate options).
    QList<QAction*> items = menu.actions();
    for (qsizetype i = 0; i + 3 < items.size(); ++i) {
        menu.removeAction(items[i]);
        items[i]->deleteLater();
    }
    QAction* first = menu.actions().isEmpty() ? nullptr : menu.actions().first();
    if (!ReportsList) return;
    for (int i = 0; i < ReportsList->Count(); ++i) {
        const TReportProfile& p = *ReportsList->Item(i);
        auto* a = new QAction(QString::fromStdString(p.Name + "..."), &menu);
        a->setObjectName(QStringLiteral("ReportProfileItem"));
        const int32_t id = p.ID;
        QObject::connect(a, &QAction::triggered, a, [id, currentFolderId] { MakeReport(id, currentFolderId()); });
        menu.insertAction(first, a);
    }
}

}  // namespace

void InstallReportsMenu(QMenuBar& bar, std::function<int32_t()> currentFolderId) {
    QAction* reports = FindMenuItem(bar, QStringLiteral("Reports1"));
    QMenu* menu = reports ? reports->menu() : nullptr;
    if (!menu) return;
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, currentFolderId] { Refill(*menu, currentFolderId); });
}

}  // namespace nv::ui
