/*
 * Edits weekly schedules as a table of eight day rows by 24 hours, where each cell shows one
 * character of the schedule's grid string. ShowCurrent selects the schedule in current_ and
 * ShowGrid copies its string into the cells; EditSelectedCells sends the selected cells back
 * through the model. Finer intervals and the holiday calendar are reached through hooks, and their
 * buttons stay disabled while a hook is empty. Execute and ExecuteNew both check the operator's
 * right before RunModal opens the window, and a single form is kept for the whole program run.
 */
#include "dialogs/schedules/schedule_form.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <memory>

#include "core/lists/holiday_list.h"
#include "core/settings/settings.h"
#include "core/settings/settings_helpers.h"
#include "dialogs/editor_entry.h"
#include "widgets/text_fields.h"

namespace nv::dialogs {

namespace {

constexpr TUserRights kRightSchedules = 128;

// Entry d - 1 names grid row d. The same order is built into the cell index h * 8 + d - 1, so
// moving a name would relabel stored days.
const char* const kDayNames[8] = {"Monday", "Tuesday", "Wednsday", "Thursday",
                                  "Friday", "Saturday", "Sunday",   "Holydays"};

// The body cells: '0' red, '1' green, '2' and '3' red with the top-left and bottom-right quarters
// green (a half-covered hour); darker when selected.
class TCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // Row 0 and column 0 hold the headings and are drawn as text. Body cells get colour only,
        // so their digits serve as data and are not visible.
        if (index.row() == 0 || index.column() == 0) return QStyledItemDelegate::paint(p, option, index);
        const bool selected = option.state & QStyle::State_Selected;
        const QColor red(selected ? 0xBB : 0xEE, 0, 0);
        const QColor green(0, selected ? 0xBB : 0xEE, 0);
        const QString v = index.data().toString();
        const QRect r = option.rect;
        p->fillRect(r, v == "1" ? green : red);
        if (v == "2" || v == "3") {
            const int w = r.width() / 2, h = r.height() / 2;
            p->fillRect(QRect(r.left(), r.top(), w, h), green);
            // The second quarter takes what the halving leaves over: at a width of 41, w is 20 and
            // this part is 21 wide, so it reaches the cell's edge.
            p->fillRect(QRect(r.left() + w, r.top() + h, r.width() - w, r.height() - h), green);
        }
    }
};

QPushButton* MakeButton(QWidget* parent, const char* name, const char* text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    // In a dialog an auto-default button can be pressed by Enter; these must react only when used
    // themselves.
    b->setAutoDefault(false);
    return b;
}

}  // namespace

// The hooks are created on the first call, so they can be filled in before a form exists.
TScheduleFormHooks& ScheduleFormHooks() {
    static TScheduleFormHooks hooks;
    return hooks;
}

TScheduleForm::TScheduleForm(TSchedulesModel& model, QWidget* parent)
    : TListEditorFrame(model, "TScheduleForm", "Schedules", "profiles.htm#Schedules", "Schedules", parent),
      schedules_(model) {
    // Schedules are not copied.
    CopyButton()->hide();
    // This editor's OK has a mnemonic of its own (Alt+O); the other editors' OK has none.
    OkButton()->setText("&OK");
    auto* panel = new QWidget(this);
    name_ = AnyLength(new QLineEdit(panel));
    name_->setObjectName("ScheduleName");
    name_->setEnabled(false);
    intervals_ = MakeButton(panel, "EditIntervalsBtn", "Edit intervals");
    grid_ = new QTableWidget(9, 25, panel);
    grid_->setObjectName("StringGrid1");
    grid_->horizontalHeader()->hide();
    grid_->verticalHeader()->hide();
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setItemDelegate(new TCellDelegate(grid_));
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    grid_->setItem(0, 0, new QTableWidgetItem("Days\\Hours"));
    for (int h = 0; h < 24; ++h) {
        auto* item = new QTableWidgetItem(QString::number(h));
        item->setTextAlignment(Qt::AlignCenter);
        grid_->setItem(0, h + 1, item);
    }
    // Every body cell gets an item here because ShowGrid and EditSelectedCells use item() without
    // testing for nullptr.
    for (int d = 1; d <= 8; ++d) {
        grid_->setItem(d, 0, new QTableWidgetItem(kDayNames[d - 1]));
        for (int h = 0; h < 24; ++h) grid_->setItem(d, h + 1, new QTableWidgetItem("1"));
    }
    // The hour columns share the width, the day names take what they need; the nine rows share the height.
    grid_->horizontalHeader()->setMinimumSectionSize(18);
    // The mode for all columns has to come first; set afterwards, it would overwrite the exception
    // for column 0.
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->setTextElideMode(Qt::ElideNone);
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    check_ = MakeButton(panel, "CheckBtn", "&Check");
    uncheck_ = MakeButton(panel, "UnCheckBtn", "&Uncheck");
    invert_ = MakeButton(panel, "InvertBtn", "&Invert");
    tune_ = MakeButton(panel, "TuneBtn", "Tune");
    holidays_ = MakeButton(panel, "HolidaysBtn", "Holidays");

    menu_ = new QMenu(this);
    menu_->setObjectName("PopupMenu1");
    connect(menu_->addAction("&Invert"), &QAction::triggered, this, [this] { EditSelectedCells(TGridCommand::Invert); });
    connect(menu_->addAction("&Check"), &QAction::triggered, this, [this] { EditSelectedCells(TGridCommand::Check); });
    connect(menu_->addAction("&Uncheck"), &QAction::triggered, this,
            [this] { EditSelectedCells(TGridCommand::Uncheck); });
    menu_->addSeparator();
    menuIntervals_ = menu_->addAction("&Edit intervals");
    connect(menuIntervals_, &QAction::triggered, this, [this] { OpenIntervals(true); });
    // The table reports the position in its viewport's coordinates, so the viewport does the
    // mapping to the screen.
    connect(grid_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { menu_->popup(grid_->viewport()->mapToGlobal(at)); });

    connect(check_, &QPushButton::clicked, this, [this] { EditSelectedCells(TGridCommand::Check); });
    connect(uncheck_, &QPushButton::clicked, this, [this] { EditSelectedCells(TGridCommand::Uncheck); });
    connect(invert_, &QPushButton::clicked, this, [this] { EditSelectedCells(TGridCommand::Invert); });
    connect(tune_, &QPushButton::clicked, this, [this] { OpenIntervals(true); });
    connect(intervals_, &QPushButton::clicked, this, [this] { OpenIntervals(false); });
    // The call is guarded here because OpenHolidays has no Guard of its own, unlike
    // EditSelectedCells and OpenIntervals.
    connect(holidays_, &QPushButton::clicked, this, [this] { Guard([this] { OpenHolidays(); }); });

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel("Name", panel));
    nameRow->addWidget(name_, 1);
    nameRow->addWidget(intervals_);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {check_, uncheck_, invert_, tune_, holidays_}) buttons->addWidget(b);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(nameRow);
    layout->addWidget(grid_, 1);
    layout->addLayout(buttons);
    SetEditorPanel(panel);
    resize(1060, 420);

    // A negative setting leaves the frame's column count as it is.
    const int columns = Settings()->Misc.SPColumns;
    if (columns >= 0) SetColumns(columns);
}

// day is the table row, 1 to 8, while hour runs from 0 to 23 and sits one column further right. A
// missing item reads as empty text.
QString TScheduleForm::CellText(int day, int hour) const {
    const QTableWidgetItem* item = grid_->item(day, hour + 1);
    return item ? item->text() : QString();
}

void TScheduleForm::EnableEditing(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{grid_, check_, uncheck_, invert_})
        w->setEnabled(on);
    const bool intervals = on && static_cast<bool>(ScheduleFormHooks().ShowTimeIntervals);
    tune_->setEnabled(intervals);
    intervals_->setEnabled(intervals);
    menuIntervals_->setEnabled(intervals);
    // Does not depend on the argument: the holiday list belongs to no single schedule, so it can
    // be opened even when none is selected.
    holidays_->setEnabled(static_cast<bool>(ScheduleFormHooks().ShowHolidayCalendar));
}

void TScheduleForm::ShowCurrent(int index) {
    current_ = index;
    EnableEditing(index >= 0);
    name_->setText(index >= 0 ? QString::fromStdString(schedules_.NameAt(index)) : QString());
    ShowGrid();
}

// Also handed to the interval editor as its refresh callback, so it reads everything from the
// model again.
void TScheduleForm::ShowGrid() {
    // The list may have become shorter since the row was chosen; the model is then asked for the
    // grid of -1, which must still have a character for every cell.
    if (current_ >= schedules_.Count()) current_ = -1;
    const std::string cells = schedules_.Grid(current_);
    for (int d = 1; d <= 8; ++d)
        for (int h = 0; h < 24; ++h)
            grid_->item(d, h + 1)->setText(QString(QChar(cells[static_cast<size_t>(h * 8 + d - 1)])));
}

// Cells are collected as pairs of day 1 to 8 and hour 0 to 23; headings caught in the selection
// are left out. The model gets the command, these pairs and the characters now on screen.
void TScheduleForm::EditSelectedCells(TGridCommand command) {
    if (current_ < 0) return;
    std::vector<std::pair<int, int>> cells;
    for (const QTableWidgetSelectionRange& r : grid_->selectedRanges())
        for (int c = r.leftColumn(); c <= r.rightColumn(); ++c)
            for (int row = r.topRow(); row <= r.bottomRow(); ++row)
                if (c >= 1 && row >= 1) cells.emplace_back(row, c - 1);
    std::string shown(kScheduleGridSize, '1');
    for (int d = 1; d <= 8; ++d)
        for (int h = 0; h < 24; ++h) {
            const QString t = CellText(d, h);
            // The string is ordered by hour, eight days to each: Wednesday at 10 has d = 3 and h =
            // 10, so its index is 10 * 8 + 3 - 1 = 82. An empty cell counts as '1'.
            shown[static_cast<size_t>(h * 8 + d - 1)] = t.isEmpty() ? '1' : t.at(0).toLatin1();
        }
    Guard([&] { schedules_.EditGrid(current_, command, cells, shown); });
    // Only the selected cells are rewritten, from the same string that was passed to EditGrid.
    // Setting texts leaves the selection in place for a further command.
    for (const auto& [d, h] : cells) grid_->item(d, h + 1)->setText(QString(QChar(shown[static_cast<size_t>(h * 8 + d - 1)])));
}

void TScheduleForm::OpenIntervals(bool fromTune) {
    const auto& show = ScheduleFormHooks().ShowTimeIntervals;
    if (!show || current_ < 0) return;
    // current_ is used directly as an index into the global list, so the model's rows must match
    // that list's order. The callback lets the interval editor redraw the table.
    Guard([&] { show(*SchedulesList->Item(current_), [this] { ShowGrid(); }, intervals_, fromTune); });
}

void TScheduleForm::OpenHolidays() {
    const auto& calendar = ScheduleFormHooks().ShowHolidayCalendar;
    if (!calendar || !HolidaysList) return;
    const std::string file = ProgramFolder() + "holidays.lst";
    // Accepting writes the holidays to disk at once, whatever the schedule editor's own OK or
    // Cancel does later. Otherwise the file is read again, which drops changes made in memory.
    if (calendar(this))
        HolidaysList->SaveToFile(file);
    else
        HolidaysList->LoadFromFile(file);
}

// Returns a row of the list, or -1 after Cancel. A negative index selects the first schedule if
// there is one.
int TScheduleForm::RunModal(int index, bool focusList) {
    if (index < 0 && schedules_.Count() > 0) index = 0;
    const int result = TListEditorFrame::Execute(index, focusList ? static_cast<QWidget*>(List()) : grid_);
    return result == QDialog::Accepted ? SelectedIndex() : -1;
}

int TScheduleForm::Execute(int index) {
    // -1 selects the first schedule with the focus on the list; a given index focuses the grid.
    return RunEditorEntry(kRightSchedules, -1, [this, index] { return RunModal(index, index < 0); });
}

int TScheduleForm::ExecuteNew() {
    // The right is checked before the question: a refused operator leaves no new schedule behind.
    return RunEditorEntry(kRightSchedules, -1, [this] {
        // The form outlives its runs, so the list is filled afresh before the count is taken for
        // the comparison below.
        Refill(-1);
        const int before = schedules_.Count();
        // The form is on screen while NewEntry runs and is hidden again, so that RunModal can open
        // it as a modal dialog.
        show();
        NewEntry();
        hide();
        // An unchanged count means that no schedule was added, and the editor is not opened.
        if (schedules_.Count() == before) return -1;
        return RunModal(SelectedIndex(), false);
    });
}

TScheduleForm& ScheduleForm() {
    // Both pointers are static because qAddPostRoutine takes a plain function, so the clean-up
    // lambda cannot capture anything.
    static TSchedulesModel* model = nullptr;
    static TScheduleForm* form = nullptr;
    if (!form) {
        model = new TSchedulesModel();
        form = new TScheduleForm(*model, nullptr);
        // Freed with the application (its widgets cannot outlive it).
        qAddPostRoutine([] {
            // The form goes first, as it holds a reference to the model. Clearing the pointers
            // lets a later call build a new pair.
            delete form;
            form = nullptr;
            delete model;
            model = nullptr;
        });
    }
    return *form;
}

// Takes and returns a row number, not a schedule's id; -1 comes back after Cancel or a refused
// right.
int EditSchedules(int32_t index) { return ScheduleForm().Execute(index); }

}  // namespace nv::dialogs
