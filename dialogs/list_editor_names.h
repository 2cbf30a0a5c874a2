#pragma once
// The list of names of every profile-list editor (TListEditorFrame's ListBox1): one column, or names
// flowing top to bottom in columns side by side. A row of the list belongs to its names across the whole
// width: the last name of a row runs on over the empty columns right of it to the list's right end, so
// a click anywhere in that row, however far right of the name, selects that name, and its highlight
// spans the row. Only below the last row is there empty space.
#include <QListWidget>

namespace nv::dialogs {

class TListEditorNames : public QListWidget {
public:
    explicit TListEditorNames(QWidget* parent = nullptr);

    // Where the name of index stands in the viewport, with the empty columns right of it in its row.
    QRect visualRect(const QModelIndex& index) const override;
    // The name whose rectangle (above) holds point; none below the last row.
    QModelIndex indexAt(const QPoint& point) const override;
    // Lays the names out and counts those of a column again.
    void doItemsLayout() override;

protected:
    // A click selects the name whose rectangle holds the point, past its column too.
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    // A name is drawn whole when any part of its row needs painting, so its highlight has no gaps.
    void paintEvent(QPaintEvent* event) override;

private:
    // How many names stand in each column (all of them in one column), as laid out.
    int CountNamesPerColumn() const;

    int namesPerColumn_ = 0;
};

}  // namespace nv::dialogs
