#pragma once
// The column and sort-key editor: which of the 38 test-list columns show, in which order, under which
// caption, and up to ten sort keys. The Options dialog edits the program's default columns with it; a
// folder's own columns use it too (without renaming). TColumnsModel holds the logic; TColumnEditor draws it.
#include <QWidget>
#include <array>
#include <string>

#include "core/model/column_layout.h"
#include "core/settings/settings.h"

class QListWidget;
class QPushButton;

namespace nv {


class TColumnsModel {
public:
    TColumnLayout Layout{};
    std::array<TSortEntry, kMaxSortKeys> Keys{};  // Order 1 = descending
    int KeyCount = 0;
    std::array<std::string, kColumnCount> Captions;  // by field id
    bool Changed = false;                           // the columns (not the sort order) changed

    void Load(const TSettings& s);
    // Layout (visible flags as checked), captions and sort keys back into s.
    void Save(TSettings& s) const;

    // A field the program does not have (a layout from outside) has no caption.
    std::string Caption(int row) const {
        const size_t field = Layout.at(static_cast<size_t>(row)).FieldId;
        return field < Captions.size() ? Captions[field] : std::string();
    }
    // Each returns the message to show, or "" when it did its work. row -1 = no selection.
    std::string MoveColumn(int row, int delta, int& selected);
    std::string MoveSortKey(int row, int delta, int& selected);
    std::string AddSortKey(int columnRow, bool descending);
    std::string DeleteSortKey(int row, int& selected);
    void SetVisible(int row, bool on);
    void CheckAll(bool on);
    void SetDescending(int row, bool on);
    // Renames the column at row; the same text or an empty one changes nothing.
    void Rename(int row, const std::string& text);
};

class TColumnEditor : public QWidget {
public:
    explicit TColumnEditor(bool allowRename, QWidget* parent = nullptr);
    TColumnsModel& Model() { return model_; }
    void ShowModel();  // refills both lists from the model

    QListWidget* Columns() const { return columns_; }
    QListWidget* SortKeys() const { return sort_; }
    void MoveUpClick() { Move(-1); }
    void MoveDownClick() { Move(1); }
    void AddSortClick();
    void DelSortClick();
    void EditColNameClick();
    // The list the move buttons act on: the one that last had the focus.
    void SetActiveList(QListWidget* list) { active_ = list; }

private:
    void Move(int delta);
    void UpdateButtons();
    TColumnsModel model_;
    QListWidget* columns_ = nullptr;
    QListWidget* sort_ = nullptr;
    QListWidget* active_ = nullptr;
    QPushButton* up_ = nullptr;
    QPushButton* down_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* del_ = nullptr;
    QPushButton* asc_ = nullptr;
    QPushButton* desc_ = nullptr;
    QPushButton* rename_ = nullptr;
    bool filling_ = false;
};

}  // namespace nv
