#pragma once
// The test list of the main window: the lines of the current folder (with the lines of its subfolders
// under their folder rows when [Interface] ShowSubfolders is on), the columns of the folder's layout,
// the palette colours, sorting within each folder and the drag of tests. Lines point at the
// controller's tests; the model keeps no test data of its own.
#include <QAbstractTableModel>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/model/column_layout.h"

namespace nv {
class TCustomTest;
class TMainForm;
}  // namespace nv

namespace nv::ui {

// The drag format of tests: the folder id the drag started in, then the test ids (int32 each).
constexpr char kTestsMimeType[] = "application/x-norvane-tests";

struct TTestsDrag {
    int32_t FolderId = -1;
    std::vector<int32_t> TestIds;
};
QByteArray EncodeTestsDrag(const TTestsDrag& drag);
bool DecodeTestsDrag(const QByteArray& bytes, TTestsDrag& drag);

class TTestListModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TTestListModel(TMainForm& form, QObject* parent = nullptr);

    // Columns from the current folder's layout; the lines are built again. False without a folder.
    bool ApplyColumns();
    void RebuildList();
    void Sort();
    // The line of test drawn again; nothing when it has none.
    void UpdateTest(TCustomTest& test);
    // The folder rows drawn again: with folder colours on, a folder row takes the tree's colour of its
    // folder (bad, else unknown) while the folder's own tests are so, else the palette's folder-row colour.
    void FolderColorsChanged();
    // A test new in the list gets a line when it belongs to what is shown.
    void AddTest(TCustomTest& test);
    void RemoveTest(const TCustomTest& test);

    int IndexOfTestItem(const TCustomTest* test) const;
    // The test of a line, or none for a folder row.
    TCustomTest* TestAt(int row) const;
    int32_t FolderOfRow(int row) const;
    // The display field shown in a column.
    int FieldOfColumn(int column) const;
    int WidthOfColumn(int column) const;
    int FolderRowCount() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;

private:
    struct TRow {
        TCustomTest* Test;  // none for a folder row
        int32_t FolderId;
    };
    void FillRows();
    // The palette element of a folder row's tree colour: bad or unknown; 0 when neither shows.
    int FolderStatusElement(int32_t folderId) const;
    void AddFolderRows(int32_t folderId, bool subfolders);
    void Reindex(int from);

    TMainForm& form_;
    std::vector<TColumnEntry> columns_;  // the visible entries of the layout, in order
    std::vector<TRow> rows_;
    std::unordered_map<const TCustomTest*, int> rowOf_;
};

}  // namespace nv::ui
