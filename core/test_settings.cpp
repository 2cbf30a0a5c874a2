/*
 * Holds the test model's settings in one mutex-guarded object that is copied in and out whole.
 */
#include "core/test_settings.h"

#include <mutex>

namespace nv {

namespace {
std::mutex gLock;
TTestModelSettings gCurrent;
}  // namespace

TTestModelSettings TestModelSettings() {
    std::lock_guard<std::mutex> g(gLock);
    return gCurrent;
}

void SetTestModelSettings(const TTestModelSettings& settings) {
    std::lock_guard<std::mutex> g(gLock);
    gCurrent = settings;
}

}  // namespace nv
