/*
 * Holds one pair of test-list read and write functions for the process. Until SetTestListFileIO
 * replaces them both throw; a reference from TestListFileIO names the same object, so it sees a
 * later replacement.
 */
#include "front/test_list_io.h"

#include "core/exceptions.h"

namespace nv {
namespace {

TTestListFileIO& Current() {
    static TTestListFileIO io{
        [](const std::string&, TFoldersList&, TTestList&, bool) {
            throw Exception("Test-list files cannot be read by this build");
        },
        [](const std::string&, const TFoldersList&, const TTestList&) {
            throw Exception("Test-list files cannot be written by this build");
        }};
    return io;
}

}  // namespace

const TTestListFileIO& TestListFileIO() { return Current(); }
void SetTestListFileIO(TTestListFileIO io) { Current() = std::move(io); }

}  // namespace nv
