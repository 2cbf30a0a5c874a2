// The test-list file (.nvl) in every version and the legacy fixed-record format; after a load every
// field text of every test is drawn, as the views, the logs and the remote control's "ti" do. A load
// read in part returns its note and leaves the file noted for its first save to keep the bytes. Whatever
// the file held, what a load hands over (a refused load too, which hands over what it read) is a tree:
// the root first and alone without a parent, every id held by one folder, no folder its own parent,
// every folder on a path up to the root, every test in a folder of the list.
#include <unordered_set>

#include "tests/fuzz/fuzz_input.h"

#include "core/files/damaged_list_file.h"
#include "core/files/test_list_file.h"
#include "core/model/test_fields.h"

namespace {

void CheckTree(const nv::TFoldersList& folders, const nv::TTestList& tests) {
    if (folders.Count() == 0) {
        if (tests.Count() != 0) __builtin_trap();
        return;
    }
    const nv::TFolderRec* root = folders.GetFolder(0);
    if (root->ParentId != -1) __builtin_trap();
    std::unordered_set<int32_t> ids;
    for (int i = 0; i < folders.Count(); ++i) {
        const nv::TFolderRec* f = folders.GetFolder(i);
        if (!ids.insert(f->Id).second || folders.FindById(f->Id) != f) __builtin_trap();
        if (i > 0 && (f->ParentId == -1 || f->ParentId == f->Id)) __builtin_trap();
        for (int steps = 0; f != root; ++steps) {
            if (!f || steps > folders.Count()) __builtin_trap();
            f = folders.FindById(f->ParentId);
        }
        folders.GetFolderPath(folders.GetFolder(i)->Id);
    }
    for (int i = 0; i < tests.Count(); ++i)
        if (!folders.FindById(tests.GetTest(i)->FolderId)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = nvfuzz::InputFile(data, size, "list.nvl");
    nv::TFoldersList folders;
    nv::TTestList tests;
    try {
        const std::string note = nv::LoadTestListFile(path, folders, tests, false);
        if (!note.empty() && !nv::ListReadInPart(path)) __builtin_trap();
        if (folders.Count() == 0) __builtin_trap();
        CheckTree(folders, tests);
        for (int i = 0; i < tests.Count(); ++i)
            for (int field = 0; field < nv::kDisplayFieldCount; ++field) tests.GetTest(i)->GetFieldText(field);
    } catch (const nv::Exception&) {
        CheckTree(folders, tests);
    }
    return 0;
}
