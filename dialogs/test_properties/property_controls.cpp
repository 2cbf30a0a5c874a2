/*
 * Builds the control groups that test editors have in common and carries out some of the commands
 * behind them. Small makers create one named widget each; the Add functions combine those widgets,
 * place them in the caller's layout and return a struct of plain pointers to them. The widgets are
 * made without a parent and get one through the layout, so the structs own nothing. The remaining
 * functions work on such controls afterwards: they open or choose a related URL, turn a typed log
 * name into its stored form, fill the master list and find the control that help is about.
 */
#include "dialogs/test_properties/property_controls.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <algorithm>

#include "core/base/prompt.h"
#include "core/model/test_list.h"
#include "core/settings/settings_helpers.h"
#include "dialogs/editor_dialog.h"
#include "dialogs/test_properties/norvan_dlg.h"
#include "widgets/text_fields.h"

namespace nv::dialogs {

QComboBox* HistoryCombo(const char* name) {
    auto* c = new QComboBox;
    c->setObjectName(name);
    SetEditableAnyLength(c);
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

QComboBox* ListCombo(const char* name, const QStringList& items) {
    auto* c = new QComboBox;
    c->setObjectName(name);
    c->addItems(items);
    return c;
}

QToolButton* Tool(const char* name, const QString& text, const QString& hint) {
    auto* b = new QToolButton;
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    return b;
}

QCheckBox* Check(const char* name, const QString& text) {
    auto* c = new QCheckBox(text);
    c->setObjectName(name);
    c->setTristate(false);
    return c;
}

QLabel* Buddy(const QString& text, QWidget* control) {
    auto* l = new QLabel(text);
    l->setBuddy(control);
    return l;
}

TRelatedUrlControls AddRelatedUrlControls(QHBoxLayout* row, const char* goToName, const char* fileName,
                                          const QString& fileHint) {
    TRelatedUrlControls c;
    c.Url = HistoryCombo("URLCombo");
    c.GoTo = Tool(goToName, "Go to", "Open related URL");
    c.SelectFile = Tool(fileName, "...", fileHint);
    row->addWidget(c.Url, 1);
    row->addWidget(c.GoTo);
    row->addWidget(c.SelectFile);
    // The handlers capture the combo's pointer by value, because c is a local that is gone by the
    // time a button is clicked. The combo is also the connections' context, so they end when it is
    // destroyed.
    QComboBox* url = c.Url;
    QObject::connect(c.GoTo, &QToolButton::clicked, url,
                     [url] { TEditorDialog::Guard([url] { GoToRelatedUrl(url->currentText()); }); });
    QObject::connect(c.SelectFile, &QToolButton::clicked, url,
                     [url] { TEditorDialog::Guard([url] { ChooseRelatedUrlFile(url); }); });
    return c;
}

// Blank text does nothing. A relative name is looked up in the program folder first, so
// "notes.txt" opens as a file when that folder holds one and is otherwise taken as a web address.
void GoToRelatedUrl(const QString& text) {
    const QString address = text.trimmed();
    if (address.isEmpty()) return;
    if (!QDesktopServices::openUrl(QUrl::fromUserInput(address, QString::fromStdString(ProgramFolder()))))
        CurrentPrompt().ShowMessage("Error: No program is registered to open " + address.toStdString());
}

void ChooseRelatedUrlFile(QComboBox* url) {
    OpenDialogRequest r;
    r.fileName = url->currentText().toStdString();
    r.filter = "All files|*.*|HTML documents|*.html;*.htm|MS Word documents|*.doc|Text files|*.txt";
    r.filterIndex = 1;
    // Any name may be typed: the related URL need not be a file of this computer yet.
    r.fileMustExist = false;
    // Used only when the dialog returns true; otherwise the combo keeps its text.
    std::string chosen;
    if (CurrentPrompt().OpenDialog(r, chosen)) url->setEditText(QString::fromStdString(chosen));
}

TMasterControls AddMasterControls(QGridLayout* grid) {
    TMasterControls m;
    m.List = new QTreeWidget;
    m.List->setObjectName("MastersListView");
    m.List->setHeaderLabels({"Master test", "Condition"});
    m.List->setRootIsDecorated(false);
    // The list spans grid rows 0 to 3, one for each button in column 1. Another button needs a
    // longer span and moves the two check boxes below.
    grid->addWidget(m.List, 0, 0, 4, 1);
    m.New = Tool("NewMasterBtn", "+", "Add master test");
    m.Delete = Tool("DelMasterBtn", "-", "Remove master test");
    m.Up = Tool("UpDownMasterBtnUp", "^");
    m.Down = Tool("UpDownMasterBtnDown", "v");
    grid->addWidget(m.New, 0, 1);
    grid->addWidget(m.Delete, 1, 1);
    grid->addWidget(m.Up, 2, 1);
    grid->addWidget(m.Down, 3, 1);
    m.SyncCounters = Check("SyncCountersChk", "Synchronize counters");
    // The doubled ampersand shows as a single one; alone it would mark a mnemonic.
    m.SyncAlerts = Check("syncAlertsChk", "Synchronize status && alerts");
    grid->addWidget(m.SyncCounters, 4, 0);
    grid->addWidget(m.SyncAlerts, 5, 0);
    return m;
}

TLogControls AddLogControls(QGridLayout* grid) {
    TLogControls l;
    const QStringList modes = {"Default", "Brief", "Full", "Reply"};
    l.CommonLog = Check("CommonLogChk", "Use common log");
    l.CommonLogMode = ListCombo("CommLogModeEdit", modes);
    l.PrivateLog = Check("PrivateLogChk", "Use private log");
    l.PrivateLogFile = AnyLength(new QLineEdit);
    l.PrivateLogFile->setObjectName("PrivateLogEdit");
    l.PrivateLogMode = ListCombo("PrivLogModeEdit", modes);
    // The columns are check box, file name and mode. The common log has no file name field, so
    // column 1 of its row stays empty.
    grid->addWidget(l.CommonLog, 0, 0);
    grid->addWidget(l.CommonLogMode, 0, 2);
    grid->addWidget(l.PrivateLog, 1, 0);
    grid->addWidget(l.PrivateLogFile, 1, 1);
    grid->addWidget(l.PrivateLogMode, 1, 2);
    auto* reports = new QHBoxLayout;
    reports->addWidget(new QLabel("Exclude from reports: "));
    l.ExcludeHtml = Check("HTMLRepChk", "HTML");
    l.ExcludeWml = Check("WMLRepChk", "WML");
    l.ExcludeDbf = Check("DBFRepChk", "DBF");
    reports->addWidget(l.ExcludeHtml);
    reports->addWidget(l.ExcludeWml);
    reports->addWidget(l.ExcludeDbf);
    reports->addStretch();
    grid->addLayout(reports, 2, 0, 1, 3);
    return l;
}

// Quotes go first, so a text of nothing but quotes counts as empty and is returned as such,
// without being resolved to a path in "Logs".
std::string StoredPrivateLogName(const QString& typed) {
    std::string log = typed.toStdString();
    log.erase(std::remove(log.begin(), log.end(), '"'), log.end());
    return log.empty() ? std::string() : ResolveDataFilePath(log, "Logs");
}

void FillMasterList(QTreeWidget* list, TCustomTest& test, const TTestList& tests) {
    list->clear();
    // The index moves on only past a master that was found. DeleteMaster takes a 1-based number
    // and the same index is then read again, so the loop relies on the later masters moving down
    // and MasterCount shrinking. With masters A, B, C and B gone, index 1 is deleted and then read
    // again as C.
    for (int i = 0; i < test.MasterCount && i < kMaxMasters;) {
        const TMasterRec& rec = test.Masters[static_cast<size_t>(i)];
        const TCustomTest* master = tests.FindById(rec.MasterId);
        if (!master) {
            test.DeleteMaster(i + 1);
            continue;
        }
        AddMasterItem(list, master->Title, rec.Condition);
        ++i;
    }
}

// The item is created with the list as its parent, which appends it and makes the list its owner.
// A condition outside 0 to 3 shows the name of condition 0, so 7 reads like 0.
void AddMasterItem(QTreeWidget* list, const std::string& title, int condition) {
    auto* item = new QTreeWidgetItem(list);
    item->setText(0, QString::fromStdString(title));
    item->setText(1, QString::fromStdString(MasterConditionNames()[condition >= 0 && condition < 4 ? condition : 0]));
}

// Only a line edit directly inside a combo is replaced by its parent; other widgets, and null,
// come back unchanged.
QWidget* HelpSubject(QWidget* focus) {
    if (focus && qobject_cast<QLineEdit*>(focus) && qobject_cast<QComboBox*>(focus->parentWidget()))
        return focus->parentWidget();
    return focus;
}

bool NamedOneOf(const QObject* o, std::initializer_list<const char*> names) {
    if (!o) return false;
    for (const char* n : names)
        if (o->objectName() == n) return true;
    return false;
}

}  // namespace nv::dialogs
