#pragma once
// Controls the test properties dialog and the multi-test editor build alike: named combos, tool
// buttons and check boxes, and the master-test group (list, add, remove, move, synchronise).
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <string>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QObject;
class QToolButton;
class QTreeWidget;
class QWidget;

namespace nv {
class TCustomTest;
class TTestList;
}

namespace nv::dialogs {

QComboBox* HistoryCombo(const char* name);  // editable, typed texts not added
QComboBox* ListCombo(const char* name, const QStringList& items = {});
QToolButton* Tool(const char* name, const QString& text, const QString& hint = {});
QCheckBox* Check(const char* name, const QString& text);
// A label whose mnemonic focuses its control.
QLabel* Buddy(const QString& text, QWidget* control);

struct TMasterControls {
    QTreeWidget* List = nullptr;
    QToolButton* New = nullptr;
    QToolButton* Delete = nullptr;
    QToolButton* Up = nullptr;
    QToolButton* Down = nullptr;
    QCheckBox* SyncCounters = nullptr;
    QCheckBox* SyncAlerts = nullptr;
};

// Fills grid with the master list, its four buttons beside it and the two synchronise boxes below.
TMasterControls AddMasterControls(QGridLayout* grid);

struct TLogControls {
    QCheckBox* CommonLog = nullptr;
    QComboBox* CommonLogMode = nullptr;
    QCheckBox* PrivateLog = nullptr;
    QLineEdit* PrivateLogFile = nullptr;
    QComboBox* PrivateLogMode = nullptr;
    QCheckBox* ExcludeHtml = nullptr;
    QCheckBox* ExcludeWml = nullptr;
    QCheckBox* ExcludeDbf = nullptr;
};

// Fills grid with the common and private log choices and, below them, the report exclusions.
TLogControls AddLogControls(QGridLayout* grid);
// The private log file name typed, as a test stores it: quotes dropped, a bare name put in the program
// folder's "Logs" folder (empty when nothing is left).
std::string StoredPrivateLogName(const QString& typed);

struct TRelatedUrlControls {
    QComboBox* Url = nullptr;
    QToolButton* GoTo = nullptr;
    QToolButton* SelectFile = nullptr;
};

// The related URL's history box and, beside it in row, "Go to" and the file button (their objectNames
// given: the two editors name them differently), wired to the two commands below.
TRelatedUrlControls AddRelatedUrlControls(QHBoxLayout* row, const char* goToName, const char* fileName,
                                          const QString& fileHint);
// "Go to": the address opened by the desktop's opener (a bare path as a file); a failure is told.
void GoToRelatedUrl(const QString& address);
// The file button: the file dialog with the related URL's filters; the chosen file goes into url.
void ChooseRelatedUrlFile(QComboBox* url);

// Shows the test's masters by title and condition; masters whose test is gone leave the test now.
void FillMasterList(QTreeWidget* list, TCustomTest& test, const TTestList& tests);
// One row of a master or dependent table: the test's title and the condition's name.
void AddMasterItem(QTreeWidget* list, const std::string& title, int condition);

// F1's help: the control a focused widget stands for (a combo's line edit stands for its combo), and
// whether an object bears one of the names.
QWidget* HelpSubject(QWidget* focus);
bool NamedOneOf(const QObject* o, std::initializer_list<const char*> names);

}  // namespace nv::dialogs
