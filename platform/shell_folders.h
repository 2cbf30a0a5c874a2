#pragma once
// The current user's shell folders and shortcuts as the freedesktop desktops keep them: shortcuts are
// desktop entries (.desktop files), the start-up folder is the autostart folder, the desktop is the
// user-dirs desktop folder and the program menu is the applications folder.
#include <string>

namespace nv {

// $XDG_CONFIG_HOME/autostart/ (XDG_CONFIG_HOME defaults to ~/.config), made when missing. Ends with '/'.
std::string GetStartupFolder();
// The same folder, not made: for looking a link up or removing it, which must leave no folder behind.
std::string StartupFolderPath();
// XDG_DESKTOP_DIR of $XDG_CONFIG_HOME/user-dirs.dirs, else ~/Desktop. Ends with '/'.
std::string GetDesktopFolder();
// $XDG_DATA_HOME/applications/ (XDG_DATA_HOME defaults to ~/.local/share). Ends with '/'.
std::string GetProgramsFolder();

// The desktop folder named by the text of a user-dirs.dirs file ("$HOME/..." or an absolute path in
// double quotes), without a trailing '/'; empty when the file names none.
std::string DesktopDirFromUserDirs(const std::string& text, const std::string& home);

// The text of a desktop entry that starts Target with Arguments (split as StartProgram splits them) in
// WorkingDir. Each word of the command is quoted when it needs it and every '%' is doubled, so a path
// with blanks or percent signs starts as it is. Name is the link file's name, Comment the description.
std::string ShellLinkText(const std::string& Target, const std::string& LinkFile, const std::string& WorkingDir,
                          const std::string& Description, const std::string& Arguments,
                          const std::string& IconFile);
// Writes that entry to LinkFile (replaced whole, executable so that desktops start it); false when
// the file cannot be written.
bool CreateShellLink(const std::string& Target, const std::string& LinkFile, const std::string& WorkingDir,
                     const std::string& Description, const std::string& Arguments, const std::string& IconFile);

// The start-up link's file name in the start-up folder.
extern const char* const kStartupLinkName;
// After the settings were written: with [Norvan] StartupRun on, puts a link to the running program into
// the start-up folder; off, removes it, showing "Cannot remove the link from Startup menu" when a link
// is there and cannot be deleted.
void UpdateStartupLink();

}  // namespace nv
