#include "widgets/guarded_application.h"

#include <QWidget>

#include "platform/app_exceptions.h"
#include "widgets/window_placement.h"

namespace nv {

bool TGuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        // A window the program shows is kept on the screen once its own show handling has placed it,
        // before the window system maps it.
        const bool shown = event->type() == QEvent::Show && !event->spontaneous() && receiver->isWidgetType();
        const bool result = QApplication::notify(receiver, event);
        if (shown) KeepOnScreen(static_cast<QWidget*>(receiver));
        return result;
    } catch (...) {
        HandleCurrentException();
        return false;
    }
}

}  // namespace nv
