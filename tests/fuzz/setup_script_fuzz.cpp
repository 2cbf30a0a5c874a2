// The installer's script reader (setup.ini): the entries, their components and macro expansion, the
// word split of each command entry with the folders put in afterwards, and whether a name leaves its folder.
#include "tests/fuzz/fuzz_input.h"

#include <filesystem>

#include "setup/install/setup_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Folders that hold macro texts themselves: an expansion that looped or re-expanded would show.
    const std::string dest = "/opt/%SRCDIR%/", src = "/media/%DESTDIR%/";
    const auto entries = nv::setup::SetupScript(nvfuzz::Bytes(data, size), dest, src);
    if (entries.size() > static_cast<size_t>(nv::setup::kMaxSetupEntries)) std::abort();
    for (const auto& e : entries) {
        if (e.Argument.size() > e.RawArgument.size() * 15 + 1) std::abort();
        (void)nv::setup::SetupEntryAction(e.Operation, 0, false);
        (void)nv::setup::SetupCommandWords(e.RawArgument, dest, src);
        // A name taken as staying inside its folder must stay there once its "." and ".." are resolved.
        const std::string inside = std::filesystem::path("/base/" + e.Argument).lexically_normal().string();
        if (!nv::setup::SetupNameLeavesFolder(e.Argument) && inside != "/base" && inside.rfind("/base/", 0) != 0)
            std::abort();
    }
    return 0;
}
