/*
 * Sends a memo's text, a list's rows or a picture of a window to the one shared printer. Each job
 * runs the print dialog first, which leaves the user's choices in that printer; the memo and list
 * jobs then read the print range back from it to pick what to draw. Drawing is done in printer
 * units through a painter opened and closed by a checked pair of helpers, so a printer that fails
 * to start or finish surfaces as an exception to the caller.
 */
#include "widgets/printing.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextEdit>
#include <QTableView>
#include <QTreeView>

#include <cmath>
#include <vector>

#include "core/base/exceptions.h"
#include "core/base/prompt.h"
#include "widgets/widget_helpers.h"

namespace nv {

namespace {

constexpr const char* kNothingToPrint = "Nothing to print";

// Runs the print dialog on the printer; true when confirmed, the printer then carrying the title.
bool ConfirmPrint(const QString& title, const QString& caption, bool offerSelection, bool presetSelection,
                  QWidget* parent) {
    QPrinter& printer = Printer();
    // The printer outlives the job, so the range is set each time; otherwise the choice made for
    // the previous job would still stand.
    printer.setPrintRange(presetSelection ? QPrinter::Selection : QPrinter::AllPages);
    QPrintDialog dialog(&printer, parent);
    // This set replaces the dialog's default options. A page range is not among them, and the
    // drawing code does not consult one.
    QAbstractPrintDialog::PrintDialogOptions options =
        QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize |
        QAbstractPrintDialog::PrintCollateCopies;
    if (offerSelection) options |= QAbstractPrintDialog::PrintSelection;
    dialog.setOptions(options);
    if (!caption.isEmpty()) dialog.setWindowTitle(caption);
    if (dialog.exec() != QDialog::Accepted) return false;
    // Set before the painter begins, because a document already started keeps its old name.
    printer.setDocName(title);
    return true;
}

void Begin(QPainter& painter, QPrinter& printer) {
    if (!painter.begin(&printer)) throw EInOutError("Printer error: cannot start the document");
}

void End(QPainter& painter) {
    if (!painter.end()) throw EInOutError("Printer error: cannot finish the document");
}

// Plain lines from the top of the page down, a new page when the next line would not fit.
void PrintLines(const QString& text, const QFont& font) {
    QPrinter& printer = Printer();
    QPainter painter;
    Begin(painter, printer);
    // Only the family and point size are taken over. Points let the text keep its physical size at
    // the printer's resolution; bold and italic are dropped.
    painter.setFont(QFont(font.family(), font.pointSize()));
    const QFontMetrics fm = painter.fontMetrics();
    int y = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // With a page height of 1000 and lines of 300, lines go at 0, 300 and 600, and the fourth
        // starts a new page since 900 + 300 > 1000. The y > 0 test keeps a line taller than the
        // page from leaving a blank page before it.
        if (y > 0 && y + fm.height() > printer.height()) {
            printer.newPage();
            y = 0;
        }
        QString shown = line;
        // Splitting at the line feed leaves the carriage return of a CR LF pair at the end of the
        // line.
        if (shown.endsWith(QLatin1Char('\r'))) shown.chop(1);
        painter.drawText(0, y + fm.ascent(), shown);
        y += fm.height();
    }
    End(painter);
}

// A column's width on screen: the header's section in a tree or a table, else what the view would give it.
int ColumnWidth(const QAbstractItemView* view, int column) {
    if (const auto* tree = qobject_cast<const QTreeView*>(view)) return tree->header()->sectionSize(column);
    if (const auto* table = qobject_cast<const QTableView*>(view)) return table->horizontalHeader()->sectionSize(column);
    // Views without a header get the full viewport width for the column.
    return view->viewport()->width();
}

// A template because the two editor classes offer the same calls without sharing a base class that
// declares them.
template <class Memo>
void PrintMemoText(Memo* memo, const QString& title, const QString& caption) {
    const QString whole = memo->toPlainText();
    if (whole.isEmpty()) {
        CurrentPrompt().ShowMessage(kNothingToPrint);
        return;
    }
    const bool selected = memo->textCursor().hasSelection();
    if (!ConfirmPrint(title, caption, selected, selected, memo)) return;
    QString text = whole;
    // The range is read after the dialog, where the user may have changed it. A text cursor
    // separates paragraphs with U+2029, which has to become a line feed for PrintLines to split
    // on.
    if (selected && Printer().printRange() == QPrinter::Selection)
        text = memo->textCursor().selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    PrintLines(text, memo->font());
}

// The framed table of a list view.
class ListViewPrinter {
public:
    ListViewPrinter(QAbstractItemView* view, QPrinter& printer) : view_(view), printer_(printer) {}

    void Print(const std::vector<int>& rows) {
        QPainter p;
        Begin(p, printer_);
        p.setFont(QFont(view_->font().family(), view_->font().pointSize()));
        p.setPen(QPen(Qt::black, 1, Qt::SolidLine));
        const QFontMetrics pfm = p.fontMetrics();
        const QString widthSample = QStringLiteral("AaWwiItTxXzZlL ");
        // Printer units per screen pixel, measured on the same text in both fonts. If the sample
        // is 100 wide on screen and 800 on paper, the scale is 8 and a 50 pixel column becomes 50
        // * 8 + 2 = 402 units. The lower bound of 1 avoids a division by zero.
        scale_ = double(pfm.horizontalAdvance(widthSample)) /
                 std::max(1, QFontMetrics(view_->font()).horizontalAdvance(widthSample));
        rowHeight_ = pfm.height() + 2;  // one line of any text of the font, plus room for the frame
        columns_ = ListViewColumns(view_);

        int top = 20;
        PrintHeader(p, top);
        int lastRight = 20;
        for (int row : rows) {
            // The step of rowHeight_ + 2 makes the side lines of one row end where those of the
            // next begin. With a row height of 100 and a page height of 1000, rows start at 122,
            // 224 and so on to 836; the next, at 938, would break the 20 unit bottom margin and
            // moves to 122 on a new page.
            top += rowHeight_ + 2;
            if (printer_.height() < top + rowHeight_ + 20) {
                printer_.newPage();
                PrintHeader(p, 20);
                top = 20 + rowHeight_ + 2;
            }
            lastRight = PrintRow(p, row, top);
        }
        const int bottom = top + rowHeight_;
        // The first line closes the frame under the last row; the other two, each one unit lower
        // and starting two further right, give it a stepped edge.
        for (int k = 1; k <= 3; ++k) p.drawLine(17 + 2 * k, bottom + k, lastRight + 1, bottom + k);
        End(p);
    }

private:
    int CellWidth(int column) const {
        return static_cast<int>(std::lround(ColumnWidth(view_, column) * scale_)) + 2;
    }
    int Alignment(int column) const {
        const QVariant a = view_->model()->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole);
        return a.isValid() ? CellAlignment(a.toInt()) : 0;
    }

    void PrintHeader(QPainter& p, int top) {
        int left = 20;
        for (int column : columns_) {
            const int w = CellWidth(column);
            p.drawRect(left - 1, top - 1, w + 2, rowHeight_ + 2);
            PrintCellText(p, QRect(left, top, w, rowHeight_),
                          view_->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(),
                          Alignment(column));
            left += w;
            // Tested after drawing, so a column that starts on the page but crosses its right edge
            // is still printed, cut off there.
            if (left > printer_.width()) break;
        }
    }

    // Returns the right edge of the row's last printed cell.
    int PrintRow(QPainter& p, int row, int top) {
        const QAbstractItemModel* m = view_->model();
        int left = 20;
        const int bottom = top + rowHeight_;
        for (int column : columns_) {
            const int w = CellWidth(column);
            const QVariant text = m->index(row, column, view_->rootIndex()).data(Qt::DisplayRole);
            // A cell without display data gets neither text nor a right-hand line, but still takes
            // up its width so later columns stay under their headers.
            if (text.isValid()) {
                PrintCellText(p, QRect(left, top, w, rowHeight_), text.toString(), Alignment(column));
                p.drawLine(left + w + 1, top - 1, left + w + 1, bottom + 1);
            }
            p.drawLine(left - 1, top - 1, left - 1, bottom + 1);
            left += w;
            if (left > printer_.width()) break;
        }
        return left;
    }

    QAbstractItemView* view_;
    QPrinter& printer_;
    // Print fills these three before it draws the header or a row, which both depend on them.
    std::vector<int> columns_;
    double scale_ = 1.0;
    int rowHeight_ = 0;
};

}  // namespace

QPrinter& Printer() {
    // Kept to the very end of the process: a printer torn down after the application object may
    // still call into its print plug-in.
    static QPrinter* printer = new QPrinter(QPrinter::HighResolution);
    return *printer;
}

void PrintMemo(QPlainTextEdit* memo, const QString& title, const QString& dialogCaption) {
    PrintMemoText(memo, title, dialogCaption);
}

void PrintMemo(QTextEdit* memo, const QString& title, const QString& dialogCaption) {
    PrintMemoText(memo, title, dialogCaption);
}

void PrintListView(QAbstractItemView* view, const QString& title, const QString& dialogCaption) {
    const QAbstractItemModel* model = view->model();
    // Only rows directly under the view's root index are counted, so child rows of a tree are not
    // printed.
    const int count = model ? model->rowCount(view->rootIndex()) : 0;
    if (count == 0) {
        CurrentPrompt().ShowMessage(kNothingToPrint);
        return;
    }
    std::vector<int> selected;
    // One selected cell is enough to take in its row. Rows are gathered from top to bottom,
    // whatever order they were selected in.
    for (int row = 0; row < count; ++row)
        if (view->selectionModel() &&
            view->selectionModel()->rowIntersectsSelection(row, view->rootIndex()))
            selected.push_back(row);
    if (!ConfirmPrint(title, dialogCaption, !selected.empty(), selected.size() >= 2, view)) return;
    std::vector<int> rows = selected;
    if (Printer().printRange() != QPrinter::Selection) {
        rows.clear();
        for (int row = 0; row < count; ++row) rows.push_back(row);
    }
    ListViewPrinter(view, Printer()).Print(rows);
}

void PrintForm(QWidget* form, const QString& title, const QString& dialogCaption) {
    if (!ConfirmPrint(title, dialogCaption, false, false, form)) return;
    QPrinter& printer = Printer();
    const QPixmap picture = form->grab();
    QPainter p;
    Begin(p, printer);
    // Worked example: an 800 x 600 window at pixel ratio 2 gives a 1600 x 1200 picture, divided
    // back to 800 x 600. From 96 to 1200 dpi it grows by 12.5 to 10000 x 7500.
    QSizeF size = QSizeF(picture.size()) / picture.devicePixelRatio();
    size *= double(printer.logicalDpiX()) / std::max(1, form->logicalDpiX());
    size = size.boundedTo(QSizeF(printer.width(), printer.height()).expandedTo(QSizeF(1, 1)));
    // The bound above may have cut one side only, so the proportions are restored here. On a 9000
    // x 13000 page, 10000 x 7500 is bounded to 9000 x 7500 and then fitted as 9000 x 6750.
    const QSizeF fitted = QSizeF(picture.size()).scaled(size, Qt::KeepAspectRatio);
    p.drawPixmap(QRectF(QPointF(0, 0), fitted), picture, QRectF(picture.rect()));
    End(p);
}

int CellAlignment(int qtAlignment) {
    // The argument is a set of flags, so single bits are tested and vertical alignment is ignored.
    // Left, justified and unset all give 0.
    if (qtAlignment & Qt::AlignRight) return 1;
    if (qtAlignment & Qt::AlignHCenter) return 2;
    return 0;
}

void PrintCellText(QPainter& painter, const QRect& cell, const QString& text, int alignment) {
    const QFontMetrics fm = painter.fontMetrics();
    const int width = fm.horizontalAdvance(text);
    int x = cell.left() + 2;
    // For a cell at 20, 100 wide, and a text of 40, x is 78 when right-aligned, 50 when centred
    // and 22 otherwise. A right-aligned text wider than the cell loses its beginning to the clip.
    if (alignment == 1) x = cell.left() + cell.width() - width - 2;
    else if (alignment == 2) x = cell.left() + (cell.width() - width) / 2;
    // The clip must not outlast the text, since the frame lines drawn next lie outside the cell.
    painter.save();
    painter.setClipRect(cell);
    painter.drawText(x, cell.top() + 1 + fm.ascent(), text);
    painter.restore();
}

}  // namespace nv
