#pragma once
// The entry points of the test properties dialog: the operator's right is checked (1 to add, 2 to
// edit), the dialog works on the given lists and is freed when it closes.
#include <cstdint>

#include "front/ui/editor_slots.h"

namespace nv::dialogs {

// Returns the method selected at the end, -1 when refused or when the dialog could not be made.
int OpenNewTestDialog(int32_t folderId, int methodIndex, const ui::TTestDialogTargets& targets);
void OpenEditTestDialog(TCustomTest& test, const ui::TTestDialogTargets& targets);

}  // namespace nv::dialogs
