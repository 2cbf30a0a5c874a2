/*
 * Holds the process-wide editor table, created empty on first call.
 */
#include "front/ui/editor_slots.h"

namespace nv::ui {

TEditorSlots& EditorSlots() {
    static TEditorSlots table;
    return table;
}

}  // namespace nv::ui
