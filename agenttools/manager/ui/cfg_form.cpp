/*
 * Builds the settings dialog and carries values between its widgets and the editor's Settings and
 * ApplyTo. Begin has the editor read the selection's settings and FillControls copies them into
 * the widgets. On Apply, TakeControls copies the widgets back over the editor's data before
 * editor_.Apply runs. Those two copy methods mirror each other, so a setting added to one needs
 * its line in the other. The address commands touch only the list widget, so their changes reach
 * the editor with the next Apply.
 */
#include "agenttools/manager/ui/cfg_form.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/base/prompt.h"
#include "core/settings/settings_helpers.h"
#include "widgets/busy_cursor.h"
#include "widgets/display_text.h"
#include "widgets/text_fields.h"

namespace nv::mgr {

namespace {

// The role under which a row of AgentsListBox carries its agent id. The row's text is just the
// agent's name, so TakeControls needs this to tell which agent a check mark belongs to.
constexpr int kIdRole = Qt::UserRole + 1;

// Giving the box to the item's constructor appends the row and makes the list its owner, so
// callers neither add nor delete it. The returned pointer lets them set more on the row.
QListWidgetItem* CheckItem(QListWidget* box, const std::string& text, bool checked) {
    auto* item = new QListWidgetItem(QString::fromStdString(text), box);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

// The reverse of CheckItem: text and check state of each row, in the order shown. Unchecked rows
// are included, so switching an entry off does not lose it.
std::vector<std::pair<std::string, bool>> CheckItems(const QListWidget* box) {
    std::vector<std::pair<std::string, bool>> out;
    for (int i = 0; i < box->count(); ++i)
        out.emplace_back(box->item(i)->text().toStdString(), box->item(i)->checkState() == Qt::Checked);
    return out;
}

}  // namespace

TCfgForm::TCfgForm(TAgentManager& manager, QWidget* parent) : QDialog(parent), manager_(manager), editor_(manager) {
    setObjectName("CfgForm");
    auto* top = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* access = new QGroupBox(" Access restriction ", this);
    auto* grid = new QGridLayout(access);
    PortEdit = new QSpinBox(access);
    // A spin box clamps what setValue gives it: a port of 0 in the settings would show as 1 and go
    // back as 1 on Apply. The timeout's range works the same way.
    PortEdit->setRange(1, 65535);
    TimeoutEdit = new QSpinBox(access);
    TimeoutEdit->setRange(1, 300);
    TimeoutEdit->setSuffix(" sec");
    PswdEdit = AnyLength(new QLineEdit(access));
    PswdEdit->setEchoMode(QLineEdit::Password);
    grid->addWidget(new QLabel("Port", access), 0, 0);
    grid->addWidget(PortEdit, 0, 1);
    grid->addWidget(new QLabel("Timeout", access), 0, 2);
    grid->addWidget(TimeoutEdit, 0, 3);
    grid->addWidget(new QLabel("Password", access), 1, 0);
    grid->addWidget(PswdEdit, 1, 1, 1, 3);
    AnyIPChk = new QRadioButton("Accept connections from any IP address", access);
    SomeIPChk = new QRadioButton("Accept connections from following addresses", access);
    // Radio buttons with the same parent exclude each other, so checking one clears the other.
    // FillControls relies on this and checks just the one that applies.
    AnyIPChk->setChecked(true);
    grid->addWidget(AnyIPChk, 2, 0, 1, 4);
    grid->addWidget(SomeIPChk, 3, 0, 1, 4);
    IPListBox = new QListWidget(access);
    IPListBox->setObjectName("IPListBox");
    IPListBox->setToolTip("Ins: add, Ctrl+Del: delete, Enter: change");
    // The filter gets the list's key presses before the list does, which is how eventFilter can
    // give Ins, Ctrl+Del and Enter their own meaning here.
    IPListBox->installEventFilter(this);
    connect(IPListBox, &QListWidget::itemDoubleClicked, this, [this] { ChangeAddress(); });
    grid->addWidget(IPListBox, 4, 0, 1, 4);
    left->addWidget(access);

    auto* form = new QFormLayout;
    CommentEdit = AnyLength(new QLineEdit(this));
    form->addRow("Comment", CommentEdit);
    left->addLayout(form);
    auto* more = new QGridLayout;
    // Makes one row of a check box and its edit. The pointers are taken by reference, so each call
    // also assigns the two member fields passed to it; until then those members are uninitialised.
    const auto pair = [this, more](int row, const char* caption, QCheckBox*& check, QLineEdit*& edit) {
        check = new QCheckBox(caption, this);
        edit = AnyLength(new QLineEdit(this));
        more->addWidget(check, row, 0);
        more->addWidget(edit, row, 1);
    };
    pair(0, "Successful audit log to", LogOkChk, LogOkEdit);
    pair(1, "Failure audit log to", LogBadChk, LogBadEdit);
    pair(2, "Enable remote updates from address(es)", UpdateChk, UpdateIPEdit);
    pair(3, "Enable remote managment from address(es)", ManagmentChk, ManageIPEdit);
    const QString hint = "122.22.13.1, 122.22.13.5, 192.168.10.1-192.168.10.100";
    UpdateIPEdit->setToolTip(hint);
    ManageIPEdit->setToolTip(hint);
    left->addLayout(more);
    top->addLayout(left, 3);

    auto* right = new QVBoxLayout;
    auto* tests = new QGroupBox(" Enable following tests ", this);
    auto* testsLayout = new QVBoxLayout(tests);
    TestListBox = new QListWidget(tests);
    testsLayout->addWidget(TestListBox);
    right->addWidget(tests, 3);
    right->addWidget(new QLabel("Apply to:", this));
    AgentsListBox = new QListWidget(this);
    right->addWidget(AgentsListBox, 2);
    auto* buttons = new QHBoxLayout;
    OkBtn = new QPushButton("Apply", this);
    auto* close = new QPushButton("Close", this);
    auto* help = new QPushButton("&Help", this);
    buttons->addWidget(OkBtn);
    buttons->addWidget(close);
    buttons->addWidget(help);
    right->addLayout(buttons);
    top->addLayout(right, 2);
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] {
        // The result is an error text, and an empty one means there is nothing to report.
        const std::string error = ShowHelpTopic(HelpFile() + "::/HTML/oxa-manager/index.htm#how_setup");
        if (!error.empty()) CurrentPrompt().MessageDlg(error, TMsgDlgType::mtError, mbOK);
    });
    resize(760, 520);
}

bool TCfgForm::Begin(const std::vector<int32_t>& selected) {
    // This comes first because the caption and the controls are filled from what it leaves in the
    // editor. When it fails, the window keeps its former contents.
    if (!editor_.Execute(selected)) return false;
    setWindowTitle(WindowTitle(editor_.Caption));  // "Agent: <name>", the name as the agent list holds it
    FillControls();
    return true;
}

bool TCfgForm::Execute(const std::vector<int32_t>& selected) {
    if (!Begin(selected)) return false;
    // Blocks until the dialog is closed. The true returned afterwards says that the editor was
    // shown, not that anything was applied.
    exec();
    return true;
}

void TCfgForm::FillControls() {
    const TAgentSettings& s = editor_.Settings;
    PortEdit->setValue(s.Port);
    TimeoutEdit->setValue(s.TimeoutSec);
    PswdEdit->setText(QString::fromStdString(s.Password));
    (s.SomeIP ? SomeIPChk : AnyIPChk)->setChecked(true);
    // The dialog is reused for one selection after another, so each list is emptied before it is
    // filled; otherwise the rows of the previous agent would stay.
    IPListBox->clear();
    for (const auto& [address, on] : s.IPList) CheckItem(IPListBox, address, on);
    CommentEdit->setText(QString::fromStdString(s.Comment));
    LogOkChk->setChecked(s.LogOk);
    LogOkEdit->setText(QString::fromStdString(s.LogOkFile));
    LogBadChk->setChecked(s.LogBad);
    LogBadEdit->setText(QString::fromStdString(s.LogBadFile));
    UpdateChk->setChecked(s.Update);
    UpdateIPEdit->setText(QString::fromStdString(s.UpdateAddr));
    ManagmentChk->setChecked(s.Manage);
    ManageIPEdit->setText(QString::fromStdString(s.ManageAddr));
    TestListBox->clear();
    for (const auto& [name, on] : s.Tests) CheckItem(TestListBox, name, on);
    AgentsListBox->clear();
    for (const auto& [id, on] : editor_.ApplyTo) {
        // An id that is no longer in the agents list gets no row. As TakeControls rebuilds ApplyTo
        // from the rows, such an agent also drops out of the next Apply.
        const TOXARec* rec = manager_.List().FindByID(id);
        if (rec) CheckItem(AgentsListBox, rec->Name, on)->setData(kIdRole, id);
    }
}

void TCfgForm::TakeControls() {
    TAgentSettings& s = editor_.Settings;
    s.Port = PortEdit->value();
    s.TimeoutSec = TimeoutEdit->value();
    s.Password = PswdEdit->text().toStdString();
    s.SomeIP = SomeIPChk->isChecked();
    s.IPList = CheckItems(IPListBox);
    s.Comment = CommentEdit->text().toStdString();
    s.LogOk = LogOkChk->isChecked();
    s.LogOkFile = LogOkEdit->text().toStdString();
    s.LogBad = LogBadChk->isChecked();
    s.LogBadFile = LogBadEdit->text().toStdString();
    s.Update = UpdateChk->isChecked();
    s.UpdateAddr = UpdateIPEdit->text().toStdString();
    s.Manage = ManagmentChk->isChecked();
    s.ManageAddr = ManageIPEdit->text().toStdString();
    s.Tests = CheckItems(TestListBox);
    // Apply leaves the window open and can be pressed repeatedly; without the clear, each press
    // would add every agent once more.
    editor_.ApplyTo.clear();
    for (int i = 0; i < AgentsListBox->count(); ++i)
        editor_.ApplyTo.emplace_back(AgentsListBox->item(i)->data(kIdRole).toInt(),
                                     AgentsListBox->item(i)->checkState() == Qt::Checked);
}

void TCfgForm::OkBtnClick() {
    TakeControls();
    // Declared outside the block because the focus is moved after the busy cursor is gone.
    TSettingsCheck check;
    {
        // The hourglass goes at the first message (a refused value, the result), so the operator reads
        // it with the normal cursor, and at the end of the scope whatever happens.
        const TBusyCursor busy;
        check = editor_.Apply();
    }
    // Puts the operator on the control whose value was refused; None leaves the focus where it is.
    switch (check.Control) {
        case TSettingsControl::Password: PswdEdit->setFocus(); break;
        case TSettingsControl::IPList: IPListBox->setFocus(); break;
        case TSettingsControl::ManageAddr: ManageIPEdit->setFocus(); break;
        case TSettingsControl::UpdateAddr: UpdateIPEdit->setFocus(); break;
        case TSettingsControl::None: break;
    }
}

void TCfgForm::AddAddress() {
    std::string address;
    // A false answer leaves the list as it was. An accepted address starts checked and becomes the
    // current row.
    if (!AskNewAddress(address)) return;
    QListWidgetItem* item = CheckItem(IPListBox, address, true);
    IPListBox->setCurrentItem(item);
}

void TCfgForm::DeleteAddress() {
    const int row = IPListBox->currentRow();
    // currentRow is -1 when no row is current.
    if (row < 0) return;
    // takeItem only detaches the row and hands its ownership to the caller, so it has to be
    // deleted here.
    delete IPListBox->takeItem(row);
    // Keeps the current row at the same position. With five rows, deleting row 2 makes the former
    // row 3 current; deleting row 4 leaves four rows, and min(4, 3) picks the new last one.
    if (IPListBox->count() > 0) IPListBox->setCurrentRow(std::min(row, IPListBox->count() - 1));
}

void TCfgForm::ChangeAddress() {
    QListWidgetItem* item = IPListBox->currentItem();
    if (!item) return;
    std::string address;
    // Only the text is replaced, so the address keeps its place and its check mark.
    if (AskChangedAddress(item->text().toStdString(), address)) item->setText(QString::fromStdString(address));
}

bool TCfgForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == IPListBox && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Insert) {
            AddAddress();
            return true;
        }
        // Delete without Ctrl is not taken here and goes on to the base class.
        if (key->key() == Qt::Key_Delete && (key->modifiers() & Qt::ControlModifier)) {
            DeleteAddress();
            return true;
        }
        // Return is the main key and Enter the keypad's. Returning true keeps the key from the
        // dialog, which would otherwise press its default button on it.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            ChangeAddress();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace nv::mgr
