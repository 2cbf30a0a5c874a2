/*
 * Answers questions about item views, trees, memos and combo boxes from the widgets' own state and
 * keeps none itself. Both searches build a plain string and hand it to FindFrom, which runs the
 * shared byte search on UTF-8 and turns the result back into a character position. The list search
 * joins the columns in the order ListViewColumns gives, and the memo functions convert between
 * block numbers, columns and document positions.
 */
#include "widgets/widget_helpers.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTextBlock>
#include <QTreeView>

#include <algorithm>

#include "core/base/datetime.h"
#include "core/base/strings.h"
#include "core/text/search_history.h"

namespace nv {

// Qt's date patterns read m as minutes and M as months, so either case becomes M: dd/mm/yyyy with
// a dot as separator gives dd.MM.yyyy.
QString ShortDateFieldFormat() {
    const auto fs = FormatSettings();
    QString out;
    for (char c : fs->ShortDateFormat) {
        if (c == 'm' || c == 'M')
            out += 'M';
        else if (c == '/')
            out += QChar(fs->DateSeparator);
        else
            out += QChar(c);
    }
    return out;
}


namespace {

// Lower case one UTF-16 unit at a time, so positions in the copy are positions in the original.
QString LowerSameLength(const QString& text) {
    // Lowering the whole string at once can change its length and shift every later position.
    // Surrogate halves stay as they are, so letters outside the basic plane are compared with
    // their case.
    QString out(text);
    for (QChar& c : out)
        if (!c.isSurrogate()) c = c.toLower();
    return out;
}

// 0-based character position of text's first occurrence in hay at or after from, -1 when none; the
// byte search and its whole-word rule are the ones every other search of the system uses.
int FindFrom(const QString& hay, const QString& text, int from, bool caseSensitive, bool wholeWord) {
    if (text.isEmpty() || from < 0 || from > hay.size()) return -1;
    const QString h = caseSensitive ? hay : LowerSameLength(hay);
    const QString t = caseSensitive ? text : LowerSameLength(text);
    const QByteArray h8 = h.toUtf8();
    const size_t fromByte = static_cast<size_t>(h.left(from).toUtf8().size());
    const int pos = SearchTextPos(h8.toStdString(), t.toUtf8().toStdString(), true, wholeWord, fromByte);
    if (pos == 0) return -1;
    // The search counts bytes from 1, with 0 for none, so pos - 1 bytes precede the match. For x
    // in "né x" pos is 5, and the 4 bytes before it decode to 3 characters, the position returned.
    return static_cast<int>(QString::fromUtf8(h8.left(pos - 1)).size());
}

int Descendants(const QAbstractItemModel* model, const QModelIndex& parent) {
    int n = 0;
    for (int r = 0; r < model->rowCount(parent); ++r) n += 1 + Descendants(model, model->index(r, 0, parent));
    return n;
}

QString CellText(const QAbstractItemView* view, int row, int column) {
    const QAbstractItemModel* m = view->model();
    return m->index(row, column, view->rootIndex()).data(Qt::DisplayRole).toString();
}

// Whether the row lies above the top visible row or more than a page below it.
bool OutOfSight(const QAbstractItemView* view, int row) {
    // The top row's height stands for all rows. With a viewport of 200 and rows of 20 a page is
    // 10, so under top row 5 row 15 passes and row 16 is out of sight. The lower bound of 1
    // prevents a division by zero.
    const QModelIndex top = view->indexAt(QPoint(1, 1));
    const int topRow = top.isValid() ? top.row() : 0;
    const int rowHeight = std::max(1, view->visualRect(view->model()->index(topRow, 0, view->rootIndex())).height());
    const int page = std::max(1, view->viewport()->height() / rowHeight);
    return row < topRow || row - topRow > page;
}

}  // namespace

void AddComboHistory(QComboBox* combo, const QString& text) {
    std::vector<std::string> items;
    for (int i = 0; i < combo->count(); ++i) items.push_back(combo->itemText(i).toStdString());
    if (!AddHistoryItem(items, text.toStdString())) return;
    const QString edit = combo->currentText();
    {
        // The combo's own signals stay quiet, so the window does not take the emptying and
        // refilling for choices of the user.
        const QSignalBlocker quiet(combo);
        combo->clear();
        for (const std::string& item : items) combo->addItem(QString::fromStdString(item));
        combo->setCurrentIndex(combo->findText(edit, Qt::MatchExactly | Qt::MatchCaseSensitive));
    }
    // An index of -1, set when the typed text matches no item, empties the edit line, so the text
    // is put back here.
    if (combo->isEditable()) combo->setEditText(edit);
}

int ListViewSelectedIndex(const QAbstractItemView* view) {
    const QItemSelectionModel* sel = view->selectionModel();
    if (!view->model() || !sel || view->model()->rowCount(view->rootIndex()) == 0) return -1;
    int best = -1;
    for (const QModelIndex& i : sel->selectedIndexes())
        if (i.parent() == view->rootIndex() && (best < 0 || i.row() < best)) best = i.row();
    return best;
}

int ListItemIndex(const QAbstractItemView* view, const QModelIndex& item) {
    if (!item.isValid() || item.model() != view->model() || item.parent() != view->rootIndex()) return -1;
    return item.row();
}

// Climbs from the node to the root, adding at each level the full subtrees of the earlier siblings
// and 1 for the parent itself. With A (A0, A1) and B (B0, B1), B1 gets 1 for B0 and 1 for B, then
// 3 for A's subtree: 5.
int TreeNodeIndex(const QModelIndex& node) {
    if (!node.isValid()) return -1;
    const QAbstractItemModel* model = node.model();
    int n = 0;
    for (QModelIndex cur = node.siblingAtColumn(0); cur.isValid(); cur = cur.parent()) {
        const QModelIndex parent = cur.parent();
        for (int r = 0; r < cur.row(); ++r) n += 1 + Descendants(model, model->index(r, 0, parent));
        if (parent.isValid()) ++n;
    }
    return n;
}

int ActivePageIndex(const QTabWidget* pages) { return pages->currentIndex(); }

int MemoLineStart(const QPlainTextEdit* memo, int line) {
    const QTextBlock block = memo->document()->findBlockByNumber(line);
    return block.isValid() ? block.position() : -1;
}

void MemoGoTo(QPlainTextEdit* memo, int line, int column) {
    memo->setFocus();
    const int last = memo->document()->characterCount() - 1;
    const int start = MemoLineStart(memo, line);
    QTextCursor c = memo->textCursor();
    c.setPosition(std::clamp(start < 0 ? last : start + column, 0, last));
    memo->setTextCursor(c);
}

int MemoCaretLine(const QPlainTextEdit* memo) {
    return memo->document()->findBlock(memo->textCursor().selectionStart()).blockNumber();
}

int MemoCaretColumn(const QPlainTextEdit* memo) {
    const int start = memo->textCursor().selectionStart();
    return start - memo->document()->findBlock(start).position();
}

int MemoLineCount(const QPlainTextEdit* memo) { return memo->document()->blockCount(); }

void MemoCaretToStart(QPlainTextEdit* memo) {
    QTextCursor c = memo->textCursor();
    c.setPosition(0);
    memo->setTextCursor(c);
}

std::vector<int> ListViewColumns(const QAbstractItemView* view) {
    std::vector<int> columns;
    if (!view->model()) return columns;
    if (const auto* tree = qobject_cast<const QTreeView*>(view)) {
        const QHeaderView* h = tree->header();
        // With sections 0, 1 and 2, section 2 dragged to the front and 1 hidden, the result is 2,
        // 0.
        for (int v = 0; v < h->count(); ++v)
            if (!h->isSectionHidden(h->logicalIndex(v))) columns.push_back(h->logicalIndex(v));
        return columns;
    }
    for (int c = 0; c < view->model()->columnCount(view->rootIndex()); ++c) columns.push_back(c);
    return columns;
}

int FindInMemo(QPlainTextEdit* memo, const QString& text, bool fromStart, bool caseSensitive, bool wholeWord,
               bool select) {
    // One past the selection start steps off the match selected by the last search but still finds
    // an overlapping one: aa in aaa is found at 0, then at 1.
    const int from = fromStart ? 0 : memo->textCursor().selectionStart() + 1;
    // toPlainText gives one newline per block break, so string positions are document positions.
    const int pos = FindFrom(memo->toPlainText(), text, from, caseSensitive, wholeWord);
    if (pos >= 0 && select) {
        QTextCursor c = memo->textCursor();
        c.setPosition(pos);
        c.setPosition(pos + static_cast<int>(text.size()), QTextCursor::KeepAnchor);
        memo->setTextCursor(c);
    }
    return pos;
}

int FindInListView(QAbstractItemView* view, const QString& text, bool fromStart, bool caseSensitive,
                   bool wholeWord, bool select) {
    QAbstractItemModel* model = view->model();
    if (!model || text.isEmpty()) return -1;
    const int count = model->rowCount(view->rootIndex());
    QItemSelectionModel* sel = view->selectionModel();
    int start = 0;
    if (!fromStart && sel && sel->hasSelection()) start = sel->currentIndex().row() + 1;
    // With the last row focused the start equals the count and the search begins again at the
    // first row; from a middle row it does not go round.
    if (start < 0 || start >= count) start = 0;
    const std::vector<int> columns = ListViewColumns(view);
    for (int row = start; row < count; ++row) {
        QString itemText;
        for (size_t k = 0; k < columns.size(); ++k) {
            if (k > 0) itemText += QLatin1Char('\r');
            itemText += CellText(view, row, columns[k]);
        }
        if (FindFrom(itemText, text, 0, caseSensitive, wholeWord) < 0) continue;
        if (select && sel) {
            // Decided before the view's own scrolling to a new current item moves it.
            const bool outOfSight = OutOfSight(view, row);
            sel->setCurrentIndex(model->index(row, 0, view->rootIndex()),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            if (outOfSight)
                view->scrollTo(model->index(std::max(0, row - 2), 0, view->rootIndex()),
                               QAbstractItemView::PositionAtTop);
        }
        return row;
    }
    return -1;
}

}  // namespace nv
