// The uninstaller's reading of a service unit's ExecStart and of a desktop entry's Path, which decide
// whether a unit or a link belongs to the installation being removed.
#include "tests/fuzz/fuzz_input.h"

#include "setup/uninstall/installation_ownership.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = nvfuzz::Bytes(data, size);
    // Quotes, escapes and "%%" only ever take characters away.
    if (nv::setup::UnitTextProgram(text).size() > size) std::abort();
    if (nv::setup::DesktopEntryTextFolder(text).size() > size) std::abort();
    (void)nv::setup::PathInsideFolder(nv::setup::DesktopEntryTextFolder(text), "/opt/norvane4/");
    return 0;
}
