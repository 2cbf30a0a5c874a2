/*
 * Gives the page builders shared access to their controls by name, and the choosers for a computer
 * or a file. Combos and lines are looked up through the binder first and then among the page's
 * children; setting a text relies on both lookups, and the computer browser sets its field that
 * way. An empty stored computer is turned into a readable text for the page and back to empty for
 * the record.
 */
#include "dialogs/test_properties/pages_system_helpers.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>

#include "core/base/strings.h"
#include "dialogs/test_properties/combo_text_bytes.h"
#include "widgets/file_dialog_types.h"
#include "widgets/folder_browser.h"
#include "dialogs/test_properties/page_control_helpers.h"

namespace nv::dialogs {

bool IsLocalComputerText(const std::string& text) { return LowerAscii(Trim(text)) == kLocalComputer; }

std::string ComputerToControl(const std::string& stored) { return stored.empty() ? kLocalComputer : stored; }

// Other text goes back as typed, blanks included: " <Local Computer> " is stored as an empty
// string, while " pc1" keeps its blank.
std::string ComputerToField(const std::string& text) { return IsLocalComputerText(text) ? std::string() : text; }

QComboBox* ComboOf(const TPageBinder& b, const char* name) {
    if (auto* c = qobject_cast<QComboBox*>(b.Control(name))) return c;
    return b.Page()->findChild<QComboBox*>(name);
}

QLineEdit* LineOf(const TPageBinder& b, const char* name) {
    if (auto* l = qobject_cast<QLineEdit*>(b.Control(name))) return l;
    return b.Page()->findChild<QLineEdit*>(name);
}

// The combo is tried first; when the name fits neither a combo nor a line, nothing happens.
void SetControlText(const TPageBinder& b, const char* name, const std::string& text) {
    if (auto* c = ComboOf(b, name)) c->setEditText(QString::fromStdString(text));
    else if (auto* l = LineOf(b, name)) l->setText(QString::fromStdString(text));
}

void SetComboItems(QComboBox* combo, const std::vector<std::string>& items) {
    if (!combo) return;
    const QString text = combo->currentText();
    // Refilling changes the current item, so signals are held back until the old text is in place
    // again. The earlier blocking state is restored, which keeps a caller's own block in force.
    const bool blocked = combo->blockSignals(true);
    SetComboItemBytes(combo, items);
    if (combo->isEditable()) combo->setEditText(text);
    combo->blockSignals(blocked);
}

std::vector<std::string> ComboItems(const QComboBox* combo) { return ComboItemBytes(combo); }

void AddComboHistory(QComboBox* combo, const std::string& value) {
    if (!combo || value.empty()) return;
    const QString text = combo->currentText();
    const QString v = QString::fromStdString(value);
    // The search starts again after each removal because the indexes shift; it ends when no equal
    // item, case included, is left.
    for (int i = combo->findText(v, Qt::MatchExactly | Qt::MatchCaseSensitive); i >= 0;
         i = combo->findText(v, Qt::MatchExactly | Qt::MatchCaseSensitive))
        combo->removeItem(i);
    combo->insertItem(0, v);
    // Removing or inserting items can change the edit line, so the text saved above is put back.
    combo->setEditText(text);
}

void SetHint(const TPageBinder& b, const char* name, const char* hint) {
    if (QWidget* c = b.Control(name)) c->setToolTip(hint);
}

void MaskPassword(TPageBinder& b, const char* name) {
    MaskControl(b, name);
    LimitTyping(b, name, 63);
}

void Widen(const TPageBinder& b, std::initializer_list<const char*> names, int width) {
    for (const char* name : names)
        if (QWidget* c = b.Control(name)) c->setMinimumWidth(width);
}

void NarrowBrowseButtons(const TPageBinder& b) {
    for (auto* button : b.Page()->findChildren<QPushButton*>())
        if (button->text() == "...") button->setMaximumWidth(32);
}

TBrowseSource BrowseSourceOf(const TPageBinder& b, const char* connectCheck, const char* user, const char* password) {
    TBrowseSource s;
    s.Agent = SelectedAgentOf(b);
    // User and password are filled in even when the box is not checked; UseUser tells whether they
    // count.
    s.UseUser = b.Number(connectCheck) != 0;
    s.User = b.Text(user);
    s.Password = b.Text(password);
    return s;
}

bool BrowseComputerInto(const TPageBinder& b, const char* field, bool withBackslashes) {
    TBrowseForFolder browser(b.Page()->window());
    browser.Caption = "Select computer";
    browser.StatusText = "Plase select computer";
    browser.Flags = bf_BrowseForComputer;
    browser.Root = bl_NETWORK;
    // Cancelling and an empty name both leave the field untouched.
    if (!browser.Execute() || browser.DisplayName.empty()) return false;
    SetControlText(b, field, (withBackslashes ? "\\\\" : "") + browser.DisplayName);
    return true;
}

std::string ChooseExistingFile(const TPageBinder& b, const std::string& title, const std::string& filter,
                               int preselected, const std::string& start) {
    QFileDialog dialog(b.Page()->window(), QString::fromStdString(title));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    StartFileDialogAt(dialog, QString::fromStdString(start));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setObjectName("OpenDialog");
    SetFileDialogTypes(dialog, filter, preselected);
    return ExecForFile(dialog).toStdString();
}

std::string LastPathElement(const std::string& path) {
    // Both kinds of slash count, and a path ending in one gives an empty string.
    const size_t p = path.find_last_of("\\/");
    return p == std::string::npos ? path : path.substr(p + 1);
}

}  // namespace nv::dialogs
