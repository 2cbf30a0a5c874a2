#pragma once
// What a method page reads from the test properties dialog around it: the test the dialog edits now,
// the agent its agent combo selects and its common controls by name. A page outside a dialog has none.
class QWidget;

namespace nv {
class TCustomTest;
struct TOXARec;
}  // namespace nv

namespace nv::dialogs {

class TPageBinder;

// The dialog's working test; nullptr outside the dialog.
TCustomTest* WorkingTestOf(const TPageBinder& b);
// The agent the dialog's agent combo selects; nullptr for this computer (or outside a dialog).
const TOXARec* SelectedAgentOf(const TPageBinder& b);
// A control of the dialog around the page (common properties), by object name; nullptr when none.
QWidget* DialogControl(const TPageBinder& b, const char* name);

}  // namespace nv::dialogs
