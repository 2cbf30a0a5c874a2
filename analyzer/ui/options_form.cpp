/*
 * Edits the analyzer's settings in a dialog of three pages, with previews of the chart and report
 * colours. The constructor builds the pages and calls FillFromSettings; from then on the controls,
 * and ReportColors for the report page, hold a working copy. Ok writes that copy back through
 * StoreSettings, while Cancel drops it. Colour changes go through the replaceable AskColor and
 * redraw the preview they affect. The destructor keeps the page, the position and the custom
 * colours after Ok and Cancel alike, the first two for this run and the colours in the program's
 * ini file.
 */
#include "analyzer/ui/options_form.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <filesystem>

#include "analyzer/chart_data.h"
#include "analyzer/script_log.h"
#include "analyzer/ui/colors.h"
#include "core/base/datetime.h"
#include "core/base/ini_file.h"
#include "core/settings/program_ini.h"
#include "core/base/product_basics.h"
#include "core/base/prompt.h"
#include "core/settings/settings_helpers.h"
#include "widgets/window_placement.h"
#include "widgets/text_fields.h"

namespace nv::tessaly {

namespace {

constexpr char kCustomColorsSection[] = "HTML Colors";
// Indexed by the page number, so the order must follow the addTab calls: Interface, Chart,
// Reports.
const char* const kHelpTopics[] = {"::/HTML/ql/index.htm#opt_interface", "::/HTML/ql/index.htm#opt_chart",
                                   "::/HTML/ql/index.htm#opt_rep"};

// The options dialog's place and page of the last time in this run.
int lastPage = 0;
QPoint lastPosition;

// Ties a colour button to its settings field through a pointer to member, so filling, storing and
// previewing can each be one loop instead of a list of assignments.
struct TChartColorKey {
    const char* Caption;
    TColor TAnalyzerSettings::*Field;
};
// Entry i belongs to ChartColors[i], and the loops are bounded by the size of ChartColors, so a
// colour added here needs a place there too. The order is also the order of the rows on the Chart
// page.
const TChartColorKey kChartColorKeys[] = {
    {"Background", &TAnalyzerSettings::GrBgColor},        {"Grid", &TAnalyzerSettings::GrGridColor},
    {"\"Good\" tests", &TAnalyzerSettings::GrAliveColor}, {"\"Bad\" tests", &TAnalyzerSettings::GrDeadColor},
    {"Text", &TAnalyzerSettings::GrTextColor},            {"Other", &TAnalyzerSettings::GrOtherTestsColor},
    {"\"Unknown\" tests", &TAnalyzerSettings::GrUnknownColor}, {"Title", &TAnalyzerSettings::GrTitleColor},
};

// The labels of the report preview with their colour index; index 2 is the table's header cells.
const struct {
    const char* Text;
    // Position in ReportColors. Index 0 has no label because it is the panel behind the labels.
    int Index;
    int Row, Column;
} kPreviewLabels[] = {
    {"Report title", 1, 0, 0}, {"Test", 2, 1, 0},       {"Average", 2, 1, 1}, {"gateway", 3, 2, 0},
    {"15 ms", 4, 2, 1},        {"web server", 5, 3, 0}, {"120 ms", 6, 3, 1},
};

// Removes every double quote, not just a surrounding pair.
std::string WithoutQuotes(std::string text) {
    std::erase(text, '"');
    return text;
}

}  // namespace

// Kept in a replaceable function object, so the colour question can be answered without the
// dialog. Implementations return false for a cancelled choice and leave the value alone, because
// callers then skip both the change and the redraw.
std::function<bool(TColor&)> TOptionsForm::AskColor = [](TColor& value) {
    const QColor c = QColorDialog::getColor(ToQColor(value), nullptr, "Color", QColorDialog::DontUseNativeDialog);
    if (!c.isValid()) return false;
    value = FromQColor(c);
    return true;
};

// Ends the folder with exactly the slash it needs: "img" becomes "img/", "img/" stays as it is,
// and an empty text stays empty rather than turning into the root folder. A relative folder stays
// relative, unlike in NormalizeReportFolder.
std::string NormalizeImagesFolder(std::string text) {
    text = WithoutQuotes(std::move(text));
    // A leading "/" makes the folder absolute here, so it is kept.
    if (!text.empty() && text.back() != '/') text += '/';
    return text;
}

// Makes the folder absolute against the current directory and resolves dots by text alone: with
// /srv as the current directory, "logs/../out" becomes /srv/out. The folder need not exist. An
// empty text stays empty, and if no absolute path can be formed the text comes back with only its
// quotes removed.
std::string NormalizeReportFolder(std::string text) {
    text = WithoutQuotes(std::move(text));
    if (text.empty()) return text;
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(text, ec);
    return ec ? text : absolute.lexically_normal().string();
}

TColorButton::TColorButton(const QString& caption, QWidget* parent) : QWidget(parent) {
    setObjectName(caption);
    setToolTip(caption);
    setMinimumWidth(60);
    setFixedHeight(22);
    setCursor(Qt::PointingHandCursor);
}

// Does not call OnChange; only a colour picked by the user does. FillFromSettings can thus set all
// the buttons and draw the preview once at the end.
void TColorButton::SetValue(TColor value) {
    value_ = value;
    update();
}

// The question works on a copy, so a cancelled dialog changes nothing. SetValue comes before
// OnChange because the handler reads the new colour back through Value().
void TColorButton::mousePressEvent(QMouseEvent*) {
    TColor v = value_;
    if (TOptionsForm::AskColor(v)) {
        SetValue(v);
        if (OnChange) OnChange();
    }
}

void TColorButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect().adjusted(1, 1, -1, -1), ToQColor(value_));
    p.setPen(Qt::black);
    // A one-pixel pen draws one pixel beyond the rectangle's width and height, hence the -1: a 60
    // by 22 button passes 59 by 21. Without it the right and bottom edges would fall outside the
    // widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

TOptionsForm::TOptionsForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Options");
    auto* layout = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    layout->addWidget(Pages);

    // Interface
    auto* ui = new QWidget;
    auto* uiForm = new QFormLayout(ui);
    WindowColor = new TColorButton("Background", ui);
    TextColor = new TColorButton("Text", ui);
    GoodLineColor = new TColorButton("\"Good\" tests", ui);
    BadLineColor = new TColorButton("\"Bad\" tests", ui);
    // The row titles come from the tool tips, which the button's constructor sets to the caption.
    for (TColorButton* b : {WindowColor, TextColor, GoodLineColor, BadLineColor}) uiForm->addRow(b->toolTip(), b);
    YGrids = new QSpinBox(ui);
    XGrids = new QSpinBox(ui);
    YGrids->setRange(0, 512);
    XGrids->setRange(0, 512);
    uiForm->addRow("Horizontal lines", YGrids);
    uiForm->addRow("Vertical lines", XGrids);
    ShowGrids = new QCheckBox("Show grid lines in Quillet window", ui);
    ShowToolBar = new QCheckBox("Show Toolbar", ui);
    ShowLogPane = new QCheckBox("Show Log pane", ui);
    ShowChart = new QCheckBox("Show Chart", ui);
    for (QCheckBox* c : {ShowGrids, ShowToolBar, ShowLogPane, ShowChart}) uiForm->addRow(c);
    // The doubled ampersand shows as one; a single one would be taken as the mark of a shortcut
    // key.
    UseFixedFormats = new QCheckBox("Use fixed date&&time formats:", ui);
    DateFormat = new QComboBox(ui);
    TimeFormat = new QComboBox(ui);
    SetEditableAnyLength(DateFormat);
    SetEditableAnyLength(TimeFormat);
    DateFormat->addItems({"M/d/yyyy", "M/d/yy", "MM/dd/yy", "MM/dd/yyyy", "yy/MM/dd", "yyyy-MM-dd"});
    TimeFormat->addItems({"h:mm:ss AMPM", "hh:mm:ss AMPM", "H:mm:ss", "HH:mm:ss"});
    uiForm->addRow(UseFixedFormats);
    uiForm->addRow("Date", DateFormat);
    uiForm->addRow("Time", TimeFormat);
    connect(UseFixedFormats, &QCheckBox::toggled, this, [this](bool on) {
        DateFormat->setEnabled(on);
        TimeFormat->setEnabled(on);
    });
    Pages->addTab(ui, "Interface");

    // Chart
    auto* chart = new QWidget;
    auto* chartGrid = new QGridLayout(chart);
    for (size_t i = 0; i < ChartColors.size(); ++i) {
        ChartColors[i] = new TColorButton(kChartColorKeys[i].Caption, chart);
        ChartColors[i]->OnChange = [this] { DrawChartPreview(); };
        chartGrid->addWidget(new QLabel(kChartColorKeys[i].Caption, chart), static_cast<int>(i), 0);
        chartGrid->addWidget(ChartColors[i], static_cast<int>(i), 1);
    }
    ChartPreview = new QLabel(chart);
    ChartPreview->setObjectName("ChartPreview");
    ChartPreview->setFixedSize(220, 180);
    chartGrid->addWidget(ChartPreview, 0, 2, static_cast<int>(ChartColors.size()), 1);
    Pages->addTab(chart, "Chart");

    // Reports
    auto* rep = new QWidget;
    auto* repLayout = new QVBoxLayout(rep);
    ReportPreview = new QWidget(rep);
    ReportPreview->setObjectName("ReportPreview");
    ReportPreview->setAutoFillBackground(true);
    ReportPreview->setMinimumSize(260, 110);
    // The panel and its labels are plain widgets without click handling of their own, so
    // eventFilter receives their mouse presses and opens the colour question.
    ReportPreview->installEventFilter(this);
    auto* previewGrid = new QGridLayout(ReportPreview);
    for (size_t i = 0; i < std::size(kPreviewLabels); ++i) {
        auto* label = new QLabel(kPreviewLabels[i].Text, ReportPreview);
        label->setAutoFillBackground(true);
        // The property is the only link from a label to its colours: DrawReportPreview and
        // eventFilter both read it.
        label->setProperty("colorIndex", kPreviewLabels[i].Index);
        label->installEventFilter(this);
        previewGrid->addWidget(label, kPreviewLabels[i].Row, kPreviewLabels[i].Column, 1, kPreviewLabels[i].Row == 0 ? 2 : 1);
    }
    repLayout->addWidget(ReportPreview);
    auto* repForm = new QFormLayout;
    DefRepFolder = AnyLength(new QLineEdit(rep));
    RepImagesFolder = AnyLength(new QLineEdit(rep));
    UseMacros = new QCheckBox("Use macros", rep);
    repForm->addRow("Default destination folder", DefRepFolder);
    repForm->addRow("Folder for images && det. logs", RepImagesFolder);
    repForm->addRow(UseMacros);
    repLayout->addLayout(repForm);
    Pages->addTab(rep, "Reports");

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    buttons->button(QDialogButtonBox::Ok)->setText("Ok");
    buttons->button(QDialogButtonBox::Help)->setText("Help");
    layout->addWidget(buttons);
    // The settings are stored before the dialog closes, so a caller that sees Accepted finds the
    // new values in AnalyzerSettings().
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        StoreSettings();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    HelpButton = buttons->button(QDialogButtonBox::Help);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] {
        const int page = Pages->currentIndex();
        const std::string error = ShowHelpTopic(HelpFile() + (page >= 0 && page < 3 ? kHelpTopics[page] : "::/HTML/ql/index.htm#Opttions"));
        if (!error.empty()) CurrentPrompt().MessageDlg(error, TMsgDlgType::mtError, mbOK);
    });

    // lastPosition starts as the null point, which stands for no earlier dialog in this run;
    // nullopt is passed then.
    PlaceKeptForRun(this, lastPosition.x() != 0 && lastPosition.y() != 0 ? std::optional<QPoint>(lastPosition) : std::nullopt);
    Pages->setCurrentIndex(lastPage);
    // The colour dialog's custom colours of the last time.
    try {
        const TIniFile ini = ReadProgramIni(AnalyzerIniPath());
        // Slot 0 is read from ColorA, slot 1 from ColorB and so on, as hexadecimal text. An entry
        // that does not parse leaves its slot as it was, and the mask keeps the low 24 bits, so
        // 1FF00FF is taken as FF00FF.
        for (int i = 0; i < QColorDialog::customCount(); ++i) {
            bool ok = false;
            const uint v = QString::fromStdString(ini.ReadString(kCustomColorsSection, "Color" + std::string(1, static_cast<char>('A' + i)), ""))
                               .toUInt(&ok, 16);
            if (ok) QColorDialog::setCustomColor(i, ToQColor(static_cast<TColor>(v & 0xFFFFFF)));
        }
    } catch (const std::exception&) {
        // An unreadable file leaves the dialog's own custom colours.
    }
    FillFromSettings();
}

TOptionsForm::~TOptionsForm() {
    lastPage = Pages->currentIndex();
    lastPosition = pos();
    // An exception leaving a destructor would end the program, so a failure to read or write the
    // file is only logged. The colours are then lost but the page and position, stored before, are
    // kept.
    try {
        TIniFile ini = ReadProgramIni(AnalyzerIniPath());
        // Writes the same keys the constructor reads, as six upper-case digits padded with zeros:
        // a value of 255 becomes 0000FF.
        for (int i = 0; i < QColorDialog::customCount(); ++i)
            ini.WriteString(kCustomColorsSection, "Color" + std::string(1, static_cast<char>('A' + i)),
                            QString("%1").arg(static_cast<uint>(FromQColor(QColorDialog::customColor(i))), 6, 16, QChar('0')).toUpper().toStdString());
        ini.UpdateFile();
    } catch (const std::exception& e) {
        WriteScriptLog(e.what());
    }
}

void TOptionsForm::ShowPage(int page) {
    // A page out of range, such as -1, leaves the page the constructor took from lastPage.
    if (page >= 0 && page < Pages->count()) Pages->setCurrentIndex(page);
}

void TOptionsForm::FillFromSettings() {
    const TAnalyzerSettings& s = AnalyzerSettings();
    WindowColor->SetValue(s.WindowColor);
    TextColor->SetValue(s.TextColor);
    GoodLineColor->SetValue(s.GoodLineColor);
    BadLineColor->SetValue(s.BadLineColor);
    YGrids->setValue(s.GrWinYGrids);
    XGrids->setValue(s.GrWinXGrids);
    ShowGrids->setChecked(s.ShowLogAnGrids != 0);
    ShowToolBar->setChecked(s.ShowToolBar);
    ShowLogPane->setChecked(s.ShowLogPane);
    ShowChart->setChecked(s.ShowChart);
    UseFixedFormats->setChecked(s.UseFixedFormats);
    DateFormat->setCurrentText(QString::fromStdString(s.FixedDateFormat));
    TimeFormat->setCurrentText(QString::fromStdString(s.FixedTimeFormat));
    // toggled is emitted only when the check state changes. A box that is unchecked and stays so
    // would leave both lists enabled, so their state is set here as well.
    DateFormat->setEnabled(s.UseFixedFormats);
    TimeFormat->setEnabled(s.UseFixedFormats);
    for (size_t i = 0; i < ChartColors.size(); ++i) ChartColors[i]->SetValue(s.*kChartColorKeys[i].Field);
    ReportColors = s.RepColors;
    DefRepFolder->setText(QString::fromStdString(s.DefRepFolder));
    RepImagesFolder->setText(QString::fromStdString(s.RepImagesFolder));
    UseMacros->setChecked(s.RepFolderUseMacros);
    // The previews come last because they draw from the buttons and ReportColors filled above.
    DrawChartPreview();
    DrawReportPreview();
}

void TOptionsForm::StoreSettings() {
    TAnalyzerSettings& s = AnalyzerSettings();
    s.WindowColor = WindowColor->Value();
    s.TextColor = TextColor->Value();
    s.GoodLineColor = GoodLineColor->Value();
    s.BadLineColor = BadLineColor->Value();
    s.GrWinYGrids = YGrids->value();
    s.GrWinXGrids = XGrids->value();
    s.ShowLogAnGrids = ShowGrids->isChecked() ? 1 : 0;
    s.ShowToolBar = ShowToolBar->isChecked();
    s.ShowLogPane = ShowLogPane->isChecked();
    s.ShowChart = ShowChart->isChecked();
    for (size_t i = 0; i < ChartColors.size(); ++i) s.*kChartColorKeys[i].Field = ChartColors[i]->Value();
    s.RepColors = ReportColors;
    s.DefRepFolder = NormalizeReportFolder(DefRepFolder->text().toStdString());
    s.RepImagesFolder = NormalizeImagesFolder(RepImagesFolder->text().toStdString());
    s.RepFolderUseMacros = UseMacros->isChecked();
    const std::string date = DateFormat->currentText().toStdString();
    const std::string time = TimeFormat->currentText().toStdString();
    s.UseFixedFormats = UseFixedFormats->isChecked();
    s.FixedDateFormat = date;
    s.FixedTimeFormat = time;
    s.DateSeparator = static_cast<unsigned char>(FormatSeparatorChar(date));
    s.TimeSeparator = static_cast<unsigned char>(FormatSeparatorChar(time));
    // The notice compares the chosen formats with those in FormatSettings(): with H:mm:ss there,
    // choosing HH:mm:ss brings it up, while pressing Ok on unchanged formats stays silent.
    const auto current = FormatSettings();
    if (s.UseFixedFormats && (date != current->ShortDateFormat || time != current->LongTimeFormat))
        CurrentPrompt().MessageDlg("In order to apply changes to the Date && Time formats, Quillet must be restarted",
                                   TMsgDlgType::mtInformation, mbOK);
    // The settings in memory are already changed at this point, so a failed save is logged and the
    // new values still hold for this run.
    try {
        SaveAnalyzerSettings();
    } catch (const std::exception& e) {
        WriteScriptLog(e.what());
    }
}

void TOptionsForm::DrawChartPreview() {
    // A copy of the settings takes the buttons' colours, so the preview shows choices not yet
    // confirmed and the real settings stay untouched until Ok.
    TAnalyzerSettings colors = AnalyzerSettings();
    for (size_t i = 0; i < ChartColors.size(); ++i) colors.*kChartColorKeys[i].Field = ChartColors[i]->Value();
    TChartData data;
    data.Title = "Preview";
    const char classes[] = {'G', 'G', 'B', 'U', 'G', '0'};
    // Six bars at 1 to 6 get random values from 0 to 14, as bounded() excludes its limit, so the
    // bars differ at each redraw. The mixed classes let several of the bar colours show at once.
    for (int i = 0; i < 6; ++i)
        data.Bars.push_back({static_cast<double>(i + 1), QRandomGenerator::global()->bounded(15), classes[i]});
    QImage image(ChartPreview->size(), QImage::Format_RGB32);
    DrawChart(image, data, colors, false);
    ChartPreview->setPixmap(QPixmap::fromImage(image));
}

void TOptionsForm::DrawReportPreview() {
    QPalette panel = ReportPreview->palette();
    // Only the background of entry 0 is used, since the panel has no text. The palette colours are
    // visible because the panel and the labels fill their own backgrounds.
    panel.setColor(QPalette::Window, ToQColor(ReportColors[0].Background));
    ReportPreview->setPalette(panel);
    for (QLabel* label : ReportPreview->findChildren<QLabel*>()) {
        const auto& c = ReportColors[static_cast<size_t>(label->property("colorIndex").toInt())];
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, ToQColor(c.Foreground));
        p.setColor(QPalette::Window, ToQColor(c.Background));
        label->setPalette(p);
    }
}

void TOptionsForm::ChooseReportColor(int index, bool background) {
    auto& pair = ReportColors[static_cast<size_t>(index)];
    TColor value = background ? pair.Background : pair.Foreground;
    if (!AskColor(value)) return;
    (background ? pair.Background : pair.Foreground) = value;
    DrawReportPreview();
}

void TOptionsForm::keyPressEvent(QKeyEvent* event) {
    // F1 from any control of the window that does not take it itself.
    if (event->key() == Qt::Key_F1 && !event->isAutoRepeat()) {
        // Goes through the button, so F1 and a click open the same topic for the current page.
        HelpButton->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TOptionsForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonPress) return QDialog::eventFilter(watched, event);
    // On a label the right button chooses the background and any other button the text colour. The
    // panel ignores the difference, having only a background.
    const bool right = static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
    if (watched == ReportPreview) {
        TColor value = ReportColors[0].Background;
        if (!AskColor(value)) return true;
        ReportColors[0].Background = value;
        // Yes copies the new background to every entry but 0, already set, and 2, so the table's
        // header cells keep their own.
        if (CurrentPrompt().MessageDlg("Change background color for all table items as well?",
                                       TMsgDlgType::mtConfirmation, mbYes | mbNo) == mrYes)
            for (size_t i = 1; i < ReportColors.size(); ++i)
                if (i != 2) ReportColors[i].Background = value;
        DrawReportPreview();
        return true;
    }
    const QVariant index = watched->property("colorIndex");
    if (index.isValid()) {
        ChooseReportColor(index.toInt(), right);
        // The press must end here. QLabel would ignore it, and it would travel up to ReportPreview
        // and ask for the panel's colour as well.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool ShowOptions(int page, QWidget* parent) {
    // The form lives only for this call, so its destructor has recorded the page and position
    // before the caller acts on the result.
    TOptionsForm form(parent);
    form.ShowPage(page);
    return form.exec() == QDialog::Accepted;
}

}  // namespace nv::tessaly
