#pragma once
// The action editor "Action properties": the common fields of an alert action above, and below the
// one page of parameters of its kind, all built from the rows of action_page_table.h.
//
// The action profiles editor creates one dialog when it opens and uses it for every add and edit of
// that opening: it gives the bad actions that a good one may depend on (SetMasterActions), feeds the
// histories (FillHistory) and calls Execute. EditAction does all of that once for a single action.
#include <QDialog>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/actions/action_field_model.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;

namespace nv {

class TCustomAction;
class TEventLogBrowse;
class TFoldersList;

// An entry of MasterActionCombo: a bad action of the profile (standard condition mode only) and its
// index in the profile's bad list.
struct TMasterChoice {
    std::string Name;
    int BadIndex = 0;
};

class TActionDlg : public QDialog {
    Q_OBJECT
public:
    // folders: the folder list the reports page chooses from (none: that list stays empty).
    explicit TActionDlg(QWidget* parent = nullptr, TFoldersList* folders = nullptr);
    ~TActionDlg() override;

    // Fills MasterActionCombo; the caller does it before every Execute.
    void SetMasterActions(const std::vector<TMasterChoice>& choices);
    // Loads the action (its stored values with loadValues, else a new action's defaults), shows the
    // dialog modally and, on OK (after the checks pass), stores the controls into the action. Nothing
    // is written into the action otherwise.
    bool Execute(TCustomAction& action, bool loadValues);
    // Adds the action's texts to the drop-down histories of the combo boxes that edit them.
    void FillHistory(TCustomAction& action);

    // The steps of Execute, for a caller that shows the dialog itself.
    void LoadAction(TCustomAction& action, bool loadValues);
    // The checks of OK: the message (when any) is shown, the focus goes to the failing control.
    bool ValidateFields();
    void StoreAction();
    // The first failing check without showing anything (texts are still trimmed in place).
    std::optional<TCheckFailure> FirstFailure();

    // "Get current value" asked beside the window and not yet answered.
    bool RequestBusy() const;
    // Drops such a request: its result and message do not come.
    void StopRequests();

    // The control of a row, by objectName (nullptr when there is none).
    QWidget* Control(const std::string& objectName) const;

protected:
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    class Access;
    friend class Access;

    void BuildFrame();
    void BuildPages();
    QWidget* MakeRowControl(const TFieldRow& row, QWidget* page);
    void FillLists();
    void CondModeChanged();
    void TrapTypeChanged();
    void OkClicked();
    void ShowHelp(const std::string& anchorTopic);
    void ReadSnmpValue();
    // False when the list is read beside the window and opens once it is in.
    bool FillServiceList();
    // The event-log page's drop-downs: the logs of the computer field's computer, the sources of the
    // log field's log.
    void DropEventLogs();
    void DropEventSources();
    void SelectSchedule();
    // The "..." of a mail template combo: the templates editor on its template.
    void SelectMailTemplate(const char* comboName);
    // "Browse": a computer of the network into the field, as two backslashes and its name.
    void BrowseComputer(const char* fieldName);
    void FitToRows();

    TFoldersList* folders_;
    TCustomAction* action_ = nullptr;
    bool loading_ = false;
    bool shownForGood_ = true;
    std::map<std::string, QWidget*> controls_;
    std::map<std::string, QButtonGroup*> radios_;
    std::map<std::string, int> pageIndex_;
    QLabel* serviceLabel_ = nullptr;
    QLabel* condLabel_ = nullptr;
    QComboBox* typeCombo_ = nullptr;
    QComboBox* schedulesCombo_ = nullptr;
    QComboBox* masterCombo_ = nullptr;
    QCheckBox* masterChk_ = nullptr;
    QCheckBox* useScheduleChk_ = nullptr;
    QComboBox* condModeCombo_ = nullptr;
    QWidget* expressionPanel_ = nullptr;
    QSpinBox* attemptsEdit_ = nullptr;
    QSpinBox* retriesEdit_ = nullptr;
    QRadioButton* repeat1_ = nullptr;
    QRadioButton* repeat2_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    // The computer and log the event-log lists were last read for, kept while the dialog lives.
    std::unique_ptr<TEventLogBrowse> logBrowse_;
};

// The schedules editor as the action editor opens it from SelScheduleBtn: given the index of the
// schedule selected (-1 for none), it returns the index chosen, or -1 when it was cancelled or refused.
// The schedules editor installs itself here when the program starts; while nothing is installed the
// button stays disabled.
using TScheduleEditorFn = std::function<int(int index)>;
void SetScheduleEditor(TScheduleEditorFn editor);
// The one installed (empty while none is).
const TScheduleEditorFn& CurrentScheduleEditor();

// One action in a dialog of its own: true when OK stored the controls into the action.
bool EditAction(TCustomAction& action, bool loadValues, const std::vector<TMasterChoice>& masters,
                QWidget* parent = nullptr, TFoldersList* folders = nullptr);

}  // namespace nv
