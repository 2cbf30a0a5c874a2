// The test-list file (.nvl) in every version and the legacy fixed-record format; after a load every
// field text of every test is drawn, as the views, the logs and the remote control's "ti" do. A load
// read in part returns its note and leaves the file noted for its first save to keep the bytes. A load
// gives a tree, whatever the file held: no folder without a way up to a root, no test outside a folder.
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
        // Whatever the file held, the list loaded is a tree: every folder reaches a root, every test
        // stands in a folder of the list.
        if (folders.Count() == 0) __builtin_trap();
        for (int i = 0; i < folders.Count(); ++i) {
            const nv::TFolderRec* f = folders.GetFolder(i);
            for (int steps = 0; f && f->ParentId != -1; ++steps) {
                if (steps > folders.Count()) __builtin_trap();
                f = folders.FindById(f->ParentId);
            }
            if (!f) __builtin_trap();
            folders.GetFolderPath(folders.GetFolder(i)->Id);
        }
        for (int i = 0; i < tests.Count(); ++i)
            if (!folders.FindById(tests.GetTest(i)->FolderId)) __builtin_trap();
        for (int i = 0; i < tests.Count(); ++i)
            for (int field = 0; field < nv::kDisplayFieldCount; ++field) tests.GetTest(i)->GetFieldText(field);
    } catch (const nv::Exception&) {
    }
    return 0;
}
