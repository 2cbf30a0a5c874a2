/*
 * Draws the start-up lines of a TDebugForm while the program is still initializing. The window
 * hooks the form's OnChanged, and each change rebuilds the memo, paints it at once and lets
 * waiting events through. Key presses go the other way, to the form's NoteKeyPress.
 */
#include "front/ui/status_window.h"

#include <QApplication>
#include <QEventLoop>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include "front/startup_status.h"
#include "front/ui/diags_form.h"
#include "widgets/view_images.h"

namespace nv::ui {

TStatusWindow::TStatusWindow(TDebugForm& status, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      status_(status) {
    setObjectName("DebugForm");
    setWindowTitle("Initializing ..");
    setStyleSheet("QWidget#DebugForm { background: black; }");
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* picture = new QLabel(this);
    picture->setObjectName("Image1");
    picture->setPixmap(TrayImage(6).scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    left->addWidget(picture, 0, Qt::AlignHCenter);
    auto* version = new QLabel("Version 4.16", this);
    version->setObjectName("VersionLabel");
    version->setStyleSheet("color: white;");
    left->addWidget(version, 0, Qt::AlignHCenter);
    left->addStretch(1);
    layout->addLayout(left);
    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName("Memo1");
    memo_->setReadOnly(true);
    // Without focus in the memo, key presses arrive at the window's own keyPressEvent.
    memo_->setFocusPolicy(Qt::NoFocus);
    memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font("Courier New");
    font.setStyleHint(QFont::TypeWriter);
    // Where Courier New is not installed, the system's fixed-width font keeps the columns aligned.
    if (!QFontDatabase::families().contains(font.family())) font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    memo_->setFont(font);
    // The light blue of the original colour value 0xFFDD80 (blue, green, red).
    memo_->setStyleSheet("QPlainTextEdit { background: black; color: #80ddff; border: none; }");
    layout->addWidget(memo_, 1);
    setFixedSize(560, 260);
    if (QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Hooked only now, since Redraw needs memo_. The call below it shows the lines collected
    // before the window existed.
    status_.OnChanged = [this] { Redraw(); };
    Redraw();
}

TStatusWindow::~TStatusWindow() {
    // The callback captures this window, so it must not outlive it.
    status_.OnChanged = nullptr;
}

void TStatusWindow::Redraw() {
    QStringList lines;
    for (const std::string& l : status_.Lines) lines << QString::fromStdString(l);
    memo_->setPlainText(lines.join('\n'));
    // Replacing the text resets the scroll position; this brings the newest line back into view.
    memo_->verticalScrollBar()->setValue(memo_->verticalScrollBar()->maximum());
    // A hidden window has nothing to paint, so the constructor's call ends here.
    if (!isVisible()) return;
    // repaint draws immediately, whereas update would wait for the event loop. Socket events are
    // left queued, so no network handler runs in the middle of start-up.
    repaint();
    // Start-up runs before the event loop: the window is painted and a key reaches it now.
    QApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
}

void TStatusWindow::keyPressEvent(QKeyEvent* event) {
    status_.NoteKeyPress();
    QWidget::keyPressEvent(event);
}

void TStatusWindow::ShowModal() { ShowModalUntilClosed(*this); }

}  // namespace nv::ui
