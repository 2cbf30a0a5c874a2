// The panes' popup menus: the folder tree's offers the folder commands of the Folder menu, and each of
// the tree, the info pane and the quick log has "Hide this pane", which hides it as the View menu does.
#include <QAbstractScrollArea>
#include <QAction>
#include <QMenu>
#include <QStackedWidget>
#include <QToolButton>

#include "front/ui/folder_tree_view.h"
#include "front/ui/info_pane.h"
#include "front/ui/main_menu.h"
#include "front/ui/main_window.h"
#include "front/ui/quick_log_view.h"

namespace nv::ui {

namespace {

// Shows the menu at the point of a right click on the pane (a scroll area reports it in its viewport).
void PopupOn(QWidget* pane, QMenu* menu) {
    pane->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(pane, &QWidget::customContextMenuRequested, menu, [pane, menu](const QPoint& at) {
        auto* area = qobject_cast<QAbstractScrollArea*>(pane);
        menu->popup((area ? area->viewport() : pane)->mapToGlobal(at));
    });
}

}  // namespace

void TMainWindow::InstallPanePopups(const TMenuCommands& commands) {
    TMenuCommands c;
    // The tree's folder items do what the Folder menu's items do.
    for (const std::string name : {"NewFolder", "NewSubfolder", "RenameFolder", "RemoveFolder", "FolderProperties", "Resort"}) {
        const auto it = commands.find(name + "1");
        if (it != commands.end()) c[name + "2"] = it->second;
    }
    const auto command = [&commands](const char* name) {
        const auto it = commands.find(name);
        return it == commands.end() ? std::function<void()>() : it->second;
    };
    // Each pane is shown when its popup opens; its View item's toggle hides it (and keeps the menu checks).
    c["HideTreePane1"] = [this, toggle = command("FoldersTree1")] {
        if (toggle && !treePane_->isHidden()) toggle();
    };
    c["HideInfoPane1"] = [this, toggle = command("InfoPane1")] {
        if (toggle && !bottom_->isHidden() && bottom_->currentWidget() == info_) toggle();
    };
    c["HideQuickLog1"] = [this, toggle = command("QuickLog1")] {
        if (toggle && !bottom_->isHidden() && bottom_->currentWidget() == quickLog_) toggle();
    };

    auto* treeMenu = new QMenu(this);
    treeMenu->setObjectName("FoldersTreePopup");
    BuildTreePopupMenu(*treeMenu, c);
    // "New folder" makes a sibling: not beside the root, as the tool button says.
    connect(treeMenu, &QMenu::aboutToShow, this, [this, treeMenu] {
        for (QAction* a : treeMenu->actions())
            if (a->objectName() == "NewFolder2") a->setEnabled(newFolderBtn_->isEnabled());
    });
    PopupOn(tree_, treeMenu);

    auto* infoMenu = new QMenu(this);
    infoMenu->setObjectName("InfoPanePopup");
    BuildPanePopupMenu(*infoMenu, "HideInfoPane1", c);
    PopupOn(info_, infoMenu);

    auto* quickLogMenu = new QMenu(this);
    quickLogMenu->setObjectName("QuickLogPopup");
    BuildPanePopupMenu(*quickLogMenu, "HideQuickLog1", c);
    PopupOn(quickLog_, quickLogMenu);
}

}  // namespace nv::ui
