/*
 * Gives editor windows one frame: a row of OK, Cancel and Help buttons, help on F1, and a position
 * kept per object name while the program runs. The buttons lead to accept and reject, which call
 * the subclass hooks OnOk and OnCancel through Guard and then let QDialog close, ending in done.
 * There the position goes into a shared map, which the first showEvent of the next window with
 * that name reads.
 */
#include "dialogs/editor_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <map>

#include "core/base/prompt.h"
#include "core/settings/settings_helpers.h"
#include "widgets/window_placement.h"

namespace nv::dialogs {

namespace {
std::map<QString, QPoint>& Positions() {
    static std::map<QString, QPoint> positions;
    return positions;
}
}  // namespace

TEditorDialog::TEditorDialog(const QString& name, const QString& caption, const std::string& helpPage, QWidget* parent)
    : QDialog(parent), helpPage_(helpPage) {
    setObjectName(name);
    setWindowTitle(caption);
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("OKBtn"));
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("CancelBtn"));
    help_ = new QPushButton(QStringLiteral("&Help"), this);
    help_->setObjectName(QStringLiteral("HelpBtn"));
    // With auto-default on, Help would take over as the default button while it has the focus.
    help_->setAutoDefault(false);
    buttonRow_ = new QHBoxLayout;
    buttonRow_->addStretch();
    buttonRow_->addWidget(ok_);
    buttonRow_->addWidget(cancel_);
    buttonRow_->addWidget(help_);
    connect(ok_, &QPushButton::clicked, this, &TEditorDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &TEditorDialog::reject);
    connect(help_, &QPushButton::clicked, this, &TEditorDialog::ShowHelp);
}

std::string TEditorDialog::HelpTopic() const { return HelpFile() + "::/HTML/mframe.htm#" + helpPage_; }

void TEditorDialog::ShowHelp() {
    Guard([this] {
        if (const std::string error = ShowHelpTopic(HelpTopic()); !error.empty()) CurrentPrompt().ShowMessage(error);
    });
}

bool TEditorDialog::Guard(const std::function<void()>& fn) {
    try {
        fn();
        return true;
    } catch (const std::exception& e) {
        CurrentPrompt().MessageDlg(e.what(), TMsgDlgType::mtError, mbOK);
    }
    return false;
}

bool TEditorDialog::RememberedPosition(const QString& name, QPoint& pos) {
    const auto it = Positions().find(name);
    if (it == Positions().end()) return false;
    pos = it->second;
    return true;
}

void TEditorDialog::ForgetPositions() { Positions().clear(); }

void TEditorDialog::accept() {
    // Stays false when OnOk throws, so the window remains open after the error message.
    bool close = false;
    Guard([&] { close = OnOk(); });
    if (close) QDialog::accept();
}

void TEditorDialog::reject() {
    // An exception from OnCancel is shown, but the window closes all the same.
    Guard([this] { OnCancel(); });
    QDialog::reject();
}

void TEditorDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A window that is hidden and shown again stays where the operator left it.
    if (placed_) return;
    placed_ = true;
    QPoint pos;
    PlaceKeptForRun(this, RememberedPosition(objectName(), pos) ? std::optional<QPoint>(pos) : std::nullopt);
}

void TEditorDialog::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1 && !event->isAutoRepeat()) {
        ShowHelp();
        return;
    }
    QDialog::keyReleaseEvent(event);
}

void TEditorDialog::done(int result) {
    // accept and reject both end here, so the position is stored for OK and Cancel alike.
    Positions()[objectName()] = pos();
    QDialog::done(result);
}

}  // namespace nv::dialogs
