#pragma once
// "Edit properties for <n> tests": changes the common properties of several tests at once. It shows
// what all the tests share, a blank or grey state where they differ, and on OK writes only what the
// operator set. It holds the tests by id: each is looked up again when OK writes, and a test deleted
// meanwhile (by a script or a remote operator) is skipped.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/model/custom_test.h"
#include "dialogs/editor_dialog.h"
#include "front/ui/editor_slots.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QToolButton;
class QTreeWidget;

namespace nv {
class TFoldersList;
class TTestList;
}  // namespace nv

namespace nv::dialogs {

class TTestListForm;

class TMultiEditDlg : public TEditorDialog {
    Q_OBJECT
public:
    TMultiEditDlg(TTestList& tests, TFoldersList* folders, QWidget* parent = nullptr);
    ~TMultiEditDlg() override;

    // Loads the tests of testIds (the caller's selection, in its order) and runs the window; OK writes
    // them. False when the window was not shown ("Please, select tests") or was cancelled.
    bool Execute(const std::vector<int32_t>& testIds);
    // The opening without the window: false (after the message) when no id names a test of the list.
    bool LoadTests(const std::vector<int32_t>& testIds);
    // OK's checks, then the writing; false (after the message, with the field focused) when refused.
    bool CheckAndStore();
    // Writes what the operator set into every test still in the list, in the selection's order.
    void StoreTests();

    // --- the commands (also what tests press) ---
    void NewMasterBtnClick();
    void DelMasterBtnClick();
    void MoveMaster(bool up);
    void AgentBtnClick();
    void ConfigSchedule();
    void ConfigAlert();
    void CommentBtnClick();
    std::string FocusHelpTopic(QWidget* focus) const;

    // --- state, for tests ---
    const std::array<TMasterRec, kMaxMasters>& WorkingMasters() const { return masters_; }
    int WorkingMasterCount() const { return masterCount_; }
    bool MastersChanged() const { return mastersChanged_; }
    TTestListForm* TestChooser() const { return chooser_; }
    int TestCount() const { return static_cast<int>(ids_.size()); }

protected:
    bool OnOk() override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildWidgets();
    void FillSchedules();
    void FillAlerts();
    void FillAgents();
    void LoadFirst(TCustomTest& test);
    void CompareWith(const TCustomTest& first, const TCustomTest& test);
    void ShowDifferences();
    void ShowDependencyPanels();
    bool ExpressionSelected() const;
    void MastersEdited();
    void UpdateMasterButtons();
    void IntervalEdited(QLineEdit* typed);
    // The list's test of an id; indexHint is where it was at opening.
    TCustomTest* Lookup(int32_t id, int indexHint) const;
    struct TEdits;
    void StoreTest(TCustomTest& test, const TEdits& edits);

    TTestList& tests_;
    TFoldersList* folders_;
    TTestListForm* chooser_ = nullptr;
    bool chooserFilled_ = false;
    int32_t firstFolderId_ = 0;
    int32_t firstTestId_ = 0;
    std::vector<int32_t> ids_;
    std::vector<int> indexHints_;
    // The working copy of the master list and whether it was edited.
    std::array<TMasterRec, kMaxMasters> masters_{};
    int masterCount_ = 0;
    bool mastersChanged_ = false;
    // Whether all tests share the field group's value.
    struct TSame {
        bool Schedule = true, Comment = true, Interval = true, PrivLogMode = true, Alert = true, Url = true,
             PrivateLog = true, Masters = true, Agent = true, CommLogMode = true, DependsOn = true,
             Expression = true, OStatus = true;
    } same_;
    bool commLogBlank_ = false;  // an empty entry stands on top of the list
    bool privLogBlank_ = false;
    bool dependBlank_ = false;

    QLineEdit* comment_ = nullptr;
    QToolButton* commentBtn_ = nullptr;
    QComboBox* url_ = nullptr;
    QCheckBox* unknownBad_ = nullptr;
    QCheckBox* reverse_ = nullptr;
    QLineEdit* hours_ = nullptr;
    QLineEdit* minutes_ = nullptr;
    QLineEdit* seconds_ = nullptr;
    QComboBox* schedules_ = nullptr;
    QComboBox* alerts_ = nullptr;
    QComboBox* agent_ = nullptr;
    QCheckBox* commonLog_ = nullptr;
    QCheckBox* privateLog_ = nullptr;
    QLineEdit* privateLogEdit_ = nullptr;
    QComboBox* commLogMode_ = nullptr;
    QComboBox* privLogMode_ = nullptr;
    QCheckBox* htmlRep_ = nullptr;
    QCheckBox* wmlRep_ = nullptr;
    QCheckBox* dbfRep_ = nullptr;
    QComboBox* dependMode_ = nullptr;
    QWidget* masterPanel_ = nullptr;
    QTreeWidget* masterView_ = nullptr;
    QToolButton* newMaster_ = nullptr;
    QToolButton* delMaster_ = nullptr;
    QToolButton* masterUp_ = nullptr;
    QToolButton* masterDown_ = nullptr;
    QCheckBox* syncCounters_ = nullptr;
    QCheckBox* syncAlerts_ = nullptr;
    QWidget* expressionPanel_ = nullptr;
    QComboBox* expression_ = nullptr;
    QComboBox* oStatus_ = nullptr;
};

// The multi-test editor's entry: needs the operator's configure right (the access question may grant
// it for this call), runs the editor over the tests of testIds and puts the temporary operator back.
void EditTestsTogether(const std::vector<int32_t>& testIds, const ui::TTestDialogTargets& targets);

}  // namespace nv::dialogs
