#pragma once
// The one table from test method id to its test thread class: the class name, whether its local check runs
// as the service logon user in service mode, and how to create it. Every method has its own check thread
// (engine/checks/), created here; a new method adds its row and its file.
#include <array>
#include <memory>

#include "core/model/test_methods.h"

namespace nv {

class TCustomTest;
class TCustomTestThread;

using TTestThreadFactory = std::unique_ptr<TCustomTestThread> (*)(TCustomTest& test);

struct TTestThreadClass {
    int MethodId;
    const char* ClassName;
    bool RunsAsServiceUser;
    TTestThreadFactory Create;
};

const std::array<TTestThreadClass, kTestMethodsCount>& TestThreadClasses();
// The row of a method id; throws "Unknown test method" outside 0..37.
const TTestThreadClass& TestThreadClass(int methodId);
// A thread of the test's class for the test (not started).
std::unique_ptr<TCustomTestThread> CreateTestThread(TCustomTest& test);

}  // namespace nv
