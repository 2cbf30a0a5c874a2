/*
 * Fills a line edit with a path picked in the current prompt's open dialog. The button's click
 * runs ChooseFileInto, which writes the edit only when the prompt reports a choice.
 */
#include "widgets/file_chooser.h"

#include <QLineEdit>
#include <QToolButton>

#include "core/base/prompt.h"
#include "core/settings/settings_helpers.h"

namespace nv {

bool ChooseFileInto(QLineEdit* edit, const TFileChoice& choice) {
    OpenDialogRequest r;
    std::string name = edit->text().trimmed().toStdString();
    // One pair of surrounding quotes comes off before the name goes to the dialog; the size test
    // keeps a lone quote from counting as both ends.
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    r.fileName = name;
    // A bare name is one of the program folder's files.
    if (name.find('/') == std::string::npos) r.initialDir = ProgramFolder();
    r.filter = choice.Filter;
    r.filterIndex = 1;
    r.defaultExt = choice.DefaultExt;
    r.fileMustExist = false;
    std::string chosen;
    if (!CurrentPrompt().OpenDialog(r, chosen)) return false;
    edit->setText(QString::fromStdString(chosen));
    return true;
}

QToolButton* MakeFileChooserButton(QLineEdit* edit, const TFileChoice& choice, const QString& name) {
    auto* b = new QToolButton;
    b->setObjectName(name);
    b->setText("...");
    b->setToolTip("Browse");
    // The edit is the connection's context, so its destruction ends the connection and the
    // captured pointer is not used afterwards.
    QObject::connect(b, &QToolButton::clicked, edit, [edit, choice] { ChooseFileInto(edit, choice); });
    return b;
}

}  // namespace nv
