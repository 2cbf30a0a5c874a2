#pragma once
// Adding and removing folders of a pair of lists, shared by the main window (the global lists) and the
// list manager (a pane's lists). The folder a tree shows as selected is passed by id.
#include <cstdint>
#include <string>

namespace nv {

class TFoldersList;
class TTestList;

// Asks "Folder name" (caption "New folder") and makes the folder with AddNamedFolder. -1 when nothing
// was made: no folder selected ("Please, select a folder"), Cancel or an empty answer, a clash.
int32_t AddFolder(TFoldersList& folders, int32_t selectedId, bool asSubfolder);

// A new folder named name (backslashes dropped) beside the selected folder, or below it with
// asSubfolder or when the selected one is the top folder. Its id, or -1 when none was made: no folder
// selected, an empty name, a sibling of that name in any case ("Folder \"<name>\" already exists in
// directory \"<parent>\"").
int32_t AddNamedFolder(TFoldersList& folders, int32_t selectedId, bool asSubfolder, std::string name);

// Removes the folder with its subfolders and the tests in them, asking first when tests would go; the
// top folder stays ("You cannot remove top folder"). The removed folder's parent id, or -1 when
// nothing was removed.
int32_t RemoveFolder(TFoldersList& folders, TTestList& tests, int32_t selectedId);

// Names compared as the folder tree does: A to Z the same as a to z.
bool SameFolderName(const std::string& a, const std::string& b);

}  // namespace nv
