/*
 * Shows the model's rows in a two-column table and runs the editor as a dialog. Between commands
 * the table holds the latest text, so each row command first reads the table into the model,
 * changes the rows there and then writes the table afresh. OK takes the same way through the
 * model's check and keeps the dialog open on the cell that stopped it. An event filter on the
 * table turns keys into the row commands.
 */
#include "dialogs/udv_form.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "dialogs/editor_entry.h"
#include "widgets/form_placement.h"
#include "widgets/text_fields.h"

namespace nv::dialogs {

namespace {

// The settings file's section that keeps the window's place and size.
constexpr char kPlacementSection[] = "UDVForm";

}  // namespace

TUDVForm::TUDVForm(TUDVEditorModel& model, QWidget* parent)
    : TEditorDialog(QStringLiteral("UDVForm"), QStringLiteral("User Defined Variables"), "actions.htm#udvmacro", parent),
      model_(model) {
    grid_ = new QTableWidget(this);
    grid_->setObjectName(QStringLiteral("StringGrid1"));
    grid_->setColumnCount(2);
    grid_->setHorizontalHeaderLabels({QStringLiteral("Variable"), QStringLiteral("Value")});
    grid_->verticalHeader()->hide();
    // The values take the width the names leave, whatever the window's size, from the first opening.
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 4);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setItemDelegate(new TAnyLengthCells(grid_));
    grid_->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_, 1);
    layout->addLayout(ButtonRow());
    resize(460, 320);
    // No narrower than the buttons.
    setMinimumWidth(ButtonRow()->sizeHint().width() + 16);
    WriteGrid();
    // The zero timer fires only once the event loop runs, when exec has shown the window, so the
    // cell editor opens in a visible table and can take the focus.
    if (model_.StartsEmpty()) QTimer::singleShot(0, this, [this] { EditName(0); });
}

void TUDVForm::showEvent(QShowEvent* event) {
    TEditorDialog::showEvent(event);
    // A place kept in the settings file wins over the first opening's centring.
    RestoreFormPlacement(*this, kPlacementSection);
}

void TUDVForm::done(int result) {
    // QDialog's accept and reject both end in done, so the place is kept after OK and Cancel
    // alike. It is read before the base class closes the window.
    StoreFormPlacement(*this, kPlacementSection);
    TEditorDialog::done(result);
}

void TUDVForm::ReadGrid() {
    model_.Rows.clear();
    for (int r = 0; r < grid_->rowCount(); ++r) {
        // item() gives null for a cell that was never filled; such a cell counts as empty text.
        const QTableWidgetItem* n = grid_->item(r, 0);
        const QTableWidgetItem* v = grid_->item(r, 1);
        model_.Rows.push_back({n ? n->text().toStdString() : std::string(), v ? v->text().toStdString() : std::string()});
    }
}

void TUDVForm::WriteGrid() {
    // The table owns its items, and setItem deletes the one it replaces, so no item pointer may be
    // kept across this call.
    grid_->setRowCount(static_cast<int>(model_.Rows.size()));
    for (int r = 0; r < grid_->rowCount(); ++r) {
        const TUDVRow& row = model_.Rows[static_cast<size_t>(r)];
        grid_->setItem(r, 0, new QTableWidgetItem(QString::fromStdString(row.Name)));
        grid_->setItem(r, 1, new QTableWidgetItem(QString::fromStdString(row.Value)));
    }
}

void TUDVForm::EditName(int row) { EditCell(row, 0); }

void TUDVForm::EditCell(int row, int column) {
    if (row < 0 || row >= grid_->rowCount()) return;
    grid_->setCurrentCell(row, column);
    grid_->editItem(grid_->item(row, column));
}

void TUDVForm::InsertRow() {
    ReadGrid();
    // Without a current row currentRow() is -1, and the new row goes to the top.
    const int row = std::max(0, grid_->currentRow());
    model_.InsertRow(row);
    WriteGrid();
    grid_->setCurrentCell(row, 0);
}

void TUDVForm::AppendRow() {
    ReadGrid();
    model_.AppendRow();
    WriteGrid();
    grid_->setCurrentCell(grid_->rowCount() - 1, 0);
}

void TUDVForm::DeleteRow() {
    ReadGrid();
    const int row = grid_->currentRow();
    // The model refuses both -1 and the only row left; the table then stays as it is.
    if (!model_.DeleteRow(row)) return;
    WriteGrid();
    // Deleting row 2 of three leaves two rows, and min(2, 1) makes row 1 the current one.
    grid_->setCurrentCell(std::min(row, grid_->rowCount() - 1), 0);
}

// Taking the focus away from an open cell editor makes the table commit the typed text to its
// item. That has to come before ReadGrid, which sees only the items.
bool TUDVForm::OnOk() {
    // A cell being typed into counts as typed.
    if (QWidget* editor = grid_->focusWidget(); editor && editor != grid_) grid_->setFocus();
    ReadGrid();
    const int stop = model_.Check();
    // Needed even when the check stopped, because rows answered with No have already left the
    // model, and stop counts the rows that remain.
    WriteGrid();
    if (stop < 0) return true;
    EditCell(stop, model_.CheckColumn());
    return false;
}

bool TUDVForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_ && (event->type() == QEvent::KeyRelease || event->type() == QEvent::KeyPress)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Keys of the numeric pad carry this modifier; without masking it they would fail the
        // comparisons with NoModifier and ControlModifier below.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        const bool release = event->type() == QEvent::KeyRelease;
        // A held key can produce repeated releases, which isAutoRepeat filters out, so one press
        // adds one row.
        if (release && key->key() == Qt::Key_Insert && mods == Qt::NoModifier && !key->isAutoRepeat()) {
            Guard([this] { InsertRow(); });
            return true;
        }
        // Down is taken at the press, before the table handles it, and only on the last row;
        // elsewhere it moves the current cell as usual.
        if (!release && key->key() == Qt::Key_Down && mods == Qt::NoModifier &&
            grid_->currentRow() == grid_->rowCount() - 1) {
            Guard([this] { AppendRow(); });
            return true;
        }
        if (!release && key->key() == Qt::Key_Delete && mods == Qt::ControlModifier) {
            Guard([this] { DeleteRow(); });
            return true;
        }
    }
    return TEditorDialog::eventFilter(watched, event);
}

bool EditUserVariables(TUDVList& list) {
    return RunEditorEntry(urManageActionProfiles, false, [&list] {
        // The form keeps a reference to the model, so the model is declared first and destroyed
        // last.
        TUDVEditorModel model(list);
        TUDVForm form(model, QApplication::activeWindow());
        return form.exec() == QDialog::Accepted;
    });
}

}  // namespace nv::dialogs
