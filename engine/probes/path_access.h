#pragma once
// The file-system questions the file tests ask, for a local path or a share path alike (see
// share_access.h): status, folder listing and reading. One object per check; a share session is opened
// on first use and kept for the object's life.
#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace nv {

class TShareSession;

class TFileAccess {
public:
    // stopped, when given, is asked before every read and every folder entry listed: once it says so, Read
    // raises and List ends with false instead (the program is stopping, and a long read or walk must not
    // hold it).
    explicit TFileAccess(std::function<bool()> stopped = {});
    ~TFileAccess();
    TFileAccess(const TFileAccess&) = delete;
    TFileAccess& operator=(const TFileAccess&) = delete;

    // Status of path, following a symbolic link (a dangling link reads as the link itself). False with
    // errno set when there is nothing of that name.
    bool Stat(const std::string& path, struct stat& st);
    // Every entry of folder but "." and ".." with its own status (links not followed); false with errno
    // set when the folder cannot be listed, or stopped part way (EINTR). Names come in the order the
    // system gives them.
    bool List(const std::string& folder, const std::function<void(const std::string& name, const struct stat&)>& entry);

    // Reading: Open throws EInOutError with the system's text, ENotRegularFile at once for a local name
    // that leads to a FIFO, device, socket or folder (never waited on or read); Read returns 0 at the end
    // and throws on an error or a stop.
    void Open(const std::string& path);
    size_t Read(void* buffer, size_t size);
    void Close();

    const std::function<bool()>& Stopped() const { return stopped_; }

    // The separator to append names with ("/" locally, "\" kept for share paths written with it).
    static std::string Join(const std::string& folder, const std::string& name);

private:
    TShareSession& Share();

    std::function<bool()> stopped_;
    std::unique_ptr<TShareSession> share_;
    int fd_ = -1;
    bool shareOpen_ = false;
    std::string openName_;
};

}  // namespace nv
