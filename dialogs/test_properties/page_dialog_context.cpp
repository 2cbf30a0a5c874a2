/*
 * Lets a method page reach the dialog around it through its top-level window, giving nullptr when
 * there is none.
 */
#include "dialogs/test_properties/page_dialog_context.h"

#include <QComboBox>

#include "core/lists/agent_list.h"
#include "dialogs/test_properties/norvan_dlg.h"
#include "dialogs/test_properties/test_page_binder.h"

namespace nv::dialogs {

TCustomTest* WorkingTestOf(const TPageBinder& b) {
    auto* dlg = qobject_cast<TNorvanDlg*>(b.Page()->window());
    return dlg ? dlg->WorkingTest() : nullptr;
}

const TOXARec* SelectedAgentOf(const TPageBinder& b) {
    auto* combo = qobject_cast<QComboBox*>(DialogControl(b, "AgentCombo"));
    if (!combo || !AgentsList) return nullptr;
    const int i = combo->currentIndex();
    // Entry 0 is this computer, so agents are shifted by one: index 3 gives Item(2), if the list
    // has it.
    return i > 0 && i - 1 < AgentsList->Count() ? AgentsList->Item(i - 1) : nullptr;
}

QWidget* DialogControl(const TPageBinder& b, const char* name) {
    QWidget* top = b.Page()->window();
    // A page without a parent is its own window.
    if (top == b.Page()) return nullptr;
    return top->findChild<QWidget*>(name);
}

}  // namespace nv::dialogs
