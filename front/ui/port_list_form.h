#pragma once
// The port picker of the test and action dialogs: a modal list of the well-known ports read from
// services.lst in the program folder; also gives a port's description for the labels beside port
// fields.
#include <string>

class QWidget;

namespace nv {

class TPortListForm {
public:
    // Shows the list modally with the line of currentPort selected; the chosen line's port, or
    // currentPort when cancelled or nothing is selected.
    static int SelectPort(int currentPort, QWidget* parent = nullptr);
    // The description of the first line of that port; empty when there is none.
    static std::string GetPortDescription(int port);
};

}  // namespace nv
