#pragma once
// The application-wide exception handler of a program with an event loop. No exception may cross into
// the toolkit's event loop: the programs' application objects catch what escapes an event handler, a
// menu command or a button, hand its message to the one handler of the program (a box in a window, an
// error event in service mode) and let the program go on.
#include <QCoreApplication>

#include <functional>
#include <string>

namespace nv {

using TExceptionHandler = std::function<void(const std::string& message)>;

// The program's handler from now on; empty puts back the default, which shows the message through the
// prompt in force (a box with windows, the event log in service mode, standard error otherwise).
void SetExceptionHandler(TExceptionHandler handler);

// Called inside a catch block: hands the exception being handled to the handler. Never throws; an
// exception raised while a former one is still being shown goes to standard error only, so a failing
// paint cannot open box after box.
void HandleCurrentException();

// Runs fn; what it throws goes to the handler. False when it threw.
bool RunGuarded(const std::function<void()>& fn);

// The application object of a program without windows (service mode), with the same net under every
// event it delivers.
class TGuardedCoreApplication : public QCoreApplication {
public:
    using QCoreApplication::QCoreApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace nv
