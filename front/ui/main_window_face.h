#pragma once
// How the program opens its windows: a display is there as every program decides it (DisplayPresent);
// the application object is a QApplication, and the prompt shows Qt boxes; the main window is
// TMainWindow over the controller.
#include "front/startup.h"

namespace nv::ui {

TWindowFace MainWindowFace();

}  // namespace nv::ui
