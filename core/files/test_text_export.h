#pragma once
// The text export of tests: a plain file of "Key = value" lines that a person can edit and the text
// import reads back. TCustomTest::ExportAsText writes one test's block (its method keyword, the common
// lines and the method's own keys from core/files/test_text_keys.h); the functions here write the file
// around the blocks: the head box, the folder headers, the separators and the tail.
#include <cstdint>
#include <string>
#include <vector>

#include "core/files/list_file_stream.h"
#include "core/model/custom_test.h"
#include "core/model/folders_list.h"
#include "core/model/test_list.h"

namespace nv {

enum class TExportMode : uint8_t { AllTests, CurrentFolderAndSubfolders, CurrentFolderOnly, SelectedTests };

// "All_Tests", "Current_Folder_And_Subfolders", "Current_Folder_Only", "Selected_Tests".
const char* ExportModeName(TExportMode mode);

// Every CR LF pair as the two characters "^M", and back.
std::string CrLfToCaretM(const std::string& text);
std::string CaretMToCrLf(const std::string& text);

// The box of comment lines that opens the file (the time is Now() in the system's formats).
void WriteExportHead(TFileStreamEx& stream, const std::string& sourceFile, TExportMode mode);
// The comment lines that open a folder's tests in the folder modes.
void WriteExportFolderHead(TFileStreamEx& stream, const std::string& folderPath);
// The lines before test number n (1-based) of the file.
void WriteExportTestSeparator(TFileStreamEx& stream, int number);
void WriteExportTail(TFileStreamEx& stream, int testCount);

// The whole file for a mode into the stream: AllTests from the root folder, the folder modes from
// currentFolderId, SelectedTests the given tests (with a ";DestFolder = " line each). Returns the
// number of tests written.
int ExportTestsToStream(TFileStreamEx& stream, TExportMode mode, const TTestList& tests,
                        const TFoldersList& folders, int32_t currentFolderId,
                        const std::vector<const TCustomTest*>& selected, const std::string& sourceFile);

// The same into a new file. The file holds passwords and shared secrets, so it is created with
// mode 0600 (an existing file is set to it as well).
int ExportTestsToFile(const std::string& fileName, TExportMode mode, const TTestList& tests,
                      const TFoldersList& folders, int32_t currentFolderId,
                      const std::vector<const TCustomTest*>& selected, const std::string& sourceFile);

}  // namespace nv
