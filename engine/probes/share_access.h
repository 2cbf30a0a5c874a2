#pragma once
// Network shares through libsmbclient, without a mount. A share path is written "\\server\share\dir"
// or "//server/share/dir"; "server:port" picks the port. Every TShareSession owns a library context
// of its own, and calls into the library are serialised process-wide (it keeps process-wide state). Credentials given to ConnectNetResource are kept per server in memory for the library's
// authentication call and are never written anywhere.
#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace nv {

// Whether path names a share ("\\x" or "//x").
bool IsSharePath(const std::string& path);
// The server of a share path without port, in lower case; empty for other paths.
std::string ShareServer(const std::string& path);

// Keeps user and password for the share's server (used by every later session) and opens the share once;
// the outcome is not reported: the caller's own access fails when the connection cannot be made.
void ConnectNetResource(const std::string& remote, const std::string& user, const std::string& password);
// Forgets every kept credential (tests).
void ForgetNetResources();

// Time-out of every share request, in milliseconds.
constexpr int kShareTimeoutMs = 20000;

// What the network holds, as the browsing calls of the library name it.
enum class TNetItemKind { Workgroup, Server, Share, Folder, File, Other };
struct TNetItem {
    std::string Name;
    std::string Comment;
    TNetItemKind Kind = TNetItemKind::Other;
};

class TShareSession {
public:
    TShareSession();
    ~TShareSession();
    TShareSession(const TShareSession&) = delete;
    TShareSession& operator=(const TShareSession&) = delete;

    // Each call returns false (or -1) with errno set on failure.
    bool Stat(const std::string& path, struct stat& st);
    // Calls entry for every name of the folder but "." and ".." with its status (not following links).
    bool List(const std::string& folder, const std::function<void(const std::string& name, const struct stat&)>& entry);
    // The items one level below path: "" lists the workgroups, "\\workgroup" its servers, "\\server"
    // its shares (hidden ones, ending in '$', left out) and a share path its folders and files.
    bool ListNetwork(const std::string& path, const std::function<void(const TNetItem&)>& item);
    // Free space: total, free and free to the caller, in bytes.
    bool FreeSpace(const std::string& path, uint64_t& total, uint64_t& totalFree, uint64_t& callerFree);

    // Reading one file.
    bool Open(const std::string& path);
    int64_t Read(void* buffer, size_t size);  // 0 at the end
    void Close();

private:
    bool Prepare(const std::string& path, std::string& url);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace nv
