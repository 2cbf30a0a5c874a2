/*
 * Builds the relay's settings window in code and keeps it in step with the controller, which holds
 * the state. ShowSettings fills the edits from the controller, Edits reads them back, and
 * ApplyClicked hands them over and fills them again. Counters and the service part take another
 * path: the controller calls OnChanged, which runs Refresh, and that leaves the edits alone, so
 * typing survives a new connection. The flag showing_ tells the program's own writes to the edits
 * from the user's, and the enabled Apply button is the record of edits not applied yet.
 */
#include "telnet/ui/velmora_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QScreen>
#include <QSessionManager>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>

#include "core/base/datetime.h"
#include "core/base/prompt.h"
#include "core/settings/settings_helpers.h"
#include "widgets/about_box.h"
#include "widgets/display_text.h"
#include "widgets/window_placement.h"
#include "platform/registry.h"

namespace nv::ui {
namespace {

// Where the window was left, in the user's own registry store.
const std::string kPlacementKey = std::string(kProductRegistryKey) + "\\Velmora\\Placement";

// The range has to be set before a value: setValue clamps to it, and Qt's default of 0 to 99 would
// turn port 1054 into 99. In the 5 to 300 box a stored timeout of 2 would show as 5, and the next
// Apply would hand 5 to the controller.
QSpinBox* Spin(int low, int high, QWidget* parent) {
    auto* s = new QSpinBox(parent);
    s->setRange(low, high);
    return s;
}

QLineEdit* ReadOnly(QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setReadOnly(true);
    return e;
}

}  // namespace

// The controller must outlive the window, which keeps a reference to it. Its FormCreate belongs
// before this: the edits and the start time are drawn here by ShowSettings, and a later OnChanged
// redraws just what Refresh covers.
TForm1::TForm1(TVelmoraController& controller, QWidget* parent) : QWidget(parent), controller_(controller) {
    setWindowTitle(kVelmoraTitle);

    auto* rci = new QGroupBox(" &RCI (Norvane)  ", this);
    RCIAddrEdit = new QComboBox(rci);
    RCIAddrEdit->setEditable(true);
    RCIAddrEdit->addItem("127.0.0.1");
    RCIPortEdit = Spin(1, 65535, rci);
    RCITimeoutEdit = Spin(5, 300, rci);
    RCITimeoutEdit->setSuffix(" sec");
    auto* rciForm = new QFormLayout(rci);
    rciForm->addRow("Address", RCIAddrEdit);
    rciForm->addRow("Port", RCIPortEdit);
    rciForm->addRow("Timeout", RCITimeoutEdit);

    auto* telnet = new QGroupBox(" &Telnet server  ", this);
    TelnetPortEdit = Spin(1, 65535, telnet);
    TelnetStatusCombo = new QComboBox(telnet);
    TelnetStatusCombo->addItems({"Inactive", "Active"});
    auto* telnetForm = new QFormLayout(telnet);
    telnetForm->addRow("Port", TelnetPortEdit);
    telnetForm->addRow("Application", TelnetStatusCombo);

    auto* stats = new QGroupBox(" Statistics  ", this);
    StartedEdit = ReadOnly(stats);
    AConnEdit = ReadOnly(stats);
    TConnEdit = ReadOnly(stats);
    auto* statsForm = new QFormLayout(stats);
    statsForm->addRow("Started at", StartedEdit);
    statsForm->addRow("Active connections", AConnEdit);
    statsForm->addRow("Served connections", TConnEdit);

    auto* service = new QGroupBox(" Service  ", this);
    SStatusText = new QLabel(service);
    // The status line may carry why the service manager cannot be asked.
    SStatusText->setWordWrap(true);
    SStateText = new QLabel(service);
    ServiceBtn = new QPushButton("Install", service);
    ServiceBtn2 = new QPushButton("Start", service);
    auto* serviceGrid = new QVBoxLayout(service);
    serviceGrid->addWidget(SStatusText);
    serviceGrid->addWidget(SStateText);
    auto* serviceButtons = new QHBoxLayout;
    serviceButtons->addWidget(ServiceBtn);
    serviceButtons->addWidget(ServiceBtn2);
    serviceGrid->addLayout(serviceButtons);

    ApplyBtn = new QPushButton("&Apply new settings", this);
    AboutBtn = new QPushButton("About", this);
    HelpBtn = new QPushButton("&Help", this);

    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(rci);
    left->addWidget(telnet);
    auto* right = new QVBoxLayout;
    right->addWidget(stats);
    right->addWidget(service);
    columns->addLayout(left);
    columns->addLayout(right);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ApplyBtn);
    buttons->addStretch();
    buttons->addWidget(AboutBtn);
    buttons->addWidget(HelpBtn);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(columns);
    outer->addLayout(buttons);

    // These are connected before the first ShowSettings, whose writes raise the same signals;
    // showing_ keeps them from enabling Apply.
    connect(RCIAddrEdit, &QComboBox::editTextChanged, this, [this] { EditChanged(); });
    for (QSpinBox* s : {RCIPortEdit, RCITimeoutEdit, TelnetPortEdit})
        connect(s, &QSpinBox::valueChanged, this, [this] { EditChanged(); });
    connect(TelnetStatusCombo, &QComboBox::currentIndexChanged, this, [this] { EditChanged(); });
    connect(ApplyBtn, &QPushButton::clicked, this, [this] { ApplyClicked(); });
    connect(AboutBtn, &QPushButton::clicked, this, [this] { ShowAboutBox(); });
    connect(HelpBtn, &QPushButton::clicked, this, [this] { CallHelp(kVelmoraHelpTopic); });
    connect(ServiceBtn, &QPushButton::clicked, this, [this] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        controller_.ServiceButtonClicked();
        QApplication::restoreOverrideCursor();
    });
    connect(ServiceBtn2, &QPushButton::clicked, this, [this] {
        // An enabled Apply button means unapplied edits. The controller then asks whether to save
        // them and, on yes, runs ApplyClicked through the callback.
        controller_.ServiceButton2Clicked(ApplyBtn->isEnabled(), [this] { ApplyClicked(); });
        // Starting the service may have switched the window's own server off.
        showing_ = true;
        // Done under showing_, so this correction does not count as an edit and does not enable
        // Apply.
        if (!controller_.TelnetActive()) TelnetStatusCombo->setCurrentIndex(0);
        showing_ = false;
    });

    // Minimising hides the window to the tray; without a tray it stays on the task bar.
    if (!controller_.ServiceMode() && QSystemTrayIcon::isSystemTrayAvailable()) {
        RxTrayIcon1 = new QSystemTrayIcon(style()->standardIcon(QStyle::SP_ComputerIcon), this);
        RxTrayIcon1->setToolTip(kVelmoraTitle);
        connect(RxTrayIcon1, &QSystemTrayIcon::activated, this, [this] {
            // Clears the minimised state as well as showing the window; raise and activateWindow
            // then bring it to the front.
            showNormal();
            raise();
            activateWindow();
        });
        RxTrayIcon1->show();
    }

    // The desktop session ends: the window closes without its question.
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { SessionEnding = true; });

    // The labels and buttons have to exist by now: UpdateServiceStatus calls OnChanged, and
    // Refresh writes into them. It may also open a message box before the window is shown.
    controller_.OnChanged = [this] { Refresh(); };
    controller_.UpdateServiceStatus();
    ShowSettings();
    Refresh();
    // The size is fixed before the window is placed: centring reads it from rect(), and the saved
    // place holds no width or height.
    setFixedSize(sizeHint());
    // Centred the first time; where the user left it afterwards.
    TRegistry reg(TRegistryScope::User);
    // Both values must be there, else the window is centred. A free area of 1920 by 1040 at the
    // origin has its centre at 959,519 and a window of 600 by 400 has its own at 299,199, so it
    // moves to 660,320.
    if (reg.OpenKey(kPlacementKey, false) && reg.ValueExists("Left") && reg.ValueExists("Top"))
        RestorePlace(this, {reg.ReadInteger("Left"), reg.ReadInteger("Top"), std::nullopt, std::nullopt});
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// When the key can be neither opened nor created, the place is dropped without a message and
// closing goes on.
void TForm1::SavePlacement() {
    TRegistry reg(TRegistryScope::User);
    if (!reg.OpenKey(kPlacementKey, true)) return;
    reg.WriteInteger("Left", pos().x());
    reg.WriteInteger("Top", pos().y());
    reg.Commit();
}

// OnChanged captures this window, so a counter step after the window's end would otherwise call
// into a destroyed object.
TForm1::~TForm1() { controller_.OnChanged = nullptr; }

// A setter that changes a value raises its signal within the call, hence showing_ around the whole
// run. Apply is disabled because the edits now match the controller.
void TForm1::ShowSettings() {
    showing_ = true;
    const TVelmoraSettings& s = controller_.Settings();
    RCIAddrEdit->setEditText(QString::fromStdString(s.Rci.Address));
    RCIPortEdit->setValue(s.Rci.Port);
    RCITimeoutEdit->setValue(s.Rci.Timeout);
    TelnetPortEdit->setValue(controller_.TelnetPort());
    TelnetStatusCombo->setCurrentIndex(controller_.TelnetActive() ? 1 : 0);
    StartedEdit->setText(QString::fromStdString(FormatDateTime("ddddd t", controller_.StartedAt)));
    ApplyBtn->setEnabled(false);
    showing_ = false;
}

void TForm1::EditChanged() {
    if (!showing_) ApplyBtn->setEnabled(true);
}

void TForm1::Refresh() {
    AConnEdit->setText(QString::number(controller_.ActiveCount));
    TConnEdit->setText(QString::number(controller_.ServedCount));
    // The service manager's error text comes from outside.
    SStatusText->setText(EscapedText(controller_.SStatusText));
    SStateText->setText(EscapedText(controller_.SStateText));
    // The captions name what a click will do, since the controller's button handlers branch on
    // these same flags.
    ServiceBtn->setText(controller_.ServiceInstalled ? "Uninstall" : "Install");
    ServiceBtn2->setText(controller_.ServiceRunning ? "Stop" : "Start");
    ServiceBtn2->setEnabled(controller_.ServiceInstalled);
}

// Fills five values and leaves the rest, such as the session limits and the listen address, at
// their defaults. The controller therefore has to copy single fields; taking the whole struct
// would replace what was loaded from the ini file.
TVelmoraSettings TForm1::Edits() const {
    TVelmoraSettings s;
    s.Rci.Address = RCIAddrEdit->currentText().toStdString();
    s.Rci.Port = RCIPortEdit->value();
    s.Rci.Timeout = RCITimeoutEdit->value();
    s.TelnetPort = TelnetPortEdit->value();
    s.TelnetActive = TelnetStatusCombo->currentIndex() == 1;
    return s;
}

void TForm1::ApplyClicked() {
    // The outcome can differ from the edits: a port that cannot be opened falls back to the old
    // one, or the server ends up inactive. ShowSettings then shows what took effect.
    controller_.Apply(Edits());
    ShowSettings();
    Refresh();
}

void TForm1::CallHelp(const std::string& topic) {
    const std::string error = ShowHelpTopic(topic);
    if (!error.empty()) CurrentPrompt().MessageDlg(error, TMsgDlgType::mtError, mbOK);
}

void TForm1::ShowAboutBox() {
    TAboutTexts texts;
    texts.Caption = kVelmoraTitle;
    texts.Title = kVelmoraTitle;
    TAboutBox box(texts, this);
    box.exec();
}

// The place is saved while the window still exists, and just for a close that goes through.
// Ignoring the event keeps the window open after the user says no.
void TForm1::closeEvent(QCloseEvent* event) {
    if (controller_.CanClose(SessionEnding)) {
        SavePlacement();
        event->accept();
        QApplication::quit();
    } else {
        event->ignore();
    }
}

void TForm1::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Hiding waits for the next turn of the event loop, so that the state change is finished
    // first; with this window as context the call is dropped if the window is gone. Without a tray
    // icon nothing could bring a hidden window back, hence the test.
    if (event->type() == QEvent::WindowStateChange && RxTrayIcon1 && isMinimized())
        QTimer::singleShot(0, this, [this] { hide(); });
}

}  // namespace nv::ui
