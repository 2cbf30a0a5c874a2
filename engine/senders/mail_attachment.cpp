#include "engine/senders/mail_attachment.h"

#include <fcntl.h>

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

std::string TooLarge(const std::string& path) {
    return "File \"" + path + "\" is larger than " + std::to_string(kMaxMailAttachmentBytes >> 20) + " MB";
}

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
        return NotReadable(pattern, std::string("Cannot open file \"") + path + "\": " + std::strerror(errno));
    }
    try {
        // A file still growing is read only up to the bound: one byte past it says it is too large.
        out.Data = ReadOpenFile(raw, path, kMaxMailAttachmentBytes);
    } catch (const EFileTooLarge&) {
        return NotReadable(pattern, TooLarge(path));
    } catch (const EInOutError& e) {
        return NotReadable(pattern, e.what());
    }
    out.Name = path.substr(path.rfind('/') + 1);
    return {};
}

}  // namespace nv
