#pragma once
// Printing of a memo, of a list view as a framed table and of a whole window, each after the print
// dialog. The dialog's caption is the caller's; the document title goes to the printer (it becomes
// the title of a PDF). Main thread only.
#include <QString>

class QPainter;
class QPlainTextEdit;
class QPrinter;
class QRect;
class QTextEdit;
class QAbstractItemView;
class QWidget;

namespace nv {

// The printer every print command uses: the system's default printer until a caller (a test
// printing to a PDF file) sets it up otherwise. Created on first use.
QPrinter& Printer();

// An empty memo shows "Nothing to print". With a selection the dialog offers and presets it; the
// selected text is printed when the user keeps that range, the whole text otherwise, as plain lines
// in the memo's font.
void PrintMemo(QPlainTextEdit* memo, const QString& title, const QString& dialogCaption = QString());
void PrintMemo(QTextEdit* memo, const QString& title, const QString& dialogCaption = QString());

// An empty view shows "Nothing to print". The dialog offers the selection when an item is selected
// and presets it when two or more are. The columns shown (see ListViewColumns) are printed as a
// framed table in the view's font, cells as wide as the columns on screen scaled by the printer's
// text width, the header again at the top of every page; columns that start beyond the page's right
// edge are left out. A column's alignment is its header's Qt::TextAlignmentRole.
void PrintListView(QAbstractItemView* view, const QString& title, const QString& dialogCaption = QString());

// The window's picture, at its size on screen (shrunk to the page when larger), after a dialog
// without a selection option.
void PrintForm(QWidget* form, const QString& title, const QString& dialogCaption = QString());

// Alignment numbers of the print steps: 0 left, 1 right, 2 centre.
int CellAlignment(int qtAlignment);
// The text in a cell: right-aligned 2 units inside the right edge, centred, or 2 units inside the left
// edge; 1 unit below the top; clipped to the cell.
void PrintCellText(QPainter& painter, const QRect& cell, const QString& text, int alignment);

}  // namespace nv
