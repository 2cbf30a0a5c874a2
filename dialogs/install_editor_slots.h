#pragma once
// Fills the windows' table of editor entry points (front/ui/editor_slots.h) with the editors of this
// library. The program's main file calls it before the main window is built.
namespace nv::dialogs {

void InstallEditorSlots();

}  // namespace nv::dialogs
