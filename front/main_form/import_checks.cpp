/*
 * Guards a text import before and after the file is read in. ConfirmImport scans the file, reports
 * why it cannot be imported or asks whether to go on. CheckDuplicateTestNames then works on a list
 * of imported tests and deletes from it those that are not to be added, leaving the existing list
 * untouched. The two share no state.
 */
#include "front/main_form/import_checks.h"

#include <exception>

#include "core/base/prompt.h"
#include "core/files/test_text_import.h"
#include "core/model/custom_test.h"
#include "core/model/folders_list.h"
#include "core/model/test_list.h"
#include "engine/logging/logging.h"
#include "front/main_form/import_messages.h"

namespace nv {

bool ConfirmImport(const std::string& fileName, int32_t currentFolderId, const TFoldersList& folders) {
    std::string error;
    int tests = 0, folderCount = 0;
    Prompt& prompt = CurrentPrompt();
    if (!ScanImportFile(fileName, currentFolderId, folders, error, tests, folderCount)) {
        prompt.MessageDlg("Error: " + error + "\r\nList of tests cannot be imported", TMsgDlgType::mtError, mbOK);
        return false;
    }
    if (tests == 0) {
        prompt.MessageDlg("Error: file does not contain any valid test record.\r\nList of tests cannot be imported",
                          TMsgDlgType::mtError, mbOK);
        return false;
    }
    std::string question;
    // No folders counted means the tests go to the current folder, so its path is shown; a folder
    // id that is not found shows an empty path.
    if (folderCount == 0) {
        const std::string path = folders.FindById(currentFolderId) ? folders.GetFolderPath(currentFolderId) : "";
        question = std::to_string(tests) + " test(s) will be imported into current folder (\"" + path +
                   "\").\r\nProceed?";
    } else {
        question = std::to_string(tests) + " test(s) will be imported into " + std::to_string(folderCount) +
                   " folder(s).\r\nProceed?";
    }
    // Any answer but Yes stops the import.
    return prompt.MessageDlg(question, TMsgDlgType::mtConfirmation, mbYes | mbNo) == mrYes;
}

void CheckDuplicateTestNames(const TTestList& existing, TTestList& imported, int& count, bool silent,
                             bool skipDuplicates, bool logWarnings) {
    count = 0;
    // Once "Yes to all" or "No to all" is answered, the rest is decided without a question.
    int decided = silent ? (skipDuplicates ? mrNoToAll : mrYesToAll) : mrNone;
    // Backwards, because Delete moves only the tests behind i, which have been dealt with already.
    for (int i = imported.Count() - 1; i >= 0; --i) {
        const std::string title = imported.GetTest(i)->Title;
        // Compared with the existing list alone: two imported tests sharing a title that is new
        // there both pass uncounted.
        if (existing.IndexOfName(title, 0) < 0) continue;
        // Counts the duplicates found, whether they are then added or skipped.
        ++count;
        int answer = decided;
        if (answer == mrNone) {
            answer = CurrentPrompt().MessageDlg(
                "Test named \"" + title + "\" already exists on the list\r\nAdd test anyway?", TMsgDlgType::mtWarning,
                mbYes | mbNo | mbNoToAll | mbYesToAll);
            // A plain Yes or No leaves decided at mrNone, so the next duplicate is asked about
            // again.
            if (answer == mrYesToAll || answer == mrNoToAll) decided = answer;
        }
        // Anything other than the two yes answers skips the test.
        const bool add = answer == mrYes || answer == mrYesToAll;
        const std::string line = "  Test named \"" + title + "\" already exists on the list !" +
                                 (add ? "  -  added" : "  -  skipped");
        if (!add) imported.Delete(i, true);
        if (silent) {
            if (logWarnings) {
                try {
                    WriteLog("ImportWarning:" + line);
                } catch (const std::exception&) {
                    // A log that cannot be written must not stop the import that reports into it.
                }
            }
        } else {
            TResModule1::ImportMsgFunction(line, false);
        }
    }
}

}  // namespace nv
