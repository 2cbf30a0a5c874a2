/*
 * Builds the configurator's window and keeps it in step with the TConfigurator behind it. Settings
 * travel by explicit copies, FillControls from the model and TakeControls back to it, so the
 * controls must be taken before a model call that may save them. Status texts and button states
 * flow one way, through ShowModel, whenever the model calls Changed. Bus messages arrive in
 * another thread and are queued to the window's thread before the model sees them. The filling_
 * flag separates the program's own changes from the user's edits.
 */
#include "agenttools/configurator/cfg_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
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
#include "platform/msgbus.h"
#include "widgets/busy_cursor.h"
#include "widgets/display_text.h"
#include "widgets/text_fields.h"

namespace nv::cfg {

namespace {

// The constructor already puts the item into the list, so setting its flags and check state raises
// itemChanged. Callers that only display loaded values must have filling_ set, or the settings
// would count as modified.
QListWidgetItem* CheckItem(QListWidget* box, const std::string& text, bool checked) {
    auto* item = new QListWidgetItem(QString::fromStdString(text), box);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

// Keeps the row order. For the tests this is essential, because SaveAgentSettings finds each
// test's state by its position.
std::vector<std::pair<std::string, bool>> CheckItems(const QListWidget* box) {
    std::vector<std::pair<std::string, bool>> out;
    for (int i = 0; i < box->count(); ++i)
        out.emplace_back(box->item(i)->text().toStdString(), box->item(i)->checkState() == Qt::Checked);
    return out;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }
// A status text can carry the service manager's or the settings file's words: control bytes escaped.
QString Shown(const std::string& s) { return EscapedText(s); }

}  // namespace

// Lets the header hold the server through a forward declaration. The type has to be complete where
// the unique_ptr destroys it, which is why the window's destructor is defined in this file.
class MsgBusServerHolder {
public:
    template <typename... A>
    explicit MsgBusServerHolder(A&&... a) : server(std::forward<A>(a)...) {}
    MsgBusServer server;
};

// The controls are built and given their first values before the signals are connected, so
// construction does not mark the settings modified. The model's callbacks come last, when the
// widgets they use exist. The model is held by reference and must outlive the window, whose
// destructor still writes to it.
TForm1::TForm1(TConfigurator& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName("Form1");
    setWindowTitle("Remote Monitoring Agent Setup   v. 1.11");
    auto* top = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* access = new QGroupBox(" Access restriction ", this);
    auto* grid = new QGridLayout(access);
    PortEdit = new QSpinBox(access);
    // A spin box pulls a value outside its range to the nearest end, so a stored port of 0 shows
    // as 1, and TakeControls then hands 1 to the model.
    PortEdit->setRange(1, 65535);
    TimeoutEdit = new QSpinBox(access);
    // The same limits as TimeoutSeconds, so a loaded time-out is shown unchanged.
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
    AnyIPChk->setChecked(true);
    grid->addWidget(AnyIPChk, 2, 0, 1, 4);
    grid->addWidget(SomeIPChk, 3, 0, 1, 4);
    IPListBox = new QListWidget(access);
    IPListBox->setToolTip("Ins: add, Ctrl+Del: delete, Enter: change");
    // The filter sees the list's key presses before the list does, which lets Insert, Ctrl+Delete
    // and Enter edit the addresses.
    IPListBox->installEventFilter(this);
    connect(IPListBox, &QListWidget::itemDoubleClicked, this, [this] { ChangeAddress(); });
    grid->addWidget(IPListBox, 4, 0, 1, 4);
    left->addWidget(access);

    auto* form = new QFormLayout;
    CommentEdit = AnyLength(new QLineEdit(this));
    form->addRow("Comment", CommentEdit);
    left->addLayout(form);
    auto* more = new QGridLayout;
    // Takes the member pointers by reference, so each call creates one row and also sets the two
    // members named in it.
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
    auto* tests = new QGroupBox(" Enable following tests ", this);
    auto* testsLayout = new QVBoxLayout(tests);
    TestListBox = new QListWidget(tests);
    testsLayout->addWidget(TestListBox);
    left->addWidget(tests);
    top->addLayout(left, 3);

    auto* right = new QVBoxLayout;
    auto* agent = new QGroupBox(" Agent ", this);
    auto* agentLayout = new QVBoxLayout(agent);
    const auto label = [](QWidget* box, QVBoxLayout* layout) {
        auto* l = new QLabel(box);
        layout->addWidget(l);
        return l;
    };
    AgentLabel = label(agent, agentLayout);
    AgentLabel->setWordWrap(true);
    PlatformLabel = label(agent, agentLayout);
    VersionLabel = label(agent, agentLayout);
    DeveloperLabel = label(agent, agentLayout);
    right->addWidget(agent);
    auto* service = new QGroupBox(" Service ", this);
    auto* serviceLayout = new QVBoxLayout(service);
    ServiceStatusLabel = label(service, serviceLayout);
    ServiceStatusLabel->setWordWrap(true);  // it may carry why the status is unknown
    ServiceStateLabel = label(service, serviceLayout);
    auto* serviceButtons = new QHBoxLayout;
    ServiceBtn = new QPushButton("Install", service);
    ServiceBtn2 = new QPushButton("Start", service);
    serviceButtons->addWidget(ServiceBtn);
    serviceButtons->addWidget(ServiceBtn2);
    serviceLayout->addLayout(serviceButtons);
    right->addWidget(service);
    auto* app = new QGroupBox(" Application ", this);
    auto* appLayout = new QVBoxLayout(app);
    AppStatusLabel = label(app, appLayout);
    ActiveConnLabel = label(app, appLayout);
    PerformedLabel = label(app, appLayout);
    RejectedLabel = label(app, appLayout);
    StartStopBtn = new QPushButton("Activate", app);
    appLayout->addWidget(StartStopBtn);
    right->addWidget(app);
    right->addStretch(1);
    SettingsLabel = new QLabel(this);
    right->addWidget(SettingsLabel);
    ApplyBtn = new QPushButton("Apply", this);
    right->addWidget(ApplyBtn);
    top->addLayout(right, 2);

    connect(ApplyBtn, &QPushButton::clicked, this, [this] { ApplySettings(); });
    // Installing needs nothing from the settings controls, so they are not taken here, unlike for
    // the two buttons below, whose actions may first offer to save. Those also leave the wait
    // cursor to model_.Busy, since they ask questions before the long part begins.
    connect(ServiceBtn, &QPushButton::clicked, this, [this] { WithWaitCursor([this] { model_.ServiceBtnClick(); }); });
    connect(ServiceBtn2, &QPushButton::clicked, this, [this] {
        TakeControls();
        model_.ServiceBtn2Click();
    });
    connect(StartStopBtn, &QPushButton::clicked, this, [this] {
        TakeControls();
        model_.StartStopBtnClick();
    });
    // Every edit of a settings control marks the settings modified.
    for (QSpinBox* spin : {PortEdit, TimeoutEdit})
        connect(spin, &QSpinBox::valueChanged, this, [this] { Edited(); });
    // textEdited comes only from the user's typing and not from setText. The other signals
    // connected here also fire when the program sets a value, and for them Edited relies on
    // filling_.
    for (QLineEdit* edit : {PswdEdit, CommentEdit, LogOkEdit, LogBadEdit, UpdateIPEdit, ManageIPEdit})
        connect(edit, &QLineEdit::textEdited, this, [this] { Edited(); });
    for (QCheckBox* check : {LogOkChk, LogBadChk, UpdateChk, ManagmentChk})
        connect(check, &QCheckBox::toggled, this, [this] { Edited(); });
    // One of the two radio buttons is enough: they share a parent and exclude each other, so a
    // switch in either direction toggles this one.
    connect(SomeIPChk, &QRadioButton::toggled, this, [this] { Edited(); });
    for (QListWidget* box : {IPListBox, TestListBox})
        connect(box, &QListWidget::itemChanged, this, [this] { Edited(); });
    model_.Changed = [this] { ShowModel(); };
    model_.Busy = [](const std::function<void()>& wait) { WithWaitCursor(wait); };
    // Used when the model reloads by itself after a remote change; the window's own
    // LoadSettingsIntoControls fills the controls directly.
    model_.SettingsLoaded = [this] { FillControls(); };
    ShowModel();
    resize(820, 640);
}

// Changed and SettingsLoaded capture this window and are cleared because the model lives on. Busy
// captures nothing and can stay.
TForm1::~TForm1() {
    server_.reset();  // no message reaches a window being destroyed
    model_.Changed = nullptr;
    model_.SettingsLoaded = nullptr;
}

// The order matters. CheckAgentProgram sets AgentPresent, which ReadAgentInfo tests;
// RegisterMessage supplies the id that Receive compares with; and the receiver listens before the
// hello goes out, so that the agent's answer finds it.
void TForm1::FormCreate() {
    model_.CheckAgentProgram();
    model_.ReadAgentInfo();
    // While this is set, a failure to read the service state is kept for ShowHeldServiceMessage
    // instead of opening a message box in the middle of the start.
    model_.HoldServiceMessage = true;
    model_.RefreshServiceStatus();
    model_.HoldServiceMessage = false;
    if (!model_.RegisterMessage()) return;  // the controls keep their design values
    Listen();
    model_.BroadcastAgent(kAgentHello);
    LoadSettingsIntoControls();
}

// Listens under the same ReceiverName that BroadcastAgent sends as the address for answers. A
// failure is reported and leaves server_ empty; the window goes on working with the settings, but
// without live status.
void TForm1::Listen() {
    try {
        server_ = std::make_unique<MsgBusServerHolder>(
            model_.ReceiverName, [this](uint32_t id, const std::string& body) {
                // A false from Receive leaves the callback as an exception.
                if (!Receive(id, body)) throw std::runtime_error("not for this window");
            });
    } catch (const std::exception& e) {
        CurrentPrompt().MessageDlg(e.what(), TMsgDlgType::mtError, mbOK);
    }
}

// Runs in the receiver's thread: checks the form, then queues the work for the window's thread.
bool TForm1::Receive(uint32_t id, const std::string& body) {
    // Copy data has an id of its own and carries the status records. True means only that the
    // packet could be unpacked; WMCopyData checks the record itself later and drops a bad one.
    if (id == kMsgCopyData) {
        CopyDataPacket packet;
        if (!DecodeCopyData(body, packet)) return false;
        // The packet is captured by value because the lambda runs after this function has
        // returned. Queuing is needed because the handler changes labels, and Qt allows widgets to
        // be used only in their own thread.
        QMetaObject::invokeMethod(this, [this, packet] { model_.WMCopyData(packet.dwData, packet.data); },
                                  Qt::QueuedConnection);
        return true;
    }
    TAgentMessage message;
    if (id != model_.MessageId || !DecodeAgentMessage(body, message)) return false;
    QMetaObject::invokeMethod(this, [this, message] { model_.NewMessageHandler(message); }, Qt::QueuedConnection);
    return true;
}

void TForm1::LoadSettingsIntoControls() {
    model_.LoadSettingsIntoControls();
    FillControls();
}

// Also called without a click, so it takes the controls itself. The focus moves to the control
// that failed the check; when the check passed but the file could not be written, FailedControl is
// None and the focus stays where it is.
bool TForm1::ApplySettings() {
    TakeControls();
    const bool ok = model_.ApplySettings();
    switch (model_.FailedControl) {
        case mgr::TSettingsControl::Password: PswdEdit->setFocus(); break;
        case mgr::TSettingsControl::IPList: IPListBox->setFocus(); break;
        case mgr::TSettingsControl::ManageAddr: ManageIPEdit->setFocus(); break;
        case mgr::TSettingsControl::UpdateAddr: UpdateIPEdit->setFocus(); break;
        case mgr::TSettingsControl::None: break;
    }
    if (ok) {
        // The address edits as stored, without blanks; the lists keep their current items.
        filling_ = true;
        UpdateIPEdit->setText(Q(model_.Config.Settings.UpdateAddr));
        ManageIPEdit->setText(Q(model_.Config.Settings.ManageAddr));
        filling_ = false;
    }
    return ok;
}

// Ignores the signals that FillControls causes while it shows loaded values.
void TForm1::Edited() {
    if (!filling_) model_.SetModified(true);
}

// Runs on every notification from the model and touches only labels and buttons. The settings
// controls are left alone, so a status record arriving while the user types cannot overwrite
// unsaved input.
void TForm1::ShowModel() {
    AgentLabel->setText(Shown(model_.AgentText));
    PlatformLabel->setText(Shown(model_.PlatformText));
    VersionLabel->setText(Shown(model_.VersionText));
    DeveloperLabel->setText(Shown(model_.DeveloperText));
    ServiceStatusLabel->setText(Shown(model_.ServiceStatusText));
    ServiceStateLabel->setText(Shown(model_.ServiceStateText));
    ServiceBtn->setText(Q(model_.ServiceBtnCaption()));
    ServiceBtn->setEnabled(model_.ServiceBtnEnabled());
    ServiceBtn2->setText(Q(model_.ServiceBtn2Caption()));
    ServiceBtn2->setEnabled(model_.ServiceBtn2Enabled());
    AppStatusLabel->setText(Shown(model_.AppStatusText));
    ActiveConnLabel->setText(Shown(model_.ActiveConnText));
    PerformedLabel->setText(Shown(model_.PerformedText));
    RejectedLabel->setText(Shown(model_.RejectedText));
    StartStopBtn->setText(Q(model_.StartStopCaption()));
    StartStopBtn->setEnabled(model_.StartStopEnabled());
    SettingsLabel->setText(Shown(model_.SettingsStatusText));
}

void TForm1::FillControls() {
    // Must be set before the first control changes: the spin boxes, check boxes, radio buttons and
    // lists below report program changes as well, and each would mark the fresh settings modified.
    filling_ = true;
    const mgr::TAgentSettings& s = model_.Config.Settings;
    PortEdit->setValue(s.Port);
    TimeoutEdit->setValue(s.TimeoutSec);
    PswdEdit->setText(Q(s.Password));
    (s.SomeIP ? SomeIPChk : AnyIPChk)->setChecked(true);
    // The list is rebuilt from scratch, so repeated loads do not add the addresses twice; the
    // selected row is lost.
    IPListBox->clear();
    for (const auto& [address, on] : s.IPList) CheckItem(IPListBox, address, on);
    CommentEdit->setText(Q(s.Comment));
    LogOkChk->setChecked(s.LogOk);
    LogOkEdit->setText(Q(s.LogOkFile));
    LogBadChk->setChecked(s.LogBad);
    LogBadEdit->setText(Q(s.LogBadFile));
    UpdateChk->setChecked(s.Update);
    UpdateIPEdit->setText(Q(s.UpdateAddr));
    ManagmentChk->setChecked(s.Manage);
    ManageIPEdit->setText(Q(s.ManageAddr));
    TestListBox->clear();
    for (const auto& [name, on] : s.Tests) CheckItem(TestListBox, name, on);
    filling_ = false;
}

// Replaces the settings in the model with what the controls show, without checking them and
// without changing the modified mark. Snmp and TimeoutMs lie outside Settings and keep their
// loaded values.
void TForm1::TakeControls() {
    mgr::TAgentSettings& s = model_.Config.Settings;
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
}

// Takes the controls first, because a "Yes" to the model's question saves straight from its
// Config. If that save fails, FormCloseQuery returns false and the window stays open with the
// input intact.
void TForm1::closeEvent(QCloseEvent* event) {
    TakeControls();
    if (model_.FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

// Returning true consumes the key, so the list does not act on it too. Delete without Ctrl is not
// handled here and goes on to the list.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == IPListBox && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Insert) {
            AddAddress();
            return true;
        }
        if (key->key() == Qt::Key_Delete && (key->modifiers() & Qt::ControlModifier)) {
            DeleteAddress();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            ChangeAddress();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::AddAddress() {
    std::string address;
    if (!mgr::AskNewAddress(address)) return;
    // A new address starts checked and becomes the current row, ready for a further change or
    // deletion.
    IPListBox->setCurrentItem(CheckItem(IPListBox, address, true));
    model_.SetModified(true);
}

void TForm1::DeleteAddress() {
    const int row = IPListBox->currentRow();
    if (row < 0) return;
    // takeItem removes the row and hands the item over to the caller, so it must be deleted here.
    delete IPListBox->takeItem(row);
    // Keeps a row selected for repeated deletion: after removing row 2 of three, min(2, 1) selects
    // row 1.
    if (IPListBox->count() > 0) IPListBox->setCurrentRow(std::min(row, IPListBox->count() - 1));
    // Taking an item out does not raise itemChanged, so the change has to be marked by hand.
    model_.SetModified(true);
}

void TForm1::ChangeAddress() {
    QListWidgetItem* item = IPListBox->currentItem();
    if (!item) return;
    std::string address;
    // Needs no SetModified: setText raises itemChanged, which leads to Edited. The check mark
    // stays as it was, and an unchanged text raises nothing.
    if (mgr::AskChangedAddress(item->text().toStdString(), address)) item->setText(Q(address));
}

}  // namespace nv::cfg
