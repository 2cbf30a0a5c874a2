#include "dialogs/test_properties/norvan_dlg.h"
#include "dialogs/test_properties/new_test_defaults.h"

#include "dialogs/test_properties/page_control_helpers.h"
#include "dialogs/test_properties/property_controls.h"
#include "dialogs/test_properties/test_pickers.h"

#include <QApplication>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/model/list_text_bounds.h"
#include "core/base/datetime.h"
#include "core/base/product_basics.h"
#include "core/base/prompt.h"
#include "core/lists/profile_list.h"
#include "core/lists/agent_list.h"
#include "core/lists/schedule_list.h"
#include "core/model/test_list.h"
#include "core/model/test_methods.h"
#include "core/settings/settings.h"
#include "core/settings/settings_helpers.h"
#include "core/text/message_macros.h"
#include "engine/actions/actions_list.h"
#include "engine/actions/actions_profile.h"
#include "engine/actions/custom_action.h"
#include "engine/net/addr_list.h"
#include "front/ui/editor_slots.h"
#include "widgets/text_fields.h"

namespace nv::dialogs {

namespace {

// The text with each control byte (below 32, and DEL) a blank: a name made of an agent's item, which a
// TAB or a line break would split wherever the name is written (a log's record, a list's row).
std::string ControlBytesAsBlanks(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return text;
}

// The method chooser's items (item index = method id): the chooser words its methods for the operator
// choosing one, not as the short method names of the lists and logs.
constexpr std::array<const char*, kTestMethodCount> kTestMethodItems = {
    "Ping",
    "TCP connection",
    "URL request",
    "Drive Free Space",
    "Folder/File Size",
    "Folder/File Availability",
    "by External program",
    "by plug-in (DLL name)",
    "File Integrity",
    "check Oracle server",
    "UNC (availability/free space)",
    "check Interbase server",
    "check MS SQL server",
    "check MySQL server",
    "check PostgreSQL server",
    "check SybaseSQL server",
    "check process (for Windows NT/2000/XP only)",
    "check service (for Windows NT/2000/XP only)",
    "SNMP",
    "NT Event Log",
    "CPU Usage",
    "Compare Files",
    "ODBC Query",
    "SMTP test",
    "POP3 test",
    "IMAP test",
    "DNS test",
    "LDAP test",
    "Trace test",
    "Count Files",
    "RAS test",
    "Performance Counter",
    "Execute script",
    "UDP test",
    "NTP test",
    "RADIUS (Remote Authentication Dial In User Service) test",
    "HTTP (Hyper Text Transfer Protocol) test",
    "Text Log test",
};

// What the dialog keeps for the rest of the run: the new-test template, the method used last and
// the compact layout. The position is the frame's (TEditorDialog).
struct TRunState {
    std::unique_ptr<TCustomTest> Template;
    int LastMethod = 0;
    bool Collapsed = false;
};
TRunState& RunState() {
    static TRunState state;
    return state;
}

// The page's warning: a text that shows itself in a message box when clicked.
class TWarnMemo final : public QLabel {
public:
    std::function<void()> OnClick;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        QLabel::mouseReleaseEvent(e);
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && OnClick) OnClick();
    }
};

// The scroll area of the dialog's groups: it asks for the room the groups need at least, and can be
// given less (its scroll bars then show the rest).
class TGroupsScrollArea final : public QScrollArea {
public:
    QSize sizeHint() const override {
        const QWidget* w = widget();
        return w ? w->minimumSizeHint().expandedTo(w->minimumSize()) : QScrollArea::sizeHint();
    }
    QSize minimumSizeHint() const override { return {120, 120}; }
};

constexpr int kHistoryTests = 200;
const char kTestsTopic[] = "::/HTML/mframe.htm#tests.htm";

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

std::string TimeText(TDateTime t) {
    int h = 0, m = 0, s = 0, ms = 0;
    DecodeTime(t, h, m, s, ms);
    return QString("%1:%2:%3").arg(h, 2, 10, QChar('0')).arg(m, 2, 10, QChar('0')).arg(s, 2, 10, QChar('0')).toStdString();
}

// "hh:nn:ss" as the masked edit holds it; false when it is no time of day.
bool ParseTime(const QString& text, TDateTime& out) {
    const QStringList parts = text.trimmed().split(':');
    if (parts.size() != 3) return false;
    int v[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toInt(&ok);
        if (!ok) return false;
    }
    return TryEncodeTime(v[0], v[1], v[2], 0, out);
}

}  // namespace

const std::vector<std::string>& MasterConditionNames() {
    static const std::vector<std::string> names = {" \"alive\"", " \"alive\" or \"unknown\"", " \"dead\"",
                                                   " \"dead\" or \"unknown\""};
    return names;
}

TCustomTest* TNorvanDlg::Template() { return RunState().Template.get(); }

void TNorvanDlg::ForgetRunState() { RunState() = TRunState{}; }

TNorvanDlg::TNorvanDlg(TTestList& tests, TFoldersList* folders, QWidget* parent)
    : TEditorDialog("NorvanDlg", "Test properties", "tests.htm", parent), tests_(tests), folders_(folders) {
    BuildWidgets();
    treeWin_ = new TTestsTreeWin(this);
    if (folders_) chooser_ = new TTestListForm(tests_, *folders_, this);
    newMaster_->setEnabled(chooser_ != nullptr);
    FillScheduleCombo();
    FillAlertsCombo();
    FillAgentCombo();
    FillHistory(nullptr);
    if (RunState().Collapsed) SetExpanded(false);
    else FitToScreen();
}

TNorvanDlg::~TNorvanDlg() = default;

void TNorvanDlg::FitToScreen() {
    const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
    QSize room = shown ? shown->availableGeometry().size() : sizeHint();
    // The window frame, once the window system has one, takes its share of the screen too.
    room -= frameGeometry().size() - size();
    resize(sizeHint().boundedTo(room));
}

// ---------------------------------------------------------------- widgets

void TNorvanDlg::BuildWidgets() {
    auto* main = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    main->addLayout(body);

    // The groups scroll when the screen is smaller than they are; the buttons beside them stay.
    auto* groups = new QWidget;
    groups->setObjectName("GroupsPanel");
    auto* groupsRow = new QHBoxLayout(groups);
    groupsRow->setContentsMargins(0, 0, 0, 0);
    auto* left = new QVBoxLayout;
    left->addWidget(BuildTestGroup());
    left->addWidget(BuildScheduleGroups());
    left->addWidget(BuildAlertsGroup());
    left->addWidget(BuildLogsGroup());
    groupsRow->addLayout(left, 3);
    groupsRow->addWidget(BuildDependencies(), 2);
    auto* scroll = new TGroupsScrollArea;
    scroll->setObjectName("GroupsScroll");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(groups);
    body->addWidget(scroll, 1);

    // Buttons: OK, previous / next, add, Cancel, Help; the warning; the layout switches; enabled state.
    // They leave the frame's row for the column (a widget belongs to one layout).
    for (QWidget* b : {static_cast<QWidget*>(OkButton()), static_cast<QWidget*>(CancelButton()),
                       static_cast<QWidget*>(HelpButton())})
        ButtonRow()->removeWidget(b);
    auto* buttons = new QVBoxLayout;
    OkButton()->setToolTip("Add test and close dialog");
    buttons->addWidget(OkButton());
    auto* nav = new QHBoxLayout;
    prevBtn_ = new QPushButton("<");
    prevBtn_->setObjectName("PrevTestBtn");
    prevBtn_->setToolTip("Previous test");
    nextBtn_ = new QPushButton(">");
    nextBtn_->setObjectName("NextTestBtn");
    nextBtn_->setToolTip("Next test");
    for (auto* b : {prevBtn_, nextBtn_}) {
        b->setAutoDefault(false);
        nav->addWidget(b);
    }
    buttons->addLayout(nav);
    addBtn_ = new QPushButton("&New test");
    addBtn_->setObjectName("AddBtn");
    addBtn_->setAutoDefault(false);
    buttons->addWidget(addBtn_);
    buttons->addSpacing(10);
    buttons->addWidget(CancelButton());
    buttons->addSpacing(10);
    buttons->addWidget(HelpButton());
    // The page's warning wraps in the column: a long one neither widens the dialog nor pushes its
    // buttons off the screen.
    auto* memo = new TWarnMemo;
    memo->setObjectName("WarnMemo");
    memo->setTextFormat(Qt::PlainText);
    memo->setWordWrap(true);
    QSizePolicy wrapped(QSizePolicy::Ignored, QSizePolicy::Minimum);
    wrapped.setHeightForWidth(true);
    memo->setSizePolicy(wrapped);
    memo->setStyleSheet("color: #a00000;");
    memo->setCursor(Qt::PointingHandCursor);
    memo->OnClick = [this] { CurrentPrompt().ShowMessage(S(warnMemo_->text())); };
    memo->hide();
    warnMemo_ = memo;
    buttons->addWidget(warnMemo_);
    buttons->addStretch();
    moreBtn_ = new QPushButton("More ...");
    moreBtn_->setObjectName("MoreBtn");
    moreBtn_->setAutoDefault(false);
    moreBtn_->hide();
    lessBtn_ = new QPushButton("Less");
    lessBtn_->setObjectName("Image1");
    lessBtn_->setToolTip("Hide the dependencies");
    lessBtn_->setAutoDefault(false);
    buttons->addWidget(moreBtn_);
    buttons->addWidget(lessBtn_);
    buttons->addWidget(new QLabel("Test is"));
    enable_ = ListCombo("EnableCombo", {"Enabled", "Disabled"});
    buttons->addWidget(enable_);
    body->addLayout(buttons);
    // The frame's own row stays empty: the buttons stand in the column above.
    main->addLayout(ButtonRow());

    disconnect(HelpButton(), nullptr, this, nullptr);
    connect(HelpButton(), &QPushButton::clicked, this, [this] { HelpBtnClick(); });
    connect(addBtn_, &QPushButton::clicked, this, [this] { Guard([this] { AddBtnClick(); }); });
    // Leaving the method page for another control of the dialog proposes the title (a popup, a
    // message box or another window taking the focus is no leaving).
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (!old || !now || !isVisible() || now->window() != this) return;
        if (pageControl_->isAncestorOf(old) && !pageControl_->isAncestorOf(now)) TestMethodPageExit(true);
    });
    connect(prevBtn_, &QPushButton::clicked, this, [this] { Guard([this] { PrevTestBtnClick(); }); });
    connect(nextBtn_, &QPushButton::clicked, this, [this] { Guard([this] { NextTestBtnClick(); }); });
    connect(moreBtn_, &QPushButton::clicked, this, [this] { SetExpanded(true); });
    connect(lessBtn_, &QPushButton::clicked, this, [this] { SetExpanded(false); });
}

QWidget* TNorvanDlg::BuildTestGroup() {
    auto* g = new QGroupBox;
    g->setObjectName("TestGroup");
    auto* form = new QFormLayout(g);

    auto* methodRow = new QHBoxLayout;
    methodRadio_ = new QComboBox;
    methodRadio_->setObjectName("TestMethodRadio");
    for (const char* m : kTestMethodItems) methodRadio_->addItem(m);
    testTreeBtn_ = Tool("TestTreeBtn", "...", "Show tests tree");
    methodRow->addWidget(methodRadio_, 1);
    methodRow->addWidget(testTreeBtn_);
    form->addRow("Test method", methodRow);
    connect(testTreeBtn_, &QToolButton::clicked, this, [this] { Guard([this] { TestTreeBtnClick(); }); });

    title_ = HistoryCombo("HostTitleEd");
    form->addRow("&Test name", title_);
    auto* commentRow = new QHBoxLayout;
    comment_ = AnyLength(new QLineEdit);
    comment_->setObjectName("CommentEdit");
    commentBtn_ = Tool("CommentBtn", "...", "Edit comment");
    commentRow->addWidget(comment_, 1);
    commentRow->addWidget(commentBtn_);
    form->addRow(Buddy("&Comment", comment_), commentRow);
    commentBtn_->setEnabled(static_cast<bool>(ui::EditorSlots().EditComment));
    auto* urlRow = new QHBoxLayout;
    url_ = AddRelatedUrlControls(urlRow, "BitBtn4", "SelectURLBtn", "Select file").Url;
    form->addRow("Related URL", urlRow);

    pageControl_ = new QStackedWidget;
    pageControl_->setObjectName("PageControl1");
    for (int m = 0; m < kTestMethodCount; ++m) {
        auto binder = std::make_unique<TPageBinder>(PageDesc(m));
        binder->SetTitleSource([this] { return title_->currentText(); });
        pageControl_->addWidget(binder->Page());
        pages_.push_back(std::move(binder));
    }
    form->addRow(pageControl_);

    unknownBad_ = new QCheckBox("Treat Unknown status as Bad");
    unknownBad_->setObjectName("UnknownBadChk");
    unknownBad_->setToolTip("unknown status - program cannot retrieve information)");
    reverse_ = new QCheckBox("Reverse alert");
    reverse_->setObjectName("ReverseChk");
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(unknownBad_);
    statusRow->addWidget(reverse_);
    form->addRow(statusRow);

    connect(methodRadio_, &QComboBox::currentIndexChanged, this, [this] {
        if (!loading_) Guard([this] { TestMethodRadioChange(true); });
    });
    return g;
}

QWidget* TNorvanDlg::BuildScheduleGroups() {
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    auto* tabs = new QHBoxLayout;
    regularPanel_ = Tool("RegularTestPanel", "Regular schedule");
    irregularPanel_ = Tool("IrregularTestPanel", "Irregular schedule");
    tabs->addWidget(regularPanel_);
    tabs->addWidget(irregularPanel_);
    tabs->addStretch();
    v->addLayout(tabs);

    regularGroup_ = new QGroupBox;
    regularGroup_->setObjectName("RegularTestGroup");
    auto* rg = new QHBoxLayout(regularGroup_);
    rg->addWidget(new QLabel("Test every"));
    const auto spin = [](const char* name, int max, int step) {
        auto* s = new QSpinBox;
        s->setObjectName(name);
        s->setRange(0, max);
        s->setSingleStep(step);
        return s;
    };
    hours_ = spin("IntervalHourEdit", 23, 1);
    minutes_ = spin("IntervalMinEdit", 1440, 1);
    seconds_ = spin("IntervalSecEdit", 1800, 5);
    rg->addWidget(hours_);
    rg->addWidget(new QLabel("hours"));
    rg->addWidget(minutes_);
    rg->addWidget(Buddy("&min", minutes_));
    rg->addWidget(seconds_);
    rg->addWidget(Buddy("s&ec", seconds_));
    rg->addSpacing(10);
    schedules_ = new QComboBox;
    schedules_->setObjectName("SchedulesCombo");
    rg->addWidget(Buddy("&Schedule", schedules_));
    rg->addWidget(schedules_, 1);
    auto* configSchedule = Tool("ConfigSchedule", "Configure...");
    auto* newSchedule = Tool("NewSchedule", "New...");
    rg->addWidget(configSchedule);
    rg->addWidget(newSchedule);
    v->addWidget(regularGroup_);

    irregularGroup_ = new QGroupBox;
    irregularGroup_->setObjectName("IrregularTestGroup");
    auto* ig = new QGridLayout(irregularGroup_);
    perWeek_ = new QRadioButton("Start test one time per week");
    perWeek_->setObjectName("OnePerWeekRadio");
    perMonth_ = new QRadioButton("Start test one time per month");
    perMonth_->setObjectName("OnePerMonthRadio");
    dayOfWeek_ = new QComboBox;
    dayOfWeek_->setObjectName("DayOfWeekCombo");
    const QLocale locale;
    dayOfWeek_->addItem(locale.dayName(7));  // Sunday first
    for (int d = 1; d <= 6; ++d) dayOfWeek_->addItem(locale.dayName(d));
    dayOfMonth_ = new QComboBox;
    dayOfMonth_->setObjectName("DayOfMonthCombo");
    for (int d = 1; d <= 31; ++d) dayOfMonth_->addItem(QString::number(d));
    weekTime_ = AnyLength(new QLineEdit);
    weekTime_->setObjectName("WeekTimeEdit");
    weekTime_->setInputMask("99:99:99");
    monthTime_ = AnyLength(new QLineEdit);
    monthTime_->setObjectName("MonthTimeEdit");
    monthTime_->setInputMask("99:99:99");
    ig->addWidget(perWeek_, 0, 0);
    ig->addWidget(dayOfWeek_, 0, 1);
    ig->addWidget(weekTime_, 0, 2);
    ig->addWidget(perMonth_, 1, 0);
    ig->addWidget(dayOfMonth_, 1, 1);
    ig->addWidget(monthTime_, 1, 2);
    v->addWidget(irregularGroup_);
    ShowScheduleGroup(true);

    connect(regularPanel_, &QToolButton::clicked, this, [this] { ShowScheduleGroup(true); });
    connect(irregularPanel_, &QToolButton::clicked, this, [this] { ShowScheduleGroup(false); });
    const bool schedulesEditor = static_cast<bool>(ui::EditorSlots().EditSchedules);
    configSchedule->setEnabled(schedulesEditor);
    newSchedule->setEnabled(static_cast<bool>(ui::EditorSlots().NewSchedule));
    connect(configSchedule, &QToolButton::clicked, this, [this] { Guard([this] { ConfigSchedule(false); }); });
    connect(newSchedule, &QToolButton::clicked, this, [this] { Guard([this] { ConfigSchedule(true); }); });
    return box;
}

QWidget* TNorvanDlg::BuildAlertsGroup() {
    auto* g = new QGroupBox;
    g->setObjectName("AlertsGroup");
    auto* grid = new QGridLayout(g);
    alerts_ = new QComboBox;
    alerts_->setObjectName("AlertsCombo");
    grid->addWidget(Buddy("Alert &profile", alerts_), 0, 0);
    grid->addWidget(alerts_, 0, 1);
    auto* configAlert = Tool("ConfigAlert", "Configure...");
    auto* newAlert = Tool("NewAlert", "New...");
    grid->addWidget(configAlert, 0, 2);
    grid->addWidget(newAlert, 0, 3);
    alertsView_ = new QTreeWidget;
    alertsView_->setObjectName("AlertsView");
    alertsView_->setHeaderLabels({"\"Dead\" actions", "\"Alive actions\""});
    alertsView_->setRootIsDecorated(false);
    alertsView_->setMaximumHeight(90);
    grid->addWidget(alertsView_, 1, 0, 1, 4);
    grid->addWidget(new QLabel(" Test by"), 2, 0);
    agent_ = new QComboBox;
    agent_->setObjectName("AgentCombo");
    grid->addWidget(agent_, 2, 1);
    auto* agentBtn = Tool("AgentBtn", "...", "Choose Remote Monitoring Agent");
    grid->addWidget(agentBtn, 2, 2);

    const bool profilesEditor = static_cast<bool>(ui::EditorSlots().EditActionProfiles);
    configAlert->setEnabled(profilesEditor);
    newAlert->setEnabled(profilesEditor);
    agentBtn->setEnabled(static_cast<bool>(ui::EditorSlots().ShowAgentsChooser));
    connect(alerts_, &QComboBox::currentIndexChanged, this, [this] { AlertsComboChange(); });
    connect(configAlert, &QToolButton::clicked, this, [this] {
        Guard([this] { ConfigAlert(S(alerts_->currentText())); });
    });
    connect(newAlert, &QToolButton::clicked, this, [this] { Guard([this] { ConfigAlert("--$New$-$yq$--"); }); });
    connect(agentBtn, &QToolButton::clicked, this, [this] { Guard([this] { AgentBtnClick(); }); });
    connect(commentBtn_, &QToolButton::clicked, this, [this] { Guard([this] { CommentBtnClick(); }); });
    return g;
}

QWidget* TNorvanDlg::BuildLogsGroup() {
    logsGroup_ = new QGroupBox;
    logsGroup_->setObjectName("LogsGroup");
    auto* grid = new QGridLayout(logsGroup_);
    const TLogControls lc = AddLogControls(grid);
    commonLog_ = lc.CommonLog;
    commLogMode_ = lc.CommonLogMode;
    privateLog_ = lc.PrivateLog;
    privateLogEdit_ = lc.PrivateLogFile;
    privLogMode_ = lc.PrivateLogMode;
    htmlRep_ = lc.ExcludeHtml;
    wmlRep_ = lc.ExcludeWml;
    dbfRep_ = lc.ExcludeDbf;
    return logsGroup_;
}

QWidget* TNorvanDlg::BuildDependencies() {
    dependencies_ = new QWidget;
    auto* v = new QVBoxLayout(dependencies_);
    v->setContentsMargins(0, 0, 0, 0);

    auto* mastersGroup = new QGroupBox;
    mastersGroup->setObjectName("MastersGroup");
    auto* mg = new QGridLayout(mastersGroup);
    const TMasterControls mc = AddMasterControls(mg);
    masters_ = mc.List;
    newMaster_ = mc.New;
    delMaster_ = mc.Delete;
    masterUp_ = mc.Up;
    masterDown_ = mc.Down;
    syncCounters_ = mc.SyncCounters;
    syncAlerts_ = mc.SyncAlerts;
    connect(newMaster_, &QToolButton::clicked, this, [this] { Guard([this] { NewMasterBtnClick(); }); });
    v->addWidget(mastersGroup);

    auto* dependsGroup = new QGroupBox;
    dependsGroup->setObjectName("DependsGroup");
    auto* dg = new QGridLayout(dependsGroup);
    dependents_ = new QTreeWidget;
    dependents_->setObjectName("DependsListView");
    dependents_->setHeaderLabels({"Dependent test", "Condition"});
    dependents_->setRootIsDecorated(false);
    dg->addWidget(dependents_, 0, 0, 2, 1);
    auto* newDependant = Tool("NewDependantBtn", "+");
    auto* delDependant = Tool("DelDependantBtn", "-");
    newDependant->setEnabled(false);
    delDependant->setEnabled(false);
    dg->addWidget(newDependant, 0, 1);
    dg->addWidget(delDependant, 1, 1);
    v->addWidget(dependsGroup);

    dependMode_ = ListCombo("DependModeCombo", {"another test(s)", "Expression"});
    v->addWidget(dependMode_);
    expressionPanel_ = new QWidget;
    expressionPanel_->setObjectName("ExpressionPanel");
    auto* ef = new QFormLayout(expressionPanel_);
    expression_ = HistoryCombo("ExpressionCombo");
    oStatus_ = HistoryCombo("OStatusCombo");
    ef->addRow("Perform test if", expression_);
    ef->addRow("OtherwiseStatus", oStatus_);
    v->addWidget(expressionPanel_);
    expressionPanel_->setVisible(false);
    v->addStretch();

    connect(dependMode_, &QComboBox::currentIndexChanged, this,
            [this](int i) { expressionPanel_->setVisible(i == 1); });
    connect(masters_, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateMasterButtons(); });
    connect(delMaster_, &QToolButton::clicked, this, [this] { Guard([this] { DelMasterBtnClick(); }); });
    connect(masterUp_, &QToolButton::clicked, this, [this] { Guard([this] { MoveMaster(true); }); });
    connect(masterDown_, &QToolButton::clicked, this, [this] { Guard([this] { MoveMaster(false); }); });
    connect(syncCounters_, &QCheckBox::toggled, this, [this](bool on) {
        syncAlerts_->setEnabled(on);
        if (!on && !loading_) syncAlerts_->setChecked(false);
    });
    UpdateMasterButtons();
    return dependencies_;
}

void TNorvanDlg::ShowScheduleGroup(bool regular) {
    regularGroup_->setVisible(regular);
    irregularGroup_->setVisible(!regular);
    QFont bold = regularPanel_->font();
    bold.setBold(true);
    QFont plain = bold;
    plain.setBold(false);
    regularPanel_->setFont(regular ? bold : plain);
    irregularPanel_->setFont(regular ? plain : bold);
    regularPanel_->setAutoRaise(!regular);
    irregularPanel_->setAutoRaise(regular);
}

void TNorvanDlg::FillScheduleCombo() {
    schedules_->clear();
    if (!SchedulesList) return;
    for (int i = 0; i < SchedulesList->Count(); ++i) schedules_->addItem(Q(SchedulesList->Item(i)->Name));
}

void TNorvanDlg::FillAlertsCombo() {
    alerts_->clear();
    if (!ActionsList) return;
    for (int i = 0; i < ActionsList->Count(); ++i) alerts_->addItem(Q(ActionsList->Item(i)->Name));
}

void TNorvanDlg::FillAgentCombo() {
    const int index = agent_->currentIndex();
    agent_->clear();
    agent_->addItem("Norvane");
    if (AgentsList)
        for (int i = 0; i < AgentsList->Count(); ++i) agent_->addItem(Q("Agent: " + AgentsList->Item(i)->Name));
    agent_->setCurrentIndex(index >= 0 && index < agent_->count() ? index : 0);
}

void TNorvanDlg::AlertsComboChange() {
    alertsView_->clear();
    const int i = alerts_->currentIndex();
    if (i < 0 || !ActionsList || i >= ActionsList->Count()) return;
    const TActionsProfile* p = ActionsList->Item(i);
    const int rows = std::max(p->BadCount(), p->GoodCount());
    for (int r = 0; r < rows; ++r) {
        auto* item = new QTreeWidgetItem(alertsView_);
        if (r < p->BadCount()) item->setText(0, Q(p->BadAction(r)->Name));
        if (r < p->GoodCount()) item->setText(1, Q(p->GoodAction(r)->Name));
    }
}

void TNorvanDlg::ConfigAlert(const std::string& name) {
    const auto& edit = ui::EditorSlots().EditActionProfiles;
    if (!edit) return;
    const int result = edit(name);
    if (result == -1) return;
    FillAlertsCombo();
    alerts_->setCurrentIndex(result);
    AlertsComboChange();
}

void TNorvanDlg::ConfigSchedule(bool newOne) {
    const auto& edit = ui::EditorSlots().EditSchedules;
    const auto& add = ui::EditorSlots().NewSchedule;
    if (newOne ? !add : !edit) return;
    const int result = newOne ? add() : edit(schedules_->currentIndex());
    if (result == -1) return;
    FillScheduleCombo();
    schedules_->setCurrentIndex(result);
}

void TNorvanDlg::AgentBtnClick() {
    const auto& choose = ui::EditorSlots().ShowAgentsChooser;
    if (!choose) return;
    const int index = agent_->currentIndex();
    int32_t id = -1;
    if (index > 0 && AgentsList && index - 1 < AgentsList->Count()) id = AgentsList->Item(index - 1)->ID;
    const int result = choose(id);
    FillAgentCombo();
    if (result >= 0 && result + 1 < agent_->count()) agent_->setCurrentIndex(result + 1);
    else if (result >= 0 || agent_->currentIndex() >= agent_->count()) agent_->setCurrentIndex(0);
}

void TNorvanDlg::CommentBtnClick() {
    const auto& edit = ui::EditorSlots().EditComment;
    if (!edit) return;
    std::string text = S(comment_->text());
    if (edit(text)) comment_->setText(Q(text));
}

// ---------------------------------------------------------------- flows

int TNorvanDlg::SelectedMethod() const { return methodRadio_->currentIndex(); }

void TNorvanDlg::CreateTemplateTest() {
    auto t = CreateTestByMethod(0);  // only its common properties are used
    FillNewTestCommonValues(*t);
    RunState().Template = std::move(t);
}

int TNorvanDlg::ExecuteNew(int32_t folderId, int methodIndex) {
    folderId_ = folderId;
    prevBtn_->setEnabled(false);
    nextBtn_->setEnabled(false);
    OkButton()->setToolTip("Add test and close dialog");
    addBtn_->setToolTip("Add test");
    addBtn_->setText("&New test");
    addBtn_->setEnabled(true);
    editMode_ = false;

    if (methodIndex < 0) methodIndex = RunState().LastMethod;
    loading_ = true;
    methodRadio_->setCurrentIndex(methodIndex);
    loading_ = false;
    TestMethodRadioChange(true);
    added_ = 0;

    title_->setEditText(QString());
    comment_->clear();
    methodRadio_->setFocus();
    // The fields that name what a new test looks at start empty; the others (a computer field's
    // "<local computer>" among them) keep the form's initial values.
    for (const char* name : {"PingHostEd", "TCPHostEd", "URLEdit", "DirectoryEdit1", "FilenameEdit1", "ExternalCmdEdit",
                             "ExternalDLLEdit", "DllParamsCombo", "FilenameEdit2", "FileCRCEdit"}) {
        if (auto* c = findChild<QComboBox*>(name)) c->setEditText(QString());
        else if (auto* l = findChild<QLineEdit*>(name)) l->clear();
    }
    enable_->setCurrentIndex(0);

    if (!Template()) CreateTemplateTest();
    LoadCommonFields(*Template());

    if (exec() == QDialog::Accepted) {
        StoreCommonFields(*Template());
        AddTestWithRanges();
    }
    DropWorking();
    RunState().LastMethod = SelectedMethod();
    return RunState().LastMethod;
}

void TNorvanDlg::ExecuteEdit(const TCustomTest& test) {
    folderId_ = test.FolderId;
    prevBtn_->setEnabled(static_cast<bool>(OnPrevTest));
    nextBtn_->setEnabled(static_cast<bool>(OnNextTest));
    OkButton()->setToolTip("Apply changes and close dialog");
    addBtn_->setToolTip("Apply changes");
    addBtn_->setText("&Apply");
    addBtn_->setEnabled(true);
    editMode_ = true;
    testTreeBtn_->setEnabled(false);
    methodRadio_->setEnabled(false);

    working_ = test.Clone(true);
    LoadTest(*working_);
    title_->setFocus();
    if (exec() == QDialog::Accepted) ApplyChanges(*working_);
    DropWorking();
}

void TNorvanDlg::DropWorking() {
    working_.reset();
    for (const auto& page : pages_) page->Detach();
}

void TNorvanDlg::LoadTest(TCustomTest& test) {
    loading_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{loading_};
    LoadCommonFields(test);
    Page(test.GetMethodId()).Load(test.Params());
}

bool TNorvanDlg::StoreTest(TCustomTest& test) {
    // A request of the page's button under way ends first: what it would fill in comes too late for the
    // test stored now, and a check that fails names that button as it reads again.
    StopPageRequest(Page(SelectedMethod()));
    std::string message;
    if (!ValidateTestFields(message)) {
        if (!message.empty()) CurrentPrompt().ShowMessage(message);
        return false;
    }
    StoreCommonFields(test);
    TRecordView record = test.Params();
    Page(test.GetMethodId()).Store(record);
    // A text the test list could not save is refused here, naming it and the bound, rather than at the
    // next save of the whole list. The test stored into is the dialog's own working copy.
    if (const std::string refusal = TestTextRefusal(test); !refusal.empty()) {
        CurrentPrompt().ShowMessage(refusal);
        return false;
    }
    return true;
}

bool TNorvanDlg::OnOk() {
    TestMethodPageExit();
    return working_ && StoreTest(*working_);
}

void TNorvanDlg::AddBtnClick() {
    if (!working_) return;
    if (editMode_) {
        TestMethodPageExit();
        if (StoreTest(*working_)) ApplyChanges(*working_);
        return;
    }
    TestMethodPageExit();
    refreshChooser_ = true;
    if (!StoreTest(*working_)) return;
    StoreCommonFields(*Template());
    AddTestWithRanges();
    // The test just handed to the list is the last one added; later edits work on a copy of it.
    TCustomTest* added = tests_.Count() > 0 ? tests_.GetTest(tests_.Count() - 1) : nullptr;
    if (added) {
        working_ = added->Clone(true);
        working_->FolderId = folderId_;
    } else {
        working_ = CreateTestByMethod(SelectedMethod());
    }
    Page(SelectedMethod()).Attach(working_->Params());
    ++added_;
    ShowWarning(QString("Added %1 tests").arg(added_));
    if (added) FeedHistory(*added);
    title_->setEditText(QString());
    comment_->clear();
    Page(SelectedMethod()).ClearKeyFields();
}

void TNorvanDlg::AddTestWithRanges() {
    if (!working_) return;
    const TPageDesc& page = PageDesc(working_->GetMethodId());
    if (!page.RangeField) {
        tests_.AddTest(std::move(working_), false);
        return;
    }
    TRecordView record = working_->Params();
    const size_t hostField = static_cast<size_t>(record.Desc().IndexOf(page.RangeField));
    const std::string host = record.GetText(hostField);
    std::vector<std::string> lines;
    for (const QString& l : Q(host).split(QRegularExpression("\r\n|\n|\r"))) lines.push_back(S(l));
    TAddrList addresses;
    addresses.First(lines);
    const int count = addresses.AddressCount();
    if (count <= 1) {
        tests_.AddTest(std::move(working_), false);
        return;
    }
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    const int answer = CurrentPrompt().MessageDlg(
        "Interpret \"" + text + "\" as an IP address range and add " + std::to_string(count) + " tests?",
        TMsgDlgType::mtConfirmation, mbYes | mbNo);
    if (answer != mrYes) {
        tests_.AddTest(std::move(working_), false);
        return;
    }
    const bool busy = count > 20;
    if (busy) QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Cursor {
        bool on;
        ~Cursor() {
            if (on) QApplication::restoreOverrideCursor();
        }
    } cursor{busy};
    for (std::string a = addresses.First(lines); !a.empty(); a = addresses.Next()) {
        auto clone = working_->Clone(true);
        clone->Title = a;
        TRecordView r = clone->Params();
        r.SetText(hostField, a);
        tests_.AddTest(std::move(clone), false);
    }
    DropWorking();
}

void TNorvanDlg::ApplyChanges(TCustomTest& test) {
    TCustomTest* target = tests_.FindById(test.TestId);
    if (!target) {
        CurrentPrompt().ShowMessage("Cannot find test " + test.Title +
                                    "!\r\nThe test may have been removed by a script or remote user while you "
                                    "edited its properties");
        return;
    }
    test.AssignTo(*target);
    if (!target->Disabled && IsMonitoring && IsMonitoring() && target->Status != 0 && !target->IsChecking()) {
        bool reset = false;
        switch (Settings()->Norvan.RefreshMode) {
        case 0: reset = true; break;
        case 1:
            reset = CurrentPrompt().MessageDlg("Reset \"Recurrences\" and check status now?", TMsgDlgType::mtConfirmation,
                                               mbYes | mbNo) == mrYes;
            break;
        default: break;
        }
        if (reset) {
            target->Recurrences = 0;
            target->RefreshNow = true;
        }
    }
    tests_.NotifyTestEdited(*target);
}

void TNorvanDlg::PrevTestBtnClick() {
    if (!OnPrevTest) return;
    if (TCustomTest* t = OnPrevTest()) {
        working_ = t->Clone(true);
        folderId_ = t->FolderId;
        LoadTest(*working_);
        nextBtn_->setEnabled(static_cast<bool>(OnNextTest));
    } else {
        prevBtn_->setEnabled(false);
    }
}

void TNorvanDlg::NextTestBtnClick() {
    if (!OnNextTest) return;
    if (TCustomTest* t = OnNextTest()) {
        working_ = t->Clone(true);
        folderId_ = t->FolderId;
        LoadTest(*working_);
        prevBtn_->setEnabled(static_cast<bool>(OnPrevTest));
    } else {
        nextBtn_->setEnabled(false);
    }
}

void TNorvanDlg::TestMethodRadioChange(bool userChange) {
    const int m = SelectedMethod();
    const TPageDesc& page = PageDesc(m);
    if (userChange) {
        working_ = CreateTestByMethod(m);
        working_->FolderId = folderId_;
        if (m == 36) {
            TRecordView r = working_->Params();
            if (const int f = r.Desc().IndexOf("Agent"); f >= 0)
                r.SetText(static_cast<size_t>(f), Settings()->Misc.DefAgentName);
        }
        if (m == 2) {
            // A new URL test takes a redirect as a good answer.
            TRecordView r = working_->Params();
            if (const int f = r.Desc().IndexOf("is302ok"); f >= 0) r.SetInt(static_cast<size_t>(f), 1);
        }
        // The page's buttons that edit fields in a sub-dialog work on the new test.
        Page(m).Attach(working_->Params());
        // A new event-log test shows its own (empty) event-log fields and filters.
        if (m == 19) Page(m).Load(working_->Params());
    }
    pageControl_->setCurrentIndex(m);
    unknownBad_->setEnabled(page.UnknownIsBadEnabled);
    ShowWarning(QString());
    if (page.Warning) ShowWarning(Q(page.Warning()));
}

void TNorvanDlg::TestTreeBtnClick() {
    if (editMode_) return;
    const int method = treeWin_->Execute(SelectedMethod());
    if (method < 0) return;
    loading_ = true;
    methodRadio_->setCurrentIndex(method);
    loading_ = false;
    TestMethodRadioChange(true);
}

void TNorvanDlg::TestMethodPageExit(bool pageLeft) {
    if (!TrimmedText(S(title_->currentText())).empty()) return;
    const TPageBinder& page = Page(SelectedMethod());
    // The name proposed can be an item an agent sent (a process, a service): its control bytes become
    // blanks, so the name stays one field of every log and list it is written to. The item itself keeps
    // the agent's bytes.
    if (page.Desc().ProposeTitle && (pageLeft || !page.Desc().TitleOnlyOnPageExit))
        title_->setEditText(Q(ControlBytesAsBlanks(page.Desc().ProposeTitle(page))));
    if (page.Desc().ProposeComment) comment_->setText(Q(page.Desc().ProposeComment(page)));
}

void TNorvanDlg::ShowWarning(const QString& text) {
    warnMemo_->setText(text);
    warnMemo_->setVisible(!text.isEmpty());
}

// ---------------------------------------------------------------- common properties

void TNorvanDlg::LoadCommonFields(TCustomTest& test) {
    const bool isTemplate = &test == Template();
    enable_->setCurrentIndex(test.Disabled ? 1 : 0);
    if (!isTemplate) {
        title_->setEditText(Q(test.Title));
        comment_->setText(Q(test.Comment));
        url_->setEditText(Q(test.RelatedURL));
        const bool was = loading_;
        loading_ = true;
        methodRadio_->setCurrentIndex(test.GetMethodId());
        loading_ = was;
        TestMethodRadioChange(false);
    } else {
        title_->setEditText(QString());
        comment_->clear();
        url_->setEditText(QString());
    }
    unknownBad_->setChecked(test.UnknownIsBad);
    reverse_->setChecked(test.ReverseAlert);
    int h = 0, m = 0, s = 0, ms = 0;
    DecodeTime(test.Interval, h, m, s, ms);
    hours_->setValue(h);
    minutes_->setValue(m);
    seconds_->setValue(s);

    perWeek_->setChecked(test.WeeklyMode);
    perMonth_->setChecked(test.MonthlyMode);
    dayOfWeek_->setCurrentIndex(test.ScheduleDayWeek >= 0 && test.ScheduleDayWeek < 7 ? test.ScheduleDayWeek : -1);
    dayOfMonth_->setCurrentIndex(test.ScheduleDayMonth >= 0 && test.ScheduleDayMonth < 31 ? test.ScheduleDayMonth : -1);
    weekTime_->setText(Q(TimeText(test.ScheduleTimeWeek)));
    monthTime_->setText(Q(TimeText(test.ScheduleTimeMonth)));
    ShowScheduleGroup(test.ScheduleMode == 0);

    schedules_->setCurrentIndex(SchedulesList ? SchedulesList->IndexOfID(test.ScheduleId) : -1);
    alerts_->setCurrentIndex(ActionsList ? ActionsList->IndexOfID(test.AlertProfileId) : -1);
    AlertsComboChange();
    agent_->setCurrentIndex(AgentsList ? AgentsList->IndexOfID(test.AgentId) + 1 : 0);
    agent_->setEnabled(true);

    commonLog_->setChecked(test.UseCommonLog);
    commLogMode_->setCurrentIndex(test.CommLogMode < 4 ? test.CommLogMode : 0);
    privateLog_->setChecked(test.UsePrivateLog);
    privateLogEdit_->setText(Q(test.PrivateLog));
    privLogMode_->setCurrentIndex(test.PrivLogMode < 4 ? test.PrivLogMode : 0);
    htmlRep_->setChecked(test.ReportExclusion & 1);
    wmlRep_->setChecked(test.ReportExclusion & 2);
    dbfRep_->setChecked(test.ReportExclusion & 4);

    FillMasters(test);
    syncCounters_->setChecked(test.SyncCounters);
    syncAlerts_->setChecked(test.SyncAlerts);
    syncAlerts_->setEnabled(test.SyncCounters);
    FillDependents(test);
    dependMode_->setCurrentIndex(test.DependsOn == 1 ? 1 : 0);
    expressionPanel_->setVisible(dependMode_->currentIndex() == 1 && IsExpanded());
    expression_->setEditText(Q(test.DpExpression));
    oStatus_->setEditText(Q(test.DpOStatus));
}

void TNorvanDlg::StoreCommonFields(TCustomTest& test) {
    const TDateTime now = Now();
    if (test.CreatedTime == 0) test.CreatedTime = now;
    test.ModifiedTime = now;
    test.SetDisabled(enable_->currentIndex() == 1);
    test.Title = S(title_->currentText());
    test.Comment = S(comment_->text());
    test.RelatedURL = S(url_->currentText());
    test.UnknownIsBad = unknownBad_->isChecked();
    test.ReverseAlert = reverse_->isChecked();

    test.Interval = IntervalOfFields(hours_->value(), minutes_->value(), seconds_->value());

    test.ScheduleMode = regularGroup_->isVisibleTo(this) ? 0 : 1;
    test.WeeklyMode = perWeek_->isChecked();
    test.MonthlyMode = perMonth_->isChecked();
    test.ScheduleDayWeek = dayOfWeek_->currentIndex();
    test.ScheduleDayMonth = dayOfMonth_->currentIndex();
    TDateTime t = 0;
    if (ParseTime(weekTime_->text(), t)) test.ScheduleTimeWeek = t;
    if (ParseTime(monthTime_->text(), t)) test.ScheduleTimeMonth = t;

    const int si = schedules_->currentIndex();
    test.ScheduleId = SchedulesList && si >= 0 && si < SchedulesList->Count() ? SchedulesList->Item(si)->ID : -1;
    const int ai = alerts_->currentIndex();
    test.AlertProfileId = ActionsList && ai >= 0 && ai < ActionsList->Count() ? ActionsList->Item(ai)->Id : -1;
    const int gi = agent_->currentIndex();
    test.AgentId = AgentsList && gi > 0 && gi - 1 < AgentsList->Count() ? AgentsList->Item(gi - 1)->ID : -1;

    test.UseCommonLog = commonLog_->isChecked();
    test.CommLogMode = static_cast<uint8_t>(std::max(0, commLogMode_->currentIndex()));
    test.UsePrivateLog = privateLog_->isChecked();
    test.PrivateLog = StoredPrivateLogName(privateLogEdit_->text());
    test.PrivLogMode = static_cast<uint8_t>(std::max(0, privLogMode_->currentIndex()));
    test.ReportExclusion = static_cast<uint16_t>((htmlRep_->isChecked() ? 1 : 0) | (wmlRep_->isChecked() ? 2 : 0) |
                                                 (dbfRep_->isChecked() ? 4 : 0));

    test.SyncCounters = syncCounters_->isChecked();
    test.SyncAlerts = syncAlerts_->isChecked();
    test.DependsOn = static_cast<uint8_t>(dependMode_->currentIndex() == 1 ? 1 : 0);
    test.DpExpression = S(expression_->currentText());
    test.DpOStatus = S(oStatus_->currentText());
    // The master table was edited in the working test itself; the template has none.
    if (working_ && &test != working_.get() && &test != Template()) {
        test.MasterCount = working_->MasterCount;
        test.Masters = working_->Masters;
    }
}

bool TNorvanDlg::ValidateTestFields(std::string& message) {
    const auto fail = [&](const std::string& text, QWidget* focus) {
        message = text;
        if (focus) focus->setFocus();
        return false;
    };
    TPageBinder& page = Page(SelectedMethod());
    title_->setEditText(title_->currentText().trimmed());
    page.TrimFields();
    const std::string title = S(title_->currentText());
    if (title.empty()) return fail("Please, specify a test name", title_);
    if (!SameNameIgnoringAsciiCase(title, working_ ? working_->Title : std::string()) && tests_.IndexOfName(title, 0) >= 0) {
        const int answer = CurrentPrompt().MessageDlg(
            "Test named \"" + title + "\" already exists.\r\nDo you want to change the name?", TMsgDlgType::mtWarning,
            mbYes | mbNo);
        if (answer == mrYes) return fail("", title_);
    }
    if (regularGroup_->isVisibleTo(this) && hours_->value() == 0 && minutes_->value() == 0 && seconds_->value() == 0)
        return fail("Time interval cannot be 00:00:00", minutes_);
    QWidget* focus = nullptr;
    if (!page.Validate(message, focus)) return fail(message, focus);
    privateLogEdit_->setText(privateLogEdit_->text().trimmed());
    TDateTime t = 0;
    if (!ParseTime(weekTime_->text(), t)) return fail("Invalid time", weekTime_);
    if (!ParseTime(monthTime_->text(), t)) return fail("Invalid time", monthTime_);
    if (privateLog_->isChecked() && privateLogEdit_->text().isEmpty())
        return fail("Please, specify a private log file name", privateLogEdit_);
    if (const int gi = agent_->currentIndex(); gi > 0) {
        if (!AgentsList || gi - 1 >= AgentsList->Count()) {
            agent_->setCurrentIndex(0);
        } else {
            const TOXARec* a = AgentsList->Item(gi - 1);
            const std::string keyword = AgentTestKeyword(SelectedMethod());
            if (a->InfoState == oisOperable && a->AvailableTests.find(keyword) == std::string::npos) {
                const int answer = CurrentPrompt().MessageDlg(
                    "Warning: Agent " + a->Name +
                        " does not support specified test.\r\nWould you like to perform this test by Norvane?",
                    TMsgDlgType::mtWarning, mbYes | mbNo);
                if (answer == mrYes) agent_->setCurrentIndex(0);
            }
        }
    }
    expression_->setEditText(expression_->currentText().trimmed());
    oStatus_->setEditText(oStatus_->currentText().trimmed());
    if (dependMode_->currentIndex() == 1 && !expression_->currentText().isEmpty() && working_) {
        std::string error;
        EvaluateExpression(S(expression_->currentText()), *working_, error);
        if (!error.empty()) return fail("Invalid expression\r\n" + error, expression_);
    }
    return true;
}

void TNorvanDlg::FillMasters(TCustomTest& test) {
    FillMasterList(masters_, test, tests_);
    UpdateMasterButtons();
}

void TNorvanDlg::FillDependents(const TCustomTest& test) {
    dependents_->clear();
    if (test.TestId == 0) return;
    for (int i = 0; i < tests_.Count(); ++i) {
        const TCustomTest* t = tests_.GetTest(i);
        const int at = t->IndexOfMaster(test);
        if (at < 0) continue;
        AddMasterItem(dependents_, t->Title, t->Masters[static_cast<size_t>(at - 1)].Condition);
    }
}

void TNorvanDlg::UpdateMasterButtons() {
    const bool selected = masters_->currentItem() && masters_->currentItem()->isSelected();
    delMaster_->setEnabled(selected);
    masterUp_->setEnabled(selected);
    masterDown_->setEnabled(selected);
}

void TNorvanDlg::NewMasterBtnClick() {
    if (!chooser_ || !working_) return;
    if (tests_.Count() == 0) return CurrentPrompt().ShowMessage("There are no tests to select from");
    if (masters_->topLevelItemCount() >= kMaxMasters)
        return CurrentPrompt().ShowMessage("A maximum of " + std::to_string(kMaxMasters) + " Master tests can be defined");
    if (refreshChooser_) {
        refreshChooser_ = false;
        chooser_->FillTree();
        chooser_->SelectFolder(folderId_);
    }
    TCustomTest* master = chooser_->Execute();
    if (!master) return;
    if (master->TestId == working_->TestId && working_->TestId != 0)
        return CurrentPrompt().ShowMessage("Test cannot depend on itself");
    if (working_->IndexOfMaster(*master) > 0)
        return CurrentPrompt().ShowMessage("Master test \"" + master->Title + "\" already added to the list");
    const int condition = chooser_->Condition();
    AddMasterItem(masters_, master->Title, condition);
    // The table is edited in place: the chain checks of AddMasterTest belong to the monitor's rules, the
    // dialog refuses only the test itself and doubles.
    working_->Masters[static_cast<size_t>(working_->MasterCount)] = TMasterRec{master->TestId, static_cast<uint8_t>(condition)};
    ++working_->MasterCount;
}

void TNorvanDlg::DelMasterBtnClick() {
    QTreeWidgetItem* item = masters_->currentItem();
    if (!item || !working_) return CurrentPrompt().ShowMessage("Please, select a Master test");
    const int row = masters_->indexOfTopLevelItem(item);
    delete masters_->takeTopLevelItem(row);
    working_->DeleteMaster(row + 1);
    if (masters_->topLevelItemCount() > 0)
        masters_->setCurrentItem(masters_->topLevelItem(std::min(row, masters_->topLevelItemCount() - 1)));
    UpdateMasterButtons();
}

void TNorvanDlg::MoveMaster(bool up) {
    if (!working_) return CurrentPrompt().ShowMessage("Please, select a master test");
    if (up) MoveMasterUp(*masters_, working_->Masters);
    else MoveMasterDown(*masters_, working_->Masters);
}

namespace {

bool MoveMasterBy(QTreeWidget& view, std::array<TMasterRec, kMaxMasters>& masters, bool up) {
    QTreeWidgetItem* item = view.currentItem();
    if (!item) {
        CurrentPrompt().ShowMessage("Please, select a master test");
        return false;
    }
    const int row = view.indexOfTopLevelItem(item);
    if (up && row == 0) {
        CurrentPrompt().ShowMessage("Item already on top of the list");
        return false;
    }
    if (!up && row == view.topLevelItemCount() - 1) {
        CurrentPrompt().ShowMessage("Item already at the bottom of the list");
        return false;
    }
    const int other = up ? row - 1 : row + 1;
    if (row < 0 || other >= kMaxMasters) return false;
    std::swap(masters[static_cast<size_t>(row)], masters[static_cast<size_t>(other)]);
    QTreeWidgetItem* o = view.topLevelItem(other);
    for (int c = 0; c < view.columnCount(); ++c) {
        const QString t = item->text(c);
        item->setText(c, o->text(c));
        o->setText(c, t);
    }
    view.setCurrentItem(o);
    return true;
}

}  // namespace

bool MoveMasterUp(QTreeWidget& view, std::array<TMasterRec, kMaxMasters>& masters) {
    return MoveMasterBy(view, masters, true);
}

bool MoveMasterDown(QTreeWidget& view, std::array<TMasterRec, kMaxMasters>& masters) {
    return MoveMasterBy(view, masters, false);
}

TDateTime IntervalOfFields(int hours, int minutes, int seconds) {
    int s = seconds, m = minutes, h = hours;
    m += s / 60;
    s %= 60;
    h += m / 60;
    m %= 60;
    return h > 23 ? EncodeTime(23, 59, 59) : EncodeTime(h, m, s);
}

// ---------------------------------------------------------------- histories

void TNorvanDlg::FeedHistory(TCustomTest& test) {
    AddHistoryItem(title_, test.Title);
    AddHistoryItem(url_, test.RelatedURL);
    AddHistoryItem(expression_, test.DpExpression);
    AddHistoryItem(oStatus_, test.DpOStatus);
    const TRecordView record = test.Params();
    for (const THistoryFeed& feed : PageDesc(test.GetMethodId()).History) {
        const int f = record.Desc().IndexOf(feed.Field);
        if (f < 0 || (feed.When && !feed.When(record))) continue;
        for (const char* name : feed.Controls)
            AddHistoryItem(findChild<QComboBox*>(name), record.GetText(static_cast<size_t>(f)));
    }
}

void TNorvanDlg::FillHistory(TCustomTest* test) {
    if (test) return FeedHistory(*test);
    // The names an operator looks a value up by come sorted (later entries go to the end); the other
    // histories keep the newest tests' values first.
    std::vector<QComboBox*> combos = {title_};
    for (const char* name : {"PingHostEd", "TCPHostEd", "DllParamsCombo", "orServerCombo", "orUserCombo", "UNCcombo"})
        if (auto* c = findChild<QComboBox*>(name)) combos.push_back(c);
    const int first = std::max(0, tests_.Count() - kHistoryTests);
    for (int i = tests_.Count() - 1; i >= first; --i) FeedHistory(*tests_.GetTest(i));
    for (QComboBox* c : combos) {
        const QString text = c->currentText();
        c->model()->sort(0);
        c->setEditText(text);
    }
}

// ---------------------------------------------------------------- layout and help

void TNorvanDlg::SetExpanded(bool full) {
    dependencies_->setVisible(full);
    moreBtn_->setVisible(!full);
    lessBtn_->setVisible(full);
    if (full) expressionPanel_->setVisible(dependMode_->currentIndex() == 1);
    FitToScreen();
}

bool TNorvanDlg::IsExpanded() const { return !dependencies_->isHidden(); }

void TNorvanDlg::changeEvent(QEvent* event) {
    // Every activation (also the return from a sub-dialog) lets the next master addition fill the
    // chooser again, so a test added meanwhile by another window or a script can be chosen.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        if (chooser_ && folders_) chooser_->SetLists(tests_, *folders_);
        refreshChooser_ = true;
    }
    TEditorDialog::changeEvent(event);
}

void TNorvanDlg::done(int result) {
    RunState().Collapsed = !IsExpanded();
    TEditorDialog::done(result);
}

std::string TNorvanDlg::PageHelpTopic() const {
    return HelpFile() + kTestsTopic + PageDesc(SelectedMethod()).HelpAnchor;
}

std::string TNorvanDlg::FocusHelpTopic(QWidget* focus) const {
    std::string anchor;
    const auto is = NamedOneOf;
    focus = HelpSubject(focus);
    if (is(focus, {"AgentCombo", "HostTitleEd", "CommentEdit", "URLCombo"})) anchor = "#Dialog";
    if (is(focus, {"EnableCombo"})) anchor = "#DisableEnable";
    if (is(focus, {"MastersListView", "DependModeCombo"})) anchor = "#Master";
    if (is(focus, {"SyncCountersChk"})) anchor = "#SyncCounters";
    if (is(focus, {"syncAlertsChk"})) anchor = "#SyncAlerts";
    if (is(focus, {"DependsListView"})) anchor = "#DependList";
    if (is(focus, {"UnknownBadChk"})) anchor = "#UnknownIsBad";
    if (is(focus, {"ReverseChk"})) anchor = "#Reverse";
    const QObject* parent = focus ? focus->parentWidget() : nullptr;
    if (is(parent, {"RegularTestGroup", "IrregularTestGroup"})) anchor = "#Schedule";
    if (is(parent, {"AlertsGroup"})) anchor = "#Alerts";
    if (is(parent, {"LogsGroup"})) anchor = "#Logs";
    if (is(parent, {"ExpressionPanel"})) anchor = "#dexpression";
    if (anchor.empty()) return PageHelpTopic();
    return HelpFile() + kTestsTopic + anchor;
}

void TNorvanDlg::HelpBtnClick() {
    Guard([this] {
        if (const std::string error = ShowHelpTopic(PageHelpTopic()); !error.empty()) CurrentPrompt().ShowMessage(error);
    });
}

void TNorvanDlg::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1 && !event->isAutoRepeat()) {
        Guard([this] {
            const std::string topic = FocusHelpTopic(QApplication::focusWidget());
            if (const std::string error = ShowHelpTopic(topic); !error.empty()) CurrentPrompt().ShowMessage(error);
        });
        return;
    }
    QDialog::keyReleaseEvent(event);
}

}  // namespace nv::dialogs
