/*
 * Holds one process-wide pair of load and save functions, the core's own until SetTestListFileIO
 * replaces both together.
 */
#include "front/main_form/test_list_io.h"

#include "core/files/test_list_file.h"

namespace nv {
namespace {

TTestListFileIO& Current() {
    static TTestListFileIO io{LoadTestListFile, SaveTestListFile};
    return io;
}

}  // namespace

const TTestListFileIO& TestListFileIO() { return Current(); }
void SetTestListFileIO(TTestListFileIO io) { Current() = std::move(io); }

}  // namespace nv
