// The time-intervals window of the schedules editor.
#include "dialogs/calendar/time_intervals_form.h"

#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cstdio>

#include "core/base/exceptions.h"
#include "core/base/prompt.h"
#include "core/lists/schedule_list.h"
#include "core/settings/settings_helpers.h"
#include "widgets/text_fields.h"

namespace nv {

namespace {

// The editors of the cells: a pick list of day names, and the mask "00:00" for times.
class IntervalDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Only the kind of editor is chosen here. The inherited delegate carries the text to the item,
    // and the item's change then leads to EditCell.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
        if (index.column() == 0) {
            auto* c = new QComboBox(parent);
            SetEditableAnyLength(c);
            // The list is filled from DayName, the same source ParseDay compares with, so a picked
            // name reads back as its day.
            for (int d = 1; d <= 8; ++d) c->addItem(QString::fromStdString(TTimeIntervalsForm::DayName(d)));
            return c;
        }
        auto* e = AnyLength(new QLineEdit(parent));
        // A 0 in the mask permits a digit without requiring one and sets no range: 29:75 can be
        // typed, and ParseTime limits it to 23:59.
        e->setInputMask("00:00;_");
        return e;
    }
};

}  // namespace

TTimeIntervalsForm::TTimeIntervalsForm(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName("TimeIntervalsForm");
    setWindowTitle("Time intervals");
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    grid_ = new QTableWidget(0, 3, this);
    grid_->setObjectName("RxDrawGrid1");
    grid_->setHorizontalHeaderLabels({"Day", "From", "Till"});
    grid_->verticalHeader()->hide();
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The view does not take ownership of a delegate, so the grid is made its parent.
    grid_->setItemDelegate(new IntervalDelegate(grid_));
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    const int rowHeight = grid_->fontMetrics().height() + 4;  // the text height of "MTWFS8" plus 4
    grid_->verticalHeader()->setDefaultSectionSize(rowHeight);
    grid_->setMinimumHeight(rowHeight * 8 + 4);
    // Lets eventFilter see the grid's keys before the grid acts on them.
    grid_->installEventFilter(this);
    l->addWidget(grid_);
    connect(grid_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // The grid is refilled after an edit, which must not happen inside the item's own change.
        if (filling_) return;
        // Position and text are copied out because a Refill may delete the item before the queued
        // call runs.
        const int row = item->row(), col = item->column();
        const std::string text = item->text().toStdString();
        QMetaObject::invokeMethod(this, [this, row, col, text] { EditCell(row, col, text); }, Qt::QueuedConnection);
    });
    connect(grid_, &QTableWidget::currentCellChanged, this, [this] { UpdateCaption(); });
}

std::string TTimeIntervalsForm::DayName(int day) {
    if (day == kHolidayDay) return "Holiday";
    if (day < 1 || day > 7) return "";
    // Qt numbers the days 1 = Monday to 7 = Sunday, the same as the schedule's days 1..7.
    return QLocale::system().dayName(day, QLocale::ShortFormat).toStdString();
}

std::optional<int> TTimeIntervalsForm::ParseTime(const std::string& text) {
    std::string t = text;
    // Brings the text to exactly five characters, so the fixed positions below exist. "12" becomes
    // "12" and three blanks and reads as 12:00, that is 720.
    t.resize(5, ' ');
    auto part = [&](size_t at) -> std::optional<int> {
        int v = 0;
        for (size_t i = at; i < at + 2; ++i) {
            const char c = t[i];
            // A blank holds its decimal place: " 7" is 7, but "7 " is 70, which the limit below
            // turns into hour 23.
            if (c == ' ' || c == '_') v = v * 10;
            else if (c >= '0' && c <= '9') v = v * 10 + (c - '0');
            else return std::nullopt;
        }
        return v;
    };
    const auto h = part(0);
    const auto m = part(3);
    // Position 2 must be the colon or a blank. "9:30" does not read, because its colon stands
    // where the second hour digit belongs.
    if (!h || !m || (t[2] != ':' && t[2] != ' ')) return std::nullopt;
    return std::min(*h, 23) * 60 + std::min(*m, 59);
}

// Apart from "Holiday", a name must match DayName exactly, letter case included.
std::optional<int> TTimeIntervalsForm::ParseDay(const std::string& text) {
    if (QString::fromStdString(text).compare("Holiday", Qt::CaseInsensitive) == 0) return kHolidayDay;
    for (int d = 1; d <= 7; ++d)
        if (DayName(d) == text) return d;
    return std::nullopt;
}

void TTimeIntervalsForm::ShowIntervals() {
    if (!schedule_) throw Exception("schedule not assigned");
    // Done before the count is taken and the rows are filled, since grid rows are matched to
    // intervals by index.
    schedule_->Normalize();
    if (schedule_->Count() == 0)
        for (uint8_t d = 1; d <= kHolidayDay; ++d) schedule_->AddInterval({d, kPlaceholderStart, 1439});
    Refill();
    show();
    raise();
    activateWindow();
    grid_->setFocus();
}

// Rebuilds all rows from the schedule so that grid row r is interval r; EditCell, InsertRow and
// DeleteRow use the row number as the interval's index. While filling_ is set, the item changes
// made here are not taken for user edits.
void TTimeIntervalsForm::Refill() {
    filling_ = true;
    // Read before the row count changes, which can move the current cell.
    const int keep = grid_->currentRow();
    grid_->setRowCount(schedule_ ? schedule_->Count() : 0);
    for (int r = 0; schedule_ && r < schedule_->Count(); ++r) {
        TInterval in;
        schedule_->GetInterval(r, in);
        auto time = [&](int minutes) {
            // A placeholder shows both times blank, although its end is stored as 1439.
            if (in.start == kPlaceholderStart) return QString();
            char buf[8];
            // 450 minutes gives "07:30". The two remainders hold each part to two digits, so the
            // text fits the buffer.
            std::snprintf(buf, sizeof buf, "%2.2d:%2.2d", minutes / 60 % 100, minutes % 60);
            return QString(buf);
        };
        grid_->setItem(r, 0, new QTableWidgetItem(QString::fromStdString(DayName(in.day))));
        grid_->setItem(r, 1, new QTableWidgetItem(time(in.start)));
        grid_->setItem(r, 2, new QTableWidgetItem(time(in.end)));
    }
    // With the last of eight rows deleted, keep is 7 and the current row becomes 6; with no
    // current row before, -1 becomes 0.
    if (grid_->rowCount() > 0)
        grid_->setCurrentCell(std::min(std::max(keep, 0), grid_->rowCount() - 1), std::max(grid_->currentColumn(), 0));
    filling_ = false;
    // Called directly because the count can change while the current cell stays the same, and then
    // no signal updates the caption.
    UpdateCaption();
}

void TTimeIntervalsForm::UpdateCaption() {
    const int n = schedule_ ? schedule_->Count() : 0;
    // No current row is -1 and shows as 0, so an empty window reads "(0/0)".
    setWindowTitle(QString("Time intervals (%1/%2)").arg(grid_->currentRow() + 1).arg(n));
}

void TTimeIntervalsForm::EditCell(int row, int column, const std::string& text) {
    // The call arrives through the event queue, so the schedule may have been taken away or have
    // fewer rows by now.
    if (!schedule_ || row < 0 || row >= schedule_->Count()) return;
    TInterval in;
    schedule_->GetInterval(row, in);
    if (column == 0) {
        if (const auto d = ParseDay(text)) in.day = static_cast<uint8_t>(*d);
    } else {
        const auto t = ParseTime(text);
        if (t) {
            const auto m = static_cast<uint16_t>(*t);
            if (column == 1) {
                // A placeholder whose start is edited becomes a real interval.
                if (in.start == kPlaceholderStart) in.end = 1439;
                in.start = m;
                // The edited end wins and the other follows, keeping start <= end: moving the
                // start of 08:00-09:00 to 10:00 gives 10:00-10:00.
                if (in.end < in.start) in.end = in.start;
            } else {
                in.end = m;
                if (in.start > in.end) in.start = in.end;
            }
        }
    }
    schedule_->SetInterval(row, in);
    // Also runs when the text did not read, which puts the stored value back into the cell.
    Refill();
    if (OnIntervalsChange) OnIntervalsChange(*schedule_, schedule_->IntervalPtr(row));
}

// Unlike an edit or a deletion, adding a placeholder does not raise OnIntervalsChange; the same
// holds for AppendRow. Refill keeps the row number, so the current cell ends up on the new row.
void TTimeIntervalsForm::InsertRow() {
    if (!schedule_) return;
    const int row = grid_->currentRow();
    if (schedule_->Count() == 0 || row < 0) {
        schedule_->AddInterval({1, kPlaceholderStart, 1439});
    } else {
        TInterval cur;
        schedule_->GetInterval(row, cur);
        schedule_->InsertInterval(row, {cur.day, kPlaceholderStart, 1439});
    }
    Refill();
}

void TTimeIntervalsForm::AppendRow() {
    if (!schedule_) return;
    uint8_t day = 1;
    if (schedule_->Count() > 0) {
        TInterval last;
        schedule_->GetInterval(schedule_->Count() - 1, last);
        day = last.day;
    }
    schedule_->AddInterval({day, kPlaceholderStart, 1439});
    Refill();
    // Refill stays on the old row, so the move to the new last row is made here. Another Down then
    // appends again.
    grid_->setCurrentCell(grid_->rowCount() - 1, std::max(grid_->currentColumn(), 0));
}

void TTimeIntervalsForm::DeleteRow() {
    if (!schedule_ || schedule_->Count() == 0) return;
    // Without a current row the first interval is the one deleted.
    const int row = std::max(grid_->currentRow(), 0);
    if (schedule_->Count() == 1) {
        TInterval only;
        schedule_->GetInterval(0, only);
        schedule_->SetInterval(0, {only.day, kPlaceholderStart, 1439});
    } else {
        schedule_->DeleteInterval(row);
    }
    Refill();
    // The receiver gets a null interval for a deletion, also when the only interval was turned
    // into a placeholder, so it must accept null.
    if (OnIntervalsChange) OnIntervalsChange(*schedule_, nullptr);
}

bool TTimeIntervalsForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Keys from the numeric keypad carry this modifier; dropping it lets keypad Insert, Down
        // and Delete work like the others.
        const auto mods = k->modifiers() & ~Qt::KeypadModifier;
        if (k->key() == Qt::Key_Insert && mods == Qt::NoModifier) {
            InsertRow();
            return true;
        }
        // In an empty grid both sides are -1, so Down adds the first row.
        if (k->key() == Qt::Key_Down && mods == Qt::NoModifier && grid_->currentRow() == grid_->rowCount() - 1) {
            AppendRow();
            return true;
        }
        if (k->key() == Qt::Key_Delete && mods == Qt::ControlModifier) {
            DeleteRow();
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            hide();
            return true;
        }
    }
    if (watched == grid_ && event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
        const std::string err = ShowHelpTopic(HelpFile() + "::/HTML/mframe.htm#profiles.htm#Schedules");
        if (!err.empty()) CurrentPrompt().ShowMessage(err);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TTimeIntervalsForm::changeEvent(QEvent* event) {
    // The window closes itself as soon as another window becomes active.
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow()) hide();
    QWidget::changeEvent(event);
}

void TTimeIntervalsForm::hideEvent(QHideEvent* event) {
    if (QWidget* editor = grid_->focusWidget(); editor && editor != grid_) grid_->setFocus();
    // Escape and loss of activation both end in hide(), so normalising here covers each of them.
    if (schedule_) schedule_->Normalize();
    QWidget::hideEvent(event);
}

}  // namespace nv
