#include "front/ui/port_list_form.h"

namespace nv {

// Placeholder until the list window is built: a pick keeps the caller's port.
int TPortListForm::SelectPort(int currentPort, QWidget*) { return currentPort; }

std::string TPortListForm::GetPortDescription(int) { return {}; }

}  // namespace nv
