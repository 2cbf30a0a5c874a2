#pragma once
// The Help buttons of the test editors' sub-dialogs: each opens its page of the program's help, or says
// that the help cannot be shown.
#include <string>

class QAbstractButton;

namespace nv {

// A click on button opens topic (a full topic: the help file name, "::/" and the page).
void ConnectHelpButton(QAbstractButton* button, const std::string& topic);
// The same for a page of the program's help file ("::/HTML/...").
void ConnectHelpPage(QAbstractButton* button, const char* page);

}  // namespace nv
