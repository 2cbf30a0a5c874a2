#pragma once
// A request of an editor that waits on a server ("Get CRC", "Test", "Resolve", "Get current value") run
// beside the window: the work runs on a worker thread while the window stays live, so the monitor's tests
// keep their intervals and the operator can stop it. Meanwhile the button that started it reads "Stop"
// and the window shows the busy cursor. The work gets copies of what it needs, never the window: it
// returns what the window is to do with its result, and that runs in the main thread only while this
// object lives and the request was not stopped. The request is dropped when its owner (a dialog, or a
// page of one) is hidden, closed or destroyed.
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

namespace nv {

class TBackgroundRequest : public QObject {
public:
    // The caption of the button that stops the request under way.
    static constexpr const char* kStopCaption = "Stop";

    // What the window does with the result, in the main thread.
    using TDelivery = std::function<void()>;
    // Whether the request is to end now (stopped, or the program is stopping); any thread may ask.
    using TStopped = std::function<bool()>;
    // The request, on the worker thread. Work that can look at stopped ends soon after a stop; other work
    // runs to its own time-out and its result is dropped. An exception it throws shows its message.
    using TWork = std::function<TDelivery(const TStopped& stopped)>;

    // owner: the widget whose hiding or end drops the request; the busy cursor shows over its window.
    // The object is not owner's child: whoever holds it destroys it (see Of for one owned by a widget).
    explicit TBackgroundRequest(QWidget* owner);
    ~TBackgroundRequest() override;

    // The request helper that lives as long as owner (created on first use); Find gives it only when
    // there is one. An owner may hold more than one, each under its own name (a page's button request
    // and its list read run side by side).
    static TBackgroundRequest& Of(QWidget* owner, const char* name = kButtonRequest);
    static TBackgroundRequest* Find(QWidget* owner, const char* name = kButtonRequest);
    // Owner's helper when it has one, and stops its request; for code that changes what the owner shows.
    static void StopOn(QWidget* owner, const char* name = kButtonRequest);
    // The name of the helper of the requests that buttons start.
    static constexpr const char* kButtonRequest = "nvBackgroundRequest";

    // Main thread. Starts work unless a request runs already; button reads "Stop" until the request ends.
    // False when nothing was started (one runs, or the program is stopping).
    bool Start(QPushButton* button, TWork work);
    // Main thread. The window is back at once (button, cursor) and the result is dropped.
    void Stop();
    bool Busy() const { return job_ != nullptr; }
    // The button that reads "Stop" now (null when idle).
    QPushButton* Button() const { return button_.data(); }
    // Called in the main thread whenever the request ends (completed or stopped), after the button and
    // cursor are back and before the result is delivered: the window brings its enabled states up to date.
    std::function<void()> OnIdle;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TJob;
    void Finish();

    QPointer<QWidget> owner_;
    QPointer<QWidget> cursorOn_;
    QPointer<QPushButton> button_;
    QString caption_;
    std::shared_ptr<TJob> job_;
};

}  // namespace nv
