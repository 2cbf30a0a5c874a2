/*
 * Reads a log file into a sortable list and cuts that list to a range of days. Each read goes
 * through Load, which repeats LoadOnce for as long as a restart is asked for. LoadOnce processes
 * window events while it reads, so other handlers can run in the middle of it; they reach it only
 * through the restart and cancel flags, and it must check that the window still exists after each
 * such pause. The day fields and radio buttons lead to FilterByDates, which cuts the rows in
 * memory or has the file read again. The chosen sort order is kept apart from the rows and applied
 * again after a load or a cut.
 */
#include "front/ui/log_viewer.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

#include "core/base/atomic_file.h"
#include "core/base/datetime.h"
#include "core/base/ini_file.h"
#include "core/base/product_basics.h"
#include "core/base/prompt.h"
#include "core/base/strings.h"
#include "core/settings/settings.h"
#include "engine/logging/logging.h"
#include "front/app_state.h"
#include "front/log_view_dates.h"
#include "front/log_view_rows.h"
#include "front/ui/editor_slots.h"
#include "front/ui/log_view_model.h"
#include "front/ui/ui_colors.h"
#include "widgets/busy_cursor.h"
#include "widgets/widget_helpers.h"

namespace nv::ui {
namespace {

constexpr int kColumnWidths[6] = {90, 40, 150, 90, 90, 120};
constexpr int kRecordsPerPause = 30;
// Day numbers count from this date: 1 January 2000 is day 36526. Day 0 is free to mean "no date".
const QDate kDayZero(1899, 12, 30);
// The day fields show this date as empty.
const QDate kEmptyDate(1900, 1, 1);

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string S(const QString& s) { return s.toUtf8().toStdString(); }


}  // namespace

TTxtLogViewer::TTxtLogViewer(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("TxtLogViewer");
    setWindowTitle("Log Viewer");

    fileEdit_ = new QLineEdit;
    fileEdit_->setObjectName("LogFileEdit");
    browse_ = new QToolButton;
    browse_->setObjectName("LogFileBrowse");
    browse_->setText("...");
    reload_ = new QPushButton("Reload");
    reload_->setObjectName("ReloadBtn");
    reload_->setEnabled(false);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(fileEdit_, 1);
    fileRow->addWidget(browse_);
    fileRow->addWidget(reload_);

    all_ = new QRadioButton("All");
    all_->setObjectName("RadioButton1");
    all_->setChecked(true);
    from_ = new QRadioButton("From");
    from_->setObjectName("RadioButton2");
    const auto dateField = [](const char* name) {
        auto* d = new QDateEdit;
        d->setObjectName(name);
        d->setCalendarPopup(true);
        // The special text appears only while the field holds its minimum date, so the minimum and
        // the empty date have to be the same.
        d->setMinimumDate(kEmptyDate);
        d->setSpecialValueText(" ");
        d->setDate(kEmptyDate);
        d->setDisplayFormat(ShortDateFieldFormat());
        d->setKeyboardTracking(false);  // a change is a finished date, not each digit
        return d;
    };
    date1_ = dateField("DateEdit1");
    date2_ = dateField("DateEdit2");
    auto* rangeRow = new QHBoxLayout;
    rangeRow->addWidget(all_);
    rangeRow->addWidget(from_);
    rangeRow->addWidget(date1_);
    rangeRow->addWidget(new QLabel("to"));
    rangeRow->addWidget(date2_);
    rangeRow->addStretch(1);

    status_ = new QWidget;
    status_->setObjectName("StatusPanel");
    progress_ = new QProgressBar;
    progress_->setObjectName("ProgressBar");
    progress_->setRange(0, 1000);
    progress_->setTextVisible(false);
    counter_ = new QLabel("  0 records");
    counter_->setObjectName("RecordCounter");
    auto* statusRow = new QHBoxLayout(status_);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->addWidget(new QLabel("Loading .."));
    statusRow->addWidget(progress_, 1);
    statusRow->addWidget(counter_);
    status_->setVisible(false);

    model_ = new TLogViewModel(this);
    view_ = new QTreeView;
    view_->setObjectName("LogView");
    view_->setModel(model_);
    view_->setRootIsDecorated(false);
    view_->setUniformRowHeights(true);  // a log has hundreds of thousands of rows
    view_->setItemsExpandable(false);
    view_->setAllColumnsShowFocus(true);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The view's own sorting stays off: a header click only reports its column, and
    // LogViewColumnClick does the sorting.
    view_->header()->setSectionsClickable(true);
    view_->header()->setSortIndicatorShown(true);
    view_->header()->setStretchLastSection(true);
    ShowSortImage();

    auto* all = new QVBoxLayout(this);
    all->setContentsMargins(4, 4, 4, 4);
    all->addLayout(fileRow);
    all->addLayout(rangeRow);
    all->addWidget(status_);
    all->addWidget(view_, 1);
    resize(760, 460);

    popup_ = new QMenu(this);
    popup_->setObjectName("LogViewPopup");
    // Puts an action both in the popup menu and on the window itself, and connects it to its
    // handler.
    const auto item = [this](const char* name, const char* caption, QKeySequence keys, auto fn) {
        QAction* a = popup_->addAction(caption);
        a->setObjectName(name);
        a->setShortcut(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);  // the keys work anywhere in this window
        connect(a, &QAction::triggered, this, fn);
        return a;
    };
    item("Print1", "&Print...", QKeySequence("Ctrl+P"), [this] {
        // The callback is looked up when the item is chosen, so it may be set after the window is
        // built; while it is empty the item does nothing.
        if (OnPrint) OnPrint();
    });
    item("Find1", "&Find...", QKeySequence("Ctrl+F"), [this] {
        if (OnFind) OnFind();
    });
    item("Searchagain1", "&Search again", QKeySequence(Qt::Key_F3), [this] {
        if (OnSearchAgain) OnSearchAgain();
    });
    popup_->addSeparator();
    QAction* options = item("Options1", "&Options...", QKeySequence(), [] {
        if (const auto& show = EditorSlots().ShowOptions) show(0);
    });
    // Decided once, here: the slot has to be filled before this window is made for the item to be
    // enabled.
    options->setEnabled(static_cast<bool>(EditorSlots().ShowOptions));
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { popup_->popup(view_->viewport()->mapToGlobal(pos)); });

    // This signal also comes when the field merely loses the focus, so the text is compared with
    // the last loaded name to avoid reading the same file again.
    connect(fileEdit_, &QLineEdit::editingFinished, this, [this] {
        if (Trim(S(fileEdit_->text())) != loadedName_) LogFileEditChange();
    });
    connect(browse_, &QToolButton::clicked, this, [this] { Browse(); });
    connect(reload_, &QPushButton::clicked, this, [this] { ReloadBtnClick(); });
    // The clicked signal comes from the user and not from setChecked, so the handlers can set both
    // buttons without calling each other.
    connect(all_, &QRadioButton::clicked, this, [this] { RadioButton1Click(); });
    connect(from_, &QRadioButton::clicked, this, [this] { RadioButton2Click(); });
    connect(date1_, &QDateEdit::dateChanged, this, [this] {
        if (!quietDates_) DateEdit1Change();
    });
    connect(date2_, &QDateEdit::dateChanged, this, [this] {
        if (!quietDates_) DateEdit2Change();
    });
    connect(view_->header(), &QHeaderView::sectionClicked, this, [this](int column) { LogViewColumnClick(column); });

    // Needs the model to be set already, since the header has no columns to size without it.
    LoadWidths();
    ApplyGridLines();
}

TTxtLogViewer::~TTxtLogViewer() {
    cancel_ = true;
    restart_ = false;
    // The fields lose their focus as they go, after this object's members: their signals must not reach it.
    for (QObject* sender : std::initializer_list<QObject*>{fileEdit_, date1_, date2_, all_, from_, reload_, browse_})
        disconnect(sender, nullptr, this, nullptr);
    // The view is a child widget, deleted only by the base class destructor, so its widths can
    // still be read here.
    SaveWidths();
}

int TTxtLogViewer::FieldDate(const QDateEdit* edit) const {
    const QDate d = edit->date();
    // The empty date stands for 0, so 1 January 1900 itself can't be entered as a bound; the day
    // after it gives 3.
    return d == kEmptyDate || !d.isValid() ? 0 : static_cast<int>(kDayZero.daysTo(d));
}

void TTxtLogViewer::SetFieldDate(QDateEdit* edit, int day) {
    // The earlier flag is put back rather than cleared, so a call made inside a quiet stretch
    // doesn't end that stretch.
    const bool quiet = quietDates_;
    quietDates_ = true;
    edit->setDate(day ? kDayZero.addDays(day) : kEmptyDate);
    quietDates_ = quiet;
}

void TTxtLogViewer::LoadWidths() {
    // The widths by default are at least those of a whole time text (with its picture) and status name
    // in this window's font, which is wider than the one the widths were first chosen for.
    const QFontMetrics fm(view_->font());
    // A sample with two-digit day, month and hour, so that the measured text has its full number
    // of digits.
    const std::string time = "[" + DateTimeToStr(EncodeDate(2026, 12, 29) + EncodeTime(23, 59, 59)) + "]";
    int widths[6];
    std::copy(std::begin(kColumnWidths), std::end(kColumnWidths), widths);
    widths[0] = std::max(widths[0], fm.horizontalAdvance(Q(time)) + std::max(16, view_->iconSize().width()) + 28);
    widths[3] = std::max(widths[3], fm.horizontalAdvance("Searching in DNS..") + 16);
    const TIniFile ini = SettingsIni();
    // The computed widths are only defaults: a width found in the settings is used as it is, even
    // when it is smaller.
    for (int c = 0; c < 6; ++c)
        view_->setColumnWidth(c, ini.ReadInteger("TxtLogViewer", "Column" + std::to_string(c) + "Width", widths[c]));
}

void TTxtLogViewer::SaveWidths() {
    // Only a program that finished its start-up (running, or closing as it is at exit) and keeps its
    // settings writes them.
    if (MainFormState < 1 || !Settings()->Environ.AutoSave) return;
    // This runs from the destructor, where an exception that got out would end the program.
    try {
        TIniFile ini = SettingsIni();
        for (int c = 0; c < 6; ++c)
            ini.WriteInteger("TxtLogViewer", "Column" + std::to_string(c) + "Width", view_->columnWidth(c));
        ini.UpdateFile();
    } catch (const std::exception&) {
        // The widths are a convenience: a settings file that cannot be written keeps the old ones.
    }
}

void TTxtLogViewer::ApplyGridLines() {
    view_->setStyleSheet(Settings()->Quillet.ShowLogVGrids
                             ? "QTreeView::item { border-right: 1px solid #c0c0c0; border-bottom: 1px solid #c0c0c0; }"
                             : QString());
}

// Applied at each activation, so a palette changed elsewhere shows the next time the user comes
// back to this window.
void TTxtLogViewer::ApplyPalette() {
    const TPaletteRec p = PaletteOrDefault(Settings()->Interface.DefaultMonPaletteID);
    QPalette pal = view_->palette();
    pal.setColor(QPalette::Base, ToQColor(p.Colors[kListBackgroundElement].Background));
    pal.setColor(QPalette::Text, ToQColor(p.Colors[kListTextElement].Text));
    view_->setPalette(pal);
}

void TTxtLogViewer::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The event comes both when the window gains and when it loses activation; only the gain
    // counts here.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TTxtLogViewer::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FormShow();
}

void TTxtLogViewer::closeEvent(QCloseEvent* event) {
    // A load under way stops at its next pause and leaves the list as it was before it.
    cancel_ = true;
    restart_ = false;
    QWidget::closeEvent(event);
}

// An empty name field is filled here for a normal window and in FormShow for a maximized one.
// Whichever runs first fills the field, and the test for an empty name keeps the other from
// loading again.
void TTxtLogViewer::FormActivate() {
    ApplyPalette();
    if (!isMaximized() && Trim(S(fileEdit_->text())).empty()) PutCommonLogName();
}

void TTxtLogViewer::FormShow() {
    if (isMaximized() && Trim(S(fileEdit_->text())).empty()) PutCommonLogName();
}

void TTxtLogViewer::PutCommonLogName() {
    // Setting the text from code doesn't raise editingFinished, so the load has to be requested
    // separately. The timer is bound to this window and is dropped if the window goes first.
    fileEdit_->setText(Q(CommonLogName()));
    // Loaded once the event that showed or activated the window is over.
    QTimer::singleShot(0, this, [this] { LogFileEditChange(); });
}

void TTxtLogViewer::Browse() {
    OpenDialogRequest r;
    r.title = "Select Log file";
    r.fileName = Trim(S(fileEdit_->text()));
    r.filter = LogFileFilter;
    r.filterIndex = kLogFileFilterAllLogs;
    std::string chosen;
    if (!CurrentPrompt().OpenDialog(r, chosen)) return;
    fileEdit_->setText(Q(chosen));
    // Called without comparing names, so choosing the file that is already shown reads it again.
    LogFileEditChange();
}

void TTxtLogViewer::OpenFile(const std::string& fileName) {
    const bool other = Trim(S(fileEdit_->text())) != fileName;
    // The name must be in the field before show(), or the show and activation handlers would find
    // it empty and put the common log there.
    if (other) fileEdit_->setText(Q(fileName));
    show();
    raise();
    activateWindow();
    // The same name is read again only when its last load did not end (closed in the middle, or the
    // file was not there).
    if (other || !loaded_) LogFileEditChange();
}

void TTxtLogViewer::LogFileEditChange() { Load(false); }

void TTxtLogViewer::ReloadBtnClick() {
    if (!Trim(S(fileEdit_->text())).empty()) Load(false);
}

// Runs one load at a time. A call made during a load only leaves its request in the flags and
// returns true at once, so true doesn't mean that the rows are there.
bool TTxtLogViewer::Load(bool fromFilter) {
    if (loading_) {
        // The running load lets events in: it ends at its next pause and starts over with the field's name.
        restart_ = true;
        cancel_ = true;
        return true;
    }
    loading_ = true;
    bool alive = true;
    do {
        restart_ = false;
        // Cleared for each pass; otherwise the request that ended the previous pass would stop the
        // new one as well.
        cancel_ = false;
        alive = LoadOnce();
    } while (alive && restart_);
    // The window is gone, so not even loading_ may be written.
    if (!alive) return false;
    // Has to be cleared before the cut below, because FilterByDates returns at once while a load
    // is marked as running.
    loading_ = false;
    // FilterByDates does its own cut and sort after a reload. Returning here also keeps the two
    // from calling each other in a circle.
    if (cancel_ || fromFilter) return true;
    // Fresh rows are the whole file: the cut needs no second reading (of a file that may not exist).
    if (from_->isChecked() && model_->rowCount()) RadioButton2Click();
    if (sortColumn_ != 0 || descending_) model_->SortBy(sortColumn_, descending_);
    if (const int rows = model_->rowCount()) {
        const QModelIndex last = model_->index(rows - 1, 0);
        view_->setCurrentIndex(last);
        view_->scrollTo(last);
    }
    return true;
}

bool TTxtLogViewer::LoadOnce() {
    // Becomes null when the window is destroyed, which can happen inside processEvents or while a
    // message is open. It is a local, so it can still be tested when the members can't.
    const QPointer<TTxtLogViewer> self(this);
    const std::string name = Trim(S(fileEdit_->text()));
    if (S(fileEdit_->text()) != name) fileEdit_->setText(Q(name));
    // Noted before any event is let in, so that a field losing its focus during the load is
    // compared with the name being read.
    loadedName_ = name;
    // Stays false until the rows are in the list. A load that is cancelled or finds no file
    // therefore leaves OpenFile free to try the same name again.
    loaded_ = false;
    reload_->setEnabled(!name.empty());
    model_->Clear();
    firstDate_ = lastDate_ = 0;
    fileRecords_ = 0;
    // Lets the emptied list be painted before reading starts. The user may also close the window
    // or ask for another file here, hence the checks that follow.
    QCoreApplication::processEvents();
    if (!self) return false;
    if (cancel_ || name.empty()) return true;

    TLogRowReader reader;
    if (!reader.Open(name)) {
        CurrentPrompt().ShowMessage(reader.NotRegular() ? NotRegularFileText(name)
                                                        : "Log file \"" + name + "\" doesn`t exist");
        return self != nullptr;
    }
    progress_->setValue(0);
    counter_->setText("  0 records");
    status_->setVisible(true);
    // The rows gather here and reach the list once the file is read: nothing an event does while the
    // load pauses can delete a row under it.
    std::vector<TLogViewRow> rows;
    QElapsedTimer sincePause;
    sincePause.start();
    // The last batch doesn't take the shortcut below, so the final count is shown and a cancel is
    // noticed even for a file that is read within a single pause.
    for (bool more = true; more;) {
        more = reader.Read(rows, kRecordsPerPause);
        // Handling the window's events costs far more than reading 30 records: a large log still loads
        // quickly when the pauses are some milliseconds apart, and the window still answers at once.
        if (more && sincePause.elapsed() < PauseMs) continue;
        // At least 1, so that an empty file doesn't cause a division by zero.
        const int64_t size = std::max<int64_t>(reader.Size(), 1);
        // Thousandths, matching the bar's range: byte 250,000 of 1,000,000 gives 250. Multiplying
        // first keeps the integer division from rounding everything down to 0.
        progress_->setValue(static_cast<int>(reader.Position() * 1000 / size));
        counter_->setText(QString::number(rows.size()) + " records");
        if (OnLoadProgress) OnLoadProgress(rows.size());
        QCoreApplication::processEvents();
        // Must come before the test of cancel_, which is a member of the window that may be gone.
        if (!self) return false;
        if (cancel_) {
            status_->setVisible(false);
            return true;
        }
        sincePause.restart();
    }
    status_->setVisible(false);
    // This count and the two dates below have to be taken before the rows are moved into the
    // model. Later cuts don't change the count, so it keeps telling how many records the whole
    // file had.
    fileRecords_ = rows.size();
    if (!rows.empty()) {
        firstDate_ = ItemDateOrZero(rows.front().Caption());
        lastDate_ = ItemDateOrZero(rows.back().Caption());
    }
    model_->SetRows(std::move(rows));
    loaded_ = true;
    // The fields show the dates as the log's reader reads them, also after the formats changed.
    quietDates_ = true;
    for (QDateEdit* d : {date1_, date2_}) d->setDisplayFormat(ShortDateFieldFormat());
    quietDates_ = false;
    // Only an empty field takes the file's first or last day; a range the user has chosen survives
    // a reload and a change of file.
    if (!FieldDate(date1_)) SetFieldDate(date1_, firstDate_);
    if (!FieldDate(date2_)) SetFieldDate(date2_, lastDate_);
    return true;
}

void TTxtLogViewer::ShowSortImage() {
    view_->header()->setSortIndicator(sortColumn_, descending_ ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TTxtLogViewer::LogViewColumnClick(int column) {
    if (column < 0 || column > 5) return;
    if (column == sortColumn_) {
        descending_ = !descending_;
    } else {
        sortColumn_ = column;
        descending_ = false;
    }
    // Sets the arrow from the stored state, so that it can't differ from the order applied to the
    // rows.
    ShowSortImage();
    model_->SortBy(sortColumn_, descending_);
}

void TTxtLogViewer::FilterByDates(int from, int to) {
    // The running load cuts its own rows when it ends, while "From" is chosen.
    if (loading_) return;
    const QPointer<TTxtLogViewer> self(this);
    bool wrongDate = false;
    {
        const TBusyCursor busy;
        const bool sorted = sortColumn_ != 0 || descending_;
        // The cut is a number of rows at the top and at the bottom, which fits a range of days
        // only while the list runs by time, ascending.
        if (sorted) model_->SortBy(0, false);
        if (DatesNeedReload(model_->Rows(), from, to, fileRecords_)) {
            if (!Load(true)) return;
            // A reload brings back the rows beyond both bounds, while the caller may have passed
            // just the one that changed, so both are read from the fields. The user may also have
            // edited them while the load let events in.
            from = FieldDate(date1_);
            to = FieldDate(date2_);
        }
        const TDateCut cut = CutByDates(model_->Rows(), from, to);
        model_->Cut(cut.top, cut.bottom);
        wrongDate = cut.wrongDate;
        if (sorted) model_->SortBy(sortColumn_, descending_);
    }
    // Shown after the block above has ended, so the busy cursor is gone before the message waits
    // for the user.
    if (wrongDate)
        CurrentPrompt().ShowMessage(
            "Warning: Wrong date format encountered in the log file\r\nThe system default date format may have been "
            "changed");
}

void TTxtLogViewer::RadioButton1Click() {
    all_->setChecked(true);
    from_->setChecked(false);
    // Rows that were cut are no longer in memory, so showing all of them means reading the file.
    // With both fields empty there was no bound to cut by, and the list stays as it is.
    if (FieldDate(date1_) || FieldDate(date2_)) Load(false);
}

void TTxtLogViewer::RadioButton2Click() {
    from_->setChecked(true);
    all_->setChecked(false);
    FilterByDates(FieldDate(date1_), FieldDate(date2_));
}

void TTxtLogViewer::DateEdit1Change() {
    int from = FieldDate(date1_);
    const int to = FieldDate(date2_);
    // An empty "To" sets no limit. With "To" at 36526, a "From" of 36530 is reported and put back
    // to 36526, which leaves a range of one day.
    if (to && from > to) {
        CurrentPrompt().ShowMessage("Warning: \"From\" date cannot be greater than \"To\" date");
        SetFieldDate(date1_, to);
        from = to;
    }
    // The other bound is passed as 0 because the rows in the list were already cut by it. While
    // "All" is chosen the date just waits in its field.
    if (from_->isChecked()) FilterByDates(from, 0);
}

void TTxtLogViewer::DateEdit2Change() {
    const int from = FieldDate(date1_);
    int to = FieldDate(date2_);
    // The mirror of the check in DateEdit1Change: the field that was just edited gives way, and
    // the other keeps its day.
    if (to && from && to < from) {
        CurrentPrompt().ShowMessage("Warning: \"To\" date cannot be lower than \"From\" date");
        SetFieldDate(date2_, from);
        to = from;
    }
    if (from_->isChecked()) FilterByDates(0, to);
}

}  // namespace nv::ui
