#include "engine/senders/mail_attachment.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/base/atomic_file.h"
#include "core/base/file_helpers.h"

namespace nv {

namespace {

std::string NotFound(const std::string& pattern) { return "Error: Attachment file not found (" + pattern + ")"; }

std::string NotReadable(const std::string& pattern, const std::string& reason) {
    return "Error: Attachment file not readable (" + pattern + "): " + reason;
}

std::string SystemReason(const char* what, const std::string& path, int err) {
    return std::string(what) + " \"" + path + "\": " + std::strerror(err);
}

std::string TooLarge(const std::string& path) {
    return "File \"" + path + "\" is larger than " + std::to_string(kMaxMailAttachmentBytes >> 20) + " MB";
}

// Closes the handle however the read ends.
class TFd {
public:
    explicit TFd(int fd) : fd_(fd) {}
    ~TFd() { ::close(fd_); }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

std::string LoadMailAttachment(const std::string& pattern, TMailAttachment& out) {
    const auto entry = FindFirstEntry(pattern);
    if (!entry) return NotFound(pattern);
    const std::string& path = entry->path;
    int raw = -1;
    try {
        raw = OpenRegularFile(path, O_RDONLY);
    } catch (const ENotRegularFile& e) {
        return NotReadable(pattern, e.what());
    }
    if (raw < 0) {
        // Removed since the look-up, or a link that leads nowhere: nothing to attach, as with no match.
        if (errno == ENOENT) return NotFound(pattern);
        return NotReadable(pattern, SystemReason("Cannot open file", path, errno));
    }
    const TFd fd(raw);
    struct stat st {};
    if (::fstat(fd.Get(), &st) == 0 && static_cast<unsigned long long>(st.st_size) > kMaxMailAttachmentBytes)
        return NotReadable(pattern, TooLarge(path));
    std::string data;
    data.reserve(static_cast<size_t>(st.st_size));
    // A file still growing is read only up to the bound: one byte past it says it is too large.
    char buf[65536];
    while (data.size() <= kMaxMailAttachmentBytes) {
        const ssize_t n = ::read(fd.Get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return NotReadable(pattern, SystemReason("Cannot read file", path, errno));
        }
        if (n == 0) break;
        data.append(buf, static_cast<size_t>(n));
    }
    if (data.size() > kMaxMailAttachmentBytes) return NotReadable(pattern, TooLarge(path));
    out.Name = path.substr(path.rfind('/') + 1);
    out.Data = std::move(data);
    return {};
}

}  // namespace nv
