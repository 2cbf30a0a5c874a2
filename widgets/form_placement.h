#pragma once
// A window's place and size kept in a section of the program's settings file (Left, Top, Width, Height),
// as the small choosers keep theirs from one opening to the next. A saved place is fitted to the screen
// (RestorePlace): a screen that shrank or went away never leaves the window out of reach.
#include <string>

class QWidget;

namespace nv {

class TIniFile;

// Moves and sizes window by the section; nothing when the section holds no usable size.
void RestoreFormPlacement(QWidget& window, const TIniFile& ini, const std::string& section);
void StoreFormPlacement(const QWidget& window, TIniFile& ini, const std::string& section);

// The same with the program's settings file; an unreadable or unwritable file is passed over (the place
// is not worth a message).
void RestoreFormPlacement(QWidget& window, const std::string& section);
void StoreFormPlacement(const QWidget& window, const std::string& section);

}  // namespace nv
