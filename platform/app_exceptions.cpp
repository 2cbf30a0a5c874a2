/*
 * Turns an exception caught at the edge of the event loop into a message for one handler, or for
 * the current prompt when none is set. Both guards, the one around a function and the one around
 * event delivery, catch everything and report through the same routine.
 */
#include "platform/app_exceptions.h"

#include <cstdio>
#include <exception>

#include "core/base/prompt.h"

namespace nv {
namespace {

TExceptionHandler& Handler() {
    static TExceptionHandler handler;
    return handler;
}

int gHandling = 0;  // the handler's depth: a box of its own runs an event loop

// Rethrowing is the way to learn the exception's type; e must not be null, hence the call from
// inside a catch block.
std::string MessageOf(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return ex.what();
    } catch (...) {
        return "Unknown exception";
    }
}

}  // namespace

void SetExceptionHandler(TExceptionHandler handler) { Handler() = std::move(handler); }

void HandleCurrentException() {
    const std::string message = MessageOf(std::current_exception());
    if (gHandling > 0) {
        std::fprintf(stderr, "%s\n", message.c_str());
        return;
    }
    ++gHandling;
    try {
        if (Handler()) Handler()(message);
        else CurrentPrompt().MessageDlg(message, TMsgDlgType::mtError, mbOK);
    } catch (...) {
        // A handler that itself throws ends here, so the depth count below is still lowered and
        // the original message is not lost.
        std::fprintf(stderr, "%s\n", message.c_str());
    }
    --gHandling;
}

bool RunGuarded(const std::function<void()>& fn) {
    try {
        fn();
        return true;
    } catch (...) {
        HandleCurrentException();
        return false;
    }
}

bool TGuardedCoreApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QCoreApplication::notify(receiver, event);
    } catch (...) {
        HandleCurrentException();
        // To Qt, an event whose handler threw counts as not handled.
        return false;
    }
}

}  // namespace nv
