#include "dialogs/test_subdialogs/background_request.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>
#include <QWidget>
#include <atomic>
#include <exception>
#include <string>

#include "core/base/prompt.h"
#include "engine/cycle/synchronize.h"

namespace nv {

// What the worker and the main thread share: the stop, and the helper while the request is its current
// one. Cancelled is set in the main thread only (by Stop or the helper's end), so a delivery that finds
// it unset also finds its helper alive.
struct TBackgroundRequest::TJob {
    std::atomic<bool> Cancelled{false};
    TBackgroundRequest* Owner = nullptr;
};

TBackgroundRequest::TBackgroundRequest(QWidget* owner) : owner_(owner) {
    if (owner) owner->installEventFilter(this);
}

TBackgroundRequest::~TBackgroundRequest() {
    // The window may be going: its widgets are not touched any more, the request is only told to end.
    if (job_) job_->Cancelled = true;
}

TBackgroundRequest* TBackgroundRequest::Find(QWidget* owner, const char* name) {
    if (!owner) return nullptr;
    for (QObject* child : owner->children())
        if (child->objectName() == QLatin1String(name))
            if (auto* helper = dynamic_cast<TBackgroundRequest*>(child)) return helper;
    return nullptr;
}

TBackgroundRequest& TBackgroundRequest::Of(QWidget* owner, const char* name) {
    if (TBackgroundRequest* helper = Find(owner, name)) return *helper;
    auto* helper = new TBackgroundRequest(owner);
    helper->setObjectName(QLatin1String(name));
    helper->setParent(owner);
    return *helper;
}

void TBackgroundRequest::StopOn(QWidget* owner, const char* name) {
    if (TBackgroundRequest* helper = Find(owner, name)) helper->Stop();
}

bool TBackgroundRequest::eventFilter(QObject* watched, QEvent* event) {
    // Closing the dialog, or showing another page in the page's place, ends what it asked for; a window
    // the desktop minimises keeps its request.
    if (watched == owner_ && event->type() == QEvent::Hide && !event->spontaneous()) Stop();
    return QObject::eventFilter(watched, event);
}

bool TBackgroundRequest::Start(QPushButton* button, TWork work) {
    if (job_) return false;
    auto job = std::make_shared<TJob>();
    job->Owner = this;
    const bool started = ProcessWorkers().Start([job, work = std::move(work)] {
        TDelivery deliver;
        try {
            deliver = work([job] { return job->Cancelled.load() || ProcessWorkers().Terminated(); });
        } catch (const std::exception& e) {
            deliver = [message = std::string(e.what())] {
                CurrentPrompt().MessageDlg(message, TMsgDlgType::mtError, mbOK);
            };
        } catch (...) {
            deliver = nullptr;
        }
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || job->Cancelled) return;
        // A plain queued call, not a batch of the worker group: the delivery may show a message box,
        // and nothing else is to wait inside that box's loop.
        QMetaObject::invokeMethod(
            app,
            [job, deliver = std::move(deliver)] {
                if (job->Cancelled) return;
                job->Owner->Finish();
                if (!deliver) return;
                try {
                    deliver();
                } catch (const std::exception& e) {
                    CurrentPrompt().MessageDlg(e.what(), TMsgDlgType::mtError, mbOK);
                }
            },
            Qt::QueuedConnection);
    });
    if (!started) return false;
    job_ = std::move(job);
    button_ = button;
    if (button) {
        caption_ = button->text();
        button->setText(kStopCaption);
        // A request runs until its button ends it, whatever else changes meanwhile.
        button->setEnabled(true);
    }
    cursorOn_ = owner_ ? owner_->window() : nullptr;
    if (cursorOn_) cursorOn_->setCursor(Qt::BusyCursor);
    return true;
}

void TBackgroundRequest::Stop() {
    if (!job_) return;
    job_->Cancelled = true;
    Finish();
}

void TBackgroundRequest::Finish() {
    if (!job_) return;
    // The job ends here for the window: a later delivery of it finds Cancelled set and is dropped.
    job_->Cancelled = true;
    job_.reset();
    if (button_) button_->setText(caption_);
    button_.clear();
    if (cursorOn_) cursorOn_->unsetCursor();
    cursorOn_.clear();
    if (OnIdle) OnIdle();
}

}  // namespace nv
