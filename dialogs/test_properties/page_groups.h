#pragma once
// The method pages by group, each in its own file: a group replaces the common-only page of each of
// its methods in the table (indexed by method id).
#include <string>
#include <vector>

#include "dialogs/test_properties/test_page_table.h"

namespace nv::dialogs {

void AddNetworkPages(std::vector<TPageDesc>& table);
void AddFileAndDiskPages(std::vector<TPageDesc>& table);
void AddDatabasePages(std::vector<TPageDesc>& table);
void AddSystemPages(std::vector<TPageDesc>& table);  // Windows, program and script
void AddMailAndDirectoryPages(std::vector<TPageDesc>& table);

// Puts the page in its method's place, keeping the common part's help anchor when the page has none.
inline void SetPage(std::vector<TPageDesc>& table, TPageDesc page) {
    auto& slot = table.at(static_cast<size_t>(page.Method));
    if (!*page.HelpAnchor) page.HelpAnchor = slot.HelpAnchor;
    slot = std::move(page);
}

// A control's text is empty or blank.
inline bool Empty(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

}  // namespace nv::dialogs
