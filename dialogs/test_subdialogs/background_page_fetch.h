#pragma once
// A page fetch of an editor ("Get CRC", "Test") run beside the window: the work runs on a worker thread
// while the window stays live, so the monitor's tests keep their intervals and the operator can cancel.
// Meanwhile the button that started it reads "Cancel" and the window shows the busy cursor. The work
// gets copies of what it needs, never the dialog: it returns what the window is to do with its result,
// and that runs in the main thread only while this object lives and the fetch was not cancelled. The
// object belongs to its dialog: when the dialog goes, the fetch is cancelled and its result dropped.
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

namespace nv {

class TBackgroundPageFetch {
public:
    // What the window does with the result, in the main thread.
    using TDelivery = std::function<void()>;
    // The fetch, on the worker thread. Its transfers and link walks end soon after a cancel (or the
    // program's stop); an exception it throws shows its message.
    using TWork = std::function<TDelivery()>;

    explicit TBackgroundPageFetch(QWidget* window);
    ~TBackgroundPageFetch();
    TBackgroundPageFetch(const TBackgroundPageFetch&) = delete;
    TBackgroundPageFetch& operator=(const TBackgroundPageFetch&) = delete;

    // Main thread. Starts work unless a fetch runs already; button reads "Cancel" until the fetch ends.
    // False when nothing was started (one runs, or the program is stopping).
    bool Start(QPushButton* button, TWork work);
    // Main thread. The window is back at once (button, cursor) and the result is dropped; the worker's
    // transfer ends within about a second on its own.
    void Cancel();
    bool Busy() const { return job_ != nullptr; }
    // The button that reads "Cancel" now (null when idle).
    QPushButton* Button() const { return button_.data(); }
    // Called in the main thread whenever the fetch ends (completed or cancelled), after the button and
    // cursor are back and before the result is delivered: the window brings its enabled states up to date.
    std::function<void()> OnIdle;

private:
    struct TJob;
    void Finish();

    QPointer<QWidget> window_;
    QPointer<QPushButton> button_;
    QString caption_;
    std::shared_ptr<TJob> job_;
};

}  // namespace nv
