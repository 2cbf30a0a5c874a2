// tessaly's qlrep.lst: the whole load of outside bytes, as at start-up.
#include "tests/fuzz/fuzz_input.h"

#include "analyzer/report_profiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = nvfuzz::InputFile(data, size, "qlrep.lst");
    try {
        nv::tessaly::TReportsList list;
        list.LoadFromFile(path);
    } catch (const nv::Exception&) {
    }
    return 0;
}
