#pragma once
// The main window's menus, built from one table. Every item is a QAction named as its component
// (NewHostList1, Pingtest2, ...); items whose command this program does not offer yet are present and
// disabled. Captions can be replaced from "language.ini".
#include <QString>
#include <functional>
#include <map>
#include <string>

class QMenuBar;
class QMenu;
class QAction;

namespace nv::ui {

// Component name -> command; items without one stay disabled.
using TMenuCommands = std::map<std::string, std::function<void()>>;

// Fills the bar with the main menu. Checkable items: the view toggles.
void BuildMainMenu(QMenuBar& bar, const TMenuCommands& commands);
// The tray icon's menu ("&Show", "&Start/Stop", "Set &Blue Icon", "&Exit").
void BuildTrayMenu(QMenu& menu, const TMenuCommands& commands);
// The folder tree's popup menu: the folder commands, then "Hide this pane" (HideTreePane1).
void BuildTreePopupMenu(QMenu& menu, const TMenuCommands& commands);
// The popup menu of the info pane or the quick log: "Hide this pane" with the given component name.
void BuildPanePopupMenu(QMenu& menu, const char* hideItemName, const TMenuCommands& commands);

// Every item of the bar, through all sub-menus, whose component name has a non-empty value in section
// [MainMenu1] of the file takes that value as caption. A missing or unreadable file changes nothing.
void ApplyLanguageFile(QMenuBar& bar, const std::string& fileName);

// The name of the "new test" item of a method (0..37): "Pingtest2", "TCPtest2", ...
std::string NewTestItemName(int method);

// The action of that component name in the bar, or none.
QAction* FindMenuItem(const QMenuBar& bar, const QString& name);

}  // namespace nv::ui
