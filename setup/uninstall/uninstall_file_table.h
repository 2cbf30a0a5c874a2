#pragma once
// What the uninstaller removes from the program folder: the files the installation and the programs put
// there, the backup copies, and the sub-folders that are to be left empty.
#include <string>
#include <vector>

namespace nv::setup {

// File names relative to the program folder ("/" between folders).
const std::vector<std::string>& UninstallFileTable();

// Files whose names the programs make up, by pattern relative to the program folder (only files match):
// backup copies of list files and test lists, and the saved dial-up parameters (with their passwords) of
// each dial-up entry.
const std::vector<std::string>& UninstallFilePatterns();

// The message-bus sockets a program that did not end cleanly left behind, by pattern as above. Only
// sockets match: a file of the operator's under such a name is his, and a socket of another account is
// that account's (only the running account's own go).
const std::vector<std::string>& UninstallSocketPatterns();

// Sub-folders removed after the files, in this order (children first), each only when empty. One that
// stays means the removal was not complete.
const std::vector<std::string>& UninstallFolders();

// Removed last when empty; a log folder that stays (the operator's own logs) does not count.
inline constexpr char kUninstallLogFolder[] = "Logs";

}  // namespace nv::setup
