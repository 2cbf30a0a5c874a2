#include "front/ui/editor_slots.h"

namespace nv::ui {

TEditorSlots& EditorSlots() {
    static TEditorSlots slots;
    return slots;
}

}  // namespace nv::ui
