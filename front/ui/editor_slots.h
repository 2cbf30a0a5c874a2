#pragma once
// The entry points of the editors. The editors live in the dialogs library, which sits above the
// windows of front/ui, so the windows reach them only through this one table: the program fills it at
// start-up (dialogs' InstallEditorSlots, called by the program's main file) before the main window is
// built. A menu item or button whose slot is empty stays visible and disabled.
//
// Each slot has the signature of its entry point: the editor checks the operator's right itself,
// keeps and puts back TempUserID, and returns -1 (or false) when refused. A new editor adds its slot
// here, one filler line in InstallEditorSlots and, when a window opens it, the item's command.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace nv {
class TCustomTest;
class TFoldersList;
class TTestList;
class TUDVList;
}

namespace nv::ui {

// What the test properties dialog works on: the lists (the caller's own, or the program's), whether the
// monitoring cycle runs, and for an edit the neighbours of the edited test in the caller's view (which
// selects them as well; nullptr when there is none; unset: no previous / next buttons).
struct TTestDialogTargets {
    TTestList* Tests = nullptr;
    TFoldersList* Folders = nullptr;
    std::function<bool()> IsMonitoring;
    std::function<TCustomTest*()> NextTest;
    std::function<TCustomTest*()> PreviousTest;
};

struct TEditorSlots {
    // --- global list editors: OK writes the list file, Cancel reads it back ---
    // Operators (users.lst): the operator to select (-1 the first); the selected operator's id, or -1.
    std::function<int(int32_t userId)> EditUsers;
    // User-defined variables: true when closed with OK; the caller writes udvmacro.lst.
    std::function<bool(TUDVList& list)> EditUserVariables;
    // Report profiles (RepPList.lst): the profile to select; its id or -1.
    std::function<int(int32_t profileId)> EditReportProfiles;
    // Mail templates (MailList.lst): the template to select; its id or -1.
    std::function<int(int32_t templateId)> EditMailTemplates;
    // Colour profiles (Palettes.lst): the palette to select; its id or -1.
    std::function<int(int32_t paletteId)> ShowColorProfiles;
    // Action profiles (actions.lst): by name (empty: the first) and by id; the list index or -1.
    std::function<int(const std::string& profileName)> EditActionProfiles;
    std::function<int(int32_t profileId)> EditActionProfilesById;
    // Schedules (schedule.lst): the list index to select (-1 the first); the selected index or -1.
    std::function<int(int32_t index)> EditSchedules;
    // A new schedule (its name asked after the right was granted), then the editor on it; its list
    // index after OK, else -1.
    std::function<int()> NewSchedule;

    // --- dialogs over settings and folders ---
    // The options dialog on a page (-1 the page shown last); true when closed with OK.
    std::function<bool(int page)> ShowOptions;
    // The options dialog for a program not configured yet (its first page).
    std::function<void()> OpenOptionsFirstRun;
    // The folder properties dialog of a folder of folders (nullptr: the program's folder list); true
    // when closed with OK.
    std::function<bool(int32_t folderId, TFoldersList* folders)> EditFolderProperties;

    // --- editors of tests ---
    // Test properties for new tests in the folder; method -1: the method used last. Returns the method
    // selected at the end (-1 when refused).
    std::function<int(int32_t folderId, int methodIndex, const TTestDialogTargets& targets)> OpenNewTestDialog;
    // Test properties of one test (edited on a copy, applied to the list's test of the same id).
    std::function<void(TCustomTest& test, const TTestDialogTargets& targets)> OpenEditTestDialog;
    // The comment editor: the text to edit; true after OK with the new text in place.
    std::function<bool(std::string& text)> EditComment;
    // The agents chooser: the agent id to select (-1 the monitor itself); the chosen index or -1.
    std::function<int(int32_t agentId)> ShowAgentsChooser;

    // The multi-test editor over the tests of those ids (the view's selection, in its order).
    std::function<void(const std::vector<int32_t>& testIds, const TTestDialogTargets& targets)> EditTestsTogether;

    // The script editor and the other editors of single tests add their slots here as they are built.
};

// The program's table (one per process, filled once at start-up).
TEditorSlots& EditorSlots();

}  // namespace nv::ui
