/*
 * Reports a table cell's text on each key release while its line editor is still open.
 * WatchCellEditing installs a delegate that notes the cell's row and column on every editor it
 * creates; its event filter reads them back to call the handler.
 */
#include "dialogs/cell_edit_watch.h"

#include <QEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include "widgets/text_fields.h"

namespace nv::dialogs {

namespace {

// The view installs its delegate as the event filter of every editor it opens.
class TCellEditWatch : public TAnyLengthCells {
public:
    TCellEditWatch(std::function<void(int, int, const QString&)> onKey, QObject* parent)
        : TAnyLengthCells(parent), onKey_(std::move(onKey)) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QWidget* editor = TAnyLengthCells::createEditor(parent, option, index);
        if (editor) {
            editor->setObjectName("CellEditor");
            // The event filter receives only the editor, not the index, so the position travels as
            // properties.
            editor->setProperty("nvRow", index.row());
            editor->setProperty("nvColumn", index.column());
        }
        return editor;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The base filter runs first and its result is returned unchanged, so watching does not
        // alter how keys are handled.
        const bool handled = QStyledItemDelegate::eventFilter(watched, event);
        if (event->type() == QEvent::KeyRelease)
            if (auto* editor = qobject_cast<QLineEdit*>(watched))
                onKey_(editor->property("nvRow").toInt(), editor->property("nvColumn").toInt(), editor->text());
        return handled;
    }

private:
    std::function<void(int, int, const QString&)> onKey_;
};

}  // namespace

void WatchCellEditing(QTableWidget* table, std::function<void(int row, int column, const QString& text)> onKey) {
    // The table does not own its delegate, so it is passed as the parent too.
    table->setItemDelegate(new TCellEditWatch(std::move(onKey), table));
}

}  // namespace nv::dialogs
