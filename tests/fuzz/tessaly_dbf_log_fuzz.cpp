// tessaly's DBF-log reader: a whole table of outside records loaded into the log store, then the test
// list built from it (dates, replies and shares of whatever the lines hold).
#include "tests/fuzz/fuzz_input.h"

#include "analyzer/log_storage.h"
#include "analyzer/test_list_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = nvfuzz::InputFile(data, size, "log.dbf");
    nv::tessaly::TLogStorage store;
    try {
        store.LoadLog(path);
        store.LoadLog(path);  // the second load sorts
        nv::tessaly::TTestListModel list;
        list.RefreshTestList(store);
    } catch (const nv::Exception&) {
    }
    return 0;
}
