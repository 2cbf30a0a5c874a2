// The rows of the method table and the factory.
#include "core/model/test_methods.h"

#include "core/model/test_classes.h"

namespace nv {

// Builds the method table once, on first use, by expanding the method list, and answers id lookups
// and test creation from it. MethodInfo indexes by id, so a row's position must equal its id.
const std::array<TTestMethodInfo, kTestMethodsCount>& TestMethods() {
#define NV_METHOD_ROW(Id, Cls, Kw, Rec, Float) \
    TTestMethodInfo{Id, #Cls, Kw, &Rec::Desc(), Float, []() -> std::unique_ptr<TCustomTest> { return std::make_unique<Cls>(); }},
    static const std::array<TTestMethodInfo, kTestMethodsCount> table{{NV_TEST_METHODS(NV_METHOD_ROW)}};
#undef NV_METHOD_ROW
    return table;
}

const TTestMethodInfo& MethodInfo(int methodId) {
    // Ids -1 and 38 both throw here, before the array is indexed.
    if (methodId < 0 || methodId >= kTestMethodsCount) throw Exception("Unknown test method");
    return TestMethods()[static_cast<size_t>(methodId)];
}

std::unique_ptr<TCustomTest> CreateTestByMethod(int methodId) { return MethodInfo(methodId).Create(); }

}  // namespace nv
