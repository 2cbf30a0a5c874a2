/*
 * Edits the properties of several tests in one dialog. LoadTests fills the controls from the first
 * test, compares every test with it and blanks or greys what differs; a control left in that state
 * at OK leaves the property of each test alone. CheckAndStore checks everything first, then
 * StoreTests reads the controls once into a TEdits and StoreTest applies it to each test. The
 * combos carry meaning in their row numbers, so the offsets used in filling, loading and storing
 * must agree. Masters are kept twice, as rows of the view and as records in masters_, in the same
 * order.
 */
#include "dialogs/test_properties/multi_edit_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>
#include <unordered_map>

#include "core/base/datetime.h"
#include "core/base/prompt.h"
#include "core/files/keyed_string_bound.h"
#include "core/lists/agent_list.h"
#include "core/lists/schedule_list.h"
#include "core/lists/user_list.h"
#include "core/model/list_text_bounds.h"
#include "core/model/test_list.h"
#include "core/model/test_methods.h"
#include "core/settings/settings_helpers.h"
#include "core/text/message_macros.h"
#include "dialogs/editor_entry.h"
#include "dialogs/test_properties/norvan_dlg.h"
#include "dialogs/test_properties/property_controls.h"
#include "dialogs/test_properties/test_pickers.h"
#include "engine/actions/actions_list.h"
#include "engine/actions/actions_profile.h"
#include "widgets/text_fields.h"

namespace nv::dialogs {

namespace {

constexpr int kMaxHistory = 30;
constexpr TUserRights kRightEdit = 2;
const char kTopic[] = "::/HTML/mframe.htm#tests.htm";

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// The validator limits typing only; setText bypasses it. An empty field stays possible and stands
// for intervals that differ.
QLineEdit* Number(const char* name, int max) {
    auto* e = AnyLength(new QLineEdit);
    e->setObjectName(name);
    e->setValidator(new QIntValidator(0, max, e));
    e->setMaximumWidth(50);
    return e;
}

// Moves value to the top of the history, while the history holds fewer than its maximum.
void AddToHistory(QComboBox* combo, const std::string& value) {
    // With 29 entries a value still goes in as the thirtieth; at 30 nothing changes, not even the
    // place of a value already there.
    if (value.empty() || combo->count() >= kMaxHistory) return;
    const QString v = Q(value);
    // Removing and inserting items can change the edit line, so its text is put back afterwards.
    const QString text = combo->currentText();
    if (const int at = combo->findText(v, Qt::MatchExactly | Qt::MatchCaseSensitive); at >= 0) combo->removeItem(at);
    combo->insertItem(0, v);
    combo->setEditText(text);
}

// A check box whose tests differ turns grey (the third state), which leaves the field alone.
void Grey(QCheckBox* box) {
    box->setTristate(true);
    box->setCheckState(Qt::PartiallyChecked);
}

void SetCheck(QCheckBox* box, bool on) { box->setCheckState(on ? Qt::Checked : Qt::Unchecked); }
bool IsGrey(const QCheckBox* box) { return box->checkState() == Qt::PartiallyChecked; }

// Shifts every row down by one. The dialog must remember it (commLogBlank_, privLogBlank_,
// dependBlank_), because the stored mode is then the row minus 1.
void PutEmptyOnTop(QComboBox* combo) {
    combo->insertItem(0, QString());
    combo->setCurrentIndex(0);
}

}  // namespace

// The combos must be filled before LoadTests, which selects by row; each Fill leaves nothing
// selected.
TMultiEditDlg::TMultiEditDlg(TTestList& tests, TFoldersList* folders, QWidget* parent)
    : TEditorDialog("MultiEditDlg", "Edit properties", "tests.htm#Dialog", parent), tests_(tests), folders_(folders) {
    BuildWidgets();
    FillSchedules();
    FillAlerts();
    FillAgents();
}

TMultiEditDlg::~TMultiEditDlg() = default;

// ---------------------------------------------------------------- widgets

void TMultiEditDlg::BuildWidgets() {
    auto* main = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    main->addLayout(body);
    auto* left = new QVBoxLayout;
    body->addLayout(left, 3);

    // Comment, URL, status options.
    auto* top = new QGroupBox;
    top->setObjectName("TestGroup");
    auto* form = new QFormLayout(top);
    auto* commentRow = new QHBoxLayout;
    comment_ = AnyLength(new QLineEdit);
    comment_->setObjectName("CommentEdit");
    commentBtn_ = Tool("CommentBtn", "...", "Edit comment");
    // Buttons whose editor slot is empty at this moment stay disabled for the life of the dialog;
    // the click handlers test the slot again.
    commentBtn_->setEnabled(static_cast<bool>(ui::EditorSlots().EditComment));
    commentRow->addWidget(comment_, 1);
    commentRow->addWidget(commentBtn_);
    form->addRow(Buddy("&Comment", comment_), commentRow);
    auto* urlRow = new QHBoxLayout;
    url_ = AddRelatedUrlControls(urlRow, "GoToBtn", "URLFileBtn", "Choose a file").Url;
    form->addRow("Related URL", urlRow);
    unknownBad_ = Check("UnknownBadChk", "Treat Unknown status as Bad");
    reverse_ = Check("ReverseChk", "Reverse alert");
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(unknownBad_);
    statusRow->addWidget(reverse_);
    form->addRow(statusRow);
    left->addWidget(top);

    // Interval and schedule.
    auto* schedule = new QGroupBox;
    schedule->setObjectName("ScheduleGroup");
    auto* sg = new QHBoxLayout(schedule);
    hours_ = Number("IntervalHourEdit", 23);
    minutes_ = Number("IntervalMinEdit", 1440);
    seconds_ = Number("IntervalSecEdit", 1800);
    sg->addWidget(new QLabel("Test every"));
    sg->addWidget(hours_);
    sg->addWidget(new QLabel("hours"));
    sg->addWidget(minutes_);
    sg->addWidget(Buddy("&min", minutes_));
    sg->addWidget(seconds_);
    sg->addWidget(Buddy("s&ec", seconds_));
    sg->addSpacing(10);
    schedules_ = ListCombo("SchedulesCombo");
    sg->addWidget(Buddy("&Schedule", schedules_));
    sg->addWidget(schedules_, 1);
    auto* configSchedule = Tool("ConfigSchedule", "Configure...");
    configSchedule->setEnabled(static_cast<bool>(ui::EditorSlots().EditSchedules));
    sg->addWidget(configSchedule);
    left->addWidget(schedule);

    // Alerts and agent.
    auto* alertsGroup = new QGroupBox;
    alertsGroup->setObjectName("AlertsGroup");
    auto* ag = new QGridLayout(alertsGroup);
    alerts_ = ListCombo("AlertsCombo");
    ag->addWidget(Buddy("Alert &profile", alerts_), 0, 0);
    ag->addWidget(alerts_, 0, 1);
    auto* configAlert = Tool("ConfigAlert", "Configure...");
    configAlert->setEnabled(static_cast<bool>(ui::EditorSlots().EditActionProfiles));
    ag->addWidget(configAlert, 0, 2);
    agent_ = ListCombo("AgentCombo");
    ag->addWidget(new QLabel(" Test by"), 1, 0);
    ag->addWidget(agent_, 1, 1);
    auto* agentBtn = Tool("AgentBtn", "...", "Choose Remote Monitoring Agent");
    agentBtn->setEnabled(static_cast<bool>(ui::EditorSlots().ShowAgentsChooser));
    ag->addWidget(agentBtn, 1, 2);
    left->addWidget(alertsGroup);

    // Logs and reports.
    auto* logs = new QGroupBox;
    logs->setObjectName("LogsGroup");
    auto* lg = new QGridLayout(logs);
    const TLogControls lc = AddLogControls(lg);
    commonLog_ = lc.CommonLog;
    commLogMode_ = lc.CommonLogMode;
    privateLog_ = lc.PrivateLog;
    privateLogEdit_ = lc.PrivateLogFile;
    privLogMode_ = lc.PrivateLogMode;
    htmlRep_ = lc.ExcludeHtml;
    wmlRep_ = lc.ExcludeWml;
    dbfRep_ = lc.ExcludeDbf;
    left->addWidget(logs);

    // Dependencies: masters or an expression.
    auto* deps = new QGroupBox;
    deps->setObjectName("DependsGroup");
    auto* dv = new QVBoxLayout(deps);
    auto* modeRow = new QHBoxLayout;
    dependMode_ = ListCombo("DependModeCombo", {"another test(s)", "Expression"});
    modeRow->addWidget(new QLabel(" This test depends on   "));
    modeRow->addWidget(dependMode_, 1);
    dv->addLayout(modeRow);
    masterPanel_ = new QWidget;
    masterPanel_->setObjectName("MastersGroup");
    auto* mg = new QGridLayout(masterPanel_);
    mg->setContentsMargins(0, 0, 0, 0);
    const TMasterControls mc = AddMasterControls(mg);
    masterView_ = mc.List;
    newMaster_ = mc.New;
    delMaster_ = mc.Delete;
    masterUp_ = mc.Up;
    masterDown_ = mc.Down;
    syncCounters_ = mc.SyncCounters;
    syncAlerts_ = mc.SyncAlerts;
    dv->addWidget(masterPanel_);
    expressionPanel_ = new QWidget;
    expressionPanel_->setObjectName("ExpressionPanel");
    auto* ef = new QFormLayout(expressionPanel_);
    ef->setContentsMargins(0, 0, 0, 0);
    expression_ = HistoryCombo("ExpressionCombo");
    oStatus_ = HistoryCombo("OStatusCombo");
    ef->addRow("Perform test if", expression_);
    ef->addRow("OtherwiseStatus", oStatus_);
    dv->addWidget(expressionPanel_);
    expressionPanel_->hide();
    dv->addStretch();
    body->addWidget(deps, 2);

    main->addLayout(ButtonRow());
    // Choosing a master needs the folder tree, so without folders only the existing masters can be
    // moved or deleted.
    newMaster_->setEnabled(folders_ != nullptr);

    for (QLineEdit* e : {hours_, minutes_, seconds_}) {
        // textEdited fires for typing alone, not for setText, so loading or clearing the fields
        // does not fill the others with zeros.
        connect(e, &QLineEdit::textEdited, this, [this, e] { IntervalEdited(e); });
        e->installEventFilter(this);  // the arrow keys step the number like a spin box
    }
    connect(commentBtn_, &QToolButton::clicked, this, [this] { Guard([this] { CommentBtnClick(); }); });
    connect(configSchedule, &QToolButton::clicked, this, [this] { Guard([this] { ConfigSchedule(); }); });
    connect(configAlert, &QToolButton::clicked, this, [this] { Guard([this] { ConfigAlert(); }); });
    connect(agentBtn, &QToolButton::clicked, this, [this] { Guard([this] { AgentBtnClick(); }); });
    connect(newMaster_, &QToolButton::clicked, this, [this] { Guard([this] { NewMasterBtnClick(); }); });
    connect(delMaster_, &QToolButton::clicked, this, [this] { Guard([this] { DelMasterBtnClick(); }); });
    connect(masterUp_, &QToolButton::clicked, this, [this] { Guard([this] { MoveMaster(true); }); });
    connect(masterDown_, &QToolButton::clicked, this, [this] { Guard([this] { MoveMaster(false); }); });
    connect(masterView_, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateMasterButtons(); });
    connect(dependMode_, &QComboBox::currentIndexChanged, this, [this] { ShowDependencyPanels(); });
    UpdateMasterButtons();
}

// Row 0 is the blank choice and the schedule at list index i is row i + 1. No row (-1) differs
// from row 0: it leaves the tests alone, while row 0 stores schedule ID -1.
void TMultiEditDlg::FillSchedules() {
    schedules_->clear();
    schedules_->addItem(QString());
    if (SchedulesList)
        for (int i = 0; i < SchedulesList->Count(); ++i) schedules_->addItem(Q(SchedulesList->Item(i)->Name));
    schedules_->setCurrentIndex(-1);
}

// Uses the same rows as the schedules: profile i at row i + 1, row 0 storing -1.
void TMultiEditDlg::FillAlerts() {
    alerts_->clear();
    alerts_->addItem(QString());
    if (ActionsList)
        for (int i = 0; i < ActionsList->Count(); ++i) alerts_->addItem(Q(ActionsList->Item(i)->Name));
    alerts_->setCurrentIndex(-1);
}

// Two fixed rows come first, so agent i is row i + 2: the agent at index 0 is row 2. Row 1 stores
// agent ID -1, and row 0 stores nothing.
void TMultiEditDlg::FillAgents() {
    agent_->clear();
    agent_->addItem(QString());
    agent_->addItem("Norvane");
    if (AgentsList)
        for (int i = 0; i < AgentsList->Count(); ++i) agent_->addItem(Q("Agent: " + AgentsList->Item(i)->Name));
    agent_->setCurrentIndex(-1);
}

// ---------------------------------------------------------------- opening

TCustomTest* TMultiEditDlg::Lookup(int32_t id, int indexHint) const {
    // The hint avoids a search for each test but counts only when the ID there still matches; a
    // test that moved is found by its ID. StoreTests skips a test for which nothing is returned.
    if (indexHint >= 0 && indexHint < tests_.Count()) {
        TCustomTest* t = tests_.GetTest(indexHint);
        if (t->TestId == id) return t;
    }
    return tests_.FindById(id);
}

bool TMultiEditDlg::LoadTests(const std::vector<int32_t>& testIds) {
    setWindowTitle(QString("Edit properties for %1 tests").arg(testIds.size()));
    // Where each test stands in the list now: the writing looks there first.
    std::unordered_map<int32_t, int> where;
    where.reserve(static_cast<size_t>(tests_.Count()));
    // One pass builds the map, so looking up many IDs need not scan the list each time. emplace
    // keeps the first position should an ID occur twice.
    for (int i = 0; i < tests_.Count(); ++i) where.emplace(tests_.GetTest(i)->TestId, i);
    ids_.clear();
    indexHints_.clear();
    for (int32_t id : testIds) {
        const auto it = where.find(id);
        // IDs that name no test are dropped; ids_ and indexHints_ grow together and stay index for
        // index.
        if (it == where.end()) continue;
        ids_.push_back(id);
        indexHints_.push_back(it->second);
    }
    if (ids_.empty()) {
        CurrentPrompt().ShowMessage("Please, select tests");
        return false;
    }
    TCustomTest& first = *tests_.GetTest(indexHints_.front());
    // The order matters: LoadFirst sets every check box to the first test's state, which would
    // wipe the grey that CompareWith sets, and ShowDifferences needs the finished comparison.
    LoadFirst(first);
    for (size_t i = 0; i < ids_.size(); ++i) {
        const TCustomTest& t = *tests_.GetTest(indexHints_[i]);
        CompareWith(first, t);
        AddToHistory(url_, t.RelatedURL);
        AddToHistory(expression_, t.DpExpression);
        AddToHistory(oStatus_, t.DpOStatus);
    }
    ShowDifferences();
    // Needed even though dependMode_ is connected: selecting the row that is already current sends
    // no signal.
    ShowDependencyPanels();
    return true;
}

void TMultiEditDlg::LoadFirst(TCustomTest& test) {
    firstFolderId_ = test.FolderId;
    firstTestId_ = test.TestId;
    comment_->setText(Q(test.Comment));
    url_->setEditText(Q(test.RelatedURL));
    SetCheck(unknownBad_, test.UnknownIsBad);
    SetCheck(reverse_, test.ReverseAlert);
    int h = 0, m = 0, s = 0, ms = 0;
    DecodeTime(test.Interval, h, m, s, ms);
    hours_->setText(QString::number(h));
    minutes_->setText(QString::number(m));
    seconds_->setText(QString::number(s));
    // The + 1 skips the blank row: a schedule at index 2 gives row 3. Without a list row 0 is
    // chosen.
    schedules_->setCurrentIndex(SchedulesList ? SchedulesList->IndexOfID(test.ScheduleId) + 1 : 0);
    alerts_->setCurrentIndex(ActionsList ? ActionsList->IndexOfID(test.AlertProfileId) + 1 : 0);
    agent_->setCurrentIndex(AgentsList ? AgentsList->IndexOfID(test.AgentId) + 2 : 1);
    SetCheck(commonLog_, test.UseCommonLog);
    SetCheck(privateLog_, test.UsePrivateLog);
    privateLogEdit_->setText(Q(test.PrivateLog));
    commLogMode_->setCurrentIndex(test.CommLogMode < 4 ? test.CommLogMode : 0);
    privLogMode_->setCurrentIndex(test.PrivLogMode < 4 ? test.PrivLogMode : 0);
    // ReportExclusion is a bit set: 1 HTML, 2 WML, 4 DBF. A value of 5 checks the first and the
    // last box.
    SetCheck(htmlRep_, test.ReportExclusion & 1);
    SetCheck(wmlRep_, test.ReportExclusion & 2);
    SetCheck(dbfRep_, test.ReportExclusion & 4);
    SetCheck(syncCounters_, test.SyncCounters);
    SetCheck(syncAlerts_, test.SyncAlerts);

    FillMasterList(masterView_, test, tests_);
    // A working copy: the buttons change it and the view, never the test. The count is clamped so
    // that no loop over masters_ leaves the array.
    masters_ = test.Masters;
    masterCount_ = std::clamp(test.MasterCount, 0, kMaxMasters);
    mastersChanged_ = false;

    dependMode_->setCurrentIndex(test.DependsOn == 1 ? 1 : 0);
    expression_->setEditText(Q(test.DpExpression));
    oStatus_->setEditText(Q(test.DpOStatus));
}

void TMultiEditDlg::CompareWith(const TCustomTest& first, const TCustomTest& t) {
    // Once grey a box stays grey, whatever later tests hold; one differing test is enough.
    const auto check = [](QCheckBox* box, bool a, bool b) {
        if (a != b && !IsGrey(box)) Grey(box);
    };
    // Each flag can only fall from true to false: with values 3, 5, 3 the second test clears it
    // and the third cannot set it again.
    same_.Schedule = same_.Schedule && t.ScheduleId == first.ScheduleId;
    same_.Comment = same_.Comment && t.Comment == first.Comment;
    same_.Interval = same_.Interval && t.Interval == first.Interval;
    same_.PrivLogMode = same_.PrivLogMode && t.PrivLogMode == first.PrivLogMode;
    same_.Alert = same_.Alert && t.AlertProfileId == first.AlertProfileId;
    same_.Url = same_.Url && t.RelatedURL == first.RelatedURL;
    same_.PrivateLog = same_.PrivateLog && t.PrivateLog == first.PrivateLog;
    same_.Agent = same_.Agent && t.AgentId == first.AgentId;
    same_.CommLogMode = same_.CommLogMode && t.CommLogMode == first.CommLogMode;
    same_.DependsOn = same_.DependsOn && t.DependsOn == first.DependsOn;
    same_.Expression = same_.Expression && t.DpExpression == first.DpExpression;
    same_.OStatus = same_.OStatus && t.DpOStatus == first.DpOStatus;
    if (same_.Masters) {
        // Only the records in use are compared, in order, so the same masters in another order
        // count as different. kMaxMasters limits the read when MasterCount is too large.
        bool equal = t.MasterCount == first.MasterCount;
        for (int i = 0; equal && i < t.MasterCount && i < kMaxMasters; ++i)
            equal = t.Masters[static_cast<size_t>(i)] == first.Masters[static_cast<size_t>(i)];
        same_.Masters = equal;
    }
    check(unknownBad_, t.UnknownIsBad, first.UnknownIsBad);
    check(reverse_, t.ReverseAlert, first.ReverseAlert);
    check(commonLog_, t.UseCommonLog, first.UseCommonLog);
    check(privateLog_, t.UsePrivateLog, first.UsePrivateLog);
    check(htmlRep_, t.ReportExclusion & 1, first.ReportExclusion & 1);
    check(wmlRep_, t.ReportExclusion & 2, first.ReportExclusion & 2);
    check(dbfRep_, t.ReportExclusion & 4, first.ReportExclusion & 4);
    check(syncCounters_, t.SyncCounters, first.SyncCounters);
    check(syncAlerts_, t.SyncAlerts, first.SyncAlerts);
}

void TMultiEditDlg::ShowDifferences() {
    // A control emptied here stands for tests that differ, and StoreTests writes nothing for it
    // while it stays so. The schedules and alerts go to -1 since row 0 is a value of its own.
    if (!same_.Schedule) schedules_->setCurrentIndex(-1);
    if (!same_.Alert) alerts_->setCurrentIndex(-1);
    if (!same_.Agent) agent_->setCurrentIndex(-1);
    if (!same_.Interval)
        for (QLineEdit* e : {hours_, minutes_, seconds_}) e->clear();
    if (!same_.Comment) comment_->clear();
    if (!same_.Url) url_->setEditText(QString());
    if (!same_.PrivateLog) privateLogEdit_->clear();
    if (!same_.Expression) expression_->setEditText(QString());
    if (!same_.OStatus) oStatus_->setEditText(QString());
    // The rows stay those of the first test; grey marks that other tests have other masters. The
    // first edit lifts the grey and makes this list the one for all.
    if (!same_.Masters) masterView_->setStyleSheet("QTreeWidget { background: #d4d0c8; }");
    // The flags are set before the rows shift, because changing dependMode_ runs
    // ShowDependencyPanels, which reads dependBlank_.
    commLogBlank_ = !same_.CommLogMode;
    privLogBlank_ = !same_.PrivLogMode;
    dependBlank_ = !same_.DependsOn;
    if (commLogBlank_) PutEmptyOnTop(commLogMode_);
    if (privLogBlank_) PutEmptyOnTop(privLogMode_);
    if (dependBlank_) PutEmptyOnTop(dependMode_);
}

// Expression is row 1, or row 2 under the added blank row. The blank row itself counts as masters.
bool TMultiEditDlg::ExpressionSelected() const { return dependMode_->currentIndex() == (dependBlank_ ? 2 : 1); }

void TMultiEditDlg::ShowDependencyPanels() {
    const bool expression = ExpressionSelected();
    expressionPanel_->setVisible(expression);
    masterPanel_->setVisible(!expression);
}

// ---------------------------------------------------------------- editing

void TMultiEditDlg::IntervalEdited(QLineEdit* typed) {
    // Typing 5 into blank minutes gives 0, 5, 0: StoreTests writes the interval only when all
    // three fields hold text. The field being typed in is left as it is, so that it can be
    // emptied.
    for (QLineEdit* e : {hours_, minutes_, seconds_})
        if (e != typed && e->text().isEmpty()) e->setText("0");
}

// Up and down step an interval field within its limits (the seconds by 5), as typing would set it.
bool TMultiEditDlg::eventFilter(QObject* watched, QEvent* event) {
    auto* e = qobject_cast<QLineEdit*>(watched);
    if (event->type() == QEvent::KeyPress && e && (e == hours_ || e == minutes_ || e == seconds_)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && key->modifiers() == Qt::NoModifier) {
            const auto* limits = qobject_cast<const QIntValidator*>(e->validator());
            // From 1798 seconds Up gives 1803, cut to 1800; from 3 Down gives -2, raised to 0. An
            // empty field counts as 0.
            const int step = e == seconds_ ? 5 : 1;
            const int value = e->text().toInt() + (key->key() == Qt::Key_Up ? step : -step);
            e->setText(QString::number(std::clamp(value, 0, limits ? limits->top() : value)));
            // setText sends no textEdited, so the other fields are filled by this call. Returning
            // true keeps the key from the line edit.
            IntervalEdited(e);
            return true;
        }
    }
    return TEditorDialog::eventFilter(watched, event);
}

// Every change of the masters must end here: without mastersChanged_ StoreTest keeps each test's
// own masters.
void TMultiEditDlg::MastersEdited() {
    mastersChanged_ = true;
    masterView_->setStyleSheet(QString());
    UpdateMasterButtons();
}

void TMultiEditDlg::UpdateMasterButtons() {
    // A current item need not be selected, so both are asked for; an empty list has no current
    // item.
    const bool selected = masterView_->currentItem() && masterView_->currentItem()->isSelected();
    delMaster_->setEnabled(selected);
    masterUp_->setEnabled(selected);
    masterDown_->setEnabled(selected);
}

void TMultiEditDlg::NewMasterBtnClick() {
    if (!folders_) return;
    if (tests_.Count() == 0) return CurrentPrompt().ShowMessage("There are no tests to select from");
    if (masterCount_ >= kMaxMasters)
        return CurrentPrompt().ShowMessage("A maximum of " + std::to_string(kMaxMasters) + " Master tests can be defined");
    // Made at the first use and kept, so the tree is filled once; the dialog owns it as its
    // parent.
    if (!chooser_) chooser_ = new TTestListForm(tests_, *folders_, this);
    if (!chooserFilled_) {
        chooserFilled_ = true;
        chooser_->FillTree();
        chooser_->SelectFolder(firstFolderId_);
    }
    TCustomTest* master = chooser_->Execute();
    if (!master) return;
    // Rejects a master already listed. The list serves all tests, so one of the edited tests may
    // be chosen; StoreTest takes it out of its own masters.
    for (int i = 0; i < masterCount_; ++i)
        if (masters_[static_cast<size_t>(i)].MasterId == master->TestId)
            return CurrentPrompt().ShowMessage("Master test \"" + master->Title + "\" already added to the list");
    const int condition = std::clamp(chooser_->Condition(), 0, 3);
    // DelMasterBtnClick uses the view's row as the index into masters_, so each record added needs
    // its row.
    masters_[static_cast<size_t>(masterCount_)] = TMasterRec{master->TestId, static_cast<uint8_t>(condition)};
    ++masterCount_;
    AddMasterItem(masterView_, master->Title, condition);
    MastersEdited();
}

void TMultiEditDlg::DelMasterBtnClick() {
    QTreeWidgetItem* item = masterView_->currentItem();
    if (!item || !item->isSelected()) return CurrentPrompt().ShowMessage("Please, select a Master test");
    const int row = masterView_->indexOfTopLevelItem(item);
    delete masterView_->takeTopLevelItem(row);
    if (row >= 0 && row < masterCount_) {
        // Deleting row 0 of 3 moves records 1 and 2 to 0 and 1, lowers the count to 2 and blanks
        // slot 2.
        std::move(masters_.begin() + row + 1, masters_.begin() + masterCount_, masters_.begin() + row);
        --masterCount_;
        masters_[static_cast<size_t>(masterCount_)] = TMasterRec{};
    }
    // Selects the row that moved up, or the new last one: after deleting row 2 of 3, row 1.
    if (const int left = masterView_->topLevelItemCount(); left > 0)
        masterView_->setCurrentItem(masterView_->topLevelItem(std::min(row, left - 1)));
    MastersEdited();
}

void TMultiEditDlg::MoveMaster(bool up) {
    const bool moved = up ? MoveMasterUp(*masterView_, masters_) : MoveMasterDown(*masterView_, masters_);
    if (moved) MastersEdited();
}

void TMultiEditDlg::ConfigSchedule() {
    const auto& edit = ui::EditorSlots().EditSchedules;
    if (!edit) return;
    // Rows turn into list indexes by - 1 and back by + 1. On -1 the combo stays as it was;
    // otherwise it is refilled, as names and order may have changed in the editor.
    const int result = edit(schedules_->currentIndex() - 1);
    if (result == -1) return;
    FillSchedules();
    schedules_->setCurrentIndex(result + 1);
}

void TMultiEditDlg::ConfigAlert() {
    const auto& edit = ui::EditorSlots().EditActionProfiles;
    if (!edit) return;
    // This editor is given the profile's name, unlike the schedules, but also answers with a list
    // index or -1.
    const int result = edit(S(alerts_->currentText()));
    if (result == -1) return;
    FillAlerts();
    alerts_->setCurrentIndex(result + 1);
}

void TMultiEditDlg::AgentBtnClick() {
    const auto& choose = ui::EditorSlots().ShowAgentsChooser;
    if (!choose) return;
    const int index = agent_->currentIndex();
    int32_t id = -1;
    // Only a row that stands for an agent gives an ID; the fixed rows and no selection pass -1.
    if (index >= 2 && AgentsList && index - 2 < AgentsList->Count()) id = AgentsList->Item(index - 2)->ID;
    const int result = choose(id);
    // Refilling drops the selection, so a row must be selected again: a choice of index 1 becomes
    // row 3.
    FillAgents();
    if (result >= 0 && result + 2 < agent_->count()) agent_->setCurrentIndex(result + 2);
    else if (result < 0 && index >= 0 && index < agent_->count()) agent_->setCurrentIndex(index);
    else agent_->setCurrentIndex(1);
}

void TMultiEditDlg::CommentBtnClick() {
    const auto& edit = ui::EditorSlots().EditComment;
    if (!edit) return;
    std::string text = S(comment_->text());
    if (edit(text)) comment_->setText(Q(text));
}

// ---------------------------------------------------------------- OK and writing

bool TMultiEditDlg::OnOk() { return CheckAndStore(); }

bool TMultiEditDlg::CheckAndStore() {
    // Moves the focus before the message, so the user is back in the refused field once it is
    // closed, and gives the false that CheckAndStore returns.
    const auto fail = [](const std::string& text, QWidget* focus) {
        focus->setFocus();
        CurrentPrompt().ShowMessage(text);
        return false;
    };
    // Three blank fields mean that the interval is not to change, so zero is refused only once
    // something is filled in.
    const bool anyInterval = !hours_->text().isEmpty() || !minutes_->text().isEmpty() || !seconds_->text().isEmpty();
    if (anyInterval && hours_->text().toInt() == 0 && minutes_->text().toInt() == 0 && seconds_->text().toInt() == 0)
        return fail("Time interval cannot be 00:00:00", minutes_);
    // Trimmed in the controls, so that the text checked is the text stored.
    expression_->setEditText(expression_->currentText().trimmed());
    oStatus_->setEditText(oStatus_->currentText().trimmed());
    if (dependMode_->currentIndex() > 0 && !expression_->currentText().isEmpty()) {
        // The first test is looked up again by ID rather than kept as a pointer; when it is gone
        // the expression is not evaluated.
        if (const TCustomTest* first = tests_.FindById(firstTestId_)) {
            std::string error;
            EvaluateExpression(S(expression_->currentText()), *first, error);
            if (!error.empty()) return fail("Invalid expression\r\n" + error, expression_);
        }
    }
    // A text the test list could not save is refused before any test changes. The texts are weighed as
    // every test would store them (the private log name with its folder in front), by the test
    // properties dialog's check, on a test holding nothing else.
    const auto probe = CreateTestByMethod(0);
    probe->Comment = S(comment_->text());
    probe->RelatedURL = S(url_->currentText());
    probe->PrivateLog = StoredPrivateLogName(privateLogEdit_->text());
    probe->DpExpression = S(expression_->currentText());
    probe->DpOStatus = S(oStatus_->currentText());
    if (const std::string refusal = TestTextRefusal(*probe); !refusal.empty()) {
        const std::pair<const std::string*, QWidget*> fields[] = {{&probe->Comment, comment_},
                                                                  {&probe->RelatedURL, url_},
                                                                  {&probe->PrivateLog, privateLogEdit_},
                                                                  {&probe->DpExpression, expression_},
                                                                  {&probe->DpOStatus, oStatus_}};
        QWidget* focus = comment_;
        // The refusal is a plain text, so the first field that does not fit is searched for and
        // gets the focus; if all fit, the comment does.
        for (const auto& [text, widget] : fields)
            if (!FitsKeyedString(*text)) {
                focus = widget;
                break;
            }
        return fail(refusal, focus);
    }
    // Nothing was written up to here, so a refused OK leaves every test unchanged.
    StoreTests();
    return true;
}

// What OK writes, read from the controls once for all the tests.
struct TMultiEditDlg::TEdits {
    // An empty optional means that every test keeps its own value.
    std::optional<std::string> Comment, Url, PrivateLog, Expression, OStatus;
    // A report bit in neither mask belongs to a grey box and stays as each test has it.
    uint16_t ReportSet = 0, ReportClear = 0;
    std::optional<bool> UnknownIsBad, ReverseAlert, SyncCounters, SyncAlerts, UseCommonLog, UsePrivateLog;
    std::optional<TDateTime> Interval;
    std::optional<int32_t> ScheduleId, AlertProfileId, AgentId;
    std::optional<uint8_t> CommLogMode, PrivLogMode, DependsOn;
    bool MastersShown = false, ExpressionShown = false;
    TDateTime Now = 0;
};

void TMultiEditDlg::StoreTests() {
    TEdits e;
    // Blank text is skipped whether the tests differed or the user emptied it, so this dialog does
    // not clear a text in the tests.
    if (!comment_->text().isEmpty()) e.Comment = S(comment_->text());
    if (!url_->currentText().isEmpty()) e.Url = S(url_->currentText());
    // Bits 1, 2 and 4 follow the order of the boxes and match those LoadFirst reads. HTML checked,
    // WML unchecked and DBF grey give set 1, clear 2.
    int bit = 1;
    for (const QCheckBox* box : {htmlRep_, wmlRep_, dbfRep_}) {
        if (!IsGrey(box)) (box->isChecked() ? e.ReportSet : e.ReportClear) |= static_cast<uint16_t>(bit);
        bit <<= 1;
    }
    const auto flag = [](std::optional<bool>& field, const QCheckBox* box) {
        if (!IsGrey(box)) field = box->isChecked();
    };
    flag(e.UnknownIsBad, unknownBad_);
    flag(e.ReverseAlert, reverse_);
    flag(e.SyncCounters, syncCounters_);
    flag(e.SyncAlerts, syncAlerts_);
    flag(e.UseCommonLog, commonLog_);
    flag(e.UsePrivateLog, privateLog_);
    if (!hours_->text().isEmpty() && !minutes_->text().isEmpty() && !seconds_->text().isEmpty())
        e.Interval = IntervalOfFields(hours_->text().toInt(), minutes_->text().toInt(), seconds_->text().toInt());

    // Row 0 and no row are different cases: 0 stores -1, -1 stores nothing. The bounds check
    // covers a list that has shrunk since the combo was filled.
    if (const int si = schedules_->currentIndex(); si > 0 && SchedulesList && si - 1 < SchedulesList->Count())
        e.ScheduleId = SchedulesList->Item(si - 1)->ID;
    else if (si == 0)
        e.ScheduleId = -1;
    if (const int ai = alerts_->currentIndex(); ai > 0 && ActionsList && ai - 1 < ActionsList->Count())
        e.AlertProfileId = ActionsList->Item(ai - 1)->Id;
    else if (ai == 0)
        e.AlertProfileId = -1;
    if (const int gi = agent_->currentIndex(); gi >= 2 && AgentsList && gi - 2 < AgentsList->Count())
        e.AgentId = AgentsList->Item(gi - 2)->ID;
    else if (gi == 1)
        e.AgentId = -1;

    if (std::string log = StoredPrivateLogName(privateLogEdit_->text()); !log.empty()) e.PrivateLog = std::move(log);
    // The stored mode is the row without the blank one: "Expression" at row 2 under a blank gives
    // 1. The blank row itself has no text and leaves the field unset.
    const auto mode = [](std::optional<uint8_t>& field, const QComboBox* list, bool blank) {
        if (list->currentText().isEmpty()) return;
        field = static_cast<uint8_t>(list->currentIndex() - (blank ? 1 : 0));
    };
    mode(e.CommLogMode, commLogMode_, commLogBlank_);
    mode(e.PrivLogMode, privLogMode_, privLogBlank_);
    mode(e.DependsOn, dependMode_, dependBlank_);
    // isVisibleTo asks about the panel's own state, so the answer does not depend on the dialog
    // being on screen.
    e.MastersShown = masterPanel_->isVisibleTo(this);
    e.ExpressionShown = expressionPanel_->isVisibleTo(this);
    if (!expression_->currentText().isEmpty()) e.Expression = S(expression_->currentText());
    if (!oStatus_->currentText().isEmpty()) e.OStatus = S(oStatus_->currentText());
    e.Now = Now();

    for (size_t i = 0; i < ids_.size(); ++i)
        if (TCustomTest* t = Lookup(ids_[i], indexHints_[i])) StoreTest(*t, e);
}

void TMultiEditDlg::StoreTest(TCustomTest& t, const TEdits& e) {
    if (e.Comment) t.Comment = *e.Comment;
    if (e.Url) t.RelatedURL = *e.Url;
    // Exclusion 5 with set 2 and clear 1 gives 7, then 6; bit 4, in neither mask, is kept.
    t.ReportExclusion = static_cast<uint16_t>((t.ReportExclusion | e.ReportSet) & ~e.ReportClear);
    const auto set = [](auto& field, const auto& value) {
        if (value) field = *value;
    };
    set(t.UnknownIsBad, e.UnknownIsBad);
    set(t.ReverseAlert, e.ReverseAlert);
    set(t.SyncCounters, e.SyncCounters);
    set(t.SyncAlerts, e.SyncAlerts);
    set(t.UseCommonLog, e.UseCommonLog);
    set(t.UsePrivateLog, e.UsePrivateLog);
    set(t.Interval, e.Interval);
    set(t.ScheduleId, e.ScheduleId);
    set(t.AlertProfileId, e.AlertProfileId);
    set(t.AgentId, e.AgentId);
    set(t.PrivateLog, e.PrivateLog);
    set(t.CommLogMode, e.CommLogMode);
    set(t.PrivLogMode, e.PrivLogMode);
    set(t.DependsOn, e.DependsOn);

    // DependsOn was set above, so this tests the new mode, or the test's own where the combo
    // stayed blank. Edited masters then reach only the tests that depend on masters.
    if (t.DependsOn == 0 && e.MastersShown) {
        if (mastersChanged_) {
            t.Masters = masters_;
            t.MasterCount = masterCount_;
        }
        // A test never depends on itself, even when it was among the masters given to all.
        for (int i = t.MasterCount; i >= 1; --i)
            if (t.Masters[static_cast<size_t>(i - 1)].MasterId == t.TestId) t.DeleteMaster(i);
    }
    // Expression and status go only to tests in expression mode; the others keep their stored
    // texts even while the fields hold some.
    if (t.DependsOn == 1 && e.ExpressionShown) {
        set(t.DpExpression, e.Expression);
        set(t.DpOStatus, e.OStatus);
    }
    t.ModifiedTime = e.Now;
    // Comes last, so that whoever is told sees the finished test.
    tests_.NotifyTestEdited(t);
}

// ---------------------------------------------------------------- running and help

bool TMultiEditDlg::Execute(const std::vector<int32_t>& testIds) {
    if (!LoadTests(testIds)) return false;
    return exec() == QDialog::Accepted;
}

std::string TMultiEditDlg::FocusHelpTopic(QWidget* focus) const {
    const auto is = NamedOneOf;
    focus = HelpSubject(focus);
    std::string anchor = "#Dialog";
    if (is(focus, {"MastersListView"})) anchor = "#Master";
    else if (is(focus, {"SyncCountersChk"})) anchor = "#SyncCounters";
    else if (is(focus, {"syncAlertsChk"})) anchor = "#SyncAlerts";
    else if (is(focus, {"UnknownBadChk"})) anchor = "#UnknownIsBad";
    else if (is(focus, {"ReverseChk"})) anchor = "#Reverse";
    else if (!is(focus, {"CommentEdit", "URLCombo"}) && focus) {
        // Climbs from the control towards the dialog: continue goes on to the next parent, break
        // stops at the first known group. Focus on the hours field ends at ScheduleGroup and gives
        // "#Schedule"; with no group found the topic stays "#Dialog".
        for (const QObject* p = focus->parent(); p && p != this; p = p->parent()) {
            if (is(p, {"ScheduleGroup"})) anchor = "#Schedule";
            else if (is(p, {"AlertsGroup"})) anchor = "#Alerts";
            else if (is(p, {"LogsGroup"})) anchor = "#Logs";
            else continue;
            break;
        }
    }
    return HelpFile() + kTopic + anchor;
}

void TMultiEditDlg::keyReleaseEvent(QKeyEvent* event) {
    // A held key sends repeated releases, which are ignored, so one press opens help once.
    if (event->key() == Qt::Key_F1 && !event->isAutoRepeat()) {
        Guard([this] {
            const std::string topic = FocusHelpTopic(QApplication::focusWidget());
            if (const std::string error = ShowHelpTopic(topic); !error.empty()) CurrentPrompt().ShowMessage(error);
        });
        return;
    }
    QDialog::keyReleaseEvent(event);
}

void EditTestsTogether(const std::vector<int32_t>& testIds, const ui::TTestDialogTargets& targets) {
    if (!targets.Tests) return;
    // The dialog keeps a reference to the test list and the bare folders pointer, so both must
    // outlive this call. Folders may be null, which only disables adding masters.
    RunEditorEntry(kRightEdit, false, [&] {
        TMultiEditDlg dlg(*targets.Tests, targets.Folders, QApplication::activeWindow());
        return dlg.Execute(testIds);
    });
}

}  // namespace nv::dialogs
