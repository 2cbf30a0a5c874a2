#pragma once
// The two checks around the text import of tests: the question before a file is imported (after a
// pre-scan of the file) and the handling of imported tests whose title already exists.
#include <cstdint>
#include <string>

namespace nv {

class TFoldersList;
class TTestList;

// Pre-scans the file and asks whether to import it (Yes/No); false after a scan error, for a file
// without tests, or on No.
bool ConfirmImport(const std::string& fileName, int32_t currentFolderId, const TFoldersList& folders);

// Goes over the imported tests from the last to the first; a test whose title exists in existing
// (ignoring case) counts in count and is skipped (deleted) or added. silent: skipDuplicates decides and,
// with logWarnings, "ImportWarning:" lines go to the system log. Otherwise the operator is asked (Yes,
// No, No to all, Yes to all) and the report line goes to the import message window.
void CheckDuplicateTestNames(const TTestList& existing, TTestList& imported, int& count, bool silent,
                             bool skipDuplicates, bool logWarnings);

}  // namespace nv
