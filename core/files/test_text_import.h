#pragma once
// The text import of tests: reads a file of "Key = value" lines (the export's file or one written by
// hand) into new tests collected in a list the caller supplies, reporting every problem line through
// a callback and returning the number of counted errors. The pre-scan counts a file's tests and
// destination folders before the operator is asked.
#include <cstdint>
#include <functional>
#include <string>

#include "core/model/folders_list.h"
#include "core/model/test_list.h"

namespace nv {

// (message text, error flag): true for every problem line, false for the two progress lines.
using TImportMessageEvent = std::function<void(const std::string& text, bool isError)>;

// Action profiles are kept by the engine, which installs the name -> id lookup at start-up (-1 when
// no profile has the name, ignoring case). Until then every profile name is unknown.
void SetAlertProfileIdLookup(std::function<int32_t(const std::string&)> lookup);

// The values a new test of a method gets when the operator adds one (the editors own them): installed
// by the program at start-up and applied to each imported test before its keys are read, so the keys a
// file leaves out take those values rather than zero. Without one, the zero values of a new test stay.
void SetNewTestDefaults(std::function<void(TCustomTest&)> fill);

// The text before the first "=", trimmed of blanks and control characters and lower-cased; empty
// when the line has no "=".
std::string ImportLineKey(const std::string& line);
// The text after the first "=", trimmed; empty when the line has no "=".
std::string ImportLineValue(const std::string& line);

// Reads the file and adds one test per valid "method" line to newTests (with newTests' next id).
// existingTests is only searched for master tests by title; folders resolves folder paths. Returns
// the error count, or 1 when the file cannot be opened. Tests whose folder does not exist and tests
// without a title are not kept.
int32_t ImportTestsFromFile(const std::string& fileName, TTestList& newTests, const TTestList& existingTests,
                            const TImportMessageEvent& onMessage, const TFoldersList& folders);

// Counts the tests of a file and the folders they go to (0 when all go to currentFolderId). False,
// with errorText set, when the file cannot be read or names a folder that does not exist.
bool ScanImportFile(const std::string& fileName, int32_t currentFolderId, const TFoldersList& folders,
                    std::string& errorText, int& testCount, int& folderCount);

}  // namespace nv
