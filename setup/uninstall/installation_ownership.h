#pragma once
// Whether what the uninstaller finds outside the program folder belongs to this installation: a service
// unit whose command, as systemd runs it, starts a program inside the program folder; a desktop entry
// whose Exec starts a program inside it (its working folder, Path, decides nothing). A unit or
// entry that cannot be read so far is not known to be ours, and another installation's units and links,
// and the operator's own, are never this uninstaller's to remove.
#include <optional>
#include <string>
#include <vector>

namespace nv::setup {

// Where an absolute path leads, every link on its way resolved, "." and ".." taken as the system takes
// them; a missing name (and what follows it) kept as spelled.
enum class TPathKind {
    Resolved,
    Unresolvable,  // a relative path, or a part that cannot be looked at
    Dangling,      // a link on the way leads nowhere, or links lead in a circle
    ProcessBound,  // through /proc/self, /proc/thread-self, /proc/<pid> or /dev/fd (a link into them too):
                   // it names whichever process follows it, so where it leads cannot be told here
};
struct TResolvedPath {
    TPathKind kind;
    std::string path;  // when Resolved
};
TResolvedPath ResolvePath(const std::string& path);
// The resolved path; nothing unless it is Resolved.
std::optional<std::string> ResolvedPath(const std::string& path);
// True when path, every link on its way resolved, names folder itself or something below it (the folder
// too is taken where it really is, or by its identity when it is mounted a second time). False when
// either cannot be resolved.
bool PathInsideFolder(const std::string& path, const std::string& folder);
// True when both name the same existing file.
bool SameExistingFile(const std::string& a, const std::string& b);

// The programs of the ExecStart commands systemd runs for a service, read from the unit's text and then
// its drop-ins' texts in order: "ExecStart=" with no value drops the commands before it, only the
// [Service] section counts, lines continue after a trailing backslash. Each program is the command's
// first word, its prefixes, quotes, escapes and "%%" taken away; a word systemd would fill in from
// elsewhere (any other specifier) or cannot read gives an empty program. No command: an empty list.
std::vector<std::string> UnitTextPrograms(const std::vector<std::string>& texts);
// The unit file and the drop-ins beside it (<unit>.d/*.conf, in the order of their names).
std::vector<std::string> UnitPrograms(const std::string& unitFile);
// A unit of this installation: it has a command, and every command starts a program inside folder.
bool UnitOfFolder(const std::string& unitFile, const std::string& folder);

// The program a desktop entry starts, from the Exec of its [Desktop Entry] group (the first word, quotes,
// escapes and "%%" taken away); empty when it cannot be read.
std::string DesktopEntryTextProgram(const std::string& entryText);
std::string DesktopEntryProgram(const std::string& linkFile);

enum class TEntryOwner { Unknown, Ours, Elsewhere, Dangling, ProcessBound };
// Ours: its program, every link on the way resolved, lies in folder. Unknown: no entry there, or none
// whose program can be read. Dangling: a link on the way to the program leads nowhere (or in a circle).
// ProcessBound: the program is reached through the starting process's own names (/proc/self, /dev/fd...).
// Elsewhere: its program lies elsewhere (a bare name is looked for on the search path).
TEntryOwner DesktopEntryOwner(const std::string& linkFile, const std::string& folder);

}  // namespace nv::setup
