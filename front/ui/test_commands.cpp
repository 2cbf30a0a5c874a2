/*
 * Binds menu command names to handlers that act on the selected tests, on the current folder or on
 * every test, and opens the logs. A handler that changes several selected tests copies their ids
 * first, then asks for the operator's rights or for a destination, and only then turns the ids
 * back into tests, because a question can run the event loop and tests may vanish meanwhile. The
 * work itself is done by the main form. UpdateMenuStates enables the menu items by the same
 * selection and folder conditions that the handlers check again when clicked.
 */
#include "front/ui/test_commands.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <cerrno>

#include "core/base/prompt.h"
#include "core/base/system_helpers.h"
#include "core/lists/user_list.h"
#include "core/model/custom_test.h"
#include "core/model/folders_list.h"
#include "core/model/test_list.h"
#include "core/settings/settings.h"
#include "engine/logging/logging.h"
#include "front/main_form/main_form.h"
#include "front/quillet_handover.h"
#include "front/tool_host.h"
#include "front/main_form/log_opening.h"
#include "core/base/product_basics.h"
#include "front/ui/folders_dlg.h"
#include "front/ui/main_window.h"
#include "front/ui/main_window_commands.h"
#include "front/ui/test_list_model.h"

namespace nv::ui {
namespace {

// Operator rights of these commands.
constexpr uint16_t kRightAdd = 1, kRightDisable = 8, kRightReset = 16;

// Whether the acting operator holds the rights (the access question may be asked); a temporary login
// serves one command.
bool Allowed(uint16_t rights) {
    if (!CheckUserRights(rights, true)) return false;
    // Cleared as soon as the check has passed, so the next command is checked without the
    // temporary login. A handler therefore calls this once, after its cheap checks and before its
    // work.
    TempUserID = -1;
    return true;
}

// Read at each call, so a command follows the setting of the moment, the same one by which the
// list decides whether to show subfolder rows.
bool ShowSubfolders() { return Settings()->Interface.ShowSubfolders; }

}  // namespace

// Most of the lambdas hold this object's address, so it must outlive the table.
void TTestCommands::AddCommands(TMenuCommands& c) {
    c["Copy1"] = [this] { Copy1Click(); };
    c["DisableTest1"] = [this] { Disablehost1Click(); };
    c["EnableTest1"] = [this] { Enablehost1Click(); };
    c["Disablethisfolder1"] = [this] { Disablethisfolder1Click(); };
    c["Enablethisfolder1"] = [this] { Enablethisfolder1Click(); };
    c["Refresh1"] = [this] { Refreshthishost1Click(); };
    c["Refreshthisfolder1"] = [this] { Refreshthisfolder1Click(); };
    c["Refreshthisfolder2"] = [this] { Refreshthisfolder2Click(); };
    c["Refreshcurrentfolderandsubfolders1"] = [this] { Refreshcurrentfolderandsubfolders1Click(); };
    c["RefreshAllTests1"] = [this] { RefreshAllTestsClick(); };
    c["Reset1"] = [this] { ResetHostClick(); };
    c["ResetFolder1"] = [this] { ResetFolder1Click(); };
    c["ResetSubfolders1"] = [this] { ResetSubfoldersClick(); };
    c["ResetAll1"] = [this] { ResetAllClick(); };
    // Two names share one handler: the main menu's item is OpenURL1, the popup's is RelatedURL1.
    c["RelatedURL1"] = c["OpenURL1"] = [this] { RelatedURL1Click(); };
    c["ShowStatistics1"] = [this] { Statistics1Click(); };
    c["Logfile1"] = [] { OpenInQuillet(CommonLogName(), "", ""); };
    c["Viewlog1"] = [this] { OpenLog(CommonLogName(), Settings()->Norvan.LogFormat); };
    // The file name is read at the click, so a changed setting counts at once. The kind comes from
    // the name here, while the common log takes it from LogFormat.
    c["Systemlog1"] = [this] {
        const std::string name = Settings()->Logging.SysLogFileName;
        OpenLog(name, LogKindOfFile(name));
    };
    c["Viewprivatelog1"] = [this] { Viewprivatelog1Click(); };
}

// With several tests selected, only the first one's log is opened.
void TTestCommands::Viewprivatelog1Click() {
    const std::vector<TCustomTest*> tests = window_.SelectedTests();
    if (tests.empty() || !tests.front()->UsePrivateLog || tests.front()->PrivateLog.empty()) return;
    const std::string name = tests.front()->PrivateLog;
    // The kind is found from the name as configured, with its date pattern still in it; only the
    // name to open is expanded.
    OpenLog(ExpandDateMacro(name), PrivateLogKind(name));
}

void TTestCommands::OpenLog(const std::string& fileName, int kind) {
    // Other results need nothing more here; BuiltInViewer means the caller has to show the window
    // itself.
    if (OpenLogFile(fileName, kind) == TLogOpen::BuiltInViewer) window_.MoreCommands().ShowLogInViewer(fileName);
}

std::vector<int32_t> TTestCommands::SelectedIds() const {
    std::vector<int32_t> ids;
    for (const TCustomTest* t : window_.SelectedTests()) ids.push_back(t->TestId);
    return ids;
}

// Keeps the order of the ids and drops those no longer found, so the result may be shorter or
// empty. The pointers are for immediate use: call this after the last question, not before it.
std::vector<TCustomTest*> TTestCommands::Resolve(const std::vector<int32_t>& ids) const {
    std::vector<TCustomTest*> out;
    for (int32_t id : ids)
        if (TCustomTest* t = form_.Tests().FindById(id)) out.push_back(t);
    return out;
}

// The current folder id can outlast its folder, so it is looked up rather than compared with a
// special value.
bool TTestCommands::HasFolder() const { return form_.Folders().FindById(form_.FCurrentFolderId) != nullptr; }

void TTestCommands::Copy1Click() {
    const std::vector<int32_t> ids = SelectedIds();
    if (ids.empty()) return CurrentPrompt().ShowMessage("Please, select a test(s)");
    if (!Allowed(kRightAdd)) return;
    const int32_t folder =
        SelectFolderDialog(form_.Folders(), form_.FCurrentFolderId, QStringLiteral("Select destination folder"), &window_);
    // A negative id means no folder was chosen. The second test covers a folder removed while the
    // dialog was open.
    if (folder < 0 || !form_.Folders().FindById(folder)) return;
    const std::vector<TCustomTest*> tests = Resolve(ids);
    if (!tests.empty()) form_.CopyTests(tests, folder);
}

void TTestCommands::Disablehost1Click() {
    const std::vector<int32_t> ids = SelectedIds();
    if (ids.empty()) return CurrentPrompt().ShowMessage("Please, select a test(s)");
    if (!Allowed(kRightDisable)) return;
    // The ids are resolved here, after the rights check, since that check may have shown a
    // question.
    for (TCustomTest* t : Resolve(ids)) form_.DisableTest(*t);
}

void TTestCommands::Enablehost1Click() {
    const std::vector<int32_t> ids = SelectedIds();
    if (ids.empty()) return CurrentPrompt().ShowMessage("Please, select a test(s)");
    // Enabling needs the same right as disabling; there is no separate one.
    if (!Allowed(kRightDisable)) return;
    for (TCustomTest* t : Resolve(ids)) form_.EnableTest(*t);
}

// Collects only the tests whose state differs from the wanted one: when disabling three shown
// tests of which one is already disabled, two ids are kept. The ids are complete before the first
// change, so rows that move or go during the loop cannot upset the walk over the model.
void TTestCommands::SetDisabledShown(bool disable) {
    if (!Allowed(kRightDisable)) return;
    // Every test row of the list: the current folder and the subfolders shown with it.
    std::vector<int32_t> ids;
    const TTestListModel& model = window_.ListModel();
    for (int r = 0; r < model.rowCount(); ++r)
        if (const TCustomTest* t = model.TestAt(r); t && t->Disabled != disable) ids.push_back(t->TestId);
    for (TCustomTest* t : Resolve(ids)) {
        if (disable)
            form_.DisableTest(*t);
        else
            form_.EnableTest(*t);
    }
}

void TTestCommands::Disablethisfolder1Click() { SetDisabledShown(true); }
void TTestCommands::Enablethisfolder1Click() { SetDisabledShown(false); }

// Like the other refresh commands, this asks for no operator right.
void TTestCommands::Refreshthishost1Click() {
    const std::vector<int32_t> ids = SelectedIds();
    if (ids.empty()) return CurrentPrompt().ShowMessage("Please, select a test");
    // Each question about a disabled test runs the event loop: the next test is looked up after it.
    for (int32_t id : ids)
        if (TCustomTest* t = form_.Tests().FindById(id)) form_.RefreshTest(*t);
}

void TTestCommands::Refreshthisfolder1Click() {
    if (HasFolder()) form_.RefreshFolder(form_.FCurrentFolderId, ShowSubfolders());
}

// Always the folder alone, whatever the subfolder setting says; the next command always includes
// the subfolders.
void TTestCommands::Refreshthisfolder2Click() {
    if (HasFolder()) form_.RefreshFolder(form_.FCurrentFolderId, false);
}

void TTestCommands::Refreshcurrentfolderandsubfolders1Click() {
    if (HasFolder()) form_.RefreshFolder(form_.FCurrentFolderId, true);
}

void TTestCommands::RefreshAllTestsClick() { form_.RefreshAllTests(); }

void TTestCommands::ResetHostClick() {
    const std::vector<int32_t> ids = SelectedIds();
    if (ids.empty()) return CurrentPrompt().ShowMessage("Please, select a test");
    if (!Allowed(kRightReset)) return;
    for (TCustomTest* t : Resolve(ids)) form_.ResetTest(*t);
}

void TTestCommands::ResetFolder1Click() {
    // The folder is checked first, so the operator is not asked for rights when there is nothing
    // to reset.
    if (!HasFolder() || !Allowed(kRightReset)) return;
    form_.ResetFolderStatistics(form_.FCurrentFolderId, false);
}

void TTestCommands::ResetSubfoldersClick() {
    if (!HasFolder() || !Allowed(kRightReset)) return;
    form_.ResetFolderStatistics(form_.FCurrentFolderId, true);
}

void TTestCommands::ResetBtnClick() {
    if (!HasFolder()) return;
    // The question is shown only when ConfirmReset is on, and any answer but Yes ends the command.
    // It comes before the rights check, so a refusal does not use up a temporary login.
    if (Settings()->Misc.ConfirmReset &&
        CurrentPrompt().MessageDlg("Reset statistics for current folder?", TMsgDlgType::mtConfirmation,
                                   mbYes | mbNo) != mrYes)
        return;
    if (!Allowed(kRightReset)) return;
    // The folder may have gone while the question was open.
    if (HasFolder()) form_.ResetFolderStatistics(form_.FCurrentFolderId, ShowSubfolders());
}

void TTestCommands::ResetAllClick() {
    // Needs no current folder, as every test is reset.
    if (Allowed(kRightReset)) form_.ResetAllTests();
}

void TTestCommands::RelatedURL1Click() {
    const std::vector<TCustomTest*> tests = window_.SelectedTests();
    // Only the first selected test counts; without an address nothing happens and no message is
    // shown.
    if (tests.empty() || tests.front()->RelatedURL.empty()) return;
    // The desktop's handler opens addresses and documents alike; it is started without a shell.
    if (!StartProgramArgs({"xdg-open", tests.front()->RelatedURL}, {}, false))
        CurrentPrompt().ShowMessage("Error : " + SystemErrorText(errno));
}

void TTestCommands::Statistics1Click() {
    const std::vector<TCustomTest*> tests = window_.SelectedTests();
    // With no selection the log is handed over without a title and a method. The cast drops the
    // call's result so that a void function can return it.
    if (tests.empty()) return (void)OpenInQuillet(CommonLogName(), "", "");
    OpenInQuillet(CommonLogName(), tests.front()->Title, tests.front()->GetShortMethodText());
}

void TTestCommands::UpdateMenuStates(QMenu* popup) const {
    const std::vector<TCustomTest*> selected = window_.SelectedTests();
    // All states follow the first selected test, even when several are selected. Every use of this
    // pointer below is guarded by "any", directly or through a value derived from it.
    const TCustomTest* first = selected.empty() ? nullptr : selected.front();
    const bool any = first != nullptr;
    const bool folder = HasFolder();
    const auto set = [this](const char* name, bool enabled) {
        // A name not found in the menu bar is skipped silently.
        if (QAction* a = FindMenuItem(*window_.menuBar(), name)) a->setEnabled(enabled);
    };
    // Items without a command (their window is not in this program) stay disabled.
    const auto setIfBuilt = [this](const char* name, bool enabled) {
        // An action without this property reads as false, so it is left as it is.
        if (QAction* a = FindMenuItem(*window_.menuBar(), name); a && a->property("nvHasCommand").toBool())
            a->setEnabled(enabled);
    };
    setIfBuilt("Edit1", any);
    set("Copy1", any);
    set("Delete1", any);
    set("Refresh1", any);
    set("Reset1", any);
    set("DisableTest1", any && !first->Disabled);
    set("EnableTest1", any && first->Disabled);
    // The same three conditions as in Viewprivatelog1Click, so the item is enabled just when a
    // click would open something.
    setIfBuilt("Viewprivatelog1", any && first->UsePrivateLog && !first->PrivateLog.empty());
    const auto s = Settings();
    set("Viewlog1", true);
    // Shown only where a separate system log file is named.
    if (QAction* a = FindMenuItem(*window_.menuBar(), "Systemlog1"))
        a->setVisible(!s->Logging.SysLogSameFile && !s->Logging.SysLogFileName.empty());
    set("OpenURL1", any && !first->RelatedURL.empty());
    const bool toolHost = any && HasToolHost(*first);
    set("Trace2", toolHost);
    set("Telnet2", toolHost);
    // The hand-over to the log analyser needs its program beside this one.
    const bool quillet = QuilletAvailable();
    set("Logfile1", quillet);
    set("ShowStatistics1", any && quillet);
    // These depend on the current folder alone and stay usable with no test selected.
    for (const char* name : {"Disablethisfolder1", "Enablethisfolder1", "Refreshthisfolder1", "Refreshthisfolder2",
                             "Refreshcurrentfolderandsubfolders1", "ResetFolder1", "ResetSubfolders1"})
        set(name, folder);
    // The popup is optional: with null, only the menu bar is updated.
    if (!popup) return;
    for (QAction* a : popup->actions()) {
        // Needs no selection, unlike ShowStatistics1 in the menu bar, because the handler can open
        // the whole log.
        if (a->objectName() == "Statistics1") a->setEnabled(quillet);
        if (a->objectName() == "Trace2" || a->objectName() == "Telnet2") {
            a->setVisible(toolHost);
            a->setEnabled(toolHost);
        }
        if (a->objectName() != "RelatedURL1") continue;
        // When no address is to be shown the item is hidden and keeps its last caption.
        const bool shown = any && !first->RelatedURL.empty();
        a->setVisible(shown);
        a->setEnabled(shown);
        // An ampersand in the address is shown, not taken as a mnemonic.
        if (shown) a->setText(QString::fromStdString(first->RelatedURL).replace('&', "&&"));
    }
}

}  // namespace nv::ui
