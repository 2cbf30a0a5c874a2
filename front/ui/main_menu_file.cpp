/*
 * Links the File menu's items to the main form in two steps. AddFileMenuCommands fills the command
 * map from which the bar is built; TFileMenu then looks items up by name in the finished bar, so
 * it has to be created after the bar. From then on, each opening of the File or Export menu
 * recomputes its entries or states from the form and the current selection.
 */
#include "front/ui/main_menu_file.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "core/settings/recent_list.h"
#include "front/main_form/file_commands.h"
#include "front/main_form/import_messages.h"
#include "front/main_form/main_form.h"
#include "front/ui/diags_form.h"

namespace nv::ui {
namespace {

// A vector of plain pointers does not convert to one of const pointers, so the pointers are copied
// one by one; the tests themselves are not.
std::vector<const TCustomTest*> Const(const std::vector<TCustomTest*>& tests) {
    return {tests.begin(), tests.end()};
}

}  // namespace

// The commands keep the form's address and their own copy of the selection callback, so the form
// must outlive them.
void AddFileMenuCommands(TMenuCommands& c, TMainForm& form, const TSelectedTests& selected) {
    TMainForm* f = &form;
    c["NewHostList1"] = [f] { NewHostList1Click(*f); };
    c["LoadHostList1"] = [f] { LoadHostList1Click(*f); };
    c["AppendHostList1"] = [f] { AppendHostList1Click(*f); };
    c["Save1"] = [f] { Save1Click(*f); };
    c["Saveas2"] = [f] { Saveas2Click(*f); };
    c["Importfromtxtfile1"] = [f] { Importfromtxtfile1Click(*f); };
    c["ImportfromLintora1"] = [f] { ImportfromLintora1Click(*f); };
    c["Executescript1"] = [f, selected] {
        // The selection is read at the click, not when the map is filled. The script gets the
        // first selected test, or null when none is selected.
        const std::vector<TCustomTest*> tests = selected();
        Executescript1Click(*f, tests.empty() ? nullptr : tests.front());
    };
    c["Exportalltests1"] = [f] { Exportalltests1Click(*f); };
    c["Exportcurrentfolderandsubfolders1"] = [f] { Exportcurrentfolderandsubfolders1Click(*f); };
    c["Exportcurrentfolderonly1"] = [f] { Exportcurrentfolderonly1Click(*f); };
    c["Exportselectedtests1"] = [f, selected] { Exportselectedtests1Click(*f, Const(selected())); };
}

TFileMenu::TFileMenu(QMenuBar& bar, TMainForm& form, TSelectedTests selected, QWidget* window)
    : QObject(window), bar_(bar), form_(form), selected_(std::move(selected)),
      sink_(std::make_unique<TImportWindowSink>(window)) {
    setObjectName("FileMenuBinding");
    if (QAction* recent = FindMenuItem(bar_, "RecentList1")) {
        auto* menu = new QMenu(window);
        menu->setObjectName("RecentList1Menu");
        recent->setMenu(menu);
        // The item has no command in the map and would otherwise stay disabled, its sub-menu out
        // of reach.
        recent->setEnabled(true);
    }
    if (QAction* file = FindMenuItem(bar_, "File1"); file && file->menu())
        connect(file->menu(), &QMenu::aboutToShow, this, [this] { File1Click(); });
    if (QAction* exp = FindMenuItem(bar_, "Export1"); exp && exp->menu())
        connect(exp->menu(), &QMenu::aboutToShow, this, [this] { Export1Click(); });
    SetImportMessageSink(sink_.get());
    // Both run once here so that the items are right before a menu is first opened.
    File1Click();
    Export1Click();
}

TFileMenu::~TFileMenu() {
    // Withdraws the sink before its owner frees it, but leaves alone another one installed since.
    if (ImportMessageSink() == sink_.get()) SetImportMessageSink(nullptr);
}

void TFileMenu::File1Click() {
    QAction* recent = FindMenuItem(bar_, "RecentList1");
    if (!recent || !recent->menu()) return;
    QMenu* menu = recent->menu();
    // Clearing deletes the old entries with their connections, so reopening does not pile them up.
    menu->clear();
    if (!form_.FRecentList) {
        recent->setVisible(false);
        return;
    }
    recent->setVisible(RecentListVisible(*form_.FRecentList, form_.FListFileName));
    for (const TRecentMenuItem& item : RecentListItems(*form_.FRecentList, form_.FListFileName)) {
        QAction* a = menu->addAction(QString::fromStdString(item.Caption));
        a->setObjectName(QString("RecentItem%1").arg(item.Tag));
        a->setData(item.Tag);
        // Captured by value, as the item is gone when the entry is clicked.
        const int tag = item.Tag;
        connect(a, &QAction::triggered, this, [this, tag] { RecentListItemClick(form_, tag); });
    }
}

void TFileMenu::Export1Click() {
    // An empty callback counts as no selection; three selected tests pass 3.
    const TExportMenuStates s = ExportMenuStates(form_, static_cast<int>(selected_ ? selected_().size() : 0));
    const auto enable = [this](const char* name, bool on) {
        if (QAction* a = FindMenuItem(bar_, name)) a->setEnabled(on);
    };
    enable("Exportalltests1", s.AllTests);
    enable("Exportselectedtests1", s.SelectedTests);
    enable("Exportcurrentfolderandsubfolders1", s.FolderExports);
    enable("Exportcurrentfolderonly1", s.FolderExports);
}

}  // namespace nv::ui
