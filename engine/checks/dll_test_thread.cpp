/*
 * Supplies the plug-in test's thread through the common base class pointer.
 */
#include "engine/checks/dll_test_thread.h"

namespace nv {

std::unique_ptr<TCustomTestThread> CreateDLLTestThread(TCustomTest& test) {
    return std::make_unique<TDLLTestThread>(test);
}

}  // namespace nv
