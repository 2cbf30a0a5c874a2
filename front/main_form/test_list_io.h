#pragma once
// Reading and writing test-list files as the main controller sees it: the core's reader and writer, which
// tests may replace (to see how the controller treats a load that keeps part of a file).
#include <functional>
#include <string>

namespace nv {

class TFoldersList;
class TTestList;

struct TTestListFileIO {
    // Reads the file into the lists (which the caller gives empty); raises with a message; what was read
    // before an error stays in the lists. A file read in part, or left unconverted, is loaded and its note
    // returned (what was read, or why it was not converted); nothing is returned for a file read whole.
    std::function<std::string(const std::string& fileName, TFoldersList& folders, TTestList& tests, bool interactive)>
        Load;
    // Writes the lists to the file (a temporary file renamed over the old one); raises on failure.
    std::function<void(const std::string& fileName, const TFoldersList& folders, const TTestList& tests)> Save;
};

const TTestListFileIO& TestListFileIO();
void SetTestListFileIO(TTestListFileIO io);

}  // namespace nv
