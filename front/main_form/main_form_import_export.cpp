// The controller's text import and export of tests and the host-list import of the older product.
#include <exception>
#include <vector>

#include "core/settings/settings_helpers.h"
#include "core/base/exceptions.h"
#include "core/base/prompt.h"
#include "core/files/test_text_export.h"
#include "core/files/test_text_import.h"
#include "core/lists/user_list.h"
#include "core/model/custom_test.h"
#include "core/model/folders_list.h"
#include "core/model/test_list.h"
#include "front/main_form/host_list_import.h"
#include "front/main_form/import_checks.h"
#include "front/main_form/import_messages.h"
#include "front/main_form/main_form.h"

namespace nv {
namespace {

constexpr TUserRights kRightConfigureTests = 2;

// Switches the list's added-test event off for a bulk change and back on at the end, also after an
// exception.
class AddEventOff {
public:
    // The handler is moved into saved_ first. Moving it out does not by itself promise an empty
    // handler, so the event is then set to null explicitly.
    explicit AddEventOff(TTestList& tests) : tests_(tests), saved_(std::move(tests.OnAddTest)) {
        tests_.OnAddTest = nullptr;
    }
    ~AddEventOff() { tests_.OnAddTest = std::move(saved_); }

private:
    // Held by reference, so the list must outlive this object, whose destructor writes the handler
    // back.
    TTestList& tests_;
    TTestList::TTestEvent saved_;
};

}  // namespace

// Reads the file into a temporary list, checks that list against the live one and then moves its
// tests over. Returns the number moved. An exception reaches the caller after the import window
// has been told that the import is finished.
int TMainForm::ImportFromText(const std::string& fileName, int32_t folderId, bool writeLog, bool skipDuplicates,
                              bool scriptMode) {
    // With a window, errors and plain messages both go to it. In script mode plain messages are
    // dropped, and errors reach the log when writeLog is set.
    const TImportMessageEvent onMessage = [this, scriptMode, writeLog](const std::string& text, bool isError) {
        if (!scriptMode)
            TResModule1::ImportMsgFunction(text, isError);
        else if (isError && writeLog)
            WriteLog("ImportError: " + text);
    };
    AddEventOff eventOff(tests_);
    TTestList imported;
    // Seeded from the live list before the file is read, because the tests read will join that
    // list.
    imported.LastId = ImportLastId(tests_);
    int added = 0;
    try {
        const int32_t errors = ImportTestsFromFile(fileName, imported, tests_, onMessage, folders_);
        int warnings = 0;
        if (imported.Count() > 0) {
            // Runs while the two lists are still separate. The tests to move are collected
            // afterwards, so the count returned reflects what the check left in the temporary
            // list.
            CheckDuplicateTestNames(tests_, imported, warnings, scriptMode, skipDuplicates, writeLog);
            std::vector<TCustomTest*> moved;
            for (int i = 0; i < imported.Count(); ++i) moved.push_back(imported.GetTest(i));
            // Clear(false) empties the temporary list without deleting its tests. The pointers
            // collected above stay valid, and the loop below hands each one to the live list as
            // its owner.
            imported.Clear(false);
            for (TCustomTest* t : moved) {
                // A FolderId of -1 means the test came without a folder and goes into the
                // caller's. Tests that already have a folder keep it.
                if (t->FolderId == -1) t->FolderId = folderId;
                tests_.AddImported(std::unique_ptr<TCustomTest>(t));
            }
            added = static_cast<int>(moved.size());
            NotifyListReplaced();
            SetModified(true);
        }
        // The summary is given even when no test was read. In that case the count is 0 and the
        // list was not marked modified.
        if (!scriptMode) {
            TResModule1::ImportMsgFunction("Done\r\n tasks imported: " + std::to_string(added) + "\r\n" +
                                               " errors: " + std::to_string(errors) + "\r\n" +
                                               " warnings: " + std::to_string(warnings) + "\r\n",
                                           false);
            TResModule1::ImportFinished();
        } else if (writeLog) {
            WriteLog("Import done (tasks imported: " + std::to_string(added) + ",  errors: " + std::to_string(errors) +
                     ",  warnings: " + std::to_string(warnings));
        }
    } catch (...) {
        // What was moved over stays; the window must be closable again.
        if (!scriptMode) TResModule1::ImportFinished();
        throw;
    }
    return added;
}

// Returns false when the right is missing, the dialog is cancelled or the writing fails. Only the
// last of these shows a message from here.
bool TMainForm::ExportTests(int32_t folderId, bool withSubfolders, const std::string& modeName, bool selectedOnly,
                            const std::vector<const TCustomTest*>& selected) {
    if (!CheckUserRights(kRightConfigureTests, true)) return false;
    TempUserID = -1;
    // The flags give the starting mode, and selectedOnly wins over withSubfolders.
    TExportMode mode = selectedOnly ? TExportMode::SelectedTests
                                    : (withSubfolders ? TExportMode::CurrentFolderAndSubfolders
                                                      : TExportMode::CurrentFolderOnly);
    // A modeName that matches a known mode overrides the flags; one that matches none leaves their
    // choice. For example, with selectedOnly set and the name of AllTests given, all tests are
    // exported.
    for (TExportMode m : {TExportMode::AllTests, TExportMode::CurrentFolderAndSubfolders,
                          TExportMode::CurrentFolderOnly, TExportMode::SelectedTests})
        if (modeName == ExportModeName(m)) mode = m;
    SaveDialogRequest request;
    request.filter = "Text files|*.txt|All files|*.*";
    request.defaultExt = "txt";
    request.overwritePrompt = true;
    request.pathMustExist = true;
    request.noReadOnly = true;
    request.initialDir = ProgramFolder();
    std::string fileName;
    if (!CurrentPrompt().SaveDialog(request, fileName) || fileName.empty()) return false;
    try {
        ExportTestsToFile(fileName, mode, tests_, folders_, folderId, selected, FListFileName);
    } catch (const std::exception& e) {
        CurrentPrompt().MessageDlg(e.what(), TMsgDlgType::mtError, mbOK);
        return false;
    }
    return true;
}

// The tests are read straight into the live list, so the result is the difference in its count: 40
// tests before and 45 after give 5.
int TMainForm::ImportFromLintora(const std::string& fileName, int32_t folderId) {
    const int before = tests_.Count();
    std::string error;
    try {
        ReadLintoraHostList(fileName, tests_, folderId);
    } catch (const EInOutError&) {
        CurrentPrompt().ShowMessage("Error: Cannot open file \"" + fileName + "\" !");
        return 0;
    } catch (const std::exception& e) {
        // The text is kept rather than shown at once, because the tests already added must first
        // be counted and announced to the views.
        error = e.what();
    }
    const int added = tests_.Count() - before;
    // Tests read before a bad line stay in the list, so the list is changed either way: unsaved, they
    // would be lost without the save question at close.
    if (added > 0 || error.empty()) {
        NotifyListReplaced();
        SetModified(true);
    }
    // An import that broke off still returns its partial count: a failure after 5 tests shows the
    // error and returns 5.
    if (!error.empty()) {
        CurrentPrompt().MessageDlg(error, TMsgDlgType::mtError, mbOK);
        return added;
    }
    CurrentPrompt().ShowMessage("Imported " + std::to_string(added) + " tests\r\r" +
                                "In Norvane, more test properties are available than in Lintora. Use the Test "
                                "Properties dialog to re-configure your tests");
    return added;
}

}  // namespace nv
