#pragma once
// Small questions the windows ask of their list views, trees, page controls, memos and combo boxes:
// indexes, caret positions, searching, and the input history of combo boxes. All indexes are
// 0-based and "not found" is -1. Main thread only.
//
// A list view is an item view over a flat model whose columns are the view's columns; in a QTreeView
// the columns shown are the header's sections in visual order, hidden sections left out. A memo is a
// QPlainTextEdit; its lines are its text blocks and its positions are character positions of its
// document (a line break counts as one character).
#include <QString>

#include <vector>

class QAbstractItemView;
class QComboBox;
class QModelIndex;
class QPlainTextEdit;
class QTabWidget;

namespace nv {

// The program's short date format (the locale's, or the fixed one of the settings) in the pattern
// letters of a date field, with the date separator in place of "/".
QString ShortDateFieldFormat();

// Trims the text; nothing when it is empty; otherwise an equal item (case-sensitive) is removed and
// the text inserted as the first item. The combo's edit text stays as it was.
void AddComboHistory(QComboBox* combo, const QString& text);

// Row of the view's first selected item; -1 when none is selected or the view is empty.
int ListViewSelectedIndex(const QAbstractItemView* view);
// Row of the item in the view; -1 for an index that is not one of the view's items.
int ListItemIndex(const QAbstractItemView* view, const QModelIndex& item);
// Absolute index of the node among all nodes of its tree, counted depth first (a parent before its
// children); -1 for an invalid index.
int TreeNodeIndex(const QModelIndex& node);
int ActivePageIndex(const QTabWidget* pages);

int MemoLineStart(const QPlainTextEdit* memo, int line);
// Focuses the memo and puts the caret at the line's first character plus column, nothing selected.
void MemoGoTo(QPlainTextEdit* memo, int line, int column);
int MemoCaretLine(const QPlainTextEdit* memo);    // the line holding the selection start
int MemoCaretColumn(const QPlainTextEdit* memo);  // selection start minus its line's start
int MemoLineCount(const QPlainTextEdit* memo);
void MemoCaretToStart(QPlainTextEdit* memo);

// The columns of a list view in the order shown (logical column numbers).
std::vector<int> ListViewColumns(const QAbstractItemView* view);

// Searches the memo forward (no wrap-around) from its start, or from one character after the
// selection start; returns the match's position, -1 when none (the selection then stays). With select
// the match becomes the selection.
int FindInMemo(QPlainTextEdit* memo, const QString& text, bool fromStart, bool caseSensitive, bool wholeWord,
               bool select);
// Searches the items from the first, or (with an item selected) from the one after the focused item,
// to the last; an item's text is its caption and, after a CR each, the texts of its other columns.
// Returns the item's row, -1 when none. With select the item becomes the focused and only selected
// item, scrolled to the third visible row when it lies outside the visible page.
int FindInListView(QAbstractItemView* view, const QString& text, bool fromStart, bool caseSensitive,
                   bool wholeWord, bool select);

}  // namespace nv
