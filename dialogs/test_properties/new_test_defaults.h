#pragma once
// What a test the operator adds starts with: the common properties of the test properties dialog's
// new-test template and what a method page shows before anything is typed. The text import gives them
// to the tests it reads (installed at start-up).
namespace nv {
class TCustomTest;
}

namespace nv::dialogs {

// The common properties the dialog's new-test template starts with (ten minutes, no schedule, profile
// or agent, enabled, Unknown is Bad, counters synchronised, the common log, weekly on day 2 at 9:00).
void FillNewTestCommonValues(TCustomTest& test);

// Those common properties, and in test's method record the values a fresh page of its method stores.
// With windows (a QApplication) the page itself is built and stored, so values its set-up fills in are
// included; without them (service mode) the rows' initial values are taken. The page values are worked
// out once per method. The text import puts its own defaults (interval, schedule, profile, comment,
// folder) over the common ones.
void FillNewTestDefaults(TCustomTest& test);

}  // namespace nv::dialogs
