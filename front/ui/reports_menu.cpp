/*
 * Offers every report profile as a menu item and turns a click on one into a saved report.
 * InstallReportsMenu hooks the menu's aboutToShow signal, and Refill then rebuilds the items from
 * ReportsList on each opening. An item carries only its profile's ID, which MakeReport resolves
 * when clicked, asking for a file name before it generates the report.
 */
#include "front/ui/reports_menu.h"

#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <array>

#include "core/base/prompt.h"
#include "core/lists/report_list.h"
#include "core/settings/settings.h"
#include "core/settings/settings_helpers.h"
#include "engine/reports/reports.h"
#include "front/ui/main_menu.h"

namespace nv::ui {

// The extension comes without a dot. The HTML pair also serves the HTML variants and any unknown
// kind.
TReportFileFilter ReportFileFilter(int kind) {
    switch (kind) {
        case rkWML: return {"WML files|*.wml|All files|*.*", "wml"};
        case rkDBF: return {"DBF files|*.dbf|All files|*.*", "dbf"};
        case rkTXT: return {"TXT files|*.txt|All files|*.*", "txt"};
        default: return {"HTML files|*.htm*|All files|*.*", "htm"};
    }
}

namespace {

// A sheet with a folded corner in the kind's colour, its mark written on it.
QIcon KindPicture(const QColor& colour, const QString& mark) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(colour.darker(170));
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({QPointF(2.5, 0.5), QPointF(10.5, 0.5), QPointF(13.5, 3.5), QPointF(13.5, 15.5),
                             QPointF(2.5, 15.5)}));
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRect(QRectF(3, 7, 10, 8));
    QFont f = p.font();
    f.setPixelSize(7);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(3, 7, 10, 8), Qt::AlignCenter, mark);
    return QIcon(pm);
}

}  // namespace

// The six pictures are drawn once, on the first call, which needs a running GUI application
// because they are pixmaps. The returned reference stays valid afterwards.
const QIcon& ReportKindIcon(int kind) {
    static const std::array<QIcon, 6> icons{
        KindPicture(QColor(40, 90, 200), QStringLiteral("H")),   // HTML
        KindPicture(QColor(120, 60, 170), QStringLiteral("W")),  // WML
        KindPicture(QColor(30, 140, 70), QStringLiteral("D")),   // DBF
        KindPicture(QColor(110, 110, 110), QStringLiteral("T")), // text
        KindPicture(QColor(210, 120, 20), QStringLiteral("B")),  // HTML with buttons
        KindPicture(QColor(190, 40, 60), QStringLiteral("P")),   // HTML from templates
    };
    // Both ends are checked before the cast: -1 or 6 gives picture 0.
    return icons[kind >= 0 && kind < static_cast<int>(icons.size()) ? static_cast<size_t>(kind) : 0];
}

namespace {

// Asks for the file and writes the report; the profile is looked up again, the dialog may have run
// long enough for the list to be reloaded.
void MakeReport(int32_t profileId, int32_t folderId) {
    const TReportProfile* found = ReportsList ? ReportsList->FindByID(profileId) : nullptr;
    if (!found) return;
    // A copy, since the list may be reloaded while the save dialog is open, which would leave the
    // pointer dangling.
    const TReportProfile profile = *found;
    const TReportFileFilter f = ReportFileFilter(profile.Kind);
    SaveDialogRequest request;
    request.defaultExt = f.Extension;
    request.filter = f.Filter;
    request.initialDir = ProgramFolder();
    std::string chosen;
    if (!CurrentPrompt().SaveDialog(request, chosen) || chosen.empty()) return;
    GenerateReport(folderId, Settings()->Interface.ShowSubfolders ? kReportEverySubfolder : kReportFolderOnly, profile,
                   false, chosen);
}

void Refill(QMenu& menu, const std::function<int32_t()>& currentFolderId) {
    // All but the fixed last three items (a separator, the report manager, the autogenerate options).
    QList<QAction*> items = menu.actions();
    // With five actions, 0 and 1 go; with three or fewer, nothing does. Writing i + 3 avoids a
    // negative bound.
    for (qsizetype i = 0; i + 3 < items.size(); ++i) {
        menu.removeAction(items[i]);
        // removeAction only detaches the item, so it must also be deleted, and later, in case its
        // own signal is still being delivered.
        items[i]->deleteLater();
    }
    // This is now the first fixed item. Inserting each profile before it keeps the list's order;
    // with null, insertAction appends.
    QAction* first = menu.actions().isEmpty() ? nullptr : menu.actions().first();
    if (!ReportsList) return;
    for (int i = 0; i < ReportsList->Count(); ++i) {
        const TReportProfile& p = *ReportsList->Item(i);
        auto* a = new QAction(QString::fromStdString(p.Name + "..."), &menu);
        a->setObjectName(QStringLiteral("ReportProfileItem"));
        a->setIcon(ReportKindIcon(p.Kind));
        a->setIconVisibleInMenu(true);
        const int32_t id = p.ID;
        // The ID is captured by value because p refers into the list. The folder is asked for at
        // the click, not when the menu opens.
        QObject::connect(a, &QAction::triggered, a, [id, currentFolderId] { MakeReport(id, currentFolderId()); });
        menu.insertAction(first, a);
    }
}

}  // namespace

void InstallReportsMenu(QMenuBar& bar, std::function<int32_t()> currentFolderId) {
    QAction* reports = FindMenuItem(bar, QStringLiteral("Reports1"));
    QMenu* menu = reports ? reports->menu() : nullptr;
    if (!menu) return;
    // With the menu as context, the connection ends when the menu is destroyed.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, currentFolderId] { Refill(*menu, currentFolderId); });
}

}  // namespace nv::ui
