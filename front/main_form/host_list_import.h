#pragma once
// Host lists of the older product Lintora: a text file ("nvmonitor.lst"), one host per line with its
// interval, time-out and retries in seconds and a comment, read into new ping tests. Read only.
#include <cstdint>
#include <string>

namespace nv {

class TFoldersList;
class TTestList;
template <int Id>
class TMethodTest;
using TPingTest = TMethodTest<0>;

// The folder (ending in its separator) of the value "LastRunPath" under the user's registry key
// "Software\Tarnwell\Lintora"; empty when the key or value is absent.
std::string GetLintoraFolder();

// Fills a new ping test from one host-list line: host, interval (seconds, below one day), time-out
// (seconds), retries, then the comment up to a ">RUN<" marker. A word 2 to 4 that is not a decimal
// integer, or an interval of a day or more, throws EConvertError with the conversion's text.
void ParseLintoraLine(const std::string& line, TPingTest& test, int32_t folderId);

// Reads the file's lines into new ping tests of the folder, added to tests with new ids while the
// list's added-test event is off. A CR before the line end is dropped and lines of blanks alone are
// skipped. Throws EInOutError when the file cannot be opened, and at the first bad line an EConvertError
// that names the file and the line, gives the parser's text and then kLintoraLineFormat; the tests added
// before stay. Returns the number added.
int ReadLintoraHostList(const std::string& fileName, TTestList& tests, int32_t folderId);

// The whole import into the selected folder of a pair of lists (the list manager's command): the open
// dialog, the new-folder question, the file. The number of tests imported, 0 when the file could not be
// opened, -1 when nothing was done. targetFolderId receives the folder the tests went to (a new
// folder's id after Yes).
int ImportLintoraHostList(TFoldersList& folders, TTestList& tests, int32_t selectedFolderId,
                          int32_t& targetFolderId);

// The question before the import: "You can import tests into the current folder or create a new
// one.\r\nCreate new folder ?" (Yes/No/Cancel).
extern const char* const kLintoraNewFolderQuestion;
// What a line holds, told after a line that cannot be read.
extern const char* const kLintoraLineFormat;

}  // namespace nv
