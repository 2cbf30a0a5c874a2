/*
 * Shows a chart's logged and displayed ranges and turns the edited fields back into bounds. A
 * moment is a double whose whole part is the day and whose fraction is the time of day; Fill
 * splits it into a date field and an "HH:NN" field, and Bounds adds the two together again. Time
 * texts pass through FixTimeField both when editing ends and when the bounds are read.
 */
#include "analyzer/ui/zoom_form.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <cmath>
#include <limits>

#include "core/base/datetime.h"
#include "widgets/widget_helpers.h"

namespace nv::tessaly {

namespace {

// The dialog's text of a moment: the date and the time with a colon whatever the time separator.
std::string MomentText(double v) { return FormatDateTime("ddddd", v) + " " + FormatDateTime("hh", v) + ":" + FormatDateTime("nn", v); }

QDate ToQDate(double v) {
    int y = 0, m = 0, d = 0;
    DecodeDate(v, y, m, d);
    return QDate(y, m, d);
}

// An invalid date counts as day 0, which leaves only the time of day in the sum.
double FromQDate(const QDate& d) { return d.isValid() ? EncodeDate(d.year(), d.month(), d.day()) : 0; }

// Reads fixed positions, so it expects the "HH:NN" that FixTimeField returns: "18:30" gives (18 *
// 60 + 30) / 1440 = 0.7708.
double TimeOf(const std::string& text) {
    const int h = std::atoi(text.substr(0, 2).c_str());
    const int n = text.size() >= 5 ? std::atoi(text.substr(3, 2).c_str()) : 0;
    return (h * 60 + n) / 1440.0;
}

QString TimeText(double v) {
    // Rounds to the nearest minute because a fraction such as 18:30 is not exact in a double, and
    // cutting it off could show 18:29. Seconds are not kept.
    const int minutes = static_cast<int>(std::lround((v - std::floor(v)) * 1440)) % 1440;
    return QString::asprintf("%02d:%02d", minutes / 60, minutes % 60);
}

}  // namespace

// "27:75" becomes "23:59", and an empty text "00:00". Clamping also keeps the result at five
// characters, which fits the buffer.
std::string FixTimeField(const std::string& text) {
    int h = std::atoi(text.substr(0, std::min<size_t>(2, text.size())).c_str());
    int n = text.size() >= 4 ? std::atoi(text.substr(3, 2).c_str()) : 0;
    h = std::clamp(h, 0, 23);
    n = std::clamp(n, 0, 59);
    char out[8];
    std::snprintf(out, sizeof out, "%02d:%02d", h, n);
    return out;
}

TZoomForm::TZoomForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Chart bounds");
    auto* form = new QFormLayout(this);
    LoggedRange = new QLabel(this);
    ValueRange = new QLabel(this);
    FromDate = new QDateEdit(this);
    TillDate = new QDateEdit(this);
    // The dates as the rest of the program writes them.
    for (QDateEdit* d : {FromDate, TillDate}) d->setDisplayFormat(ShortDateFieldFormat());
    FromTime = new QLineEdit(this);
    TillTime = new QLineEdit(this);
    MinValue = new QSpinBox(this);
    MaxValue = new QSpinBox(this);
    for (QLineEdit* e : {FromTime, TillTime}) {
        // The mask admits digits only but still lets "99:99" through, hence the correction when
        // editing ends.
        e->setInputMask("99:99");
        connect(e, &QLineEdit::editingFinished, e, [e] { e->setText(QString::fromStdString(FixTimeField(e->text().toStdString()))); });
    }
    // A spin box starts with the range 0 to 99 and would clip the values that Fill sets.
    for (QSpinBox* s : {MinValue, MaxValue}) s->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    form->addRow("Logged", LoggedRange);
    form->addRow("From", FromDate);
    form->addRow("", FromTime);
    form->addRow("Till", TillDate);
    form->addRow("", TillTime);
    form->addRow("Reply values", ValueRange);
    form->addRow("Min", MinValue);
    form->addRow("Max", MaxValue);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    buttons->button(QDialogButtonBox::Ok)->setText("Ok");
    buttons->button(QDialogButtonBox::Help)->setText("&Help");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

void TZoomForm::Fill(const TChartData& data, const TChartGeometry& shown) {
    double xMin = 0, xMax = 0;
    int64_t lo = 0, hi = 0;
    if (!data.Bars.empty()) {
        // Starting from the first bar rather than from 0 keeps 0 out of the range: values 5 and 9
        // give "5 - 9". Without bars both ranges stay at zero.
        xMin = xMax = data.Bars.front().X;
        lo = hi = data.Bars.front().Value;
        for (const auto& b : data.Bars) {
            xMin = std::min(xMin, b.X);
            xMax = std::max(xMax, b.X);
            lo = std::min(lo, b.Value);
            hi = std::max(hi, b.Value);
        }
    }
    LoggedRange->setText(QString::fromStdString(MomentText(xMin) + " - " + MomentText(xMax)));
    ValueRange->setText(QString("%1 - %2").arg(lo).arg(hi));
    // The editable fields start from what the chart displays now, not from the logged range
    // computed above.
    FromDate->setDate(ToQDate(shown.XMin));
    TillDate->setDate(ToQDate(shown.XMax));
    FromTime->setText(TimeText(shown.XMin));
    TillTime->setText(TimeText(shown.XMax));
    MinValue->setValue(static_cast<int>(shown.YMin));
    MaxValue->setValue(static_cast<int>(shown.YMax));
}

TChartBounds TZoomForm::Bounds() const {
    TChartBounds b;
    b.Set = true;
    // The text is corrected again here, so the result does not depend on the field having finished
    // editing.
    b.XMin = FromQDate(FromDate->date()) + TimeOf(FixTimeField(FromTime->text().toStdString()));
    b.XMax = FromQDate(TillDate->date()) + TimeOf(FixTimeField(TillTime->text().toStdString()));
    b.YMin = MinValue->value();
    b.YMax = MaxValue->value();
    return b;
}

}  // namespace nv::tessaly
