#include "analyzer/ui/progress_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/base/prompt.h"
#include "platform/stop_signal.h"

namespace nv::tessaly {

TProgressForm::TProgressForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Operation in progress");
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar2 = new QProgressBar(this);
    layout->addWidget(Label1);
    layout->addWidget(ProgressBar1);
    layout->addWidget(new QLabel("Total", this));
    layout->addWidget(ProgressBar2);
    CancelButton = new QPushButton("Cancel", this);
    // The window's own keys must not press it: Return or Esc would otherwise end a run unasked.
    CancelButton->setAutoDefault(false);
    layout->addWidget(CancelButton, 0, Qt::AlignHCenter);
    connect(CancelButton, &QPushButton::clicked, this, [this] { AskCancel(); });
    resize(360, 150);
}

void TProgressForm::AskCancel() {
    // The question is asked with the normal cursor, whatever the report has set.
    if (busy_) QApplication::setOverrideCursor(Qt::ArrowCursor);
    const bool yes = CurrentPrompt().MessageDlg("Terminate operation?", TMsgDlgType::mtConfirmation, mbYes | mbNo) == mrYes;
    if (busy_) QApplication::restoreOverrideCursor();
    if (yes) Cancelled = true;
}

void TProgressForm::Show() {
    TReportProgress::Show();
    Changed();
    show();
    ProcessMessages();
}

void TProgressForm::Hide() { hide(); }

void TProgressForm::reject() {}

void TProgressForm::closeEvent(QCloseEvent* event) {
    // Closing would leave the run without its "Cancel"; the generator hides the window when it ends.
    event->ignore();
}

void TProgressForm::ProcessMessages() {
    QCoreApplication::processEvents();
    // A stop (SIGTERM, SIGINT) ends the run at this step, unasked: the program is ending.
    if (StopRequested()) Cancelled = true;
}

void TProgressForm::SetBusy(bool busy) {
    if (busy == busy_) return;
    busy_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TProgressForm::Changed() {
    Label1->setText(QString::fromStdString(Label));
    const int items = std::max(ItemCount, 1);
    ProgressBar1->setRange(0, items);
    ProgressBar1->setValue(std::min(ItemPosition, items));
    if (ReportCount == 1) {
        // A single report: the total is that report's rows.
        ProgressBar2->setRange(0, items);
        ProgressBar2->setValue(std::min(ItemPosition, items));
    } else {
        ProgressBar2->setRange(0, std::max(ReportCount, 1));
        ProgressBar2->setValue(std::min(std::max(ReportNumber - 1, 0), std::max(ReportCount, 1)));
    }
}

}  // namespace nv::tessaly
