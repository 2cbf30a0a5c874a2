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

// The name part of a path or URL: the text after the last backslash or slash (all of it when there is
// neither), with one leading and one trailing double quote removed.
inline std::string LastNameOfPath(const std::string& path) {
    const auto slash = path.find_last_of("\\/");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!name.empty() && name.front() == '"') name.erase(0, 1);
    if (!name.empty() && name.back() == '"') name.pop_back();
    return name;
}

}  // namespace nv::dialogs
