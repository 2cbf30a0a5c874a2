// The uninstaller's reading of a service unit's ExecStart commands (with its drop-ins) and of the program
// a desktop entry starts, which decide whether a unit or a link belongs to the installation
// being removed.
#include "tests/fuzz/fuzz_input.h"

#include "setup/uninstall/installation_ownership.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = nvfuzz::Bytes(data, size);
    // Quotes, escapes and "%%" only ever take characters away.
    for (const std::string& program : nv::setup::UnitTextPrograms({text})) {
        if (program.size() > size) std::abort();
        (void)nv::setup::PathInsideFolder(program, "/opt/norvane4/");
    }
    // The same bytes as a drop-in after a unit: the reset and the commands carry over.
    const auto both = nv::setup::UnitTextPrograms({"[Service]\nExecStart=/opt/norvane4/norvan\n", text});
    if (both.size() > size + 1) std::abort();
    const std::string program = nv::setup::DesktopEntryTextProgram(text);
    if (program.size() > size) std::abort();
    (void)nv::setup::PathInsideFolder(program, "/opt/norvane4/");
    return 0;
}
