#pragma once
// The progress window of report generation ("Operation in progress"): the report number, the rows of
// the report being written, the reports in total, and "Cancel". While a report runs it stays: its
// close box and Esc do nothing, and only "Cancel" (answered Yes) stops the run.
#include <QDialog>

#include "analyzer/report_generator.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace nv::tessaly {

class TProgressForm : public QDialog, public TReportProgress {
    Q_OBJECT
public:
    explicit TProgressForm(QWidget* parent = nullptr);

    void Show() override;
    void Hide() override;
    void ProcessMessages() override;
    void Changed() override;
    void SetBusy(bool busy) override;
    // "Cancel": asks "Terminate operation?" and sets the cancelled flag on Yes.
    void AskCancel();

    QLabel* Label1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;  // rows of the report
    QProgressBar* ProgressBar2 = nullptr;  // reports; with one report, its rows
    QPushButton* CancelButton = nullptr;

public Q_SLOTS:
    // Esc: the window is not dismissed.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool busy_ = false;
};

}  // namespace nv::tessaly
