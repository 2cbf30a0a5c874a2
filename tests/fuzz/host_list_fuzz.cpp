// A host list of the older product: every line read into a ping test, as the import reads it.
#include "tests/fuzz/fuzz_input.h"

#include "core/base/exceptions.h"
#include "core/model/test_list.h"
#include "front/main_form/host_list_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = nvfuzz::InputFile(data, size, "nvmonitor.lst");
    try {
        nv::TTestList tests;
        nv::ReadLintoraHostList(path, tests, 0);
    } catch (const nv::Exception&) {
    }
    return 0;
}
