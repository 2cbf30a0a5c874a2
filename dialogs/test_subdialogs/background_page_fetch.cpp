#include "dialogs/test_subdialogs/background_page_fetch.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QWidget>
#include <atomic>
#include <exception>
#include <string>

#include "core/base/prompt.h"
#include "engine/cycle/synchronize.h"
#include "engine/net/http_transfer.h"

namespace nv {

// What the worker and the main thread share: the cancel, and the owner while the fetch is its current
// one. Cancelled is set in the main thread only (by Cancel or the owner's end), so a delivery that finds
// it unset also finds its owner alive.
struct TBackgroundPageFetch::TJob {
    std::atomic<bool> Cancelled{false};
    TBackgroundPageFetch* Owner = nullptr;
};

TBackgroundPageFetch::TBackgroundPageFetch(QWidget* window) : window_(window) {}

TBackgroundPageFetch::~TBackgroundPageFetch() {
    // The dialog is going: its widgets are not touched any more, the fetch is only told to end.
    if (job_) job_->Cancelled = true;
}

bool TBackgroundPageFetch::Start(QPushButton* button, TWork work) {
    if (job_) return false;
    auto job = std::make_shared<TJob>();
    job->Owner = this;
    const bool started = ProcessWorkers().Start([job, work = std::move(work)] {
        TDelivery deliver;
        try {
            // Every transfer and link walk of the work looks at the cancel (and at the program's stop).
            const THttpSessionScope scope([job] { return job->Cancelled.load() || ProcessWorkers().Terminated(); });
            deliver = work();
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
        button->setText("Cancel");
        // A fetch runs until its button ends it, whatever else changes meanwhile.
        button->setEnabled(true);
    }
    if (window_) window_->setCursor(Qt::BusyCursor);
    return true;
}

void TBackgroundPageFetch::Cancel() {
    if (!job_) return;
    job_->Cancelled = true;
    Finish();
}

void TBackgroundPageFetch::Finish() {
    if (!job_) return;
    // The job ends here for the window: a later delivery of it finds Cancelled set and is dropped.
    job_->Cancelled = true;
    job_.reset();
    if (button_) button_->setText(caption_);
    button_.clear();
    if (window_) window_->unsetCursor();
    if (OnIdle) OnIdle();
}

}  // namespace nv
