#pragma once
// How a program with windows (or one that runs without them but may show a message) ends on SIGTERM (the
// end of the desktop session, a service manager's stop, kill) or SIGINT, whatever is open at that moment:
// a message box during the start-up, a dialog of a menu command, the main window.
//
// A stop marks the process as stopping, so the prompts show no further box (each question gets the
// answer of its first negative button, as a prompt that cannot ask gives); then, queued behind the work
// already posted, it runs the program's own close (its main window's close, as the close box does) and
// ends every running event loop, the boxes' and the main one, so the program leaves through its normal
// exit path. Event loops that run or start after that (the main loop when the stop came during the
// start-up, a dialog opened past the prompt) are ended within a tenth of a second; one that the close
// itself runs, after two seconds.
#include <chrono>
#include <functional>
#include <memory>

namespace nv {

class StopSignal {
public:
    // Catches SIGTERM and SIGINT from now on (one object at a time, as ServiceSignals); needs the Qt
    // application object. close may be empty: the event loops are ended all the same.
    explicit StopSignal(std::function<void()> close = {});
    // Gives the signals back their former dispositions.
    ~StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    // The program's close from now on. Given after a stop arrived (during the start-up), it runs as soon
    // as an event loop does.
    void SetClose(std::function<void()> close);
    // Whether a stop arrived.
    bool Requested() const;
    // Readable while a signal waits to be handled (for code that waits without an event loop).
    int Fd() const;

    // From now on a stop is never lost on a program that cannot get to it: one that no event loop has
    // taken within `within` (the main thread is held in a call that waits, on a FIFO, a device or a
    // file system that does not answer), or whose close has not ended the program within `within` plus
    // the close's two seconds, ends the process as the signal does by default. For programs whose
    // close keeps nothing a killed process would lose.
    void EndUnheededStopAfter(std::chrono::milliseconds within);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Whether a stop arrived in this process: from then on nothing asks the operator.
bool StopRequested();

}  // namespace nv
