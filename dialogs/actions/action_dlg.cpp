// The action editor: the frame of common fields and the pages built from the kind table.
#include "dialogs/actions/action_dlg.h"

#include "front/ui/editor_slots.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>

#include "core/base/prompt.h"
#include "core/lists/mail_list.h"
#include "core/lists/schedule_list.h"
#include "core/model/folders_list.h"
#include "core/settings/settings.h"
#include "core/settings/settings_helpers.h"
#include "engine/actions/custom_action.h"
#include "engine/agent/agent_browse_lists.h"
#include "engine/db/odbc_client.h"
#include "engine/probes/dial_up.h"
#include "front/app_state.h"
#include "engine/probes/service_query.h"
#include "engine/probes/snmp_mgr.h"
#include "dialogs/test_subdialogs/background_request.h"
#include "widgets/file_dialog_types.h"
#include "widgets/folder_browser.h"
#include "widgets/widget_helpers.h"
#include "widgets/text_fields.h"

namespace nv {

namespace {

// Q and S carry text between the records' std::string and Qt's QString. Both Qt conversions use
// UTF-8, so a std::string passed through Q has to be UTF-8 already.
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// An editable combo box that asks for its list just before it drops down.
// A combo that fills its list just before it opens; a fill that reads beside the window (false) opens
// the list itself once the items are in.
class DropDownCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<bool()> OnDropDown;
    void showPopup() override {
        // With no handler set, the list opens like that of a plain combo. A handler returning
        // false suppresses this opening, and whoever fills the list later has to call ShowFilled.
        if (OnDropDown && !OnDropDown()) return;
        QComboBox::showPopup();
    }
    // Opens the list without asking OnDropDown. Calling showPopup once the items are in would run
    // the handler again and start another read instead of opening.
    void ShowFilled() { QComboBox::showPopup(); }
};

// The helper of a combo's list read beside the window (one at a time; the newest drops the one before).
constexpr const char* kListRead = "nvListRead";

// One schedule editor for the whole program, held in a function-local static so that it exists
// from the first call, whatever the initialisation order of other files. It is an empty function
// until SetScheduleEditor installs one.
TScheduleEditorFn& ScheduleEditor() {
    static TScheduleEditorFn editor;
    return editor;
}

// Both topics are appended to HelpFile() in ShowHelp, so they begin with the separator that
// follows the help file's name.
constexpr const char* kConditionHelp = "::/HTML/mframe.htm#actions.htm#actCondition";
constexpr const char* kPropertiesHelp = "::/HTML/mframe.htm#actions.htm#properties";

}  // namespace

// The dialog's controls seen as the rows' values.
class TActionDlg::Access : public TFormAccess {
public:
    explicit Access(TActionDlg& d) : d_(d) {}

    // Reads a row's control as a record value: the text kinds fill Text, the others fill Number.
    // The row's Kind alone decides the static_cast, so it has to agree with the widget that
    // BuildFrame or MakeRowControl registered under that name.
    TFieldValue Get(const TFieldRow& row) override {
        QWidget* w = d_.Control(row.Control);
        TFieldValue v;
        switch (row.Kind) {
            case TCtl::Edit:
            case TCtl::Password:
            case TCtl::File:
            case TCtl::Time:
                v.Text = S(static_cast<QLineEdit*>(w)->text());
                break;
            case TCtl::History:
                v.Text = S(static_cast<QComboBox*>(w)->currentText());
                break;
            case TCtl::Spin:
                v.Number = static_cast<QSpinBox*>(w)->value();
                break;
            case TCtl::Check:
                v.Number = static_cast<QCheckBox*>(w)->isChecked();
                break;
            case TCtl::List:
                v.Number = static_cast<QComboBox*>(w)->currentIndex();
                break;
            case TCtl::Radio:
                // Gives the zero-based position of the checked button, or -1 when none is checked.
                v.Number = d_.radios_.at(row.Control)->checkedId();
                break;
            case TCtl::Template:
            case TCtl::Folder:
            case TCtl::Schedule: {
                auto* c = static_cast<QComboBox*>(w);
                // These lists carry record IDs as item data, so the stored number survives a
                // reordering of the list. Nothing selected is -1.
                v.Number = c->currentIndex() < 0 ? -1 : c->currentData().toInt();
                break;
            }
            case TCtl::Master: {
                auto* c = static_cast<QComboBox*>(w);
                // The value is the chosen BadIndex plus one, which leaves 0 to mean no dependency.
                // A choice with BadIndex 3 is read as 4, while a cleared check box or an empty
                // selection gives 0. Set takes the one off again.
                v.Number = d_.masterChk_->isChecked() && c->currentIndex() >= 0 ? c->currentData().toInt() + 1 : 0;
                break;
            }
            case TCtl::Repeat:
                // -1 stands for repeating until the status changes; otherwise the value is the
                // count in the spin box, 1 to 255.
                v.Number = d_.repeat2_->isChecked() ? -1 : d_.retriesEdit_->value();
                break;
        }
        return v;
    }

    // The reverse of Get, with the same conventions for each kind. Setting a control can fire its
    // change signals, which is why LoadAction raises loading_ around its calls.
    void Set(const TFieldRow& row, const TFieldValue& v) override {
        QWidget* w = d_.Control(row.Control);
        switch (row.Kind) {
            case TCtl::Edit:
            case TCtl::Password:
            case TCtl::File:
            case TCtl::Time:
                static_cast<QLineEdit*>(w)->setText(Q(v.Text));
                break;
            case TCtl::History:
                static_cast<QComboBox*>(w)->setEditText(Q(v.Text));
                break;
            case TCtl::Spin:
                static_cast<QSpinBox*>(w)->setValue(static_cast<int>(v.Number));
                break;
            case TCtl::Check:
                static_cast<QCheckBox*>(w)->setChecked(v.Number != 0);
                break;
            case TCtl::List:
                static_cast<QComboBox*>(w)->setCurrentIndex(static_cast<int>(v.Number));
                break;
            case TCtl::Radio: {
                QButtonGroup* g = d_.radios_.at(row.Control);
                if (QAbstractButton* b = g->button(static_cast<int>(v.Number))) {
                    b->setChecked(true);
                } else {
                    // An exclusive group refuses to uncheck its checked button, so exclusivity is
                    // lifted while the buttons are cleared. With three buttons and a value of 7
                    // there is no button to check: the group ends up with none, and Get then
                    // returns -1.
                    g->setExclusive(false);
                    for (QAbstractButton* x : g->buttons()) x->setChecked(false);
                    g->setExclusive(true);
                }
                break;
            }
            case TCtl::Template:
            case TCtl::Folder:
            case TCtl::Schedule: {
                auto* c = static_cast<QComboBox*>(w);
                // An ID that is no longer in the list makes findData return -1, which leaves the
                // combo with no selection rather than a wrong one.
                c->setCurrentIndex(v.Number < 0 ? -1 : c->findData(static_cast<int>(v.Number)));
                break;
            }
            case TCtl::Master: {
                auto* c = static_cast<QComboBox*>(w);
                d_.masterChk_->setChecked(v.Number > 0);
                // The stored number is one above the item data: 4 looks up BadIndex 3. If that
                // entry is gone the box stays checked with nothing selected, and Get reads the
                // pair as 0.
                c->setCurrentIndex(v.Number > 0 ? c->findData(static_cast<int>(v.Number - 1)) : -1);
                break;
            }
            case TCtl::Repeat:
                if (v.Number == -1) {
                    d_.repeat2_->setChecked(true);
                } else {
                    d_.repeat1_->setChecked(true);
                    // The spin box clamps to its range, so a stored 0 is shown as 1. In the
                    // until-status-changes case above, the count is left as it was.
                    d_.retriesEdit_->setValue(static_cast<int>(v.Number));
                }
                break;
        }
    }

    // Works for combo rows only, since the cast is unchecked. An editable combo holding typed text
    // can still have no current index.
    bool Selected(const TFieldRow& row) override {
        return static_cast<QComboBox*>(d_.Control(row.Control))->currentIndex() >= 0;
    }

    // Looks a control up by object name instead of by row. Radio groups are tried first, because
    // the widget carrying their name is a plain group box with no value. The findChild search also
    // reaches controls kept out of controls_, such as UseMasterActionChk. An unknown name or
    // another widget type gives 0.
    int64_t Number(const char* control) override {
        auto r = d_.radios_.find(control);
        if (r != d_.radios_.end()) return r->second->checkedId();
        QWidget* w = d_.findChild<QWidget*>(control);
        if (auto* c = qobject_cast<QCheckBox*>(w)) return c->isChecked();
        if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentIndex();
        if (auto* s = qobject_cast<QSpinBox*>(w)) return s->value();
        return 0;
    }

private:
    TActionDlg& d_;
};

TActionDlg::TActionDlg(QWidget* parent, TFoldersList* folders)
    : QDialog(parent), folders_(folders), logBrowse_(std::make_unique<TEventLogBrowse>()) {
    setObjectName("ActionDlg");
    setWindowTitle("Action properties");
    // The frame has to come first: it creates pages_, to which BuildPages adds its pages.
    BuildFrame();
    BuildPages();
    // A new action starts from: start after 1, repeat 1 time, no schedule restriction.
    attemptsEdit_->setValue(1);
    repeat1_->setChecked(true);
    retriesEdit_->setValue(1);
    if (SchedulesList) {
        for (int i = 0; i < SchedulesList->Count(); ++i)
            schedulesCombo_->addItem(Q(SchedulesList->Item(i)->Name), SchedulesList->Item(i)->ID);
    }
    // Adding the first item to an empty combo selects it, so the selection is cleared here to
    // start without a schedule.
    schedulesCombo_->setCurrentIndex(-1);
    // The first opening starts every page control from its default.
    Access form(*this);
    for (const TActionPage& p : ActionPages())
        for (const TFieldRow& row : p.Rows) form.Set(row, DefaultValue(row));
}

TActionDlg::~TActionDlg() = default;

// Finds a control by its name in the row table, or returns null. The map is searched with find so
// that asking for an unknown name does not add an empty entry.
QWidget* TActionDlg::Control(const std::string& objectName) const {
    auto it = controls_.find(objectName);
    return it == controls_.end() ? nullptr : it->second;
}

void TActionDlg::BuildFrame() {
    auto* top = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    top->addLayout(form);

    typeCombo_ = new QComboBox(this);
    typeCombo_->setObjectName("ActionTypeCombo");
    // Entries follow the order of ActionPages(), and LoadAction selects one by method id. The
    // position of a kind in that table therefore has to equal its id.
    for (const TActionPage& p : ActionPages()) typeCombo_->addItem(p.Entry);
    typeCombo_->setEnabled(false);  // the editor never changes an action's kind
    form->addRow("Action type", typeCombo_);

    auto* name = AnyLength(new QLineEdit(this));
    name->setObjectName("ActionNameEdit");
    controls_["ActionNameEdit"] = name;
    form->addRow("Action name", name);

    auto* cond = new QGroupBox(this);
    cond->setObjectName("CondGroup");
    // The fixed vertical policy holds the group at the height its visible rows ask for; spare
    // height goes to the page stack, which has the stretch.
    cond->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* cl = new QGridLayout(cond);
    condModeCombo_ = new QComboBox(cond);
    condModeCombo_->setObjectName("CondModeCombo");
    // The mode names come from the seventh common row, so moving rows in that table changes what
    // this combo offers. Other code relies on the positions too: CondModeChanged tests for 0, 1
    // and 2.
    for (const char* t : CommonRows()[6].Items) condModeCombo_->addItem(t);
    controls_["CondModeCombo"] = condModeCombo_;
    cl->addWidget(new QLabel("Condition", cond), 0, 0);
    cl->addWidget(condModeCombo_, 0, 1, 1, 3);

    auto* startLbl = new QLabel("Start when", cond);
    startLbl->setObjectName("StartWhenLabel");
    attemptsEdit_ = new QSpinBox(cond);
    attemptsEdit_->setObjectName("AttemtsEdit");
    attemptsEdit_->setRange(1, 255);
    controls_["AttemtsEdit"] = attemptsEdit_;
    condLabel_ = new QLabel(cond);
    condLabel_->setObjectName("CondLabel");
    cl->addWidget(startLbl, 1, 0);
    cl->addWidget(attemptsEdit_, 1, 1);
    cl->addWidget(condLabel_, 1, 2, 1, 2);

    auto* repeatLbl = new QLabel("Repeat", cond);
    repeatLbl->setObjectName("RepeatLabel");
    repeat1_ = new QRadioButton(cond);
    repeat1_->setObjectName("RepeatRadio1");
    retriesEdit_ = new QSpinBox(cond);
    retriesEdit_->setObjectName("RetriesEdit");
    retriesEdit_->setRange(1, 255);
    controls_["RetriesEdit"] = retriesEdit_;
    repeat2_ = new QRadioButton("until status changes", cond);
    repeat2_->setObjectName("RepeatRadio2");
    cl->addWidget(repeatLbl, 2, 0);
    cl->addWidget(repeat1_, 2, 1);
    auto* rl = new QHBoxLayout;
    rl->addWidget(retriesEdit_);
    rl->addWidget(new QLabel("time(s)", cond));
    cl->addLayout(rl, 2, 2);
    cl->addWidget(repeat2_, 2, 3);

    useScheduleChk_ = new QCheckBox("Time restriction: use schedule", cond);
    useScheduleChk_->setObjectName("UseScheduleChk");
    controls_["UseScheduleChk"] = useScheduleChk_;
    schedulesCombo_ = new QComboBox(cond);
    schedulesCombo_->setObjectName("SchedulesCombo");
    controls_["SchedulesCombo"] = schedulesCombo_;
    auto* selSched = new QPushButton("...", cond);
    selSched->setObjectName("SelScheduleBtn");
    // Tested once, while the dialog is built. An editor installed through SetScheduleEditor after
    // that does not enable the button of a dialog that already exists.
    selSched->setEnabled(static_cast<bool>(ScheduleEditor()));
    connect(selSched, &QPushButton::clicked, this, [this] { SelectSchedule(); });
    cl->addWidget(useScheduleChk_, 3, 0, 1, 2);
    cl->addWidget(schedulesCombo_, 3, 2);
    cl->addWidget(selSched, 3, 3);

    masterChk_ = new QCheckBox("Action depends on \"bad\" one", cond);
    masterChk_->setObjectName("UseMasterActionChk");
    masterCombo_ = new QComboBox(cond);
    masterCombo_->setObjectName("MasterActionCombo");
    controls_["MasterActionCombo"] = masterCombo_;
    cl->addWidget(masterChk_, 4, 0, 1, 2);
    cl->addWidget(masterCombo_, 4, 2, 1, 2);
    // The activated signal comes from a user's choice and not from setCurrentIndex. Picking an
    // action therefore ticks the box, while filling the combo from a record leaves the box to
    // Access::Set.
    connect(masterCombo_, &QComboBox::activated, this, [this] { masterChk_->setChecked(true); });

    expressionPanel_ = new QWidget(cond);
    expressionPanel_->setObjectName("ExpressionPanel");
    auto* el = new QVBoxLayout(expressionPanel_);
    el->setContentsMargins(0, 0, 0, 0);
    el->addWidget(new QLabel("Action will be executed when parameters meet specified conditions", expressionPanel_));
    el->addWidget(new QLabel("Please, provide a logical expression using macros as tests' parameters",
                             expressionPanel_));
    auto* expr = new QComboBox(expressionPanel_);
    expr->setObjectName("ExpressionCombo");
    SetEditableAnyLength(expr);
    expr->setInsertPolicy(QComboBox::NoInsert);
    controls_["ExpressionCombo"] = expr;
    el->addWidget(expr);
    cl->addWidget(expressionPanel_, 5, 0, 1, 4);
    top->addWidget(cond);
    // Connected only after the mode items were added and the expression panel created. Adding the
    // first item changes the index, and CondModeChanged uses widgets that did not exist at that
    // point.
    connect(condModeCombo_, &QComboBox::currentIndexChanged, this, [this] { CondModeChanged(); });

    auto* caption = new QLabel("---  Action parameters  ---", this);
    caption->setObjectName("ParamsCaption");
    caption->setAlignment(Qt::AlignCenter);
    top->addWidget(caption);
    pages_ = new QStackedWidget(this);
    pages_->setObjectName("PageControl");
    top->addWidget(pages_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("OKBtn");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("CancelBtn");
    auto* help = new QPushButton("Help", this);
    help->setObjectName("HelpBtn");
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    top->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { OkClicked(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] {
        // The topic follows the kind of the action being edited, so the button does nothing while
        // no action is loaded.
        if (action_) ShowHelp(std::string(kHelpBase) + ActionPage(action_->GetMethodId()).HelpAnchor);
    });
}

// Creates the widget for one table row and registers it by name. Two pointers are kept because
// they can differ: control is what Access reads and writes, shown is what the caller puts into the
// page's layout.
QWidget* TActionDlg::MakeRowControl(const TFieldRow& row, QWidget* page) {
    QWidget* control = nullptr;
    QWidget* shown = nullptr;  // what goes into the page's layout
    switch (row.Kind) {
        case TCtl::Edit:
        case TCtl::Password:
        case TCtl::Time: {
            auto* e = AnyLength(new QLineEdit(page));
            if (row.Kind == TCtl::Password) e->setEchoMode(QLineEdit::Password);
            // The mask accepts up to two digits in each of three groups, with the colons fixed.
            // Digits are optional, so an untouched field reads back as "::" and not as an empty
            // string.
            if (row.Kind == TCtl::Time) e->setInputMask("99:99:99;_");
            if (row.MaxLength) LimitLength(e, row.MaxLength);
            control = shown = e;
            break;
        }
        case TCtl::File: {
            auto* box = new QWidget(page);
            auto* l = new QHBoxLayout(box);
            l->setContentsMargins(0, 0, 0, 0);
            auto* e = AnyLength(new QLineEdit(box));
            auto* b = new QToolButton(box);
            b->setText("...");
            b->setObjectName(QString(row.Control) + "Btn");
            l->addWidget(e, 1);
            l->addWidget(b);
            // The title and filter are copied into the click handler, which runs long after this
            // call has returned.
            const QString title = row.FileTitle;
            const std::string filter = row.FileFilter;
            connect(b, &QToolButton::clicked, this, [this, e, title, filter] {
                QFileDialog dialog(this, title);
                dialog.setOption(QFileDialog::DontUseNativeDialog);
                StartFileDialogAt(dialog, e->text().trimmed());
                dialog.setFileMode(QFileDialog::ExistingFile);
                SetFileDialogTypes(dialog, filter, 1);
                if (const QString name = ExecForFile(dialog); !name.isEmpty()) e->setText(name);
            });
            // The edit is registered rather than the box around it, because Access casts a File
            // row's control to QLineEdit and ValidateFields gives it the focus.
            control = e;
            shown = box;
            break;
        }
        case TCtl::History: {
            auto* c = new DropDownCombo(page);
            SetEditableAnyLength(c);
            c->setInsertPolicy(QComboBox::NoInsert);
            for (const char* t : row.Items) c->addItem(t);
            if (row.MaxLength) LimitLength(c, row.MaxLength);
            control = shown = c;
            break;
        }
        case TCtl::Spin: {
            auto* s = new QSpinBox(page);
            // A row with both limits at 0 means no limits. Without this case the spin box would be
            // fixed at 0.
            if (row.Max == 0 && row.Min == 0) s->setRange(INT_MIN, INT_MAX);
            else s->setRange(row.Min, row.Max);
            s->setSingleStep(row.Step);
            control = shown = s;
            break;
        }
        case TCtl::Check: {
            control = shown = new QCheckBox(row.Label, page);
            break;
        }
        case TCtl::List:
        case TCtl::Template:
        case TCtl::Folder:
        case TCtl::Schedule:
        case TCtl::Master: {
            auto* c = new QComboBox(page);
            for (const char* t : row.Items) c->addItem(t);
            control = shown = c;
            break;
        }
        case TCtl::Radio: {
            auto* g = new QGroupBox(row.Label, page);
            auto* l = new QVBoxLayout(g);
            auto* bg = new QButtonGroup(g);
            for (size_t i = 0; i < row.Items.size(); ++i) {
                auto* rb = new QRadioButton(row.Items[i], g);
                rb->setObjectName(QString(row.Control) + QString::number(i + 1));
                // The id is the zero-based item position, which is the number Access reads and
                // stores, while the object name counts from one. The first button is thus named
                // with a 1 and has id 0.
                bg->addButton(rb, static_cast<int>(i));
                l->addWidget(rb);
            }
            // The button group is kept apart from controls_, which holds the visible group box for
            // this row. Access needs the group for the checked id.
            radios_[row.Control] = bg;
            control = shown = g;
            break;
        }
        case TCtl::Repeat:
            break;
    }
    control->setObjectName(row.Control);
    controls_[row.Control] = control;
    return shown;
}

void TActionDlg::BuildPages() {
    for (const TActionPage& p : ActionPages()) {
        // Kinds that name the same page share one set of widgets, built from the rows of the first
        // kind in the table. The rows of a later kind have to use control names that already exist
        // there.
        if (pageIndex_.count(p.Page)) continue;
        auto* page = new QWidget;
        page->setObjectName(p.Page);
        // The rows at the top of the page, the free height below them: pages are as tall as the
        // tallest, and the frame above keeps the height its shown rows need.
        auto* pageLayout = new QVBoxLayout(page);
        auto* form = new QFormLayout;
        pageLayout->addLayout(form);
        pageLayout->addStretch(1);
        if (*p.Explanation) {
            auto* l = new QLabel(p.Explanation, page);
            l->setWordWrap(true);
            form->addRow(l);
        }
        bool first = true;
        for (const TFieldRow& row : p.Rows) {
            QWidget* w = MakeRowControl(row, page);
            if (row.Kind == TCtl::Check || row.Kind == TCtl::Radio) {
                form->addRow(w);
            } else {
                auto* label = new QLabel(row.Label, page);
                // Only the first row's label can be taken as the service label, and only on a page
                // with the ServiceLabel hook. LoadAction rewords it for the stop, start and
                // restart kinds.
                if (first && std::find(p.Hooks.begin(), p.Hooks.end(), THook::ServiceLabel) != p.Hooks.end())
                    serviceLabel_ = label;
                form->addRow(label, w);
            }
            first = false;
        }
        if (!p.Buttons.empty()) {
            auto* bl = new QHBoxLayout;
            for (const auto& [name, text] : p.Buttons) {
                auto* b = new QPushButton(text, page);
                b->setObjectName(name);
                // Buttons whose window another part of the program installs are enabled below when
                // it is there; the SNMP read and the computer browser are always here.
                b->setEnabled(std::string(name) == "snmpGetBtn" || std::string(name) == "rsBrowseBtn" ||
                              std::string(name) == "rrbBrowseBtn");
                if (std::string(name) == "MsgCfgBtn2" || std::string(name) == "MailerCfgBtn" ||
                    std::string(name) == "PagerCfgBtn")
                    b->setToolTip("Common settings for all profiles");
                if (std::string(name) == "rsBrowseBtn" || std::string(name) == "rrbBrowseBtn")
                    b->setToolTip("Browse network");
                bl->addWidget(b);
            }
            bl->addStretch(1);
            form->addRow(bl);
        }
        // The stack takes ownership of the page here, and the page becomes a descendant of the
        // dialog. That is why the buttons are looked up with findChild only after this loop. The
        // index is kept by page name for LoadAction.
        pageIndex_[p.Page] = pages_->addWidget(page);
    }
    // The common settings of the pop-up, mailer and pager kinds live in the options dialog's pages.
    for (const auto& [name, page] : {std::pair{"MsgCfgBtn2", 4}, {"MailerCfgBtn", 15}, {"PagerCfgBtn", 16}}) {
        auto* b = findChild<QPushButton*>(name);
        const auto& open = ui::EditorSlots().ShowOptions;
        // Without an installed options window the button keeps the disabled state it got above.
        // The handler holds its own copy of the function, so replacing the slot later does not
        // affect this button.
        if (!b || !open) continue;
        b->setEnabled(true);
        connect(b, &QPushButton::clicked, this, [open, page = page] { open(page); });
    }
    // The folder properties dialog of the folder chosen for the reports.
    if (auto* b = findChild<QPushButton*>("ReportsCfgBtn"); b && ui::EditorSlots().EditFolderProperties) {
        b->setEnabled(true);
        connect(b, &QPushButton::clicked, this, [this] {
            auto* folder = qobject_cast<QComboBox*>(Control("repFolderEdit"));
            // The dialog opens for an existing folder ID only, so an empty selection ends with a
            // message.
            if (!folder || folder->currentIndex() < 0) return CurrentPrompt().ShowMessage("Please, select a folder");
            ui::EditorSlots().EditFolderProperties(folder->currentData().toInt(), nullptr);
        });
    }
    // The mail template pickers: the templates editor opened on the chosen template; the template it
    // returns is selected in the refilled combo.
    for (const auto& [name, combo] : {std::pair{"MailProfBtn", "MailTemplateCombo"}, {"pgSelMsgBtn", "pgMsgCombo"},
                                      {"snppMsgBtn", "snppTemplate"}, {"icqMailBtn", "icqMailCombo"}}) {
        auto* b = findChild<QPushButton*>(name);
        if (!b || !ui::EditorSlots().EditMailTemplates) continue;
        b->setEnabled(true);
        connect(b, &QPushButton::clicked, this, [this, combo = combo] { SelectMailTemplate(combo); });
    }
    // The computer of the service and remote reboot kinds, from the network browser.
    for (const auto& [name, field] : {std::pair{"rsBrowseBtn", "rsCompEdit"}, {"rrbBrowseBtn", "rrbCompEdit"}})
        if (auto* b = findChild<QPushButton*>(name))
            connect(b, &QPushButton::clicked, this, [this, field = field] { BrowseComputer(field); });
    if (auto* get = findChild<QPushButton*>("snmpGetBtn"))
        connect(get, &QPushButton::clicked, this, [this] { ReadSnmpValue(); });
    if (auto* trap = static_cast<QComboBox*>(Control("trapTypeCombo")))
        connect(trap, &QComboBox::currentIndexChanged, this, [this] { TrapTypeChanged(); });
    if (auto* connect = qobject_cast<QCheckBox*>(Control("rsConnectChk"))) {
        // The user and password matter only when connecting under another account, so both follow
        // the check box.
        auto enable = [this, connect] {
            Control("rsUserCombo")->setEnabled(connect->isChecked());
            Control("rsPswdEdit")->setEnabled(connect->isChecked());
        };
        // The local variable named connect hides the member function, hence the qualified call.
        QObject::connect(connect, &QCheckBox::toggled, this, enable);
        // The toggled signal reports changes only, so the starting state is applied by hand.
        enable();
    }
    // DropDownCombo has no Q_OBJECT macro of its own, so it is recognised with dynamic_cast
    // instead of qobject_cast.
    if (auto* svc = dynamic_cast<DropDownCombo*>(Control("rsServiceEdit"))) {
        svc->OnDropDown = [this] { return FillServiceList(); };
        // Another computer typed drops the list read for the one before.
        if (auto* computer = qobject_cast<QComboBox*>(Control("rsCompEdit")))
            connect(computer, &QComboBox::editTextChanged, svc,
                    [svc] { TBackgroundRequest::StopOn(svc, kListRead); });
    }
    if (auto* logs = dynamic_cast<DropDownCombo*>(Control("logLogCombo")))
        logs->OnDropDown = [this] {
            DropEventLogs();
            return true;
        };
    if (auto* sources = dynamic_cast<DropDownCombo*>(Control("logSourceCombo")))
        sources->OnDropDown = [this] {
            DropEventSources();
            return true;
        };
}

// Fills the list of actions this one can depend on, with BadIndex as item data. It has to run
// before LoadAction, which finds the stored dependency through that data. Nothing is selected
// afterwards, although adding the first item would have selected it.
void TActionDlg::SetMasterActions(const std::vector<TMasterChoice>& choices) {
    masterCombo_->clear();
    for (const TMasterChoice& c : choices) masterCombo_->addItem(Q(c.Name), c.BadIndex);
    masterCombo_->setCurrentIndex(-1);
}

// Refills the combos whose contents come from outside the row table: templates, folders, data
// sources and dial-up entries. Each is cleared first, so a page shared by several kinds is
// refilled without duplicates. LoadAction calls this before setting values, because an ID can be
// selected only once its item is present.
void TActionDlg::FillLists() {
    std::vector<std::string> sources;
    GetOdbcDataSources(sources, ServiceMode || Settings()->Misc.ODBC_UseSystemDSN);
    std::vector<std::string> entries;
    {
        // The inner scope ends the dial-up object as soon as its entries have been copied.
        TYQRas ras;
        entries = ras.GetEntries();
    }
    for (const TActionPage& p : ActionPages()) {
        for (const TFieldRow& row : p.Rows) {
            // Null for rows that are not combos. The branches below use the pointer only for
            // template and folder rows and for three named combos.
            auto* c = qobject_cast<QComboBox*>(Control(row.Control));
            const std::string name = row.Control;
            if (row.Kind == TCtl::Template) {
                c->clear();
                if (MailsList)
                    for (int i = 0; i < MailsList->Count(); ++i)
                        c->addItem(Q(MailsList->Item(i)->Name), MailsList->Item(i)->ID);
            } else if (row.Kind == TCtl::Folder) {
                c->clear();
                if (folders_)
                    for (int i = 0; i < folders_->Count(); ++i) {
                        const TFolderRec* f = folders_->GetFolder(i);
                        c->addItem(Q(folders_->GetFolderPath(f->Id)), f->Id);
                    }
            } else if (name == "odbcSourceCombo") {
                c->clear();
                for (const std::string& n : sources) c->addItem(Q(n));
            } else if (name == "rasConnectionCombo" || name == "huConnectionCombo") {
                c->clear();
                for (const std::string& n : entries) c->addItem(Q(n));
            }
        }
    }
}

// Opens the templates editor on the combo's current template and selects the one it returns. IDs
// are passed both ways, with -1 meaning no template on the way in and no choice on the way out; in
// that last case the combos stay untouched.
void TActionDlg::SelectMailTemplate(const char* comboName) {
    auto* combo = qobject_cast<QComboBox*>(Control(comboName));
    const auto& edit = ui::EditorSlots().EditMailTemplates;
    if (!combo || !edit) return;
    const int32_t current = combo->currentIndex() < 0 ? -1 : combo->currentData().toInt();
    const int32_t chosen = edit(current);
    if (chosen == -1) return;
    // The editor may have added, renamed or removed templates: every template combo is refilled,
    // each keeping its own choice where that template is still there.
    for (const TActionPage& p : ActionPages())
        for (const TFieldRow& row : p.Rows) {
            if (row.Kind != TCtl::Template) continue;
            auto* c = qobject_cast<QComboBox*>(Control(row.Control));
            if (!c) continue;
            // An invalid QVariant marks a combo with no selection, which keeps it distinct from
            // any real ID.
            const QVariant kept = c->currentIndex() < 0 ? QVariant() : c->currentData();
            c->clear();
            if (MailsList)
                for (int i = 0; i < MailsList->Count(); ++i)
                    c->addItem(Q(MailsList->Item(i)->Name), MailsList->Item(i)->ID);
            // A combo that showed ID 5 returns to it wherever the item now stands. If template 5
            // was removed, findData gives -1 and the combo ends with no selection.
            c->setCurrentIndex(kept.isValid() ? c->findData(kept) : -1);
        }
    // Done after the refill, because the loop has just put this combo back on its earlier
    // template.
    combo->setCurrentIndex(combo->findData(static_cast<int>(chosen)));
}

void TActionDlg::BrowseComputer(const char* fieldName) {
    TBrowseForFolder browser(this);
    browser.Caption = "Select computer";
    browser.StatusText = "Plase select computer";
    browser.Flags = bf_BrowseForComputer;
    browser.Root = bl_NETWORK;
    // A cancelled browser, or one that returns no name, leaves the field as it was.
    if (!browser.Execute() || browser.DisplayName.empty()) return;
    if (auto* c = qobject_cast<QComboBox*>(Control(fieldName)))
        c->setEditText(Q("\\\\" + browser.DisplayName));
    else if (auto* e = qobject_cast<QLineEdit*>(Control(fieldName)))
        e->setText(Q("\\\\" + browser.DisplayName));
}

// Shows an action in the dialog. The order matters: the page is chosen, the lists are filled, then
// the common fields and the page's own fields are set, since selecting by ID needs filled lists.
// With loadValues false the record's values are not shown, and the fields start from the kind's
// name and the defaults.
void TActionDlg::LoadAction(TCustomAction& action, bool loadValues) {
    // A value asked for the action shown before is not this one's.
    StopRequests();
    action_ = &action;
    // While this is set, TrapTypeChanged ignores the changes made here, so it cannot reset the
    // specific code to 0, and CondModeChanged does not resize the dialog at each step.
    loading_ = true;
    Access form(*this);
    const bool bad = action.BadList != 0;
    condLabel_->setText(bad ? "consecutive \"Bad\" results occur" : "consecutive \"Good\" results occur");
    // Only a good-side action can depend on a bad one, so the dependency row is hidden for actions
    // of the bad list.
    masterChk_->setVisible(!bad);
    masterCombo_->setVisible(!bad);
    const int id = action.GetMethodId();
    const TActionPage& page = ActionPage(id);
    typeCombo_->setCurrentIndex(id);
    pages_->setCurrentIndex(pageIndex_.at(page.Page));
    // Kinds 8, 9 and 10 differ here only in the wording of this label, which has to be set again
    // at each load because the label is shared.
    if (serviceLabel_ && id >= 8 && id <= 10)
        serviceLabel_->setText(id == 8 ? "Stop service on" : id == 9 ? "Start service on" : "Restart service on");
    FillLists();

    TRecordView common = action.Common();
    if (loadValues) {
        for (const TFieldRow& row : CommonRows()) form.Set(row, ShownValue(row, common));
    } else {
        // The counters, the repeat choice and the schedule are not touched in this branch. In a
        // fresh dialog they still hold the constructor's values: start after 1, repeat once, no
        // schedule.
        static_cast<QLineEdit*>(Control("ActionNameEdit"))->setText(page.Entry);
        masterChk_->setChecked(false);
        masterCombo_->setCurrentIndex(-1);
        condModeCombo_->setCurrentIndex(0);
        static_cast<QComboBox*>(Control("ExpressionCombo"))->setEditText("");
    }
    // Called directly because setting the combo to the mode it already has sends no signal, and
    // the rows would then keep the state of the previous action.
    CondModeChanged();

    TRecordView own = action.Params();
    for (const TFieldRow& row : page.Rows) {
        // Rows without Reset keep what the controls held before this load. For an existing action
        // the loop after this one then sets them from the record.
        if (!row.Reset) continue;
        form.Set(row, DefaultValue(row));
        // Folders and dial-up entries start at the first entry; the data source text is cleared.
        if (row.Kind == TCtl::Folder || std::string(row.Control) == "rasConnectionCombo" ||
            std::string(row.Control) == "huConnectionCombo") {
            auto* c = static_cast<QComboBox*>(Control(row.Control));
            c->setCurrentIndex(c->count() > 0 ? 0 : -1);
            if (c->count() == 0 && c->isEditable()) c->setEditText("");
        }
    }
    // Runs after the resets so that the stored values replace the defaults.
    if (loadValues)
        for (const TFieldRow& row : page.Rows) form.Set(row, ShownValue(row, own));
    // TrapTypeChanged returned early during loading, so the rule that the specific code can be
    // edited only for trap type position 6 is applied here. The stored code itself is left alone.
    if (id == 23) {
        auto* type = static_cast<QComboBox*>(Control("trapTypeCombo"));
        Control("trapSpecificEdit")->setEnabled(type->currentIndex() == 6);
    }
    loading_ = false;
    FitToRows();
}

// Adapts the frame to the condition mode. Mode 0 has the counters and the dependency, mode 1 shows
// the expression panel and keeps the counters, and mode 2 disables both counters and dependency.
// Disabled controls keep their values, and StoreAction still reads them.
void TActionDlg::CondModeChanged() {
    const int mode = condModeCombo_->currentIndex();
    expressionPanel_->setVisible(mode == 1);
    const bool counted = mode != 2;
    for (const char* n : {"StartWhenLabel", "AttemtsEdit", "RepeatLabel", "RepeatRadio1", "RepeatRadio2", "RetriesEdit"})
        if (auto* w = findChild<QWidget*>(n)) w->setEnabled(counted);
    masterChk_->setEnabled(mode == 0);
    masterCombo_->setEnabled(mode == 0);
    if (!loading_) FitToRows();
}

// The dialog takes the height its shown rows need: one row shorter for a bad action, and without the
// expression panel outside the advanced mode.
void TActionDlg::FitToRows() {
    // Rows shown or hidden just now ask for a new layout through posted events; take them now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Brings the layout up to date at once, so that the minimum height asked for next belongs to
    // the rows now visible. The width chosen by the user is kept.
    layout()->activate();
    resize(width(), minimumSizeHint().height());
}

void TActionDlg::TrapTypeChanged() {
    if (loading_) return;
    auto* type = static_cast<QComboBox*>(Control("trapTypeCombo"));
    auto* code = static_cast<QSpinBox*>(Control("trapSpecificEdit"));
    // Leaving position 6 discards the specific code: a 42 entered there becomes 0 when position 2
    // is chosen, and returning to 6 enables the field with 0 in it.
    if (type->currentIndex() != 6) code->setValue(0);
    code->setEnabled(type->currentIndex() == 6);
}

// Returns the first failed check, or nothing when all pass. The common rows are checked before the
// page's own rows, so the focus goes to the upper part of the dialog first. Kind 23 has a further
// check of its trap value, made only when its rows are valid one by one.
std::optional<TCheckFailure> TActionDlg::FirstFailure() {
    Access form(*this);
    if (auto f = CheckRows(CommonRows(), form)) return f;
    if (!action_) return std::nullopt;
    const int id = action_->GetMethodId();  // the kind of the action, not of the combo
    if (auto f = CheckRows(ActionPage(id).Rows, form)) return f;
    if (id == 23) return CheckTrapValue(form);
    return std::nullopt;
}

bool TActionDlg::ValidateFields() {
    const auto f = FirstFailure();
    if (!f) return true;
    // A failure without a text is still a failure: no message is shown, but the focus moves and OK
    // is refused.
    if (!f->Message.empty()) CurrentPrompt().MessageDlg(f->Message, TMsgDlgType::mtWarning, mbOK);
    if (QWidget* w = Control(f->Focus)) w->setFocus();
    return false;
}

// Copies the controls into the action's record: first the common part, then the part of its kind.
// It performs no checks of its own, so OkClicked validates first. Cancel goes straight to reject
// and does not come here.
void TActionDlg::StoreAction() {
    if (!action_) return;
    Access form(*this);
    TRecordView common = action_->Common();
    for (const TFieldRow& row : CommonRows()) StoreValue(row, form.Get(row), common);
    TRecordView own = action_->Params();
    for (const TFieldRow& row : ActionPage(action_->GetMethodId()).Rows) StoreValue(row, form.Get(row), own);
}

void TActionDlg::OkClicked() {
    // A value still being read is dropped first: it would land in a field after the checks.
    StopRequests();
    if (!ValidateFields()) return;
    StoreAction();
    accept();
}

bool TActionDlg::Execute(TCustomAction& action, bool loadValues) {
    LoadAction(action, loadValues);
    const bool ok = exec() == QDialog::Accepted;
    // The action belongs to the caller and may not outlive this call by much. Clearing the pointer
    // makes the help, check and store methods skip it from here on.
    action_ = nullptr;
    return ok;
}

// Offers the action's own texts as history entries: the expression of the common part and the page
// rows marked History. That mark has to be given to combo rows only, because the cast is
// unchecked.
void TActionDlg::FillHistory(TCustomAction& action) {
    TRecordView common = action.Common();
    AddComboHistory(static_cast<QComboBox*>(Control("ExpressionCombo")), Q(common.GetText(
        static_cast<size_t>(common.Desc().IndexOf("Expression")))));
    TRecordView own = action.Params();
    for (const TFieldRow& row : ActionPage(action.GetMethodId()).Rows) {
        if (!row.History) continue;
        AddComboHistory(static_cast<QComboBox*>(Control(row.Control)), Q(own.GetText(FieldIndex(row, own.Desc()))));
    }
}

void TActionDlg::ShowHelp(const std::string& topic) {
    const std::string err = ShowHelpTopic(HelpFile() + topic);
    if (!err.empty()) CurrentPrompt().ShowMessage(err);
}

// F1 picks its topic from the focused control. The condition combo has its own topic, a control
// inside the page leads to the kind's topic, and so does a push button of the frame. Other frame
// fields lead to the general properties. Without an action the key goes on to the base class.
void TActionDlg::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_F1 || !action_) {
        QDialog::keyReleaseEvent(event);
        return;
    }
    const std::string kindTopic = std::string(kHelpBase) + ActionPage(action_->GetMethodId()).HelpAnchor;
    QWidget* f = focusWidget();
    if (f == condModeCombo_) {
        ShowHelp(kConditionHelp);
    } else if (f && pages_->isAncestorOf(f)) {
        ShowHelp(kindTopic);
    } else {
        ShowHelp(qobject_cast<QPushButton*>(f) ? kindTopic : kPropertiesHelp);
    }
}

// Asks the SNMP agent for the value of the entered OID and puts the answer into the value field.
// The controls are read here, in the main thread; the request itself runs in the worker, which
// hands back a function to be run as the delivery.
void TActionDlg::ReadSnmpValue() {
    QWidget* page = findChild<QWidget*>(ActionPage(20).Page);
    auto* button = findChild<QPushButton*>("snmpGetBtn");
    if (!page || !button) return;
    TBackgroundRequest& request = TBackgroundRequest::Of(page);
    // The button reads "Stop" while the value is asked: a click then drops the request.
    if (request.Busy()) return request.Stop();
    auto text = [&](const char* name) { return S(static_cast<QComboBox*>(Control(name))->currentText()); };
    const std::string agent = text("snmpCompCombo");
    const std::string community = text("snmpCommCombo");
    const std::string oid = text("snmpOIDCombo");
    const int timeoutMs = static_cast<QSpinBox*>(Control("snmpTimeoutEdit"))->value();
    const int retries = static_cast<QSpinBox*>(Control("snmpRetriesEdit"))->value();
    // The guarded pointer turns null when the combo is destroyed, and the delivery tests it before
    // writing.
    QPointer<QComboBox> value = static_cast<QComboBox*>(Control("snmpValueEdit"));
    // The worker has copies only; what it read goes into the field in the main thread, and only while
    // the dialog shows the page and the request was not stopped.
    request.Start(button, [=](const TBackgroundRequest::TStopped&) {
        bool loaded = false;
        int r = 0;
        std::string got, failure;
        try {
            loaded = LoadSnmpMgr();
            if (loaded) {
                TSnmpVarBind bind;
                r = SnmpMgrGet(agent, community, timeoutMs, retries, oid, bind);
                if (r == 0) got = SnmpValueText(bind.Value);
            }
        } catch (const std::exception& e) {
            failure = e.what();
        }
        return TBackgroundRequest::TDelivery([value, loaded, r, got, failure] {
            std::string message = failure;
            // Tested first because an exception leaves r at 0. A throw from SnmpMgrGet with the
            // library loaded would otherwise look like success and put an empty text into the
            // field.
            if (!failure.empty()) {
                // the request itself failed: its reason as it is
            } else if (!loaded) {
                message = "Error: Cannot load library mgmtapi.dll";
            } else if (r == 0) {
                if (value) value->setEditText(Q(got));
            } else if (r >= 1 && r <= 7) {
                message = "Error " + std::to_string(r) + ": " + SnmpErrorText(r);
            } else if (r == 8 || r == 40) {
                message = "Error " + std::to_string(r) + ": cannot connect to remote SNMP agent";
            } else {
                message = "Error " + std::to_string(r) + ": " + std::strerror(r);
            }
            if (!message.empty()) CurrentPrompt().ShowMessage(message);
        });
    });
}

// Drops the SNMP read, which is tied to its page. LoadAction and OkClicked call this so that a
// late answer cannot change a field after another action was loaded or the checks were made.
void TActionDlg::StopRequests() {
    if (QWidget* page = findChild<QWidget*>(ActionPage(20).Page)) TBackgroundRequest::StopOn(page);
}

// True only while the SNMP read runs; a page without a request object counts as idle. The list
// reads of the service combo are not included.
bool TActionDlg::RequestBusy() const {
    QWidget* page = findChild<QWidget*>(ActionPage(20).Page);
    const TBackgroundRequest* request = page ? TBackgroundRequest::Find(page) : nullptr;
    return request && request->Busy();
}

// Fills the service list just before it opens. The result goes to DropDownCombo::showPopup: true
// opens the list now, false means that the delivery of a background read will open it.
bool TActionDlg::FillServiceList() {
    if (!LoadServiceApi()) {
        CurrentPrompt().ShowMessage("Error: Cannot load advapi32.dll");
        return true;
    }
    const std::string shown = S(static_cast<QComboBox*>(Control("rsCompEdit"))->currentText());
    std::string computer = TrimText(shown);
    // From here an empty name means this machine, whether the field was blank or held the local
    // computer's text. The untrimmed original is kept for the message.
    if (computer == kLocalComputerText) computer.clear();
    const TBrowseSource as{nullptr, static_cast<QCheckBox*>(Control("rsConnectChk"))->isChecked(),
                           S(static_cast<QComboBox*>(Control("rsUserCombo"))->currentText()),
                           S(static_cast<QLineEdit*>(Control("rsPswdEdit"))->text())};
    auto* combo = static_cast<DropDownCombo*>(Control("rsServiceEdit"));
    // The names, or the message of a failure.
    const auto read = [as, computer, shown](std::vector<std::string>& names) -> std::string {
        std::string reason;
        int r = 0;
        try {
            r = ReadServiceNames(as, computer, names);
        } catch (const std::exception& e) {
            r = -1;
            reason = e.what();
        }
        if (r == 0) return {};
        return "Warning: Cannot retrieve list of services from " + shown +
               (reason.empty() ? std::string() : "\r\n" + reason);
    };
    // Replaces the items and restores the typed text last, since clearing and refilling an
    // editable combo changes its edit field. It touches widgets, so it has to run in the main
    // thread. After a failure the list is whatever names were read, possibly none.
    const auto show = [](DropDownCombo* combo, const std::vector<std::string>& names, const std::string& message) {
        const QString typed = combo->currentText();
        combo->clear();
        for (const std::string& n : names) combo->addItem(Q(n));
        combo->setEditText(typed);
        if (!message.empty()) CurrentPrompt().ShowMessage(message);
    };
    if (computer.empty()) {
        // An earlier read of another computer is dropped, or its late answer would replace the
        // local list.
        TBackgroundRequest::StopOn(combo, kListRead);
        // The local read blocks the window, so the wait cursor is shown. The read helper turns
        // standard exceptions into a message, and the cursor is restored before that message
        // appears.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        std::vector<std::string> names;
        const std::string message = read(names);
        QApplication::restoreOverrideCursor();
        show(combo, names, message);
        return true;
    }
    // Another computer may take its time-out to answer: its services are read beside the window, and
    // the list opens once they are in.
    TBackgroundRequest& request = TBackgroundRequest::Of(combo, kListRead);
    request.Stop();
    QPointer<DropDownCombo> target = combo;
    request.Start(nullptr, [read, show, target](const std::function<bool()>&) {
        std::vector<std::string> names;
        const std::string message = read(names);
        return std::function<void()>([show, target, names, message] {
            if (!target) return;
            show(target, names, message);
            // The list opens only if the combo is still on screen; the user may have moved on
            // while the computer was answering. ShowFilled is used because showPopup would start
            // the read again.
            if (target->isVisible()) target->ShowFilled();
        });
    });
    return false;
}

namespace {

// The combo's list replaced by items, the text in its edit field kept.
void ReplaceList(QComboBox* combo, const std::vector<std::string>& items) {
    const QString text = combo->currentText();
    combo->clear();
    for (const std::string& s : items) combo->addItem(Q(s));
    combo->setEditText(text);
}

// Copies the items now in the combo, so that the browse calls below receive the current list and
// can replace it.
std::vector<std::string> ListOf(const QComboBox* combo) {
    std::vector<std::string> items;
    for (int i = 0; i < combo->count(); ++i) items.push_back(S(combo->itemText(i)));
    return items;
}

}  // namespace

void TActionDlg::DropEventLogs() {
    auto* logs = static_cast<QComboBox*>(Control("logLogCombo"));
    std::vector<std::string> items = ListOf(logs);
    const std::string computer = S(static_cast<QComboBox*>(Control("logCompCombo"))->currentText());
    // A false result leaves the combo as it is, including its items. Otherwise the list is
    // replaced and the typed log name stays.
    if (logBrowse_->DropLogs({}, computer, items)) ReplaceList(logs, items);
}

// Like DropEventLogs, but the sources depend on the log as well as on the computer, so both fields
// are read at each opening.
void TActionDlg::DropEventSources() {
    auto* sources = static_cast<QComboBox*>(Control("logSourceCombo"));
    std::vector<std::string> items = ListOf(sources);
    const std::string computer = S(static_cast<QComboBox*>(Control("logCompCombo"))->currentText());
    const std::string log = S(static_cast<QComboBox*>(Control("logLogCombo"))->currentText());
    if (logBrowse_->DropSources({}, computer, log, items)) ReplaceList(sources, items);
}

// Replaces the editor for the whole program. It should be called before an action dialog is built,
// because the dialog decides then whether its schedule button is enabled.
void SetScheduleEditor(TScheduleEditorFn editor) { ScheduleEditor() = std::move(editor); }

// Returns a reference to the live holder, not a copy, so a later SetScheduleEditor is visible
// through it.
const TScheduleEditorFn& CurrentScheduleEditor() { return ScheduleEditor(); }

// Lets the user pick a schedule in the installed editor. Unlike the template editor, this one
// takes and returns a list position, not an ID, with -1 for no choice.
void TActionDlg::SelectSchedule() {
    if (!ScheduleEditor()) return;
    const int index = ScheduleEditor()(schedulesCombo_->currentIndex());
    if (index == -1) return;
    schedulesCombo_->clear();
    if (SchedulesList)
        for (int i = 0; i < SchedulesList->Count(); ++i)
            schedulesCombo_->addItem(Q(SchedulesList->Item(i)->Name), SchedulesList->Item(i)->ID);
    // The list was reloaded because the editor may have changed it. A position past its end, such
    // as 3 in a list of 3, or any position when there is no list, selects nothing.
    schedulesCombo_->setCurrentIndex(index < schedulesCombo_->count() ? index : -1);
}

// Runs one edit in a dialog of its own and returns true only after OK, when the action holds the
// new values. The master choices and the history are put in before Execute, because Execute loads
// the action and then blocks until the dialog closes.
bool EditAction(TCustomAction& action, bool loadValues, const std::vector<TMasterChoice>& masters, QWidget* parent,
                TFoldersList* folders) {
    TActionDlg dlg(parent, folders);
    dlg.SetMasterActions(masters);
    dlg.FillHistory(action);
    return dlg.Execute(action, loadValues);
}

}  // namespace nv
