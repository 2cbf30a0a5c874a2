/*
 * Edits a test's comment as a table of lines in a modal dialog. EditTestComment splits the text
 * into Lines, Open puts them into the grid, TryAccept reads the grid back into Lines on OK, and
 * CommentLinesText joins them again. The grid holds the working state; macro names and preview are
 * derived from it, so inserting or deleting a row is followed by Renumber and RefreshPreview.
 * Lines must be set before Open, and Open must run before the dialog is shown.
 */
#include "dialogs/test_subdialogs/comment_form.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "dialogs/cell_edit_watch.h"
#include "dialogs/test_subdialogs/subdialog_help.h"
#include "widgets/form_placement.h"
#include "core/base/prompt.h"
#include "widgets/text_fields.h"

namespace nv {

namespace {

// The settings file's section that keeps the window's place and size.
constexpr char kPlacementSection[] = "CommentForm";

}  // namespace

TCommentForm::TCommentForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Comment");
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    grid_ = new QTableWidget(1, 2, this);
    grid_->setHorizontalHeaderLabels({"Macro variable", "Text"});
    grid_->verticalHeader()->hide();
    const QFontMetrics fm(grid_->font());
    grid_->setColumnWidth(0, fm.horizontalAdvance("%CommentLine9999%") + 8);
    grid_->verticalHeader()->setDefaultSectionSize(fm.height() + 4);
    // The filter sees the grid's keys before the grid does, which lets Ctrl+Delete be swallowed
    // there.
    grid_->installEventFilter(this);
    // The text column takes the rest of the grid's width whenever the grid's size changes.
    grid_->horizontalHeader()->setStretchLastSection(true);
    // Covers committed edits. Code that changes several cells itself blocks this signal and
    // refreshes once at the end.
    connect(grid_, &QTableWidget::itemChanged, this, [this] { RefreshPreview(); });
    layout->addWidget(grid_);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("%TaskComment%", this));
    preview_ = AnyLength(new QLineEdit(this));
    preview_->setReadOnly(true);
    row->addWidget(preview_);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (TryAccept()) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    ConnectHelpPage(buttons->button(QDialogButtonBox::Help), "::/HTML/cmtdlg.htm");
    layout->addWidget(buttons);
    // While a cell is typed into, the whole comment below follows each key.
    dialogs::WatchCellEditing(grid_, [this](int row, int column, const QString& text) {
        // Column 0 holds the generated macro names, so only text typed in column 1 can alter the
        // comment.
        if (column == 1) RefreshPreview(row, text);
    });
    // Never narrower than its buttons.
    setMinimumWidth(buttons->sizeHint().width() + layout->contentsMargins().left() + layout->contentsMargins().right());
    // Sets the starting size first, so that a stored placement can replace it.
    resize(520, 320);
    RestoreFormPlacement(*this, kPlacementSection);
}

// OK, Cancel and closing the window all end here, so the placement is stored whichever way the
// dialog closes.
void TCommentForm::done(int result) {
    StoreFormPlacement(*this, kPlacementSection);
    QDialog::done(result);
}

// A cell that was never given an item reads as empty text.
QString TCommentForm::TextAt(int dataRow) const {
    auto* item = grid_->item(dataRow, 1);
    return item ? item->text() : QString();
}

void TCommentForm::SetTextAt(int dataRow, const QString& text) {
    auto* item = grid_->item(dataRow, 1);
    if (!item) grid_->setItem(dataRow, 1, item = new QTableWidgetItem);
    item->setText(text);
}

// Rows above fromDataRow keep their names. After an insert at row 2, rows 2 and below are renamed
// from %CommentLine3% on. The grid owns the items and deletes the one that setItem replaces.
void TCommentForm::Renumber(int fromDataRow) {
    const QSignalBlocker block(grid_);
    for (int r = fromDataRow; r < grid_->rowCount(); ++r) {
        auto* name = new QTableWidgetItem(MacroName(r + 1));
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        grid_->setItem(r, 0, name);
    }
}

void TCommentForm::Open() {
    {
        const QSignalBlocker block(grid_);
        grid_->clearContents();
        // One row more than there are lines: two lines give three rows, the last one empty for
        // typing.
        grid_->setRowCount(static_cast<int>(Lines.size()) + 1);
        for (size_t i = 0; i < Lines.size(); ++i) SetTextAt(static_cast<int>(i), QString::fromStdString(Lines[i]));
        SetTextAt(static_cast<int>(Lines.size()), QString());
    }
    Renumber(0);
    grid_->setCurrentCell(0, 1);
    RefreshPreview();
    WidenTextColumn();
}

// The default editedRow of -1 matches no row, so each text then comes from the grid. During typing
// the cell's item still holds the old text, hence the substitute.
void TCommentForm::RefreshPreview(int editedRow, const QString& editedText) {
    QStringList texts;
    for (int r = 0; r < grid_->rowCount(); ++r) texts << (r == editedRow ? editedText : TextAt(r));
    preview_->setText(texts.join("\r\n"));
}

void TCommentForm::WidenTextColumn() {
    grid_->setColumnWidth(1, std::max(20, grid_->viewport()->width() - grid_->columnWidth(0) - 2));
}

void TCommentForm::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    WidenTextColumn();
}

void TCommentForm::InsertRowAt(int dataRow) {
    // With no current cell the row is -1, and the new row goes to the top.
    if (dataRow < 0) dataRow = 0;
    {
        const QSignalBlocker block(grid_);
        grid_->insertRow(dataRow);
        SetTextAt(dataRow, QString());
    }
    Renumber(dataRow);
    RefreshPreview();
}

void TCommentForm::AppendRow() { InsertRowAt(grid_->rowCount()); }

void TCommentForm::DeleteRowAt(int dataRow) {
    // The last remaining row is never deleted, so there is a cell to type into.
    if (grid_->rowCount() <= 1 || dataRow < 0) return;
    grid_->removeRow(dataRow);
    Renumber(dataRow);
    RefreshPreview();
}

bool TCommentForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The mask drops other flags such as the keypad one, so keys of the numeric pad count too.
        const auto mods = key->modifiers() & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier);
        const int row = grid_->currentRow();
        if (event->type() == QEvent::KeyRelease) {
            if (key->key() == Qt::Key_Insert && mods == Qt::NoModifier) InsertRowAt(row);
            // A key of a cell being edited has shown the typed text already.
            const QWidget* focus = QApplication::focusWidget();
            if (!focus || focus->objectName() != "CellEditor") RefreshPreview();
        } else if (key->key() == Qt::Key_Down && mods == Qt::NoModifier && row == grid_->rowCount() - 1) {
            // The key is not swallowed: the grid handles it next and moves down into the row just
            // added.
            AppendRow();
        } else if (key->key() == Qt::Key_Delete && mods == Qt::ControlModifier && grid_->rowCount() > 1) {
            DeleteRowAt(row);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Counts empty rows from the bottom up and stops at the first row with text. Row 0 is never
// counted, so Lines gets at least one entry. Rows "a", "", "" count 2 and bring up the question:
// Yes leaves "a", No keeps three lines, and another answer returns to the dialog with nothing
// changed.
bool TCommentForm::TryAccept() {
    int empty = 0;
    for (int r = grid_->rowCount() - 1; r >= 1 && TextAt(r).trimmed().isEmpty(); --r) ++empty;
    if (empty == 1) {
        // A single empty row is the one Open adds for typing, so it goes without a question.
        grid_->removeRow(grid_->rowCount() - 1);
    } else if (empty > 1) {
        const int answer = CurrentPrompt().MessageDlg("Remove last " + std::to_string(empty) + " empty line(s)?",
                                                      TMsgDlgType::mtConfirmation, mbYes | mbNo | mbCancel);
        if (answer == mrYes) grid_->setRowCount(grid_->rowCount() - empty);
        else if (answer != mrNo) return false;
    }
    Lines.clear();
    for (int r = 0; r < grid_->rowCount(); ++r) Lines.push_back(TextAt(r).toStdString());
    return true;
}

// CR LF, a lone CR and a lone LF each end one line. In "a\r\n\r\nb" the CR at 1 takes the LF at 2
// with it, giving "a", "", "b". A line end at the very end adds no further line, and empty text
// gives no lines.
std::vector<std::string> CommentTextLines(const std::string& comment) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < comment.size()) {
        size_t end = comment.find_first_of("\r\n", start);
        if (end == std::string::npos) end = comment.size();
        lines.push_back(comment.substr(start, end - start));
        if (end < comment.size() && comment[end] == '\r' && end + 1 < comment.size() && comment[end + 1] == '\n') ++end;
        start = end + 1;
    }
    return lines;
}

std::string CommentLinesText(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    // Only an empty list leaves the text shorter than 2. A single empty line gives CR LF, which is
    // cut to an empty comment.
    if (text.size() >= 2) text.resize(text.size() - 2);
    return text;
}

// On Cancel the comment is left untouched. After OK its line ends are CR LF even if it came in
// with others.
bool EditTestComment(std::string& comment, QWidget* parent) {
    TCommentForm form(parent);
    form.Lines = CommentTextLines(comment);
    form.Open();
    form.Grid()->setFocus();
    if (form.exec() != QDialog::Accepted) return false;
    comment = CommentLinesText(form.Lines);
    return true;
}

}  // namespace nv
