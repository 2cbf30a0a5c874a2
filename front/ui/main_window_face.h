#pragma once
// How the program opens its windows: a display is there when DISPLAY or WAYLAND_DISPLAY is set; the
// application object is a QApplication, and the prompt shows Qt boxes; the main window is TMainWindow
// over the controller.
#include "front/startup.h"

namespace nv::ui {

bool DisplayPresent();
TWindowFace MainWindowFace();

}  // namespace nv::ui
