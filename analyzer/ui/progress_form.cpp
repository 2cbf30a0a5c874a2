#include "analyzer/ui/progress_form.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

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
    auto* cancel = new QPushButton("Cancel", this);
    layout->addWidget(cancel, 0, Qt::AlignHCenter);
    connect(cancel, &QPushButton::clicked, this, [this] { Cancelled = true; });
    resize(360, 150);
}

void TProgressForm::Show() {
    TReportProgress::Show();
    Changed();
    show();
    ProcessMessages();
}

void TProgressForm::Hide() { hide(); }

void TProgressForm::ProcessMessages() { QCoreApplication::processEvents(); }

void TProgressForm::Changed() {
    Label1->setText(QString::fromStdString(Label));
    ProgressBar1->setRange(0, std::max(ItemCount, 1));
    ProgressBar1->setValue(std::min(ItemPosition, std::max(ItemCount, 1)));
    ProgressBar2->setRange(0, std::max(ReportCount, 1));
    ProgressBar2->setValue(std::min(std::max(ReportNumber - 1, 0), std::max(ReportCount, 1)));
}

}  // namespace nv::tessaly
