// The action profiles' file (actions.lst) in every version, as at start-up.
#include "tests/fuzz/fuzz_input.h"

#include "engine/actions/actions_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = nvfuzz::InputFile(data, size, "actions.lst");
    try {
        nv::TActionsList list;
        list.LoadActionsFile(path, false);
    } catch (const nv::Exception&) {
    }
    return 0;
}
