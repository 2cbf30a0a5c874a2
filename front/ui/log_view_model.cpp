/*
 * Presents a vector of log rows to Qt's item views and announces each change to that vector in the
 * way Qt expects. SetRows replaces everything, Cut removes a block at either end, and SortBy
 * reorders in place, moving the view's stored indexes along by means of the rows' numbers.
 */
#include "front/ui/log_view_model.h"

#include <algorithm>

#include "widgets/display_text.h"
#include "widgets/view_images.h"

namespace nv::ui {
namespace {

constexpr const char* kHeaders[] = {"Time", "Sys?", "Host", "Status", "Reply", "Test method"};

// A log's fields hold what tests were told: their control bytes show escaped.
QString Q(std::string_view s) { return EscapedText(s); }

}  // namespace

int TLogViewModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TLogViewModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 6; }

QVariant TLogViewModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || static_cast<size_t>(index.row()) >= rows_.size()) return {};
    const TLogViewRow& row = rows_[size_t(index.row())];
    const int column = index.column();
    // Column 0 is the caption, so columns 1 to 5 read fields 0 to 4.
    if (role == Qt::DisplayRole) return Q(column == 0 ? row.Caption() : row.Field(size_t(column - 1)));
    if (role == Qt::DecorationRole && column == 0 && row.image >= 0 && row.image <= 12) return StatusImage(row.image);
    return {};
}

QVariant TLogViewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 6)
        return QString(kHeaders[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

void TLogViewModel::SetRows(std::vector<TLogViewRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void TLogViewModel::Cut(size_t top, size_t bottom) {
    top = std::min(top, rows_.size());
    // The bottom count is limited to what the top leaves: with 10 rows, Cut(8, 5) takes 2 from the
    // end and 8 from the start.
    bottom = std::min(bottom, rows_.size() - top);
    if (bottom) {
        const int last = static_cast<int>(rows_.size()) - 1;
        beginRemoveRows({}, last - static_cast<int>(bottom) + 1, last);
        rows_.resize(rows_.size() - bottom);
        endRemoveRows();
    }
    if (top) {
        beginRemoveRows({}, 0, static_cast<int>(top) - 1);
        rows_.erase(rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(top));
        endRemoveRows();
    }
}

void TLogViewModel::SortBy(int column, bool descending) {
    // Must come before the persistent indexes are read, because views answer this signal by
    // storing their selection as such indexes.
    Q_EMIT layoutAboutToBeChanged();
    // The selection and the current row follow their rows, found again by their numbers.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> numbers;
    for (const QModelIndex& i : before) numbers.push_back(rows_[size_t(i.row())].number);
    std::stable_sort(rows_.begin(), rows_.end(), [&](const TLogViewRow& a, const TLogViewRow& b) {
        // Descending swaps the arguments instead of reversing the finished list, so equal rows
        // keep their order both ways.
        return descending ? CompareLogRows(b, a, column) < 0 : CompareLogRows(a, b, column) < 0;
    });
    if (!before.isEmpty()) {
        int most = 0;
        for (const TLogViewRow& r : rows_) most = std::max(most, r.number);
        // Maps a number to its new row: rows numbered 7, 3, 5 give eight entries, with entry 7
        // holding 0 and entry 3 holding 1. Unused numbers stay -1 and lead to an invalid index.
        std::vector<int> rowOfNumber(size_t(most) + 1, -1);
        for (size_t r = 0; r < rows_.size(); ++r)
            if (rows_[r].number >= 0) rowOfNumber[size_t(rows_[r].number)] = int(r);
        QModelIndexList after;
        for (size_t k = 0; k < numbers.size(); ++k) {
            const int row = numbers[k] >= 0 && size_t(numbers[k]) < rowOfNumber.size() ? rowOfNumber[size_t(numbers[k])] : -1;
            after.push_back(row < 0 ? QModelIndex() : index(row, before[qsizetype(k)].column()));
        }
        changePersistentIndexList(before, after);
    }
    Q_EMIT layoutChanged();
}

}  // namespace nv::ui
