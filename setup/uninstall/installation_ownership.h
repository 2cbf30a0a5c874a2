#pragma once
// Whether what the uninstaller finds outside the program folder belongs to this installation: a service
// unit whose program, or a desktop entry whose working folder, lies inside the program folder. Another
// installation's units and links, and the operator's own, are never this uninstaller's to remove.
#include <string>

namespace nv::setup {

// True when path names folder itself or something below it, by spelling or by the folders' identity (a
// link to the folder, "//" and "." on the way).
bool PathInsideFolder(const std::string& path, const std::string& folder);
// True when both name the same existing file.
bool SameExistingFile(const std::string& a, const std::string& b);

// The program of a unit's ExecStart (its first word, quotes and "%%" taken away); empty when the file is
// no readable unit or has no ExecStart. UnitTextProgram reads the unit's text.
std::string UnitProgram(const std::string& unitFile);
std::string UnitTextProgram(const std::string& unitText);
// The working folder (Path) of a desktop entry, its escapes taken away; empty when it has none.
// DesktopEntryTextFolder reads the entry's text.
std::string DesktopEntryFolder(const std::string& linkFile);
std::string DesktopEntryTextFolder(const std::string& entryText);

}  // namespace nv::setup
