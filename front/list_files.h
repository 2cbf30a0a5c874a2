#pragma once
// The profile list files that start-up loads from the program folder, in a fixed order, each guarded by
// itself: a file that fails is reported and the next one is loaded.
#include <functional>
#include <string>
#include <vector>

namespace nv {

struct TListFileEntry {
    std::string fileName;   // in the program folder
    std::string errorText;  // put before the exception's message when the load fails; empty: silent
    // Loads the file (full path; interactive when a person can answer questions); raises on failure.
    // Empty while the list it fills is not part of this program.
    std::function<void(const std::string& path, bool interactive)> load;
};

// The twelve list files in loading order with their error texts and the loaders of the lists this
// program has.
std::vector<TListFileEntry>& ListFileTable();
// Sets the loader of one file of the table (the lists bind themselves at start-up).
void SetListFileLoader(const std::string& fileName, std::function<void(const std::string&, bool)> load);

// The monitor's action profiles (ActionsList), created after the core's global lists and freed before them.
void CreateActionsList();
void DestroyActionsList();

// Loads prbypass.lst: its lines become the proxy-bypass list. Raises when the file cannot be read.
void LoadProxyBypassFile(const std::string& path);

// Loads every list file of the table (errors through ReportMessage, custmenu.lst silently); then, outside
// the list manager, the paging devices (not in service mode: the service's start does it), the network
// checks, the Internet check and the paging library check.
void LoadListFiles();

}  // namespace nv
