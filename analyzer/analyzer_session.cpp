#include "analyzer/analyzer_session.h"

#include "analyzer/analyzer_settings.h"
#include "analyzer/script_log.h"

namespace nv::tessaly {

void TAnalyzerSession::LoadFile(const std::string& fileName, bool replace) {
    Busy = true;
    if (replace) {
        LoadedFiles.clear();
        Store.Clear();
    }
    try {
        Store.LoadLog(fileName);
        LoadedFiles.push_back(fileName);
        Caption = LoadedFiles.size() == 1 ? "Quillet - " + fileName
                                          : "Quillet - " + std::to_string(LoadedFiles.size()) + " files loaded";
        RefreshTestList();
    } catch (const std::exception& e) {
        WriteScriptLog(e.what());
    }
    Busy = false;
}

void TAnalyzerSession::ApplyFilter(TDateTime from, TDateTime to) {
    FilterActive = true;
    Store.DateFrom = from;
    Store.DateTo = to;
    FilterFrom = from;
    FilterTo = to;
    RefreshTestList();
}

}  // namespace nv::tessaly
