/*
 * Builds the menu bar and the popup menus from tables of names, captions and shortcuts. Fill walks
 * a table, calling itself for submenus, and MakeAction ties each plain item to the command stored
 * under the same name, or disables it when there is none. The name also becomes the action's
 * object name, by which ApplyLanguageFile replaces captions and FindMenuItem looks items up, so
 * both need a bar that has already been built.
 */
#include "front/ui/main_menu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <cctype>
#include <filesystem>
#include <vector>

#include "core/base/ini_file.h"
#include "core/base/product_basics.h"
#include "platform/app_exceptions.h"

namespace nv::ui {

// Keeps only the letters and digits of the method's name and adds a fixed ending: "A-B 1" would
// give "AB1test2". An index outside the table, a negative one included, throws from at().
std::string NewTestItemName(int method) {
    std::string n;
    for (const char* p = TestMethodNames.at(static_cast<size_t>(method)); *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) n += *p;
    return n + "test2";
}

namespace {

// One row of a menu table. The texts are plain pointers that the row doesn't own, so they must
// live as long as the table does. A row with Items becomes a submenu, and its Shortcut and
// Checkable are then not used.
struct TItem {
    const char* Name;  // "-" for a separator
    const char* Caption;
    std::vector<TItem> Items = {};
    const char* Shortcut = nullptr;
    bool Checkable = false;
};

// One "new test" item per method, named after the method ("Pingtest2").
std::vector<TItem> NewTestItems() {
    // Static because the items hold pointers into these strings and the main table keeps such
    // items until the program ends.
    static std::vector<std::string> names, captions;
    if (names.empty())
        for (size_t i = 0; i < TestMethodNames.size(); ++i) {
            names.push_back(NewTestItemName(static_cast<int>(i)));
            captions.push_back(std::string(TestMethodNames[i]) + " test...");
        }
    std::vector<TItem> items;
    // The pointers are taken only after both vectors are complete: a vector that grows may move
    // its strings, and pointers taken earlier would then be left dangling.
    for (size_t i = 0; i < names.size(); ++i) items.push_back({names[i].c_str(), captions[i].c_str()});
    return items;
}

// Built at the first call and shared from then on. The names link an item to its command, its
// translation and its lookup, so renaming one here breaks all three unless the other sides follow.
// The order of the rows is the order on the screen.
const std::vector<TItem>& MainMenuTable() {
    static const std::vector<TItem> table = {
        {"File1", "&File",
         {{"NewHostList1", "&New TestList", {}, "Ctrl+N"},
          {"LoadHostList1", "&Load TestList...", {}, "Ctrl+O"},
          {"RecentList1", "Recent list"},
          {"AppendHostList1", "&Append from NVL file..."},
          {"Save1", "&Save", {}, "Ctrl+S"},
          {"Saveas2", "Save &as.."},
          {"-", ""},
          {"Importfromtxtfile1", "&Import from Text file..."},
          {"ImportfromLintora1", "Import from Lintora..."},
          {"Export1", "&Export",
           {{"Exportalltests1", "Export all tests"},
            {"Exportcurrentfolderandsubfolders1", "Export current folder and subfolders"},
            {"Exportcurrentfolderonly1", "Export current folder only"},
            {"Exportselectedtests1", "Export selected test(s)"}}},
          {"-", ""},
          {"Executescript1", "E&xecute script..."},
          {"StartNVLManager1", "Start NVL Manager"},
          {"Print1", "&Print...", {}, "Ctrl+P"},
          {"-", ""},
          {"Exit1", "&Exit"}}},
        {"View1", "&View",
         {{"FoldersTree1", "Folders &Tree", {}, nullptr, true},
          {"FolderLine1", "Folder &Line", {}, nullptr, true},
          {"InfoPane1", "&Info pane", {}, nullptr, true},
          {"QuickLog1", "&Quick log", {}, nullptr, true},
          {"StatusBar2", "&Status bar", {}, nullptr, true},
          {"-", ""},
          {"Find1", "&Find...", {}, "Ctrl+F"},
          {"Searchagain1", "Search &again", {}, "F3"},
          {"-", ""},
          {"Viewlog1", "Log &viewer"},
          {"Systemlog1", "System log"},
          {"Viewprivatelog1", "View private log"},
          {"Logfile1", "&Quillet"},
          {"Dependants1", "&Dependants..."}}},
        {"Monitoring1", "&Monitoring",
         {{"StartMonitoring1", "&Start monitoring"},
          {"StopMonitoring1", "S&top monitoring"},
          {"-", ""},
          {"EnableAlerts1", "&Enable alerts"},
          {"DisableAlerts1", "&Disable alerts"},
          {"Pausemonitoring1", "&Pause..."}}},
        {"Test1", "&Test",
         {{"New1", "&New", NewTestItems()},
          {"Edit1", "&Edit..."},
          {"Copy1", "&Copy..."},
          {"Delete1", "&Delete", {}, "Del"},
          {"-", ""},
          {"DisableTest1", "D&isable"},
          {"EnableTest1", "E&nable"},
          {"Disablethisfolder1", "Disable this folder"},
          {"Enablethisfolder1", "Enable this folder"},
          {"-", ""},
          {"Refresh1", "&Refresh", {}, "Space"},
          {"Refreshthisfolder1", "Refresh this folder"},
          {"Refreshthisfolder2", "Refresh current folder only"},
          {"Refreshcurrentfolderandsubfolders1", "Refresh current folder and subfolders"},
          {"RefreshAllTests1", "Refresh all tests"},
          {"-", ""},
          {"Reset1", "Reset &statistics"},
          {"ResetFolder1", "Reset current folder only"},
          {"ResetSubfolders1", "Reset current folder and subfolders"},
          {"ResetAll1", "Reset all tests"},
          {"-", ""},
          {"ShowStatistics1", "Show statistics..."},
          {"-", ""},
          {"Trace2", "&Trace"},
          {"Telnet2", "T&elnet"},
          {"OpenURL1", "Open related &URL"}}},
        {"Folder1", "F&older",
         {{"NewFolder1", "&New folder..."},
          {"NewSubfolder1", "New &subfolder..."},
          {"RenameFolder1", "&Rename..."},
          {"RemoveFolder1", "&Delete"},
          {"-", ""},
          {"FolderProperties1", "&Properties..."},
          {"Resort1", "Resort &alphabetically"}}},
        {"Reports1", "&Reports",
         {{"-", ""}, {"ReportManager1", "Report manager..."}, {"AutoGenerate1", "Autogenerate options..."}}},
        {"Tools1", "T&ools",
         {{"LocalInfo1", "&Local Info"},
          {"Trace1", "&Trace"},
          {"Telnet1", "T&elnet"},
          {"IPMonitor1", "&IP Monitor"},
          {"RSIStatus1", "&RCI Status"}}},
        {"Options2", "O&ptions",
         {{"Options1", "&Options..."},
          {"-", ""},
          {"Schedules1", "&Schedules..."},
          {"Actionsprofiles1", "&Action profiles..."},
          {"Colorschemes1", "&Color schemes..."},
          {"Mailprofiles1", "&Mail profiles..."},
          {"Reportprofiles1", "&Report profiles..."},
          {"Popupmenuprofiles1", "Custom menu &profiles..."},
          {"Globalmacrovariables1", "&Global macro variables..."},
          {"-", ""},
          {"Operators1", "O&perators..."},
          {"Loginas1", "&Login as..."}}},
        {"Help1", "&Help",
         {{"Help2", "&Help", {}, "F1"},
          {"HomePage1", "Home &Page"},
          {"WWWForum1", "&WWW Forum"},
          {"Support1", "&Support"},
          {"-", ""},
          {"About1", "&About..."}}},
    };
    return table;
}

QAction* MakeAction(QObject* parent, const TItem& item, const TMenuCommands& commands) {
    auto* a = new QAction(QString::fromUtf8(item.Caption), parent);
    a->setObjectName(item.Name);
    if (item.Shortcut) a->setShortcut(QKeySequence(QString::fromLatin1(item.Shortcut)));
    a->setCheckable(item.Checkable);
    const auto it = commands.find(item.Name);
    // A name that is in the map with an empty function counts the same as a name that isn't there:
    // the item stays visible but greyed.
    if (it == commands.end() || !it->second) {
        a->setEnabled(false);
    } else {
        // The window's state handlers enable and disable only items whose command is there.
        a->setProperty("nvHasCommand", true);
        // Copied into the handler, so the action doesn't depend on the caller's map after the menu
        // is built.
        auto fn = it->second;
        // A command that fails says so through the program's exception handler here, before the failure
        // could unwind through the menu that is still closing.
        QObject::connect(a, &QAction::triggered, a, [fn] { RunGuarded(fn); });
    }
    return a;
}

// Adds the rows to the menu in table order. Each one becomes a separator, a submenu filled by a
// further call, or a plain action owned by the menu.
void Fill(QMenu& menu, const std::vector<TItem>& items, const TMenuCommands& commands) {
    for (const TItem& item : items) {
        if (std::string(item.Name) == "-") {
            menu.addSeparator();
        } else if (!item.Items.empty()) {
            QMenu* sub = menu.addMenu(QString::fromUtf8(item.Caption));
            sub->setObjectName(QString(item.Name) + "Menu");
            // The action that opens a submenu carries the table's name and the menu itself gets
            // the "Menu" ending. For "Export1" the lookups therefore find the action, whose text
            // is the visible caption, and not the menu "Export1Menu".
            sub->menuAction()->setObjectName(item.Name);
            Fill(*sub, item.Items, commands);
        } else {
            menu.addAction(MakeAction(&menu, item, commands));
        }
    }
}

// Lists a menu tree depth first, each item ahead of its own submenu: File1, NewHostList1,
// LoadHostList1 and so on. Separators are left out because they have neither a name nor a caption
// to work with.
void CollectActions(const QList<QAction*>& actions, std::vector<QAction*>& out) {
    for (QAction* a : actions) {
        if (a->isSeparator()) continue;
        out.push_back(a);
        if (QMenu* m = a->menu()) CollectActions(m->actions(), out);
    }
}

std::vector<QAction*> AllItems(const QMenuBar& bar) {
    std::vector<QAction*> out;
    CollectActions(bar.actions(), out);
    return out;
}

}  // namespace

// The top level is handled here because Fill takes a QMenu and the bar isn't one. Menus are added
// to whatever the bar already holds, so a second call would show them twice.
void BuildMainMenu(QMenuBar& bar, const TMenuCommands& commands) {
    for (const TItem& top : MainMenuTable()) {
        QMenu* menu = bar.addMenu(QString::fromUtf8(top.Caption));
        menu->setObjectName(QString(top.Name) + "Menu");
        menu->menuAction()->setObjectName(top.Name);
        Fill(*menu, top.Items, commands);
    }
}

// These items aren't part of the menu bar, so ApplyLanguageFile and FindMenuItem, which search a
// bar, don't reach them.
void BuildTrayMenu(QMenu& menu, const TMenuCommands& commands) {
    Fill(menu,
         {{"Restore1", "&Show"}, {"StartStop1", "&Start/Stop"}, {"SetBlueIcon1", "Set &Blue Icon"}, {"-", ""}, {"Exit2", "&Exit"}},
         commands);
}

// The folder items repeat those of the main Folder menu under names ending in 2, so one command
// map can serve both menus without the keys clashing.
void BuildTreePopupMenu(QMenu& menu, const TMenuCommands& commands) {
    Fill(menu,
         {{"NewFolder2", "New folder"},
          {"NewSubfolder2", "New subfolder..."},
          {"RenameFolder2", "Rename"},
          {"RemoveFolder2", "Delete"},
          {"-", ""},
          {"FolderProperties2", "Properties..."},
          {"Resort2", "Resort alphabetically"},
          {"-", ""},
          {"HideTreePane1", "Hide this pane"}},
         commands);
}

// The caller's name for the item is also the key of its command, so each pane can have its own.
// The text is needed only during the call, since the action keeps a copy.
void BuildPanePopupMenu(QMenu& menu, const char* hideItemName, const TMenuCommands& commands) {
    Fill(menu, {{hideItemName, "Hide this pane"}}, commands);
}

void ApplyLanguageFile(QMenuBar& bar, const std::string& fileName) {
    try {
        // Having no language file is a normal case and leaves the captions alone. The check itself
        // can throw on a path that can't be examined, which is why it stands inside the try.
        if (!std::filesystem::exists(fileName)) return;
        const TIniFile ini(fileName);
        for (QAction* a : AllItems(bar)) {
            // The keys of the section are the items' object names: a line for File1 renames the
            // File menu. A missing or empty value keeps the built-in caption, so a partial
            // translation works.
            const std::string value = ini.ReadString("MainMenu1", a->objectName().toStdString(), "");
            if (!value.empty()) a->setText(QString::fromStdString(value));
        }
    } catch (const std::exception&) {
        // A language file that cannot be read leaves the built-in captions.
    }
}

// Compares the whole name, case included, and returns the first match in menu order, or null when
// there is none. Each call walks the entire bar again, so items added later are found too.
QAction* FindMenuItem(const QMenuBar& bar, const QString& name) {
    for (QAction* a : AllItems(bar))
        if (a->objectName() == name) return a;
    return nullptr;
}

}  // namespace nv::ui
