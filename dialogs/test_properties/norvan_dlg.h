#pragma once
// The editor of one test ("Test properties"): creates new tests (one, or one Ping or TCP test per
// address of a range) and edits an existing one. It never edits a list test directly: it works on a
// clone of its own (the working test) and hands the result to the list (new tests) or copies it into
// the list's test, looked up again by id (edits). Around the method pages (built from the page
// table) stand the common properties every test has.
#include <QPointer>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/base/datetime.h"
#include "core/model/custom_test.h"
#include "dialogs/editor_dialog.h"
#include "dialogs/test_properties/test_page_binder.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QToolButton;
class QTreeWidget;

namespace nv {
class TCustomTest;
class TFoldersList;
class TTestList;
}  // namespace nv

namespace nv::dialogs {

class TNorvanDlg : public TEditorDialog {
    Q_OBJECT
public:
    TNorvanDlg(TTestList& tests, TFoldersList* folders, QWidget* parent = nullptr);
    ~TNorvanDlg() override;

    // New tests in the folder; methodIndex -1: the method used last. Returns the method at the end.
    int ExecuteNew(int32_t folderId, int methodIndex);
    // Edits a clone of test; OK applies it to the list's test of the same id.
    void ExecuteEdit(const TCustomTest& test);

    void LoadTest(TCustomTest& test);
    // Ends the working test; no page keeps a view of its record.
    void DropWorking();
    bool StoreTest(TCustomTest& test);
    void ApplyChanges(TCustomTest& test);
    void AddTestWithRanges();
    void LoadCommonFields(TCustomTest& test);
    void StoreCommonFields(TCustomTest& test);
    bool ValidateTestFields(std::string& message);
    // nullptr: every test of the list (the last 200) feeds the histories; else that test.
    void FillHistory(TCustomTest* test);

    // The neighbours of the edited test in the caller's view (which also selects them); nullptr none.
    std::function<TCustomTest*()> OnNextTest;
    std::function<TCustomTest*()> OnPrevTest;
    // Whether the monitoring cycle runs (an applied edit may then reset the test).
    std::function<bool()> IsMonitoring;

    // --- the commands (also what tests press) ---
    void AddBtnClick();
    void PrevTestBtnClick();
    void NextTestBtnClick();
    // A user change creates a new working test of the selected method.
    void TestMethodRadioChange(bool userChange);
    // Proposes title and comment when the title is empty: before each store, and with pageLeft when
    // the focus left the method page for another control of the dialog.
    void TestMethodPageExit(bool pageLeft = false);
    // The method tree: a chosen method becomes the new test's method.
    void TestTreeBtnClick();
    void SetExpanded(bool full);
    bool IsExpanded() const;
    // The help topic for the focused control (F1), the page's topic when it has none.
    std::string FocusHelpTopic(QWidget* focus) const;
    std::string PageHelpTopic() const;

    // Master table of the working test.
    void NewMasterBtnClick();
    void DelMasterBtnClick();
    void MoveMaster(bool up);

    // --- state, for the program and tests ---
    TCustomTest* WorkingTest() const { return working_.get(); }
    int AddedCount() const { return added_; }
    bool EditMode() const { return editMode_; }
    int SelectedMethod() const;
    class TTestsTreeWin& MethodTree() const { return *treeWin_; }
    class TTestListForm& TestChooser() const { return *chooser_; }
    TPageBinder& Page(int method) const { return *pages_.at(static_cast<size_t>(method)); }
    // The new-test template (nullptr before the first new-test opening) and the remembered state of
    // this run, forgotten by tests.
    static TCustomTest* Template();
    static void ForgetRunState();

protected:
    bool OnOk() override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void done(int result) override;
    void changeEvent(QEvent* event) override;

private:
    void BuildWidgets();
    // The size the groups ask for, bounded by the screen's free area (the groups scroll beyond it).
    void FitToScreen();
    QWidget* BuildTestGroup();
    QWidget* BuildScheduleGroups();
    QWidget* BuildAlertsGroup();
    QWidget* BuildLogsGroup();
    QWidget* BuildDependencies();
    void FillScheduleCombo();
    void FillAlertsCombo();
    void FillAgentCombo();
    void AlertsComboChange();
    void ShowScheduleGroup(bool regular);
    void ConfigAlert(const std::string& name);
    void ConfigSchedule(bool newOne);
    void AgentBtnClick();
    void CommentBtnClick();
    void UpdateMasterButtons();
    void FillMasters(TCustomTest& test);
    void FillDependents(const TCustomTest& test);
    void ShowWarning(const QString& text);
    void HelpBtnClick();
    void UpdateAddButtonCaption();
    void FeedHistory(TCustomTest& test);
    void CreateTemplateTest();

    TTestList& tests_;
    TFoldersList* folders_;
    std::unique_ptr<TCustomTest> working_;
    int32_t folderId_ = 0;
    bool loading_ = false;
    int added_ = 0;
    bool editMode_ = false;
    std::vector<std::unique_ptr<TPageBinder>> pages_;
    class TTestsTreeWin* treeWin_ = nullptr;
    class TTestListForm* chooser_ = nullptr;
    bool refreshChooser_ = true;

    // Test group.
    QComboBox* methodRadio_ = nullptr;  // TestMethodRadio
    QToolButton* testTreeBtn_ = nullptr;
    QComboBox* title_ = nullptr;  // HostTitleEd
    QLineEdit* comment_ = nullptr;
    QToolButton* commentBtn_ = nullptr;
    QComboBox* url_ = nullptr;
    QStackedWidget* pageControl_ = nullptr;
    QCheckBox* unknownBad_ = nullptr;
    QCheckBox* reverse_ = nullptr;
    // Schedule.
    QToolButton* regularPanel_ = nullptr;
    QToolButton* irregularPanel_ = nullptr;
    QGroupBox* regularGroup_ = nullptr;
    QGroupBox* irregularGroup_ = nullptr;
    QSpinBox* hours_ = nullptr;
    QSpinBox* minutes_ = nullptr;
    QSpinBox* seconds_ = nullptr;
    QComboBox* schedules_ = nullptr;
    QRadioButton* perWeek_ = nullptr;
    QRadioButton* perMonth_ = nullptr;
    QComboBox* dayOfWeek_ = nullptr;
    QComboBox* dayOfMonth_ = nullptr;
    QLineEdit* weekTime_ = nullptr;
    QLineEdit* monthTime_ = nullptr;
    // Alerts, agent.
    QComboBox* alerts_ = nullptr;
    QTreeWidget* alertsView_ = nullptr;
    QComboBox* agent_ = nullptr;
    // Logs and reports.
    QGroupBox* logsGroup_ = nullptr;
    QCheckBox* commonLog_ = nullptr;
    QComboBox* commLogMode_ = nullptr;
    QCheckBox* privateLog_ = nullptr;
    QLineEdit* privateLogEdit_ = nullptr;
    QComboBox* privLogMode_ = nullptr;
    QCheckBox* htmlRep_ = nullptr;
    QCheckBox* wmlRep_ = nullptr;
    QCheckBox* dbfRep_ = nullptr;
    // Dependencies.
    QWidget* dependencies_ = nullptr;  // MastersGroup, DependsGroup and the mode: the full layout
    QTreeWidget* masters_ = nullptr;
    QToolButton* newMaster_ = nullptr;
    QToolButton* delMaster_ = nullptr;
    QToolButton* masterUp_ = nullptr;
    QToolButton* masterDown_ = nullptr;
    QCheckBox* syncCounters_ = nullptr;
    QCheckBox* syncAlerts_ = nullptr;
    QTreeWidget* dependents_ = nullptr;
    QComboBox* dependMode_ = nullptr;
    QWidget* expressionPanel_ = nullptr;
    QComboBox* expression_ = nullptr;
    QComboBox* oStatus_ = nullptr;
    // Buttons and the rest.
    QComboBox* enable_ = nullptr;
    QPushButton* prevBtn_ = nullptr;
    QPushButton* nextBtn_ = nullptr;
    QPushButton* addBtn_ = nullptr;
    QPushButton* moreBtn_ = nullptr;
    QPushButton* lessBtn_ = nullptr;  // Image1: enters the compact layout
    QLabel* warnMemo_ = nullptr;  // the page's warning, under the page; a click shows it in a box
};

// The condition names of the master table (leading blank included), conditions 0..3.
const std::vector<std::string>& MasterConditionNames();

// The test interval of the hours, minutes and seconds fields: seconds over 59 carry into minutes,
// minutes over 59 into hours, and more than 23 hours gives 23:59:59.
TDateTime IntervalOfFields(int hours, int minutes, int seconds);

// Move the selected master of a master table one place up or down, in the view and in the master
// entries it shows; the first master cannot go up nor the last one down (each with its message).
// False when nothing moved.
bool MoveMasterUp(QTreeWidget& view, std::array<TMasterRec, kMaxMasters>& masters);
bool MoveMasterDown(QTreeWidget& view, std::array<TMasterRec, kMaxMasters>& masters);

}  // namespace nv::dialogs
