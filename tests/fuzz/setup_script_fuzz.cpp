// The installer's script reader (setup.ini): the entries, their components and macro expansion, and
// the word split of each command entry with the folders put in afterwards.
#include "tests/fuzz/fuzz_input.h"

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
    }
    return 0;
}
