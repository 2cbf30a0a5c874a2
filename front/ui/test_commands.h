#pragma once
// The main window's commands on tests and on the shown folder: copy, disable and enable (the selection
// or every test row shown), refresh and reset (the selection, the current folder alone or with its
// subfolders, every test), the related URL, and the states of the Test menu's and the list popup's items.
// The commands hold test ids across the questions and windows they show, so a test removed meanwhile
// (by the remote control, a script or an action) is skipped.
#include <QString>
#include <cstdint>
#include <vector>

#include "front/ui/main_menu.h"

class QAction;
class QMenu;

namespace nv {
class TCustomTest;
class TMainForm;
}  // namespace nv

namespace nv::ui {

class TMainWindow;

class TTestCommands {
public:
    TTestCommands(TMainWindow& window, TMainForm& form) : window_(window), form_(form) {}

    // Puts the commands into the main menu's table.
    void AddCommands(TMenuCommands& c);

    void Copy1Click();
    void Disablehost1Click();
    void Enablehost1Click();
    void Disablethisfolder1Click();
    void Enablethisfolder1Click();
    void Refreshthishost1Click();
    // The Refresh tool button does the same: the current folder, with subfolders when they are shown.
    void Refreshthisfolder1Click();
    void Refreshthisfolder2Click();
    void Refreshcurrentfolderandsubfolders1Click();
    void RefreshAllTestsClick();
    void ResetHostClick();
    void ResetFolder1Click();
    void ResetSubfoldersClick();
    // The Reset tool button: asks first when [Misc] ConfirmReset is on.
    void ResetBtnClick();
    void ResetAllClick();
    void RelatedURL1Click();
    // The common log, with the selected test when there is one, to the log analyser.
    void Statistics1Click();
    // The selected test's private log (today's file when its name holds a date pattern).
    void Viewprivatelog1Click();
    // Opens a log by its kind's viewer mode; the built-in viewer is this program's log viewer window.
    void OpenLog(const std::string& fileName, int kind);

    // The items that depend on the selection, in the Test menu and in the popup (which shows the
    // related URL item only for a test that has one, captioned with it).
    void UpdateMenuStates(QMenu* popup) const;

private:
    std::vector<int32_t> SelectedIds() const;
    // The tests of the ids that are still in the list.
    std::vector<TCustomTest*> Resolve(const std::vector<int32_t>& ids) const;
    bool HasFolder() const;
    void SetDisabledShown(bool disable);

    TMainWindow& window_;
    TMainForm& form_;
};

}  // namespace nv::ui
