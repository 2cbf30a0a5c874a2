#include "front/tool_host.h"

#include "core/base/product_basics.h"
#include "core/model/custom_test.h"
#include "core/model/test_record_fields.h"

namespace nv {

namespace {
constexpr int kUrlMethod = 2;
}

bool HasToolHost(const TCustomTest& test) {
    switch (test.GetMethodId()) {
        case 0: case 1: case 2: case 23: case 24: case 25: case 26: case 27: case 28: return true;
        default: return false;
    }
}

std::string ToolHostOfTest(TCustomTest& test) {
    if (!HasToolHost(test)) return {};
    // The host, server or URL is the first field of each of these records.
    const std::string first = test.Params().GetText(0);
    return test.GetMethodId() == kUrlMethod ? SplitURL(first).Host : first;
}

}  // namespace nv
