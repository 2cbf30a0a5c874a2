#pragma once
// What the main window of the log-analysis program does apart from drawing: the loaded files, loading
// and appending logs into the store, the date filter and the test list. Script mode drives it without a
// window; the window of the program binds to it.
#include <string>
#include <vector>

#include "analyzer/log_storage.h"
#include "analyzer/test_list_model.h"

namespace nv::tessaly {

class TAnalyzerSession {
public:
    explicit TAnalyzerSession(TLogStorage& store) : Store(store) {}

    TLogStorage& Store;
    TTestListModel TestList;
    std::vector<std::string> LoadedFiles;
    // The filter dialog's dates of this run (0: empty).
    TDateTime FilterFrom = 0;
    TDateTime FilterTo = 0;
    std::string Caption = "Quillet";
    bool Busy = false;

    // Loads a log, replacing the loaded ones or appended to them, and rebuilds the test list. An error is
    // reported through the script log writer and the file is then not counted as loaded; false then,
    // and for a kind of file the store refuses. With rebuildLater the sort of appended lists and the
    // rebuild wait for UpdateTestList: a script's appends each cost what they read, not what is loaded.
    bool LoadFile(const std::string& fileName, bool replace, bool rebuildLater = false);
    // Appends a log unless a file of that name (letter case ignored) is loaded already, which is reported.
    void AppendFile(const std::string& fileName);
    // Reloads every loaded file in order; one whose load fails is reported and dropped from the list.
    void Refresh();
    // Sorts what appends left unsorted, then rebuilds every row.
    void RefreshTestList();
    // Rebuilds the test list when loads left it behind the store; what reads the rows or the store's
    // lines (a report, the end of a script) asks for it first.
    void UpdateTestList() {
        if (listBehind_) RefreshTestList();
    }
    // Turns the filter on for these days (0: an open bound) and rebuilds the list.
    void ApplyFilter(TDateTime from, TDateTime to);
    // Turns the filter off and rebuilds the list.
    void RemoveFilter();

private:
    void SetCaption();
    bool listBehind_ = false;  // loads since the last rebuild
};

}  // namespace nv::tessaly
