#include "dialogs/options/column_editor.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "core/base/prompt.h"
#include "widgets/text_fields.h"

namespace nv {

void TColumnsModel::Load(const TSettings& s) {
    Layout = s.MonitorColumns.Layout;
    for (int f = 0; f < kColumnCount; ++f) {
        const std::string& name = s.MonitorColumns.Name[static_cast<size_t>(f)];
        Captions[static_cast<size_t>(f)] = name.empty() ? DefaultColumnTitle(f) : name;
    }
    KeyCount = std::clamp(s.SortingColumns.Count, 0, kMaxSortKeys);
    Keys = s.SortingColumns.Entry;
    Changed = false;
}

void TColumnsModel::Save(TSettings& s) const {
    s.MonitorColumns.Layout = Layout;
    for (size_t f = 0; f < Captions.size(); ++f) s.MonitorColumns.Name[f] = Captions[f];
    s.SortingColumns.Entry = Keys;
    s.SortingColumns.Count = KeyCount;
}

std::string TColumnsModel::MoveColumn(int row, int delta, int& selected) {
    if (delta < 0 && row <= 0) return "Item already on top of the list";
    if (delta > 0 && (row < 0 || row >= kColumnCount - 1)) return "Item already at the bottom of the list";
    std::swap(Layout[static_cast<size_t>(row)], Layout[static_cast<size_t>(row + delta)]);
    selected = row + delta;
    Changed = true;
    return "";
}

std::string TColumnsModel::MoveSortKey(int row, int delta, int& selected) {
    if (row < 0 || row >= KeyCount) return "Please, select an item in the left box";
    if (delta < 0 && row == 0) return "Item already on top of the list";
    if (delta > 0 && row == KeyCount - 1) return "Item already at the bottom of the list";
    std::swap(Keys[static_cast<size_t>(row)], Keys[static_cast<size_t>(row + delta)]);
    selected = row + delta;
    return "";
}

std::string TColumnsModel::AddSortKey(int columnRow, bool descending) {
    if (columnRow < 0 || columnRow >= kColumnCount) return "Please, select a field in the left box";
    if (KeyCount >= kMaxSortKeys)
        return "Column cannot be added. A maximum of " + std::to_string(kMaxSortKeys) + " sort columns can be defined";
    const int field = Layout[static_cast<size_t>(columnRow)].FieldId;
    for (int i = 0; i < KeyCount; ++i)
        if (Keys[static_cast<size_t>(i)].Field == field)
            return "Field \"" + Caption(columnRow) + "\" already added to the list";
    Keys[static_cast<size_t>(KeyCount++)] = {field, descending ? 1 : 0};
    return "";
}

std::string TColumnsModel::DeleteSortKey(int row, int& selected) {
    if (row < 0 || row >= KeyCount) return "Please, select a field in the right box";
    for (int i = row; i + 1 < KeyCount; ++i) Keys[static_cast<size_t>(i)] = Keys[static_cast<size_t>(i + 1)];
    --KeyCount;
    selected = KeyCount == 0 ? -1 : std::min(row, KeyCount - 1);
    return "";
}

void TColumnsModel::SetVisible(int row, bool on) {
    Layout.at(static_cast<size_t>(row)).Visible = on;
    Changed = true;
}

void TColumnsModel::CheckAll(bool on) {
    for (TColumnEntry& e : Layout) e.Visible = on;
    Changed = true;
}

void TColumnsModel::SetDescending(int row, bool on) {
    if (row >= 0 && row < KeyCount) Keys[static_cast<size_t>(row)].Order = on ? 1 : 0;
}

void TColumnsModel::Rename(int row, const std::string& text) {
    if (row < 0 || row >= kColumnCount || text.empty() || text == Caption(row)) return;
    const size_t field = Layout[static_cast<size_t>(row)].FieldId;
    if (field >= Captions.size()) return;
    Captions[field] = text;
    Changed = true;
}

// ---- the widget ----

TColumnEditor::TColumnEditor(bool allowRename, QWidget* parent) : QWidget(parent) {
    setObjectName("ColumnEditor");
    auto* lay = new QHBoxLayout(this);
    auto* left = new QGroupBox("Select visible columns and their order");
    auto* leftLay = new QVBoxLayout(left);
    columns_ = new QListWidget;
    columns_->setObjectName("ColumnsListBox");
    leftLay->addWidget(columns_);
    auto* checks = new QHBoxLayout;
    auto* checkAll = new QPushButton("Check all");
    checkAll->setObjectName("CheckAllFieldsBtn");
    auto* uncheckAll = new QPushButton("Uncheck all");
    uncheckAll->setObjectName("UnCheckAllFieldsBtn");
    checks->addWidget(checkAll);
    checks->addWidget(uncheckAll);
    leftLay->addLayout(checks);
    lay->addWidget(left);

    auto* middle = new QVBoxLayout;
    auto button = [&](const char* name, const char* text, const char* hint) {
        auto* b = new QPushButton(text);
        b->setObjectName(name);
        if (hint) b->setToolTip(hint);
        middle->addWidget(b);
        return b;
    };
    up_ = button("MoveUpBtn", "Up", nullptr);
    down_ = button("MoveDownBtn", "Down", nullptr);
    add_ = button("AddSortBtn", ">>", "Add to the sort order");
    del_ = button("DelSortBtn", "<<", "Remove from the sort order");
    if (allowRename) rename_ = button("EditColNameBtn", "Rename", "Change column's name");
    middle->addStretch();
    lay->addLayout(middle);

    auto* right = new QGroupBox(allowRename ? "Sort tests by" : "Sort by");
    auto* rightLay = new QVBoxLayout(right);
    sort_ = new QListWidget;
    sort_->setObjectName("SortListView");
    // The list's one column, "Name", as a heading above it.
    auto* heading = new QLabel("Name");
    heading->setObjectName("SortListHeader");
    heading->setFrameShape(QFrame::StyledPanel);
    rightLay->addWidget(heading);
    rightLay->addWidget(sort_);
    auto* dir = new QHBoxLayout;
    asc_ = new QPushButton("Ascending");
    asc_->setObjectName("SortAscBtn");
    desc_ = new QPushButton("Descending");
    desc_->setObjectName("SortDescBtn");
    for (QPushButton* b : {asc_, desc_}) {
        b->setCheckable(true);
        b->setAutoExclusive(true);
        dir->addWidget(b);
    }
    asc_->setChecked(true);
    rightLay->addLayout(dir);
    lay->addWidget(right);

    connect(columns_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (filling_) return;
        model_.SetVisible(columns_->row(item), item->checkState() == Qt::Checked);
    });
    connect(columns_, &QListWidget::currentRowChanged, this, [this] {
        active_ = columns_;
        UpdateButtons();
    });
    connect(sort_, &QListWidget::currentRowChanged, this, [this](int row) {
        active_ = sort_;
        if (row >= 0 && row < model_.KeyCount) (model_.Keys[static_cast<size_t>(row)].Order ? desc_ : asc_)->setChecked(true);
        UpdateButtons();
    });
    connect(checkAll, &QPushButton::clicked, this, [this] {
        model_.CheckAll(true);
        ShowModel();
    });
    connect(uncheckAll, &QPushButton::clicked, this, [this] {
        model_.CheckAll(false);
        ShowModel();
    });
    connect(up_, &QPushButton::clicked, this, [this] { MoveUpClick(); });
    connect(down_, &QPushButton::clicked, this, [this] { MoveDownClick(); });
    connect(add_, &QPushButton::clicked, this, [this] { AddSortClick(); });
    connect(del_, &QPushButton::clicked, this, [this] { DelSortClick(); });
    if (rename_) connect(rename_, &QPushButton::clicked, this, [this] { EditColNameClick(); });
    connect(asc_, &QPushButton::clicked, this, [this] {
        model_.SetDescending(sort_->currentRow(), false);
    });
    connect(desc_, &QPushButton::clicked, this, [this] {
        model_.SetDescending(sort_->currentRow(), true);
    });
}

void TColumnEditor::ShowModel() {
    filling_ = true;
    const int colRow = columns_->currentRow(), sortRow = sort_->currentRow();
    columns_->clear();
    for (int r = 0; r < kColumnCount; ++r) {
        auto* item = new QListWidgetItem(QString::fromStdString(model_.Caption(r)), columns_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(model_.Layout[static_cast<size_t>(r)].Visible ? Qt::Checked : Qt::Unchecked);
    }
    sort_->clear();
    for (int k = 0; k < model_.KeyCount; ++k) {
        const TSortEntry& e = model_.Keys[static_cast<size_t>(k)];
        const std::string caption = e.Field >= 0 && e.Field < kColumnCount ? model_.Captions[static_cast<size_t>(e.Field)] : "";
        sort_->addItem(QString::fromStdString(caption) + (e.Order ? "  (descending)" : "  (ascending)"));
    }
    columns_->setCurrentRow(colRow);
    sort_->setCurrentRow(std::min(sortRow, model_.KeyCount - 1));
    filling_ = false;
    UpdateButtons();
}

void TColumnEditor::UpdateButtons() {
    const bool onColumns = active_ == columns_;
    const int row = onColumns ? columns_->currentRow() : sort_->currentRow();
    const int count = onColumns ? kColumnCount : model_.KeyCount;
    up_->setEnabled(row > 0);
    down_->setEnabled(row >= 0 && row < count - 1);
    add_->setEnabled(columns_->currentRow() >= 0);
    del_->setEnabled(sort_->currentRow() >= 0);
    if (rename_) rename_->setEnabled(columns_->currentRow() >= 0);
}

void TColumnEditor::Move(int delta) {
    if (!active_) return;
    int selected = -1;
    const bool onColumns = active_ == columns_;
    const std::string message = onColumns ? model_.MoveColumn(columns_->currentRow(), delta, selected)
                                          : model_.MoveSortKey(sort_->currentRow(), delta, selected);
    if (!message.empty()) {
        CurrentPrompt().ShowMessage(message);
        return;
    }
    ShowModel();
    (onColumns ? columns_ : sort_)->setCurrentRow(selected);
    active_ = onColumns ? columns_ : sort_;
}

void TColumnEditor::AddSortClick() {
    const std::string message = model_.AddSortKey(columns_->currentRow(), desc_->isChecked());
    if (!message.empty()) {
        CurrentPrompt().ShowMessage(message);
        return;
    }
    ShowModel();
}

void TColumnEditor::DelSortClick() {
    int selected = -1;
    const std::string message = model_.DeleteSortKey(sort_->currentRow(), selected);
    if (!message.empty()) {
        CurrentPrompt().ShowMessage(message);
        return;
    }
    ShowModel();
    sort_->setCurrentRow(selected);
}

void TColumnEditor::EditColNameClick() {
    const int row = columns_->currentRow();
    if (row < 0) {
        CurrentPrompt().ShowMessage("Please, select a column");
        return;
    }
    // A caption is kept in the settings file, which holds a text of any length: the prompt's line takes
    // it whole, never cut to fit a line edit.
    std::string text = model_.Caption(row);
    if (!AskTextLine("Rename column", "Rename to", text)) return;
    model_.Rename(row, text);
    ShowModel();
}

}  // namespace nv
