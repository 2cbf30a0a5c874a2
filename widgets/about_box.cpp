/*
 * Builds a modal about box and runs it until OK is pressed or an optional timer closes it. The
 * icon and the address labels carry their target in the tooltip, and the dialog is installed as
 * their event filter, so a mouse release on one opens that target through the desktop. A failed
 * opening comes back as text and is shown as a prompt while the box stays up. Both public entry
 * points fill a set of texts and share one runner, which sets the interval, starts the timer and
 * only then enters the dialog's event loop.
 */
#include "widgets/about_box.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QUrl>
#include <QVBoxLayout>

#include "core/base/prompt.h"
#include "widgets/view_images.h"

namespace nv::ui {

const char* const kHomePageUrl = "https://www.example.org/norvane/";
const char* const kForumUrl = "https://forum.example.org/norvane/";
const char* const kMakerUrl = "https://www.example.org/";
// The scheme is part of the constant because this goes through the same URL opener as the web
// pages; the label shows the bare address.
const char* const kSupportMail = "mailto:support@example.org";
const char* const kListManagerUrl = "https://www.example.org/norvane/nvlmanager/";

// An empty result means success; otherwise the result is the message to show.
QString OpenAddress(const QString& address) {
    if (QDesktopServices::openUrl(QUrl(address))) return {};
    return "No program is registered to open " + address;
}

TAboutBox::TAboutBox(const TAboutTexts& texts, QWidget* parent) : QDialog(parent) {
    setObjectName("AboutBox");
    setWindowTitle(texts.Caption);
    auto* picture = new QLabel(this);
    picture->setObjectName("ProgramIcon");
    picture->setPixmap(TrayImage(6).scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    picture->setToolTip(kMakerUrl);
    picture->setCursor(Qt::PointingHandCursor);
    picture->installEventFilter(this);
    auto* title = new QLabel(texts.Title, this);
    title->setObjectName("ProductName");
    QFont big = title->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    title->setFont(big);
    auto* version = new QLabel(texts.Version, this);
    version->setObjectName("Version");

    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    auto* names = new QVBoxLayout;
    names->addWidget(title);
    names->addWidget(version);
    top->addLayout(names, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    // The home page text is also the target, so it must be a complete URL.
    layout->addWidget(Address("HomePageLabel", texts.HomePage, texts.HomePage));
    layout->addWidget(Address("WebLabel", "www.example.org", kMakerUrl));
    layout->addWidget(Address("MailLabel", "support@example.org", kSupportMail));
    auto* ok = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    // The text is the box's own, whatever the desktop's theme would give (a mnemonic, another word).
    ok->button(QDialogButtonBox::Ok)->setText("OK");
    connect(ok, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(ok);

    timer_.setSingleShot(true);
    // A timeout ends the box with the same Accepted result as OK.
    connect(&timer_, &QTimer::timeout, this, &QDialog::accept);
}

QLabel* TAboutBox::Address(const QString& name, const QString& text, const QString& address) {
    auto* label = new QLabel(text, this);
    label->setObjectName(name);
    label->setToolTip(address);
    label->setCursor(Qt::PointingHandCursor);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Qt::blue);
    label->setPalette(pal);
    label->installEventFilter(this);
    return label;
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        // The tooltip is the link itself: rewording it changes what is opened, and clearing it
        // makes the widget inert.
        if (auto* w = qobject_cast<QWidget*>(watched); w && !w->toolTip().isEmpty()) {
            const QString error = OpenAddress(w->toolTip());
            if (!error.isEmpty()) CurrentPrompt().ShowMessage("Error : " + error.toStdString());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Leaves the timer stopped, so the caller must start it. The unit is milliseconds: 5000 closes
// after five seconds, and the type's limit of 65535 is about 65 seconds.
void TAboutBox::SetInterval(uint16_t interval) {
    timer_.stop();
    if (interval > 0) timer_.setInterval(interval);
}

namespace {
void Run(const TAboutTexts& texts, uint16_t interval, QWidget* parent) {
    TAboutBox box(texts, parent);
    box.SetInterval(interval);
    // Zero means no automatic closing; a timer started with interval 0 would fire as soon as the
    // event loop ran and close the box at once.
    if (interval > 0) box.CloseTimer().start();
    box.exec();
}
}  // namespace

void ShowAbout(uint16_t interval, QWidget* parent) { Run(TAboutTexts{}, interval, parent); }

void ShowListManagerAbout(uint16_t interval, QWidget* parent) {
    TAboutTexts t;
    t.Caption = "NVL Manager   Version 4.04";
    t.Title = "NVL Manager";
    t.Version = "Version: 4.04";
    t.HomePage = kListManagerUrl;
    Run(t, interval, parent);
}

}  // namespace nv::ui
