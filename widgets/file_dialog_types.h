#pragma once
// The file types of a file dialog, from a filter text "description|patterns|description|patterns|..."
// (a type's patterns joined by ";"): what the dialog filters by, and what its type box shows. Every file
// dialog of every program takes its types from here, so that "*.*" lists every file, also one without a
// dot in its name, and each type shows its patterns once.
#include <QString>

#include <string>
#include <vector>

class QFileDialog;

namespace nv {

struct TFileDialogType {
    // The description as given; followed by its patterns (blank-separated) only when it does not end
    // with them itself, blank- or ";"-separated ("All files (*.*)", "Scripts (*.js;*.pl)").
    QString Shown;
    // What the dialog filters by: the description without its own patterns, then the patterns as the
    // dialog reads them ("name (p1 p2)"), "*.*" given as "*".
    QString Filter;
};

std::vector<TFileDialogType> FileDialogTypes(const std::string& filter);
// The types' filters joined by ";;", as the dialog's static functions take them.
QString QtFileFilter(const std::string& filter);
// Gives the dialog the types, the one counted from 1 chosen (none outside the range): it filters by
// their Filter texts (nameFilters()) while its type box shows each Shown text, which is also what
// selectNameFilter() finds and selectedNameFilter() gives.
void SetFileDialogTypes(QFileDialog& dialog, const std::string& filter, int selected = 1);

// Where a dialog opens for the file named in its box: that file's folder (the file selected there) when
// the name holds an existing folder, else the program folder (a bare name selected there). Every dialog
// opens in a folder of its own choosing this way, never in one another dialog was last browsed to.
void StartFileDialogAt(QFileDialog& dialog, const QString& name);

// Runs a single-file dialog; the one file it gives, empty when it was cancelled or gave none. A file
// left selected in the list while a name was typed into the name box comes along with the typed one
// when the box's pop-up of names held the focus; the name typed is what the user chose, so that one is
// given.
QString ExecForFile(QFileDialog& dialog);

}  // namespace nv
