// The Palettes.lst file: the whole load of outside bytes, as at start-up.
#include "tests/fuzz/fuzz_input.h"

#include "core/lists/palette_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = nvfuzz::InputFile(data, size, "Palettes.lst");
    try {
        nv::TPalettesList list;
        list.LoadFromFile(path);
    } catch (const nv::Exception&) {
    }
    return 0;
}
