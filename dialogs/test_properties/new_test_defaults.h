#pragma once
// The method values of a test the operator adds: what a method page of the test properties dialog shows
// before anything is typed. The text import gives them to the tests it reads (installed at start-up).
namespace nv {
class TCustomTest;
}

namespace nv::dialogs {

// Puts into test's method record the values a fresh page of its method stores. With windows (a
// QApplication) the page itself is built and stored, so values its set-up fills in are included; without
// them (service mode) the rows' initial values are taken. The values are worked out once per method.
void FillNewTestDefaults(TCustomTest& test);

}  // namespace nv::dialogs
