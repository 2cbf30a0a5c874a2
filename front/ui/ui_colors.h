#pragma once
// The colours of the monitor's views: settings colours as Qt colours, the palette element of a test
// status, and the tint of a selected folder node.
#include <QColor>
#include <cstdint>

#include "core/base/color.h"
#include "core/lists/palette_list.h"

namespace nv::ui {

// Palette elements the views use besides the status elements.
constexpr int kListBackgroundElement = 0;
constexpr int kListTextElement = 11;
constexpr int kFolderRowElement = 16;
constexpr int kBadElement = 3;      // a bad status, and a folder with bad tests
constexpr int kUnknownElement = 4;  // an unknown status, and a folder with unknown tests

QColor ToQColor(TColor color);
// The palette with that id, else the default palette (also when no palette list is loaded).
TPaletteRec PaletteOrDefault(int32_t paletteId);
// The element a test status is drawn with (1 not tested, 2 good, 3 bad, 4 unknown, 5 checking,
// 6 disabled, 8 waiting for its master, 9 out of schedule).
int StatusElement(uint8_t status);
// The background of the selected folder node made from its palette colour: black becomes grey, a colour
// with a bright component is darkened, a dark one lightened. Of the high byte only the palette-relative
// flag stays.
TColor SelectedNodeColor(TColor color);

}  // namespace nv::ui
