#include "widgets/guarded_application.h"

#include <QLabel>
#include <QWidget>

#include "platform/app_exceptions.h"
#include "widgets/window_placement.h"

namespace nv {

namespace {

// A label whose code did not ask for markup shows its text as written. Qt's automatic format would take
// any text that looks like markup for markup: a reply, a banner or a name from outside would show bold,
// big, as a table, or as a link that a message box opens on a click. The format stays for the texts the
// label is given later; the program's own markup asks for Qt::RichText.
void ShowTextAsWritten(QObject* receiver) {
    if (auto* label = qobject_cast<QLabel*>(receiver); label && label->textFormat() == Qt::AutoText)
        label->setTextFormat(Qt::PlainText);
}

}  // namespace

bool TGuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        // A window the program shows is kept on the screen once its own show handling has placed it,
        // before the window system maps it.
        const bool shown = event->type() == QEvent::Show && !event->spontaneous() && receiver->isWidgetType();
        const bool result = QApplication::notify(receiver, event);
        if (event->type() == QEvent::Polish) ShowTextAsWritten(receiver);
        if (shown) KeepOnScreen(static_cast<QWidget*>(receiver));
        return result;
    } catch (...) {
        HandleCurrentException();
        return false;
    }
}

}  // namespace nv
