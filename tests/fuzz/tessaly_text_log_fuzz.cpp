// tessaly's text-log reader: a whole file of outside lines loaded into the log store, then the test
// list built from it (dates, replies and shares of whatever the lines hold); every test is found again
// by its name and method, also once lines (its name line among them) are deleted, and the list is
// built again from what is left.
#include "tests/fuzz/fuzz_input.h"

#include <utility>
#include <vector>

#include "analyzer/log_storage.h"
#include "analyzer/test_list_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = nvfuzz::InputFile(data, size, "log.txt");
    nv::tessaly::TLogStorage store;
    try {
        store.LoadLog(path);
        store.LoadLog(path);  // the second load sorts
        nv::tessaly::TTestListModel list;
        list.RefreshTestList(store);
        std::vector<std::pair<std::string, std::string>> keys;
        for (int i = 1; i < store.Count(); ++i) {
            nv::tessaly::TLogList& test = *store.Item(i);
            keys.emplace_back(test[0], test[1]);
            if (store.FindTest(test[0], test[1]) != i) std::abort();  // a load makes one list of a key
            if (test.Count() > 3) test.Delete(2);
            if (i % 2 == 0) test.Delete(0);
            if (i % 3 == 0) test.SortByDate(0);
        }
        for (int i = 1; i < store.Count(); ++i) {
            const auto& [name, method] = keys[static_cast<size_t>(i - 1)];
            if (store.FindTest(name, method) != i) std::abort();
        }
        list.RefreshTestList(store);
    } catch (const nv::Exception&) {
    }
    return 0;
}
