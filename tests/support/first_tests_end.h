#pragma once
// Where the records of a test list's first tests end in its file, for files cut inside a test or right
// after one.
#include <cstddef>
#include <string>

#include "core/base/atomic_file.h"
#include "core/files/test_list_file.h"
#include "core/model/folders_list.h"
#include "core/model/test_list.h"

namespace nvtest {

// Leaves only the first n of tests (the others deleted) and writes the list at path: its file's size is
// where the nth test ends in the file of the longer list, whose header and folders are the same.
inline size_t FirstTestsEnd(const std::string& path, const nv::TFoldersList& folders, nv::TTestList& tests, int n) {
    while (tests.Count() > n) tests.Delete(tests.Count() - 1, true);
    nv::SaveTestListFile(path, folders, tests);
    return nv::ReadWholeFile(path).size();
}

}  // namespace nvtest
