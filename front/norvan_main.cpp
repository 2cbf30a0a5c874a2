// The monitor program.
#include "dialogs/install_editor_slots.h"
#include "front/startup.h"
#include "front/ui/main_window_face.h"

int main(int argc, char** argv) {
    // The editors before any window: items whose editor is missing are built disabled.
    nv::dialogs::InstallEditorSlots();
    nv::SetWindowFace(nv::ui::MainWindowFace());
    return nv::RunNorvan(argc, argv);
}
