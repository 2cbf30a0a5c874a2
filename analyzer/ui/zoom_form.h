#pragma once
// "Chart bounds": the logged and displayed ranges of a chart and the value ranges; "Ok" sets the
// displayed ones.
#include <QDialog>

#include "analyzer/chart_data.h"

class QLabel;
class QLineEdit;
class QSpinBox;
class QDateEdit;

namespace nv::tessaly {

// A time field as the dialog keeps it: "HH:NN" with hours above 23 made 23 and minutes from 60 made 59.
std::string FixTimeField(const std::string& text);

class TZoomForm : public QDialog {
    Q_OBJECT
public:
    explicit TZoomForm(QWidget* parent = nullptr);
    // Shows the ranges of the data and the ones displayed now.
    void Fill(const TChartData& data, const TChartGeometry& shown);
    // The entered ranges.
    TChartBounds Bounds() const;

    QLabel* LoggedRange = nullptr;
    QLabel* ValueRange = nullptr;
    QDateEdit* FromDate = nullptr;
    QDateEdit* TillDate = nullptr;
    QLineEdit* FromTime = nullptr;
    QLineEdit* TillTime = nullptr;
    QSpinBox* MinValue = nullptr;
    QSpinBox* MaxValue = nullptr;
};

}  // namespace nv::tessaly
