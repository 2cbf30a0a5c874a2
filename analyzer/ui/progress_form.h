#pragma once
// The progress window of report generation ("Operation in progress"): the report number, the rows of
// the report being written, the reports in total, and "Cancel".
#include <QDialog>

#include "analyzer/report_generator.h"

class QLabel;
class QProgressBar;

namespace nv::tessaly {

class TProgressForm : public QDialog, public TReportProgress {
    Q_OBJECT
public:
    explicit TProgressForm(QWidget* parent = nullptr);

    void Show() override;
    void Hide() override;
    void ProcessMessages() override;
    void Changed() override;

    QLabel* Label1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;  // rows of the report
    QProgressBar* ProgressBar2 = nullptr;  // reports
};

}  // namespace nv::tessaly
