#include "analyzer/analyzer_session.h"

#include "analyzer/analyzer_settings.h"
#include "analyzer/script_log.h"
#include <strings.h>

namespace nv::tessaly {

void TAnalyzerSession::RefreshTestList() {
    Store.SortLoaded();
    TestList.RefreshTestList(Store);
    listBehind_ = false;
}

bool TAnalyzerSession::LoadFile(const std::string& fileName, bool replace, bool rebuildLater) {
    Busy = true;
    if (replace) {
        LoadedFiles.clear();
        Store.Clear();
    }
    bool loaded = false;
    try {
        listBehind_ = true;
        loaded = Store.LoadLog(fileName, rebuildLater);
        LoadedFiles.push_back(fileName);
        SetCaption();
        if (!rebuildLater) RefreshTestList();
    } catch (const ELoadStopped&) {
        // The program is ending: nothing to report, and the half that was read is no log.
        loaded = false;
        if (replace) {
            LoadedFiles.clear();
            Store.Clear();
        }
        SetCaption();
    } catch (const std::exception& e) {
        WriteScriptLog(e.what());
        loaded = false;
        // The window must not go on naming and listing logs that are no longer there: a replacing load
        // has let the others go (and what it read of the failed file is not kept), and the rows and the
        // caption follow what the store holds now.
        if (replace) {
            LoadedFiles.clear();
            Store.Clear();
        }
        SetCaption();
        try {
            if (!rebuildLater) RefreshTestList();
        } catch (const ELoadStopped&) {
        } catch (const std::exception& again) {
            WriteScriptLog(again.what());
        }
    }
    Busy = false;
    return loaded;
}

void TAnalyzerSession::SetCaption() {
    Caption = LoadedFiles.empty()      ? "Quillet"
              : LoadedFiles.size() == 1 ? "Quillet - " + LoadedFiles.front()
                                        : "Quillet - " + std::to_string(LoadedFiles.size()) + " files loaded";
}

void TAnalyzerSession::AppendFile(const std::string& fileName) {
    for (const auto& loaded : LoadedFiles)
        if (::strcasecmp(loaded.c_str(), fileName.c_str()) == 0) {
            WriteScriptLog("File \"" + fileName + "\" already loaded");
            return;
        }
    LoadFile(fileName, false);
}

void TAnalyzerSession::Refresh() {
    Busy = true;
    Store.Clear();
    listBehind_ = true;
    std::vector<std::string> kept;
    for (const auto& file : LoadedFiles) {
        try {
            // Sorted once, by the rebuild below, rather than after each file.
            Store.LoadLog(file, true);
            kept.push_back(file);
        } catch (const ELoadStopped&) {
            Store.Clear();
            kept.clear();
            break;
        } catch (const std::exception& e) {
            WriteScriptLog(e.what());
        }
    }
    LoadedFiles = std::move(kept);
    SetCaption();
    try {
        RefreshTestList();
    } catch (const ELoadStopped&) {
    } catch (const std::exception& e) {
        WriteScriptLog(e.what());
    }
    Busy = false;
}

void TAnalyzerSession::RemoveFilter() {
    FilterActive = false;
    Store.DateFrom = 0;
    Store.DateTo = 0;
    RefreshTestList();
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
