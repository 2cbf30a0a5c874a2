/*
 * Edits a palette on a panel that imitates a report, where each sample widget carries an element
 * number and its own Qt palette holds the colours being edited. ShowCurrent paints a record onto
 * the panel, PickColor recolours widgets only, and StoreCurrent reads the widgets back into the
 * record numbered shown_. A picked colour therefore reaches the list only when StoreCurrent runs.
 * ShowColorProfiles builds the model and window, runs them, and then refreshes the main window.
 */
#include "dialogs/profiles/palettes_form.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "core/base/ini_file.h"
#include "core/base/prompt.h"
#include "core/settings/settings.h"
#include "core/settings/settings_helpers.h"
#include "dialogs/editor_entry.h"
#include "front/main_form/main_form.h"
#include "front/ui/ui_colors.h"

namespace nv::dialogs {

namespace {

constexpr char kCustomColorsSection[] = "HTML Colors";
constexpr int kTableHeaderElement = 12;

// A widget without the property yields 0, because an invalid QVariant converts to 0, so it counts
// as element 0.
int ElementOf(const QWidget* w) { return w->property(kPaletteElementProperty).toInt(); }

// Red goes into the low byte and blue into the third: pure red (255, 0, 0) gives 0x0000FF and pure
// blue gives 0xFF0000. Alpha is dropped.
TColor FromQColor(const QColor& c) {
    return static_cast<TColor>(static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
                               (static_cast<uint32_t>(c.blue()) << 16));
}

// A null pointer leaves that colour as it is. The background fill is switched on because a plain
// child widget otherwise lets its parent show through instead of painting its Window colour.
void SetColors(QWidget* w, const QColor* text, const QColor* background) {
    QPalette pal = w->palette();
    if (text) pal.setColor(QPalette::WindowText, *text);
    if (background) pal.setColor(QPalette::Window, *background);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

// Custom colours are kept as ColorA .. ColorP, each a hexadecimal BGR value.
QString CustomColorKey(int i) { return QStringLiteral("Color") + QChar('A' + i); }

}  // namespace

void ApplyPaletteToPanel(const TPaletteRec& palette, QWidget* panel) {
    // An element number outside the table falls back to entry 0, which keeps the array index in
    // range.
    const auto pair = [&palette](const QWidget* w) -> const TColorPair& {
        const int e = ElementOf(w);
        return palette.Colors[static_cast<size_t>(e >= 0 && e < kPaletteElements ? e : 0)];
    };
    const QColor page = ui::ToQColor(pair(panel).Background);
    SetColors(panel, nullptr, &page);
    for (QLabel* l : panel->findChildren<QLabel*>()) {
        const QColor text = ui::ToQColor(pair(l).Text), background = ui::ToQColor(pair(l).Background);
        SetColors(l, &text, &background);
    }
}

void StorePanelToPalette(QWidget* panel, TPaletteRec& palette) {
    // Unlike when painting, an element outside the table gives -1 here and is skipped; falling
    // back to 0 would overwrite the page's own entry with a stray label's colours.
    const auto element = [](const QWidget* w) -> int {
        const int e = ElementOf(w);
        return e >= 0 && e < kPaletteElements ? e : -1;
    };
    // Only the background is taken from the panel, as it shows no text of its own; the text colour
    // of its element stays as it was unless a label carries the same element.
    if (const int e = element(panel); e >= 0)
        palette.Colors[static_cast<size_t>(e)].Background = FromQColor(panel->palette().color(QPalette::Window));
    for (QLabel* l : panel->findChildren<QLabel*>()) {
        const int e = element(l);
        if (e < 0) continue;
        palette.Colors[static_cast<size_t>(e)].Text = FromQColor(l->palette().color(QPalette::WindowText));
        palette.Colors[static_cast<size_t>(e)].Background = FromQColor(l->palette().color(QPalette::Window));
    }
}

QLabel* TPalettesWin::Sample(QGridLayout* grid, int row, int column, const QString& text, int element,
                             const QString& hint) {
    // The label must be a child of panel_, because painting and storing find the samples through
    // findChildren. Qt's parent ownership frees it; labels_ only refers to it.
    auto* l = new QLabel(text, panel_);
    l->setProperty(kPaletteElementProperty, element);
    l->setToolTip(hint);
    l->setMargin(2);
    l->installEventFilter(this);
    grid->addWidget(l, row, column);
    labels_.push_back(l);
    return l;
}

TPalettesWin::TPalettesWin(TPalettesEditorModel& model, QWidget* parent)
    : TListEditorFrame(model, QStringLiteral("PalettesWin"), QStringLiteral("Color profiles"),
                       "profiles.htm#Colors", QStringLiteral("Color profiles"), parent),
      palettes_(model) {
    SetColumns(Settings()->Misc.CPColumns);
    panel_ = new QFrame(this);
    panel_->setObjectName(QStringLiteral("Panel1"));
    panel_->setFrameShape(QFrame::StyledPanel);
    // Element 0 belongs to the page itself, and no label below uses it.
    panel_->setProperty(kPaletteElementProperty, 0);
    panel_->installEventFilter(this);
    auto* grid = new QGridLayout(panel_);
    grid->setSpacing(1);
    int row = 0;
    QLabel* heading = Sample(grid, row++, 0, QStringLiteral("Norvane Report"), 11, QStringLiteral("HTML Text"));
    QFont big = heading->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 3);
    heading->setFont(big);
    // Sample has already put the heading in a single cell; adding it again moves it so that it
    // spans all four columns. The other full-width lines below do the same.
    grid->addWidget(heading, 0, 0, 1, 4);
    const QStringList header = {QStringLiteral("Host"), QStringLiteral("Status"), QStringLiteral("Reply"),
                                QStringLiteral("Comment")};
    for (int c = 0; c < header.size(); ++c)
        Sample(grid, row, c, header[c], kTableHeaderElement, QStringLiteral("Report table header"));
    ++row;
    struct Row {
        int element;
        const char* host;
        const char* status;
        const char* reply;
        const char* hint;
    };
    // The first number is the index into the palette's Colors, so it must match the element the
    // text describes. Element 7 has no sample, so its colours pass through an edit unchanged.
    const Row rows[] = {
        {1, "10.0.0.1", "Not tested", "", "Item not tested yet"},
        {2, "www.example.org", "Ok", "12 ms", "Records with good status"},
        {3, "mail.example.org", "No answer", "", "Records with bad status"},
        {4, "db.example.org", "Unknown", "", "Program cannot retrieve information from this host"},
        {5, "ftp.example.org", "Checking", "", "Test in progress"},
        {6, "old.example.org", "Disabled", "", "Disabled items"},
        {8, "app.example.org", "Wait for Master", "", "Item awaiting master test results"},
        {9, "backup.example.org", "Out of schedule", "", "Out of schedule"},
    };
    for (const Row& r : rows) {
        const QString hint = QString::fromUtf8(r.hint);
        Sample(grid, row, 0, QString::fromUtf8(r.host), r.element, hint);
        Sample(grid, row, 1, QString::fromUtf8(r.status), r.element, hint);
        Sample(grid, row, 2, QString::fromUtf8(r.reply), r.element, hint);
        // The comment cell is empty but still carries the element, so the row's background runs
        // across the full width.
        Sample(grid, row, 3, QString(), r.element, hint);
        ++row;
    }
    QLabel* system = Sample(grid, row, 0, QStringLiteral("Monitoring started"), 10, QStringLiteral("System messages"));
    grid->addWidget(system, row++, 0, 1, 4);
    QLabel* folder = Sample(grid, row, 0, QStringLiteral("Servers"), 16, QStringLiteral("Folder"));
    grid->addWidget(folder, row++, 0, 1, 4);
    QLabel* footer = Sample(grid, row, 0, QStringLiteral("This report was generated by"), 11, QStringLiteral("HTML Text"));
    grid->addWidget(footer, row++, 0, 1, 4);
    Sample(grid, row, 0, QStringLiteral("link"), 13, QStringLiteral("Links"));
    Sample(grid, row, 1, QStringLiteral("visited link"), 14, QStringLiteral("Visited Links"));
    Sample(grid, row, 2, QStringLiteral("active link"), 15, QStringLiteral("Active Links"));
    // The empty row below the last sample takes the spare height, which keeps the samples together
    // at the top.
    grid->setRowStretch(row + 1, 1);
    SetEditorPanel(panel_);

    colorDialog_ = new QColorDialog(this);
    colorDialog_->setObjectName(QStringLiteral("ColorDialog1"));
    colorDialog_->setOption(QColorDialog::DontUseNativeDialog);
    try {
        const TIniFile ini = SettingsIni();
        // Custom colours are static in QColorDialog, so setting them here affects the whole
        // process and not just colorDialog_.
        for (int i = 0; i < QColorDialog::customCount(); ++i) {
            bool ok = false;
            // A missing key or text that is not hexadecimal leaves ok false, and that slot keeps
            // the colour it had.
            const uint32_t bgr = QString::fromStdString(ini.ReadString(kCustomColorsSection, CustomColorKey(i).toStdString(), ""))
                                     .toUInt(&ok, 16);
            if (ok) QColorDialog::setCustomColor(i, ui::ToQColor(static_cast<TColor>(bgr & 0xFFFFFF)));
        }
    } catch (const std::exception&) {
        // An unreadable settings file leaves the dialog's own custom colours.
    }
    resize(640, 480);
}

void TPalettesWin::SaveCustomColors() const {
    TIniFile ini = SettingsIni();
    // Six padded digits are written, so pure red is stored as 0000FF, the form the constructor
    // parses in base 16.
    for (int i = 0; i < QColorDialog::customCount(); ++i)
        ini.WriteString(kCustomColorsSection, CustomColorKey(i).toStdString(),
                        QStringLiteral("%1")
                            .arg(static_cast<uint32_t>(FromQColor(QColorDialog::customColor(i))), 6, 16, QChar('0'))
                            .toUpper()
                            .toStdString());
    ini.UpdateFile();
}

std::vector<QLabel*> TPalettesWin::Samples(int element) const {
    std::vector<QLabel*> out;
    for (QLabel* l : labels_)
        if (ElementOf(l) == element) out.push_back(l);
    return out;
}

bool TPalettesWin::StoreCurrent() {
    // Nothing is stored when no palette is shown or when shown_ lies past the end, as it can after
    // a deletion shortens the list.
    if (shown_ < 0 || shown_ >= palettes_.Count()) return true;
    StorePanelToPalette(panel_, *palettes_.List().Item(shown_));
    return true;
}

void TPalettesWin::ShowCurrent(int index) {
    // With no selection the panel shows the default colours but is disabled, and PickColor then
    // ignores clicks on it.
    panel_->setEnabled(index >= 0);
    ApplyPaletteToPanel(index >= 0 ? *palettes_.List().Item(index) : DefaultPalette(), panel_);
    shown_ = index;
}

void TPalettesWin::PickColor(QWidget* target, Qt::MouseButton button) {
    if (button != Qt::LeftButton && button != Qt::RightButton) return;
    if (!panel_->isEnabled()) return;
    Guard([&] {
        const bool isPanel = target == panel_;
        // The page has no text colour to pick, so on the panel both buttons choose the background.
        const QPalette::ColorRole role = isPanel || button == Qt::RightButton ? QPalette::Window : QPalette::WindowText;
        colorDialog_->setCurrentColor(target->palette().color(role));
        if (colorDialog_->exec() != QDialog::Accepted) return;
        const QColor picked = colorDialog_->selectedColor().isValid() ? colorDialog_->selectedColor()
                                                                      : colorDialog_->currentColor();
        if (isPanel) {
            SetColors(panel_, nullptr, &picked);
            // The page background has changed whatever the answer; Yes also spreads it to the
            // labels. Table header cells are left out so that they keep their own background, and
            // text colours stay as they are.
            if (CurrentPrompt().MessageDlg("Change background color for all table items as well?",
                                           TMsgDlgType::mtConfirmation, mbYes | mbNo) == mrYes)
                for (QLabel* l : labels_)
                    if (ElementOf(l) != kTableHeaderElement) SetColors(l, nullptr, &picked);
            return;
        }
        // All samples of the element must change together, because storing reads them in turn and
        // the last one wins. Element 11, for example, is both the heading and the footer line: if
        // only the heading were recoloured, the footer's old colour would replace the pick.
        for (QLabel* l : Samples(ElementOf(target)))
            SetColors(l, role == QPalette::WindowText ? &picked : nullptr, role == QPalette::Window ? &picked : nullptr);
    });
}

bool TPalettesWin::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && (w == panel_ || qobject_cast<QLabel*>(w))) {
            // The press is taken so that the release comes to the same sample.
            if (type == QEvent::MouseButtonRelease) PickColor(w, static_cast<QMouseEvent*>(event)->button());
            return true;
        }
    }
    return TListEditorFrame::eventFilter(watched, event);
}

int TPalettesWin::Execute(int32_t paletteId) {
    int index = palettes_.List().IndexOfID(paletteId);
    if (index < 0 && palettes_.Count() > 0) index = 0;
    // Forgets the index from an earlier run, so a StoreCurrent that comes before the first
    // ShowCurrent cannot write old panel colours into a record.
    shown_ = -1;
    if (TListEditorFrame::Execute(index) != QDialog::Accepted) return -1;
    const int selected = SelectedIndex();
    return selected >= 0 ? palettes_.List().Item(selected)->ID : -1;
}

int ShowColorProfiles(int32_t paletteId) {
    return RunEditorEntry(urManageColorProfiles, -1, [paletteId] {
        // The inner block destroys the window and then the model before the main window applies
        // its settings.
        int result = -1;
        {
            TPalettesEditorModel model(*PalettesList, ProgramFolder() + "Palettes.lst");
            TPalettesWin win(model, QApplication::activeWindow());
            // The custom colours are saved after this whatever it returns, so colours added in the
            // dialog are kept even when the palette changes are cancelled.
            result = win.Execute(paletteId);
            // A settings file that cannot be written costs the custom colours, not the palettes.
            TEditorDialog::Guard([&win] { win.SaveCustomColors(); });
        }
        // Runs after Cancel as well as OK; without a main window the step is skipped.
        if (TMainForm* form = MainForm()) form->ApplySettings(false);
        return result;
    });
}

}  // namespace nv::dialogs
