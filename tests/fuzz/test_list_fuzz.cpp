// The test-list file (.nvl) in every version and the legacy fixed-record format; after a load every
// field text of every test is drawn, as the views, the logs and the remote control's "ti" do. A load
// read in part returns its note and leaves the file noted for its first save to keep the bytes.
#include "tests/fuzz/fuzz_input.h"

#include "core/files/damaged_list_file.h"
#include "core/files/test_list_file.h"
#include "core/model/test_fields.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = nvfuzz::InputFile(data, size, "list.nvl");
    try {
        nv::TFoldersList folders;
        nv::TTestList tests;
        const std::string note = nv::LoadTestListFile(path, folders, tests, false);
        if (!note.empty() && !nv::ListReadInPart(path)) __builtin_trap();
        for (int i = 0; i < folders.Count(); ++i) folders.GetFolderPath(folders.GetFolder(i)->Id);
        for (int i = 0; i < tests.Count(); ++i)
            for (int field = 0; field < nv::kDisplayFieldCount; ++field) tests.GetTest(i)->GetFieldText(field);
    } catch (const nv::Exception&) {
    }
    return 0;
}
