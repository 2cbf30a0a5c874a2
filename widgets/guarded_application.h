#pragma once
// The application object of every program with windows: an exception that escapes an event handler,
// a menu command or a button goes to the program's exception handler (platform/app_exceptions.h)
// instead of into the event loop, which cannot carry it and would end the process. Every top-level
// window it shows is kept inside the screen's available area (KeepOnScreen). Every label (a message
// box's too) shows its text as written, markup and all, unless its code asked for Qt::RichText.
#include <QApplication>

namespace nv {

class TGuardedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace nv
