/*
 * Edits a folder's columns, colors, reports, statistics and comment, one tab each, on a working
 * copy of its record. Each tab has a radio pair, inherited or own settings, and RunRule carries
 * out a change of it: Keep reads the controls into the copy, Start fills own settings that were
 * never set up, and ShowGroup displays what the folder list's getters resolve for the copy. OK
 * validates, keeps the own groups and assigns the result to the live record; Cancel leaves that
 * record alone. EditFolderProperties checks the operator's right and runs the window modally.
 */
#include "dialogs/folder_properties/folder_win.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "core/base/product_basics.h"
#include "core/base/prompt.h"
#include "core/base/strings.h"
#include "core/base/system_helpers.h"
#include "core/lists/palette_list.h"
#include "core/lists/user_list.h"
#include "core/settings/settings.h"
#include "core/settings/settings_helpers.h"
#include "dialogs/cell_edit_watch.h"
#include "dialogs/folder_properties/comment_lines.h"
#include "dialogs/options/column_editor.h"
#include "dialogs/options/options_rows.h"
#include "dialogs/options/report_slots_editor.h"
#include "core/model/list_text_bounds.h"
#include "engine/reports/reports.h"
#include "dialogs/profiles/palettes_form.h"
#include "front/main_form/main_form.h"
#include "front/ui/editor_slots.h"
#include "widgets/window_placement.h"
#include "widgets/text_fields.h"

namespace nv {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// Kept for the rest of the run: the page shown and the place of the last closing.
int gLastPage = 0;
// A zero in either coordinate counts as no place kept: the constructor then passes no position to
// PlaceKeptForRun.
int gLeft = 0, gTop = 0;

// The macro column is made wide enough for this text, that is for row numbers of up to four
// digits.
constexpr char kCommentMacroWidthText[] = "%FCommentLine9999%";

std::string DayOrdinal(int d) {
    // 11, 12 and 13 are excepted from the last-digit rule: 21 gives "21st" and 22 gives "22nd",
    // but 11 gives "11th". This is right for the days of a month, the range it is called with.
    const char* suffix = (d % 10 == 1 && d != 11) ? "st" : (d % 10 == 2 && d != 12) ? "nd" : (d % 10 == 3 && d != 13) ? "rd" : "th";
    return std::to_string(d) + suffix;
}

QLineEdit* TimeBox(const char* name) {
    auto* e = AnyLength(new QLineEdit);
    e->setObjectName(name);
    // The mask only forces digits, so 27:80 can still be typed; the handler below passes the text
    // through ClampHourMinute once the edit ends. Its setText does not emit editingFinished again,
    // so it cannot loop.
    e->setInputMask("99:99;_");
    e->setFixedWidth(e->fontMetrics().horizontalAdvance("00:00") + 16);
    QObject::connect(e, &QLineEdit::editingFinished, e, [e] { e->setText(Q(ClampHourMinute(S(e->text())))); });
    return e;
}

// Sort entries as a folder keeps them (order 1 = descending).
TSortKeys FolderSortKeys(const std::array<TSortEntry, kMaxSortKeys>& entries) {
    // All slots are converted, including those past the number of keys in use; the callers store
    // that number separately in SortKeyCount. Any order other than 1 becomes ascending.
    TSortKeys keys{};
    for (size_t i = 0; i < keys.size(); ++i)
        keys[i] = {static_cast<uint8_t>(entries[i].Field), static_cast<uint8_t>(entries[i].Order == 1 ? 1 : 0)};
    return keys;
}

// The palette of an id, the default palette when the list has none of it.
TPaletteRec PaletteOf(int32_t id) {
    // The record is returned by value, so what the caller holds does not depend on the list
    // staying unchanged.
    if (PalettesList)
        if (const TPaletteRec* p = PalettesList->PaletteByID(id, true)) return *p;
    return DefaultPalette();
}

}  // namespace

TFolderWin::TFolderWin(TFoldersList& folders, const TFolderRec& folder, QWidget* parent)
    : QDialog(parent), folders_(folders), folder_(folder) {
    setObjectName("FolderWin");
    setWindowTitle("Folder properties");
    auto* outer = new QVBoxLayout(this);
    path_ = AnyLength(new QLineEdit);
    path_->setObjectName("FolderPathEdit");
    path_->setReadOnly(true);
    outer->addWidget(path_);
    pages_ = new QTabWidget;
    pages_->setObjectName("PageControl1");
    // The tab order has to match the values of TFolderGroup: ValidateFields passes fgReports and
    // fgComment straight to setCurrentIndex. A tab inserted or moved here needs the same change in
    // the enum.
    pages_->addTab(BuildColumnsPage(), "Columns");
    pages_->addTab(BuildColorsPage(), "Folder colors");
    pages_->addTab(BuildReportsPage(), "Reports");
    pages_->addTab(BuildStatisticsPage(), "Statistics");
    pages_->addTab(BuildCommentPage(), "Comment");
    outer->addWidget(pages_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton("OK");
    ok->setObjectName("OKBtn");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel");
    cancel->setObjectName("CancelBtn");
    auto* help = new QPushButton("&Help");
    help->setObjectName("HelpBtn");
    for (QPushButton* b : {ok, cancel, help}) buttons->addWidget(b);
    outer->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this,
            [] { ShowHelpTopic(HelpFile() + "::/HTML/mframe.htm#testlist.htm#FolderTree"); });
    resize(720, 540);
    PlaceKeptForRun(this, gLeft != 0 && gTop != 0 ? std::optional<QPoint>(QPoint(gLeft, gTop)) : std::nullopt);
    pages_->setCurrentIndex(std::clamp(gLastPage, 0, kFolderGroups - 1));
    // finished is emitted for OK and Cancel alike, so the page and the place are kept either way.
    connect(this, &QDialog::finished, this, [this] {
        gLastPage = pages_->currentIndex();
        gLeft = x();
        gTop = y();
    });
}

QButtonGroup* TFolderWin::AddHeritageGroup(QWidget* page, TFolderGroup group, const char* name, const char* own) {
    auto* box = new QGroupBox;
    box->setObjectName(name);
    auto* lay = new QVBoxLayout(box);
    auto* buttons = new QButtonGroup(box);
    auto* inherit = new QRadioButton("Use inheritable settings from parent");
    auto* mine = new QRadioButton(own);
    lay->addWidget(inherit);
    lay->addWidget(mine);
    // The ids are the contract for the rest of the class: 0 means inherited, 1 means the folder's
    // own. RunRule, StatRadioRule and the report generation all decide by checkedId.
    buttons->addButton(inherit, 0);
    buttons->addButton(mine, 1);
    // The cast is unchecked, so the page must already have a QVBoxLayout when this is called; the
    // page builders create it first.
    static_cast<QVBoxLayout*>(page->layout())->addWidget(box);
    // idClicked reports clicks by the operator, not setChecked. Code that sets a button itself, as
    // Activate and ChooseItem do, therefore has to call RunRule afterwards.
    connect(buttons, &QButtonGroup::idClicked, this, [this, group] { RunRule(group, false); });
    heritage_[group] = buttons;
    heritageBox_[group] = box;
    return buttons;
}

QWidget* TFolderWin::BuildColumnsPage() {
    auto* page = new QWidget;
    page->setObjectName("ColumnsSheet");
    new QVBoxLayout(page);
    AddHeritageGroup(page, fgColumns, "InterfaceheritageGroup", "Use folder's own column settings");
    columns_ = new TColumnEditor(false);
    page->layout()->addWidget(columns_);
    return page;
}

QWidget* TFolderWin::BuildColorsPage() {
    auto* page = new QWidget;
    page->setObjectName("ColorsSheet");
    auto* lay = new QVBoxLayout(page);
    AddHeritageGroup(page, fgColors, "ColorsHeritageGroup", "Use folder's own color settings");
    auto* group = new QGroupBox;
    group->setObjectName("ColorsGroup");
    colorsGroup_ = group;
    auto* glay = new QVBoxLayout(group);
    auto* nameRow = new QHBoxLayout;
    auto* label = new QLabel("Color scheme");
    label->setObjectName("PaletteLbl");
    paletteName_ = AnyLength(new QLineEdit);
    paletteName_->setObjectName("PaletteNameEdit");
    paletteName_->setReadOnly(true);
    palettesBtn_ = new QPushButton("...");
    palettesBtn_->setObjectName("ShowPalettesBtn");
    palettesBtn_->setToolTip("Color profiles");
    nameRow->addWidget(label);
    nameRow->addWidget(paletteName_, 1);
    nameRow->addWidget(palettesBtn_);
    glay->addLayout(nameRow);
    connect(palettesBtn_, &QPushButton::clicked, this, [this] { ShowPalettesClick(); });

    // A small test list: the headings, one row per status and a folder row, each painted by its element.
    colorsPanel_ = new QFrame;
    colorsPanel_->setObjectName("ColorsPanel");
    colorsPanel_->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(colorsPanel_);
    grid->setSpacing(1);
    auto sample = [&](int row, int column, const char* text, int element) {
        auto* l = new QLabel(text, colorsPanel_);
        // The label carries its element number as a property and is not painted here. ShowGroup
        // and ShowPalettesClick hand the whole panel to ApplyPaletteToPanel, so a new sample needs
        // no further wiring than this property.
        l->setProperty(dialogs::kPaletteElementProperty, element);
        l->setContentsMargins(4, 1, 4, 1);
        grid->addWidget(l, row, column);
    };
    const char* headings[] = {"Host", "Status", "Reply", "Comment"};
    for (int c = 0; c < 4; ++c) sample(0, c, headings[c], 12);
    struct Row {
        int element;
        const char* host;
        const char* status;
        const char* reply;
    };
    const Row rows[] = {{1, "10.0.0.1", "Not tested", ""},         {2, "www.example.org", "Ok", "12 ms"},
                        {3, "mail.example.org", "No answer", ""},  {4, "db.example.org", "Unknown", ""},
                        {5, "ftp.example.org", "Checking", ""},    {6, "old.example.org", "Disabled", ""},
                        {8, "app.example.org", "Wait for Master", ""}, {9, "backup.example.org", "Out of schedule", ""}};
    // Row 0 holds the headings. The eight status rows take 1 to 8, which leaves r at 9 for the
    // folder row after the loop.
    int r = 1;
    for (const Row& row : rows) {
        sample(r, 0, row.host, row.element);
        sample(r, 1, row.status, row.element);
        sample(r, 2, row.reply, row.element);
        sample(r, 3, "", row.element);
        ++r;
    }
    sample(r, 0, "Servers", 16);
    glay->addWidget(colorsPanel_);
    lay->addWidget(group);
    lay->addStretch();
    return page;
}

QWidget* TFolderWin::BuildReportsPage() {
    auto* page = new QWidget;
    page->setObjectName("ReportsSheet");
    new QVBoxLayout(page);
    AddHeritageGroup(page, fgReports, "ReportsHeritageGroup", "Use folder's own report settings");
    reports_ = new TReportSlotsEditor;
    page->layout()->addWidget(reports_);
    // The report action and the reset action list the same profiles; a profile chosen in the editor is
    // the folder's own report action.
    reports_->OnActionProfilesChanged = [this] {
        // The id is read before FillActionCombos refills both lists, so the choice is already on
        // record whatever the refill does to the selection.
        folder_.ReportSettings.ActionProfileId = ComboId(reports_->ActionCombo());
        FillActionCombos();
    };
    // activated fires on a choice by the operator and not when code changes the selection. Showing
    // an inherited profile in this combo therefore does not overwrite the folder's own id.
    connect(reports_->ActionCombo(), QOverload<int>::of(&QComboBox::activated), this,
            [this] { folder_.ReportSettings.ActionProfileId = ComboId(reports_->ActionCombo()); });
    // The folder's own slots as shown (kept into the working copy), else the program's; the folder and
    // its subfolders that inherit their report settings.
    reports_->OnGenerate = [this] {
        const bool own = heritage_[fgReports]->checkedId() == 1;
        // Keep writes to the working copy only. Generating reports uses the slots as shown without
        // saving the folder's properties, and Cancel still discards them.
        if (own) Keep(fgReports);
        const TReportsRec rec = own ? folder_.ReportSettings : GlobalReportSettings();
        const int n = GenerateFolderReports(folder_.Id, rec, kReportInheritingSubfolders, false);
        CurrentPrompt().ShowMessage(std::to_string(n) + " report(s) created");
    };
    return page;
}

QWidget* TFolderWin::BuildStatisticsPage() {
    auto* page = new QWidget;
    page->setObjectName("StatSheet");
    auto* lay = new QVBoxLayout(page);
    AddHeritageGroup(page, fgStatistics, "StatHeritageGroup", "Use folder's settings");
    auto* group = new QGroupBox;
    group->setObjectName("StatGroup");
    statGroup_ = group;
    auto* grid = new QGridLayout(group);
    statRadio_ = new QButtonGroup(group);
    const char* radios[][2] = {{"Reset0R", "Do not reset statistics automatically"},
                               {"ResetDailyR", "Reset statistics daily"},
                               {"ResetWeeklyR", "Reset statistics weekly"},
                               {"ResetMonthlyR", "Reset statistics monthly"},
                               {"ResetQuarterlyR", "Reset statistics quarterly"}};
    for (int i = 0; i < 5; ++i) {
        auto* rb = new QRadioButton(radios[i][1]);
        rb->setObjectName(radios[i][0]);
        // The id is the reset mode as stored in ResetMode: 0 for no automatic reset, then 1 daily,
        // 2 weekly, 3 monthly and 4 quarterly.
        statRadio_->addButton(rb, i);
        grid->addWidget(rb, i, 0);
    }
    statRadio_->button(0)->setChecked(true);
    const char* timeNames[] = {"DailyTimeEdit", "WeeklyTimeEdit", "MonthlyTimeEdit", "QuarterTimeEdit"};
    const char* dayNames[] = {nullptr, "WeekDayCombo", "MonthDayCombo", "QuarterDayCombo"};
    // k runs over the four timed modes, so the controls of mode m have index m - 1 and sit in grid
    // row m, beside their radio button. Daily has no day combo, which is why users of statDay_
    // either skip index 0 or test it for null.
    for (int k = 0; k < 4; ++k) {
        auto* every = new QLabel(k == 0 ? "every day ....................................." : "every ");
        auto* at = new QLabel("at ");
        statLabels_[static_cast<size_t>(k)] = {every, at};
        grid->addWidget(every, k + 1, 1);
        if (dayNames[k]) {
            auto* days = new QComboBox;
            days->setObjectName(dayNames[k]);
            if (k == 1) {
                const QLocale locale;
                // QLocale numbers the days from 1 for Monday to 7 for Sunday. With Sunday put
                // first, the combo index plus one is the stored ResetDayOfWeek: 1 is Sunday, 2
                // Monday and 7 Saturday.
                days->addItem(locale.dayName(7));  // Sunday first
                for (int d = 1; d <= 6; ++d) days->addItem(locale.dayName(d));
            } else {
                for (int d = 1; d <= 30; ++d) days->addItem(Q(DayOrdinal(d)));
            }
            statDay_[static_cast<size_t>(k)] = days;
            grid->addWidget(days, k + 1, 2);
        }
        grid->addWidget(at, k + 1, 3);
        statTime_[static_cast<size_t>(k)] = TimeBox(timeNames[k]);
        grid->addWidget(statTime_[static_cast<size_t>(k)], k + 1, 4);
    }
    resetActionChk_ = new QCheckBox("Execute action profile before reset statistics");
    resetActionChk_->setObjectName("ResetActionChk");
    resetActionCombo_ = new QComboBox;
    resetActionCombo_->setObjectName("ResetActionCombo");
    resetActionCombo_->setProperty("id", -1);
    resetActBtn_ = new QPushButton("...");
    resetActBtn_->setObjectName("ResetActBtn");
    resetActBtn_->setToolTip("Action profiles");
    resetActBtn_->setMaximumWidth(32);
    grid->addWidget(resetActionChk_, 6, 0);
    grid->addWidget(resetActionCombo_, 6, 1, 1, 3);
    grid->addWidget(resetActBtn_, 6, 4);
    grid->setColumnStretch(5, 1);
    lay->addWidget(group);
    lay->addStretch();
    connect(statRadio_, &QButtonGroup::idClicked, this, [this] { StatRadioRule(); });
    connect(resetActionCombo_, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        ActionComboChosen(resetActionCombo_, index);
        folder_.StatReset.ResetActionProfileId = ComboId(resetActionCombo_);
    });
    connect(resetActBtn_, &QPushButton::clicked, this, [this] {
        // When no profile was chosen the working copy stays as it is. Otherwise both combos are
        // refilled, because the Reports page offers the same profiles.
        if (!ChooseActionProfile(resetActionCombo_)) return;
        folder_.StatReset.ResetActionProfileId = ComboId(resetActionCombo_);
        FillActionCombos();
    });
    return page;
}

QWidget* TFolderWin::BuildCommentPage() {
    auto* page = new QWidget;
    page->setObjectName("CommentSheet");
    auto* lay = new QVBoxLayout(page);
    AddHeritageGroup(page, fgComment, "CommentHeritageGroup", "Use folder's settings");
    // Both headers are hidden below and row 0 serves as the heading, so comment line n stands in
    // row n and has index n - 1 in CommentGridLines. Column 0 holds the macro name, column 1 the
    // text.
    grid_ = new QTableWidget(0, 2);
    grid_->setObjectName("CommentGrid");
    grid_->horizontalHeader()->hide();
    grid_->verticalHeader()->hide();
    const QFontMetrics fm(grid_->font());
    grid_->setColumnWidth(0, fm.horizontalAdvance(kCommentMacroWidthText) + 8);
    grid_->verticalHeader()->setDefaultSectionSize(fm.height() + 4);
    // The text column takes the rest of the grid's width, whatever the grid's size.
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->installEventFilter(this);
    // A key released in a cell being edited: the box shows the comment with the text typed so far.
    dialogs::WatchCellEditing(grid_, [this](int row, int column, const QString& text) {
        if (column != 1) return;
        // The grid item still holds the text from before the edit, so the typed text is put into a
        // copy of the lines: row 3 replaces lines[2]. The item itself is left alone until the edit
        // ends.
        std::vector<std::string> lines = CommentGridLines();
        const size_t line = static_cast<size_t>(row - 1);
        if (row >= 1 && line < lines.size()) lines[line] = S(text);
        commentEdit_->setText(Q(JoinCommentLines(lines)));
    });
    lay->addWidget(grid_, 1);
    auto* below = new QHBoxLayout;
    commentLbl_ = new QLabel("%FolderComment%");
    commentLbl_->setObjectName("CommentLbl");
    commentLbl_->setMinimumWidth(grid_->columnWidth(0));
    commentEdit_ = AnyLength(new QLineEdit);
    commentEdit_->setObjectName("CommentEdit");
    commentEdit_->setReadOnly(true);
    below->addWidget(commentLbl_);
    below->addWidget(commentEdit_, 1);
    lay->addLayout(below);
    // cellChanged is also emitted when code sets an item. Methods that rebuild rows raise
    // fillingGrid_ meanwhile and refresh the box once at the end; without the flag the comment
    // would be joined again for each cell, from a half-built grid.
    connect(grid_, &QTableWidget::cellChanged, this, [this] {
        if (!fillingGrid_) CommentChanged();
    });
    return page;
}

// Finds a control by its object name; null when there is none, so those names must be kept stable.
QWidget* TFolderWin::Control(const std::string& name) const { return findChild<QWidget*>(Q(name)); }

void TFolderWin::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    Activate();
}

void TFolderWin::Activate() {
    // Runs its work once. A second show event would otherwise load the groups again over what the
    // operator has entered.
    if (activated_) return;
    activated_ = true;
    path_->setText(Q(folders_.GetFolderPath(folder_.Id)));
    // The combos must have their entries before RunRule below, since ShowGroup selects the current
    // profile in them.
    reports_->FillReportCombos();
    FillActionCombos();
    // A root folder has no parent. Its columns, colors and reports can still follow the Options
    // dialog, hence the other radio text, but statistics and comment have no such fallback: their
    // choice is disabled and set to own, and RunRule then clears the inherit flag in the working
    // copy.
    const bool root = folder_.ParentId < 0;
    for (TFolderGroup g : {fgColumns, fgColors, fgReports})
        heritage_[g]->button(0)->setText(root ? "Use common settings (Options dialog)" : "Use inheritable settings from parent");
    heritageBox_[fgStatistics]->setEnabled(!root);
    heritageBox_[fgComment]->setEnabled(!root);
    heritage_[fgColumns]->button(folder_.InheritColumns ? 0 : 1)->setChecked(true);
    heritage_[fgColors]->button(folder_.InheritColors ? 0 : 1)->setChecked(true);
    heritage_[fgReports]->button(folder_.InheritReports ? 0 : 1)->setChecked(true);
    heritage_[fgStatistics]->button(!folder_.InheritStatistics || root ? 1 : 0)->setChecked(true);
    heritage_[fgComment]->button(!folder_.InheritComment || root ? 1 : 0)->setChecked(true);
    try {
        // Nothing is read from the still unfilled controls here. Keep needs a cleared inherit flag
        // together with the inherited radio, and the buttons were just set so that this pair
        // cannot occur.
        for (int g = 0; g < kFolderGroups; ++g) RunRule(static_cast<TFolderGroup>(g), false);
    } catch (const std::exception& ex) {
        // A parent chain that cannot be followed (the getters' "Folder not found!").
        CurrentPrompt().ShowMessage(ex.what());
    }
}

void TFolderWin::ChooseItem(TFolderGroup group, int item) {
    heritage_[group]->button(item)->setChecked(true);
    RunRule(group, false);
}

bool& TFolderWin::InheritFlag(TFolderGroup group) {
    // Returned by reference, so RunRule both tests and changes the flag inside the working copy.
    switch (group) {
    case fgColumns: return folder_.InheritColumns;
    case fgColors: return folder_.InheritColors;
    case fgReports: return folder_.InheritReports;
    case fgStatistics: return folder_.InheritStatistics;
    default: return folder_.InheritComment;
    }
}

void TFolderWin::RunRule(TFolderGroup group, bool ok) {
    // inherit still tells the state before this call, while item0 tells what the radio now asks
    // for; comparing the two reveals a switch. From own to inherited, the controls are kept and
    // then show the inherited values. From inherited to own, Start prepares the folder's block and
    // the controls show that.
    const bool item0 = heritage_[group]->checkedId() == 0;
    bool& inherit = InheritFlag(group);
    // Must come before ShowGroup, which overwrites the controls. It lets the operator switch to
    // inherited and back without losing the own settings.
    if (!inherit && (item0 || ok)) Keep(group);
    // On OK the radio has already been dealt with by earlier calls, so own groups are kept and
    // nothing is shown anew.
    if (ok) return;
    // Start runs while the flag still has its old value. For a folder that inherited so far, the
    // getters it calls with folder_ then return the inherited values, which become the starting
    // point of the own ones.
    if (!item0) Start(group);
    // Set before ShowGroup, because the getters used there take folder_ and have to see the new
    // choice.
    inherit = item0;
    EnableGroup(group, !item0);
    ShowGroup(group);
}

void TFolderWin::Keep(TFolderGroup group) {
    switch (group) {
    case fgColumns: {
        const TColumnsModel& m = columns_->Model();
        LayoutToFolderColumns(m.Layout, folder_.Columns);
        folder_.SortKeys = FolderSortKeys(m.Keys);
        folder_.SortKeyCount = m.KeyCount;
        break;
    }
    case fgColors: break;  // the palette button writes the working copy itself
    case fgReports: {
        TReportsRec& own = folder_.ReportSettings;
        // reports_->Keep writes into the same record, so the id is put aside here and restored
        // after it.
        const int32_t action = own.ActionProfileId;
        reports_->Keep(own);
        own.ActionProfileId = action;  // set when chosen, not from what the combo shows
        for (TReportSlot& slot : own.Reports) slot.FileName = ResolveDataFilePath(RemoveAll(slot.FileName, "\""), "Logs");
        break;
    }
    case fgStatistics: {
        TStatResetRec& own = folder_.StatReset;
        // Stored in every mode, because Start reads a zero here as a statistics block that was
        // never set up.
        own.ResetDayOfWeek = static_cast<uint16_t>(statDay_[1]->currentIndex() + 1);
        const int mode = StatMode();
        own.ResetMode = static_cast<uint8_t>(mode);
        // Mode m takes its time from box m - 1, and mode 0 leaves the stored time alone. Monthly
        // and quarterly share ResetDayOfMonth: with mode 3 and combo index 14, the time comes from
        // statTime_[2] and day 15 is stored. The action profile id is not read here, since the
        // combo's handlers write it when it is chosen.
        if (mode >= 1) own.ResetTime = HourMinuteToTime(S(statTime_[static_cast<size_t>(mode - 1)]->text()));
        if (mode == 3) own.ResetDayOfMonth = static_cast<uint16_t>(statDay_[2]->currentIndex() + 1);
        if (mode == 4) own.ResetDayOfMonth = static_cast<uint16_t>(statDay_[3]->currentIndex() + 1);
        own.ResetRunActions = resetActionChk_->isChecked();
        break;
    }
    case fgComment: folder_.Comment = GetCommentText(); break;
    }
}

void TFolderWin::Start(TFolderGroup group) {
    switch (group) {
    case fgColumns:
        // Never set up: the program's default columns and sort keys, not the parent's.
        if (folder_.Columns[0].FieldId == 0 && folder_.Columns[1].FieldId == 0) {
            const auto s = Settings();
            LayoutToFolderColumns(s->MonitorColumns.Layout, folder_.Columns);
            folder_.SortKeys = FolderSortKeys(s->SortingColumns.Entry);
            // SortKeys has kMaxSortKeys places, so a count from the settings outside 0 to that
            // number is brought into range.
            folder_.SortKeyCount = std::clamp(s->SortingColumns.Count, 0, kMaxSortKeys);
        }
        break;
    case fgStatistics:
        // Never set up: what the folder used so far, its parent's effective block.
        if (folder_.StatReset.ResetDayOfWeek == 0) {
            folder_.StatReset = folders_.GetStatSettings(folder_);
            // The inherited block may itself be unset. Days count from 1, and a zero left here
            // would make the block look never set up the next time.
            if (folder_.StatReset.ResetDayOfWeek == 0) folder_.StatReset.ResetDayOfWeek = 1;
            if (folder_.StatReset.ResetDayOfMonth == 0) folder_.StatReset.ResetDayOfMonth = 1;
        }
        break;
    case fgComment:
        // An empty comment counts as not set up, so choosing own settings starts from the
        // inherited text.
        if (folder_.Comment.empty()) folder_.Comment = folders_.GetFolderComment(folder_);
        break;
    default: break;
    }
}

void TFolderWin::EnableGroup(TFolderGroup group, bool own) {
    switch (group) {
    case fgColumns: columns_->setEnabled(own); break;
    case fgColors:
        colorsGroup_->setEnabled(own);
        // The button also needs the editor behind it: without a ShowColorProfiles slot it stays
        // disabled even for own colors.
        palettesBtn_->setEnabled(own && ui::EditorSlots().ShowColorProfiles);
        break;
    case fgReports: reports_->SetControlsEnabled(own); break;
    // The statistics controls depend on the reset mode as well, so StatRadioRule reads the radio
    // itself and own is not passed on.
    case fgStatistics: StatRadioRule(); break;
    case fgComment:
        grid_->setEnabled(own);
        commentLbl_->setEnabled(own);
        commentEdit_->setEnabled(own);
        break;
    }
}

void TFolderWin::ShowGroup(TFolderGroup group) {
    switch (group) {
    case fgColumns: {
        TColumnsModel& m = columns_->Model();
        const auto s = Settings();
        // The getters receive the working copy and not the live record, so they follow the inherit
        // flags and own values as edited so far.
        m.Layout = folders_.GetColumns(folder_);
        TSortKeys keys{};
        m.KeyCount = folders_.GetSortKeys(folder_, keys);
        // The reverse of FolderSortKeys: the descending flag becomes order 1, anything else order
        // 0.
        for (int i = 0; i < kMaxSortKeys; ++i)
            m.Keys[static_cast<size_t>(i)] = {keys[static_cast<size_t>(i)].FieldId, keys[static_cast<size_t>(i)].Descending ? 1 : 0};
        for (int f = 0; f < kColumnCount; ++f) {
            const std::string& name = s->MonitorColumns.Name[static_cast<size_t>(f)];
            // A column without a name in the settings gets its default title.
            m.Captions[static_cast<size_t>(f)] = name.empty() ? DefaultColumnTitle(f) : name;
        }
        columns_->ShowModel();
        break;
    }
    case fgColors: {
        const TPaletteRec p = PaletteOf(folders_.GetPaletteId(folder_));
        dialogs::ApplyPaletteToPanel(p, colorsPanel_);
        paletteName_->setText(Q(p.Name));
        break;
    }
    case fgReports: reports_->Show(folders_.GetReportSettings(folder_)); break;
    case fgStatistics: {
        const TStatResetRec st = folders_.GetStatSettings(folder_);
        // A stored mode outside 0 to 4 is brought into range, so that a button exists for it.
        if (QAbstractButton* b = statRadio_->button(std::clamp<int>(st.ResetMode, 0, 4))) b->setChecked(true);
        const QString time = Q(TimeToHourMinute(st.ResetTime));
        // A folder has one reset time, shown in all four boxes. Switching the mode thus starts
        // from the same time, and Keep reads back only the box of the mode chosen.
        for (QLineEdit* e : statTime_) e->setText(time);
        // Stored days count from 1 and combo indexes from 0. An unset day 0 becomes -1, which
        // selects nothing; 7 becomes 6, Saturday.
        statDay_[1]->setCurrentIndex(std::clamp(st.ResetDayOfWeek - 1, -1, 6));
        statDay_[2]->setCurrentIndex(std::clamp(st.ResetDayOfMonth - 1, -1, 29));
        statDay_[3]->setCurrentIndex(std::clamp(st.ResetDayOfMonth - 1, -1, 29));
        resetActionChk_->setChecked(st.ResetRunActions);
        SelectComboId(resetActionCombo_, st.ResetActionProfileId);
        // setChecked above does not emit idClicked, and EnableGroup ran while the previous mode
        // was still checked. The enabled state has to be worked out again for the mode now shown.
        StatRadioRule();
        break;
    }
    case fgComment: ShowComment(folders_.GetFolderComment(folder_)); break;
    }
    if (group == fgReports || group == fgStatistics) {
        // Both action combos follow the effective settings.
        SelectComboId(reports_->ActionCombo(), folders_.GetReportSettings(folder_).ActionProfileId);
        SelectComboId(resetActionCombo_, folders_.GetStatSettings(folder_).ResetActionProfileId);
    }
}

// checkedId is -1 when no button is checked; that counts as mode 0, no automatic reset.
int TFolderWin::StatMode() const { return std::max(0, statRadio_->checkedId()); }

void TFolderWin::StatRadioRule() {
    const bool own = heritage_[fgStatistics]->checkedId() == 1;
    const int mode = StatMode();
    statGroup_->setEnabled(own);
    for (QAbstractButton* b : statRadio_->buttons()) b->setEnabled(own);
    for (int k = 0; k < 4; ++k) {
        // Only the row of the chosen mode is usable: with own settings and mode 2, weekly, k = 1
        // alone is enabled.
        const bool on = own && mode == k + 1;
        statTime_[static_cast<size_t>(k)]->setEnabled(on);
        if (statDay_[static_cast<size_t>(k)]) statDay_[static_cast<size_t>(k)]->setEnabled(on);
        for (QWidget* l : statLabels_[static_cast<size_t>(k)]) l->setEnabled(on);
    }
    // The action runs before an automatic reset, so without one there is nothing to choose.
    const bool action = own && mode != 0;
    resetActionChk_->setEnabled(action);
    resetActionCombo_->setEnabled(action);
    resetActBtn_->setEnabled(action && ui::EditorSlots().EditActionProfilesById);
}

void TFolderWin::FillActionCombos() {
    FillActionProfileCombo(reports_->ActionCombo());
    FillActionProfileCombo(resetActionCombo_);
}

void TFolderWin::ShowPalettesClick() {
    const auto& show = ui::EditorSlots().ShowColorProfiles;
    if (!show) return;
    const int chosen = show(folder_.PaletteId);
    // A negative result or the id already in use leaves the working copy and the samples as they
    // are.
    if (chosen < 0 || chosen == folder_.PaletteId) return;
    // Written at once to the working copy, which is why Keep has nothing to do for the colors.
    folder_.PaletteId = chosen;
    const TPaletteRec p = PaletteOf(chosen);
    dialogs::ApplyPaletteToPanel(p, colorsPanel_);
    paletteName_->setText(Q(p.Name));
}

// ---- the comment grid ----

void TFolderWin::ShowComment(const std::string& comment) {
    fillingGrid_ = true;
    const std::vector<std::string> lines = CommentLines(comment);
    grid_->clearContents();
    grid_->setRowCount(static_cast<int>(lines.size()) + 2);
    auto* h0 = new QTableWidgetItem("Macro variable");
    auto* h1 = new QTableWidgetItem("Text");
    for (QTableWidgetItem* h : {h0, h1}) h->setFlags(Qt::ItemIsEnabled);
    grid_->setItem(0, 0, h0);
    grid_->setItem(0, 1, h1);
    for (int r = 1; r < grid_->rowCount(); ++r)
        grid_->setItem(r, 1, new QTableWidgetItem(r - 1 < static_cast<int>(lines.size()) ? Q(lines[static_cast<size_t>(r - 1)]) : QString()));
    RenumberCommentRows();
    fillingGrid_ = false;
    commentEdit_->setText(Q(GetCommentText()));
}

void TFolderWin::RenumberCommentRows() {
    // Callers already have the flag raised and may go on changing the grid, so its earlier value
    // is restored instead of being cleared.
    const bool was = fillingGrid_;
    fillingGrid_ = true;
    for (int r = 1; r < grid_->rowCount(); ++r) {
        auto* item = new QTableWidgetItem(Q(CommentMacroName(r)));
        // Without the editable flag the macro name can be selected but not typed over. setItem
        // deletes the item it replaces, so renumbering leaves no old ones behind.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        grid_->setItem(r, 0, item);
        if (!grid_->item(r, 1)) grid_->setItem(r, 1, new QTableWidgetItem);
    }
    fillingGrid_ = was;
}

std::vector<std::string> TFolderWin::CommentGridLines() const {
    std::vector<std::string> lines;
    for (int r = 1; r < grid_->rowCount(); ++r) {
        const QTableWidgetItem* item = grid_->item(r, 1);
        lines.push_back(item ? S(item->text()) : std::string());
    }
    return lines;
}

std::string TFolderWin::GetCommentText() const { return JoinCommentLines(CommentGridLines()); }

void TFolderWin::CommentChanged() { commentEdit_->setText(Q(GetCommentText())); }

void TFolderWin::InsertCommentRow() {
    // currentRow is -1 with no current cell and 0 on the heading; both are moved to 1, so nothing
    // is inserted above the heading. The new line goes before the current one, and the lines from
    // there on get the next higher macro number, which changes what alert texts using those names
    // refer to.
    const int current = std::max(1, grid_->currentRow());
    fillingGrid_ = true;
    grid_->insertRow(current);
    grid_->setItem(current, 1, new QTableWidgetItem);
    RenumberCommentRows();
    fillingGrid_ = false;
    CommentChanged();
}

void TFolderWin::AppendCommentRow() {
    fillingGrid_ = true;
    const int row = grid_->rowCount();
    grid_->setRowCount(row + 1);
    grid_->setItem(row, 1, new QTableWidgetItem);
    RenumberCommentRows();
    fillingGrid_ = false;
    CommentChanged();
}

void TFolderWin::DeleteCommentRow() {
    // The heading and one comment line always remain; the other methods count on row 1 being
    // there.
    if (grid_->rowCount() <= 2) return;
    const int current = std::max(1, grid_->currentRow());
    fillingGrid_ = true;
    grid_->removeRow(current);
    RenumberCommentRows();
    fillingGrid_ = false;
    CommentChanged();
}

bool TFolderWin::eventFilter(QObject* watched, QEvent* e) {
    if (watched == grid_ && (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Other modifiers are masked out, among them the one Qt sets for the numeric keypad, so
        // its Insert, Delete and Down work as well.
        const Qt::KeyboardModifiers mods = k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        if (e->type() == QEvent::KeyRelease && k->key() == Qt::Key_Insert && mods == Qt::NoModifier) {
            InsertCommentRow();
            return true;
        }
        // Unlike the other two keys this one is not consumed: the row is added first, and the
        // grid's own handling of Down then moves into it.
        if (e->type() == QEvent::KeyPress && k->key() == Qt::Key_Down && mods == Qt::NoModifier &&
            grid_->currentRow() == grid_->rowCount() - 1)
            AppendCommentRow();
        if (e->type() == QEvent::KeyPress && k->key() == Qt::Key_Delete && mods == Qt::ControlModifier) {
            DeleteCommentRow();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void TFolderWin::keyReleaseEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F1) ShowHelpTopic(HelpFile() + "::/HTML/mframe.htm#testlist.htm#FolderTree");
    QDialog::keyReleaseEvent(e);
}

// ---- "OK" ----

bool TFolderWin::ValidateFields() {
    const TReportSlotsCheck reports = reports_->CheckSlots();
    if (reports.Failed()) {
        // The page is brought to the front before the focus is set, since a control on a hidden
        // page cannot show it.
        pages_->setCurrentIndex(fgReports);
        if (QWidget* w = reports_->Control(reports.Focus())) w->setFocus();
        CurrentPrompt().ShowMessage(reports.MissingAction ? "Action profile not specified" : "Report file name not specified");
        return false;
    }
    const int empty = TrailingEmptyCommentLines(CommentGridLines());
    // A single blank line is what ShowComment adds for typing, so it is removed without asking.
    // From two on, some may be intended: Yes removes them, No keeps them all, and Cancel or no
    // answer returns to the grid with the window open.
    bool remove = empty == 1;
    if (empty >= 2) {
        const int answer = CurrentPrompt().MessageDlg("Remove last " + std::to_string(empty) + " empty comment line(s)?",
                                                     TMsgDlgType::mtConfirmation, mbYes | mbNo | mbCancel);
        if (answer == mrCancel || answer == mrNone) {
            pages_->setCurrentIndex(fgComment);
            grid_->setFocus();
            return false;
        }
        remove = answer == mrYes;
    }
    if (remove) {
        fillingGrid_ = true;
        // The counted lines are the last rows, so shortening the grid removes just these. The
        // first line is never counted, so row 1 survives.
        grid_->setRowCount(grid_->rowCount() - empty);
        fillingGrid_ = false;
        CommentChanged();
    }
    return true;
}

bool TFolderWin::OKBtnClick() {
    if (!ValidateFields()) return false;
    // Looked up by id after the questions of ValidateFields, as the folder may have gone while the
    // window was open. The pointer is used until the final assignment, so nothing that can change
    // the list should be put in between.
    TFolderRec* live = folders_.FindById(folder_.Id);
    if (!live) {
        CurrentPrompt().ShowMessage("Cannot find folder " + S(path_->text()) +
                                    "!\r\nThe folder may have been removed by a script or remote user while you edited "
                                    "its properties");
        // Nothing was changed: the caller has nothing to save or show again.
        reject();
        return false;
    }
    // Colors are left out because their choice is already in the working copy. Groups set to
    // inherit are not read either: their controls show inherited values, which must not replace
    // the folder's own stored ones.
    for (TFolderGroup g : {fgColumns, fgReports, fgStatistics, fgComment}) RunRule(g, true);
    // The five groups replace the folder's; its name, place in the tree and run-time counters may have
    // changed meanwhile (renamed or moved by a script, counted by the cycle) and stay as they are now.
    TFolderRec updated = folder_;
    updated.Name = live->Name;
    updated.ParentId = live->ParentId;
    updated.LastReportTime = live->LastReportTime;
    updated.CountsValid = live->CountsValid;
    updated.GoodCount = live->GoodCount;
    updated.BadCount = live->BadCount;
    updated.UnknownCount = live->UnknownCount;
    // A comment or report file name the test list could not save is refused, the folder left as it was.
    if (const std::string refusal = FolderTextRefusal(updated); !refusal.empty()) {
        CurrentPrompt().ShowMessage(refusal);
        // The window stays open for a correction; the next OK reads the own groups from the
        // controls again.
        return false;
    }
    *live = updated;
    accept();
    return true;
}

// ---- entry point ----

bool EditFolderProperties(int32_t folderId, TFoldersList* folders) {
    // Without a list the main window's is used; if there is no main window either, the call
    // returns false.
    if (!folders) folders = MainForm() ? &MainForm()->Folders() : nullptr;
    if (!folders) return false;
    // Checked before the rights, so nobody is asked to log in for a folder that does not exist.
    if (!folders->FindById(folderId)) return false;
    // The rights check may let another operator in for this one call by changing TempUserID, so
    // the value at entry is put back before the returns below.
    const int32_t tempUser = TempUserID;
    if (!CheckUserRights(urConfigureTests, true)) {
        TempUserID = tempUser;
        return false;
    }
    // Stays false when the folder has gone or the window was cancelled; true tells the caller that
    // the folder's record was replaced.
    bool ok = false;
    // Looked up again: the folder may have gone while the operator logged in.
    if (const TFolderRec* folder = folders->FindById(folderId)) {
        TFolderWin win(*folders, *folder, QApplication::activeWindow());
        ok = win.exec() == QDialog::Accepted;
    }
    TempUserID = tempUser;
    return ok;
}

}  // namespace nv
