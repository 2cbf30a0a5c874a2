#include "widgets/guarded_application.h"

#include "platform/app_exceptions.h"

namespace nv {

bool TGuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleCurrentException();
        return false;
    }
}

}  // namespace nv
