// A host list of the older product: every line read into a ping test, as the import reads it. Every test
// it makes can be saved: no text longer than the test list holds.
#include "tests/fuzz/fuzz_input.h"

#include <cstdlib>

#include "core/base/exceptions.h"
#include "core/model/list_text_bounds.h"
#include "core/model/test_list.h"
#include "front/main_form/host_list_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = nvfuzz::InputFile(data, size, "nvmonitor.lst");
    nv::TTestList tests;
    try {
        nv::ReadLintoraHostList(path, tests, 0);
    } catch (const nv::Exception&) {
    }
    // The tests of the lines before a refused one stay in the list too.
    for (int i = 0; i < tests.Count(); ++i)
        if (!nv::TestTextRefusal(*tests.GetTest(i)).empty()) std::abort();
    return 0;
}
