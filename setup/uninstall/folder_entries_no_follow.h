#pragma once
// Entries below one folder, named by relative paths ("Examples/sample.nvl"), reached through folder
// handles opened without following a symbolic link on the way: a link in the middle of a path leads
// nowhere, so nothing outside the folder is ever looked at, listed, made, written or deleted through it.
// The uninstaller deletes through it and the installer makes folders and writes files through it.
#include <string>
#include <vector>

namespace nv::setup {

class TFolderEntries {
public:
    // Opens the folder itself (a link to it is followed: it is the starting point the caller chose).
    explicit TFolderEntries(const std::string& folder);
    ~TFolderEntries();
    TFolderEntries(const TFolderEntries&) = delete;
    TFolderEntries& operator=(const TFolderEntries&) = delete;

    bool IsOpen() const { return fd_ >= 0; }

    // How a folder below this one was reached.
    enum class TReach { Ok, LeadsOut, Failed };
    // Opens the folder rel below this one, every part of the way without following a link; with create a
    // missing part is made (made tells whether one was). LeadsOut when a part is a link or ".." (the
    // handle is then -1, and nothing was made through it), Failed when a part is missing, no folder or
    // cannot be made. The caller closes the handle.
    int OpenFolder(const std::string& rel, bool create, TReach& reach, bool* made = nullptr) const;
    // True when rel names a regular file (or a link to one) reached without a link on the way.
    bool FileExists(const std::string& rel) const;
    // A path that names the entry rel inside a folder handle without resolving the way to it again:
    // "/proc/self/fd/<handle>/<leaf>". Valid while the handle is open.
    static std::string PathInFolder(int folderHandle, const std::string& leaf);

    // Deletes the entry when it is no folder (a link goes as a link); true when nothing is left under the
    // name within this folder (a name behind a link or a non-folder on the way counts as gone: it is not this folder's).
    bool RemoveNonFolder(const std::string& rel) const;
    // Deletes a link as a link, or a folder when it is empty; true when nothing is left under the name.
    bool RemoveLinkOrEmptyFolder(const std::string& rel) const;
    // The entries that are no folder matching the pattern (its last part may hold the wildcards of
    // fnmatch; a leading dot is matched only by a dot), relative to this folder.
    std::vector<std::string> MatchNonFolders(const std::string& pattern) const;
    // The sockets matching the pattern, as above: a file or a link under a socket's name is no socket.
    std::vector<std::string> MatchSockets(const std::string& pattern) const;
    // Deletes the entry only when it is a socket owned by the account running this program; true when no
    // socket is left under the name.
    bool RemoveSocket(const std::string& rel) const;

private:
    // The folder holding rel's last part, opened without following links, and that part; -1 when a
    // folder on the way is missing, a link or no folder.
    int OpenParent(const std::string& rel, std::string& leaf) const;
    // The entries matching the pattern whose type (as lstat gives it) the test accepts.
    std::vector<std::string> Match(const std::string& pattern, bool (*accept)(unsigned mode)) const;

    int fd_ = -1;
};

}  // namespace nv::setup
