// The text import of tests: the pre-scan the operator sees first, then the import itself. Every test it
// makes can be saved: no text longer than the test list holds.
#include "tests/fuzz/fuzz_input.h"

#include <cstdlib>

#include "core/files/test_text_import.h"
#include "core/model/list_text_bounds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = nvfuzz::InputFile(data, size, "import.txt");
    try {
        nv::TFoldersList folders;
        nv::TTestList existing;
        nv::TFolderRec root;
        nv::InitRootFolder(root);
        folders.AddCopy(root, true);
        std::string errorText;
        int testCount = 0, folderCount = 0;
        nv::ScanImportFile(path, 0, folders, errorText, testCount, folderCount);
        nv::TTestList imported;
        nv::ImportTestsFromFile(path, imported, existing, [](const std::string&, bool) {}, folders);
        for (int i = 0; i < imported.Count(); ++i)
            if (!nv::TestTextRefusal(*imported.GetTest(i)).empty()) std::abort();
    } catch (const nv::Exception&) {
    }
    return 0;
}
