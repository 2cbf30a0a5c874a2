// The untagged lines of IMAP answers as the mailbox check reads them: EXAMINE counts and FETCH flags
// and sizes.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/probes/imap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const nv::TImapMailboxInfo info = nv::ParseImapMailboxInfo(text);
    if (info.Exists < -1 || info.Recent < -1) __builtin_trap();
    std::vector<nv::TImapMessage> messages;
    nv::ParseImapFetch(text, messages);
    for (const auto& m : messages)
        if (m.Number < 0 || m.Size < -1) __builtin_trap();
    return 0;
}
