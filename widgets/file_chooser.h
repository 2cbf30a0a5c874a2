#pragma once
// The "..." buttons beside the boxes that hold a file name: the file dialog with the box's filters and
// default extension, starting at the name in the box; the chosen name goes into the box. The file need
// not exist yet (a log or report file is made later). The dialog is the current prompt's, so a program
// without windows never opens one.
#include <QString>
#include <string>

class QLineEdit;
class QToolButton;
class QWidget;

namespace nv {

struct TFileChoice {
    std::string Filter;      // "description|patterns|description|patterns"
    std::string DefaultExt;  // without the dot; added to a name typed without one
};

// A "..." button (objectName name) that runs ChooseFileInto for edit; the caller places it.
QToolButton* MakeFileChooserButton(QLineEdit* edit, const TFileChoice& choice, const QString& name);
// The file dialog for edit's name; true when a file was chosen (it is then in edit).
bool ChooseFileInto(QLineEdit* edit, const TFileChoice& choice);

}  // namespace nv
