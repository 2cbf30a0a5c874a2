#pragma once
// The file a mail action attaches, read once when the mail is made. Only a regular file is read, and only
// up to a bound: a FIFO would hold the main thread (and with it the whole program) until a writer came,
// a device such as /dev/zero never ends, and a file larger than mail servers take would only fill memory.
// Whatever keeps a file from the mail is said in one line for the body and the system log; the mail goes
// out without it.
#include <cstddef>
#include <string>

namespace nv {

struct TMailAttachment {
    std::string Name;  // the file's name without its folder, as the mail gives it
    std::string Data;
};

// Files above this size are not attached (base64 makes them a third larger on the wire).
inline constexpr size_t kMaxMailAttachmentBytes = 64u << 20;

// Looks pattern up as FindFirstMatchingFile does (wildcards in the last part, the first match counts; a
// folder matched first is said to be no regular file rather than taken for nothing found) and reads the
// file into out. Returns the line that says why nothing was attached, empty when out holds the
// file: "Error: Attachment file not found (<pattern>)" when nothing matches or the file went meanwhile,
// else "Error: Attachment file not readable (<pattern>): <reason>", the reason naming the file matched.
std::string LoadMailAttachment(const std::string& pattern, TMailAttachment& out);

}  // namespace nv
