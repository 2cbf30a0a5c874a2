#include "dialogs/list_editor_frame.h"

#include "dialogs/list_editor_names.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace nv::dialogs {

TListEditorFrame::TListEditorFrame(TListEditorModel& model, const QString& name, const QString& caption,
                                   const std::string& helpPage, const QString& listLabel, QWidget* parent)
    : TEditorDialog(name, caption, helpPage, parent), model_(model) {
    list_ = new TListEditorNames(this);
    list_->viewport()->installEventFilter(this);
    list_->setObjectName(QStringLiteral("ListBox1"));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* label = new QLabel(listLabel, this);
    label->setBuddy(list_);

    const auto button = [this](const char* objectName, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::fromUtf8(objectName));
        b->setAutoDefault(false);
        return b;
    };
    new_ = button("NewBtn", "&New");
    rename_ = button("RenameBtn", "&Rename");
    delete_ = button("DelBtn", "&Delete");
    copy_ = button("CopyBtn", "&Copy");
    connect(new_, &QPushButton::clicked, this, &TListEditorFrame::NewEntry);
    connect(copy_, &QPushButton::clicked, this, &TListEditorFrame::CopyEntry);
    connect(rename_, &QPushButton::clicked, this, &TListEditorFrame::RenameEntry);
    connect(delete_, &QPushButton::clicked, this, &TListEditorFrame::DeleteEntry);
    // A mouse press makes the entry current first and selects it after; a key selects first and moves
    // the current entry after. Each signal comes half-way through one of them: the entry is shown once
    // the current entry is the selected one (or nothing is selected), whichever signal comes last.
    // Only the window empties the list's selection (an empty list, an entry deleted): a click on empty
    // space, a Ctrl+click or Ctrl+Space on the selected name leaves the shown entry selected and shown.
    const auto changed = [this] {
        if (quiet_) return;
        const int selected = SelectedIndex();
        if (selected == shownIndex_) return;
        if (selected < 0 && !list_->selectedItems().isEmpty()) return;
        if (selected < 0 && shownIndex_ >= 0) {
            SelectQuietly(shownIndex_);
            return;
        }
        ShowSelected();
    };
    connect(list_, &QListWidget::currentRowChanged, this, changed);
    connect(list_, &QListWidget::itemSelectionChanged, this, changed);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {new_, rename_, delete_, copy_}) buttons->addWidget(b);
    auto* left = new QVBoxLayout;
    left->addWidget(label);
    left->addWidget(list_, 1);
    left->addLayout(buttons);
    body_ = new QHBoxLayout;
    body_->addLayout(left, 1);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(body_, 1);
    outer->addLayout(ButtonRow());
    ApplyColumns();
}

void TListEditorFrame::SetEditorPanel(QWidget* panel) { body_->addWidget(panel, 2); }

int TListEditorFrame::SelectedIndex() const {
    const int row = list_->currentRow();
    return row >= 0 && list_->currentItem() && list_->currentItem()->isSelected() ? row : -1;
}

void TListEditorFrame::SetColumns(int columns) {
    columns_ = columns < 2 ? 0 : columns;
    ApplyColumns();
}

void TListEditorFrame::ApplyColumns() {
    if (columns_ >= 2) {
        list_->setFlow(QListView::TopToBottom);
        list_->setWrapping(true);
        list_->setResizeMode(QListView::Adjust);
        const int width = std::max(40, list_->viewport()->width() / columns_);
        list_->setGridSize(QSize(width, list_->fontMetrics().height() + 4));
    } else {
        list_->setWrapping(false);
        list_->setGridSize(QSize());
    }
}

void TListEditorFrame::resizeEvent(QResizeEvent* event) {
    TEditorDialog::resizeEvent(event);
    ApplyColumns();
}

bool TListEditorFrame::eventFilter(QObject* watched, QEvent* event) {
    // The columns share the width the list has once laid out: the dialog's own resize comes before its
    // layout gives the list that width, so the list's resize is the one that counts.
    if (watched == list_->viewport() && event->type() == QEvent::Resize) ApplyColumns();
    return TEditorDialog::eventFilter(watched, event);
}

void TListEditorFrame::SelectQuietly(int index) {
    quiet_ = true;
    if (index >= 0 && index < list_->count()) {
        list_->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    } else {
        list_->setCurrentRow(-1);
        list_->clearSelection();
    }
    quiet_ = false;
}

void TListEditorFrame::Refill(int index) {
    quiet_ = true;
    list_->clear();
    for (int i = 0; i < model_.Count(); ++i) list_->addItem(QString::fromStdString(model_.NameAt(i)));
    quiet_ = false;
    SelectQuietly(index);
    shownIndex_ = SelectedIndex();
    ShowCurrent(shownIndex_);
    UpdateButtons();
}

bool TListEditorFrame::ShowSelected() {
    bool stored = false;
    Guard([&] { stored = StoreCurrent(); });
    if (!stored) {
        SelectQuietly(shownIndex_);
        return false;
    }
    shownIndex_ = SelectedIndex();
    Guard([this] { ShowCurrent(shownIndex_); });
    UpdateButtons();
    return true;
}

void TListEditorFrame::UpdateButtons() {
    const bool any = SelectedIndex() >= 0;
    copy_->setEnabled(any);
    rename_->setEnabled(any);
    delete_->setEnabled(any);
}

int TListEditorFrame::Execute(int index, QWidget* focus) {
    Refill(index);
    (focus ? focus : list_)->setFocus();
    return exec();
}

void TListEditorFrame::NewEntry() {
    Guard([this] {
        if (!ShowSelected()) return;
        if (const auto index = model_.New()) Refill(*index);
    });
}

void TListEditorFrame::CopyEntry() {
    Guard([this] {
        if (!ShowSelected() || !CanCopy()) return;
        if (const auto index = model_.Copy(SelectedIndex())) Refill(*index);
    });
}

void TListEditorFrame::RenameEntry() {
    Guard([this] {
        if (!ShowSelected()) return;
        if (const auto index = model_.Rename(SelectedIndex())) Refill(*index);
    });
}

void TListEditorFrame::DeleteEntry() {
    Guard([this] {
        const int index = SelectedIndex();
        if (index < 0) return;
        if (const auto next = model_.Delete(index)) {
            // Nothing is stored for the deleted entry.
            shownIndex_ = -1;
            Refill(*next);
        }
    });
}

bool TListEditorFrame::OnOk() {
    if (!ShowSelected()) return false;
    model_.SaveList();
    return true;
}

void TListEditorFrame::OnCancel() { model_.ReloadList(); }

}  // namespace nv::dialogs
