#pragma once
// The options dialog of the log-analysis program: the Interface page (list and pane colours, the chart
// pane's grid, pane visibility, fixed date and time formats), the Chart page (the chart window's colours
// with a preview) and the Reports page (report colours on a preview, folders). "Ok" stores the controls
// into the settings and writes tessaly.ini.
#include <QDialog>

#include <array>
#include <functional>

#include "analyzer/analyzer_settings.h"

class QCheckBox;
class QKeyEvent;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace nv::tessaly {

// A button showing a colour; a click asks for another through the colour dialog.
class TColorButton : public QWidget {
    Q_OBJECT
public:
    TColorButton(const QString& caption, QWidget* parent);
    TColor Value() const { return value_; }
    void SetValue(TColor value);
    std::function<void()> OnChange;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TColor value_ = 0;
};

// The images folder as stored: without double quotes, ending in "/" when not empty.
std::string NormalizeImagesFolder(std::string text);
// The default destination folder as stored: without double quotes, absolute when not empty.
std::string NormalizeReportFolder(std::string text);

class TOptionsForm : public QDialog {
    Q_OBJECT
public:
    explicit TOptionsForm(QWidget* parent = nullptr);
    ~TOptionsForm() override;

    void FillFromSettings();
    // The "Ok" button: stores every control and writes tessaly.ini.
    void StoreSettings();
    void ShowPage(int page);

    QTabWidget* Pages = nullptr;
    // Interface page
    TColorButton* WindowColor = nullptr;
    TColorButton* TextColor = nullptr;
    TColorButton* GoodLineColor = nullptr;
    TColorButton* BadLineColor = nullptr;
    QSpinBox* YGrids = nullptr;
    QSpinBox* XGrids = nullptr;
    QCheckBox* ShowGrids = nullptr;
    QCheckBox* ShowToolBar = nullptr;
    QCheckBox* ShowLogPane = nullptr;
    QCheckBox* ShowChart = nullptr;
    QCheckBox* UseFixedFormats = nullptr;
    QComboBox* DateFormat = nullptr;
    QComboBox* TimeFormat = nullptr;
    // Chart page: background, grid, good, bad, text, other, unknown, title
    std::array<TColorButton*, 8> ChartColors{};
    QLabel* ChartPreview = nullptr;
    // Reports page
    QWidget* ReportPreview = nullptr;
    std::array<QLabel*, kReportColorCount> ReportLabels{};
    std::array<TReportColor, kReportColorCount> ReportColors{};
    QLineEdit* DefRepFolder = nullptr;
    QLineEdit* RepImagesFolder = nullptr;
    QCheckBox* UseMacros = nullptr;
    QPushButton* HelpButton = nullptr;  // also F1: the topic of the page shown

    void DrawChartPreview();
    void DrawReportPreview();
    // A click on a preview label (index 0: the panel): text or background colour of that index.
    void ChooseReportColor(int index, bool background);

    // Asks for a colour (tests replace it).
    static std::function<bool(TColor&)> AskColor;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// Creates the dialog on a page (0 Interface, 1 Chart, 2 Reports; -1 the page of the last time), shows it
// modally; true when closed with "Ok".
bool ShowOptions(int page, QWidget* parent = nullptr);

}  // namespace nv::tessaly
