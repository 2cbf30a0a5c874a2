/*
 * Turns the current folder into the rows of the main list and answers the view's questions about
 * text, image, colours and alignment. With subfolders shown, a row without a test heads each
 * folder's group of tests; otherwise the rows are tests only. RebuildList fills and sorts the
 * rows, while AddTest and RemoveTest change single rows. The row list and the map from test to row
 * must agree, so each change of rows is followed by Reindex. Rows hold plain pointers, so a test
 * must be taken out by RemoveTest or a rebuild before it is destroyed.
 */
#include "front/ui/test_list_model.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>
#include <algorithm>
#include <set>

#include "core/model/custom_test.h"
#include "core/model/folders_list.h"
#include "core/settings/settings.h"
#include "core/model/test_fields.h"
#include "core/model/test_list.h"
#include "front/main_form/main_form.h"
#include "widgets/display_text.h"
#include "widgets/view_images.h"
#include "front/ui/ui_colors.h"

namespace nv::ui {

// Writes the folder id, the number of tests and then the ids, four bytes each: a drag of two tests
// takes 4 + 4 + 8 = 16 bytes. DecodeTestsDrag reads the same order, so the two must change
// together.
QByteArray EncodeTestsDrag(const TTestsDrag& drag) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << static_cast<qint32>(drag.FolderId) << static_cast<quint32>(drag.TestIds.size());
    for (int32_t id : drag.TestIds) out << static_cast<qint32>(id);
    return bytes;
}

// Use the result only when this returns true: a bad header leaves it untouched, but data that ends
// too early leaves it partly filled.
bool DecodeTestsDrag(const QByteArray& bytes, TTestsDrag& drag) {
    QDataStream in(bytes);
    qint32 folder = 0;
    quint32 count = 0;
    in >> folder >> count;
    // A count larger than the bytes can hold comes from a foreign or damaged drag.
    if (in.status() != QDataStream::Ok || count > static_cast<quint32>(bytes.size()) / 4) return false;
    drag.FolderId = folder;
    drag.TestIds.clear();
    // The earlier limit is a coarse one that bounds the loop: 16 bytes let a count of 4 pass
    // although only two ids follow. The stream then keeps its error state, and the final status
    // check rejects the data.
    for (quint32 i = 0; i < count; ++i) {
        qint32 id = 0;
        in >> id;
        drag.TestIds.push_back(id);
    }
    return in.status() == QDataStream::Ok;
}

TTestListModel::TTestListModel(TMainForm& form, QObject* parent) : QAbstractTableModel(parent), form_(form) {}

// Returns false and leaves columns and rows as they are when the current folder no longer exists.
bool TTestListModel::ApplyColumns() {
    if (!form_.Folders().FindById(form_.FCurrentFolderId)) return false;
    const TColumnLayout layout = form_.Folders().GetColumnsById(form_.FCurrentFolderId);
    beginResetModel();
    columns_.clear();
    // Hidden columns and field numbers beyond the known ones are left out, as the field later
    // serves as an index.
    for (const TColumnEntry& e : layout)
        if (e.Visible && e.FieldId < kColumnCount) columns_.push_back(e);
    if (columns_.empty()) columns_.push_back(TColumnEntry{0, -1, true, false});  // a list needs a column
    // The old rows go in the same reset as the old columns; RebuildList then fills them in a reset
    // of its own.
    rows_.clear();
    rowOf_.clear();
    endResetModel();
    RebuildList();
    return true;
}

void TTestListModel::RebuildList() {
    beginResetModel();
    rows_.clear();
    rowOf_.clear();
    if (form_.Folders().FindById(form_.FCurrentFolderId)) FillRows();
    endResetModel();
    // Sorting sends its own layout signals, so it must stay outside the reset.
    Sort();
    // Sort returns early without sort keys and then builds no map, so it is built here in any
    // case.
    Reindex(0);
}

// Expects an empty row list and runs inside the caller's model reset, so it sends no signals.
void TTestListModel::FillRows() {
    const TFoldersList& folders = form_.Folders();
    const TTestList& tests = form_.Tests();
    const bool subfolders = Settings()->Interface.ShowSubfolders;
    // The tests of each folder in test-list order, gathered in one pass.
    std::unordered_map<int32_t, std::vector<TCustomTest*>> byFolder;
    for (int i = 0; i < tests.Count(); ++i) byFolder[tests.GetTest(i)->FolderId].push_back(tests.GetTest(i));
    std::unordered_map<int32_t, std::vector<int32_t>> children;
    // Children are grouped by parent id, in folder-list order.
    for (int i = 0; i < folders.Count(); ++i) children[folders.GetFolder(i)->ParentId].push_back(folders.GetFolder(i)->Id);

    std::vector<int32_t> stack{form_.FCurrentFolderId};
    std::set<int32_t> seen;  // a damaged tree with a loop is walked once
    while (!stack.empty()) {
        const int32_t id = stack.back();
        stack.pop_back();
        if (!seen.insert(id).second) continue;
        if (subfolders) rows_.push_back({nullptr, id});
        for (TCustomTest* t : byFolder[id]) rows_.push_back({t, id});
        if (!subfolders) break;
        const auto& kids = children[id];
        // Pushed in reverse, so the first child is taken from the stack first. For children 2 and
        // 3, folder 2 and its whole subtree come before folder 3.
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
    }
    if (!subfolders) return;
    // Folder rows without tests go: one followed by another folder row or ending the list. The first row,
    // the current folder's own, stays.
    std::vector<TRow> kept;
    kept.reserve(rows_.size());
    // The walk goes backwards, so the row below is already decided. For rows F1, F2, F3, test, F4,
    // it drops F4 at the end, keeps the test and F3, drops F2 and leaves F1, F3, test.
    bool nextIsFolderOrEnd = true;
    for (size_t i = rows_.size(); i-- > 1;) {
        const bool folder = rows_[i].Test == nullptr;
        if (folder && nextIsFolderOrEnd) continue;
        kept.push_back(rows_[i]);
        nextIsFolderOrEnd = folder;
    }
    // Row 0 exists here, since the walk above starts with the current folder's row.
    kept.push_back(rows_[0]);
    std::reverse(kept.begin(), kept.end());
    rows_.swap(kept);
}

void TTestListModel::Sort() {
    TSortKeys keys{};
    const int count = form_.Folders().FindById(form_.FCurrentFolderId)
                          ? form_.Folders().GetSortKeysById(form_.FCurrentFolderId, keys)
                          : 0;
    if (count == 0 || rows_.empty()) return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Read after the signal, because a view may create persistent indexes in answer to it.
    const QModelIndexList before = persistentIndexList();
    // The old order is needed to find which test each persistent index stood for.
    std::vector<TRow> old = rows_;
    // Only tests of the same folder compare; folder groups keep their place.
    for (size_t start = 0; start < rows_.size();) {
        // Each run of tests is sorted within its own bounds: for F1, a, b, F2, c the runs are rows
        // 1-2 and row 4. Tests with equal keys keep their order.
        size_t end = start;
        if (rows_[start].Test) {
            while (end < rows_.size() && rows_[end].Test && rows_[end].FolderId == rows_[start].FolderId) ++end;
            std::stable_sort(rows_.begin() + static_cast<long>(start), rows_.begin() + static_cast<long>(end),
                             [&](const TRow& a, const TRow& b) {
                                 return CompareTestsBySortKeys(*a.Test, *b.Test, keys, count) < 0;
                             });
        } else {
            end = start + 1;
        }
        start = end;
    }
    // The map must hold the new positions before the lookups below.
    Reindex(0);
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before) {
        const TRow& r = old[static_cast<size_t>(i.row())];
        // Folder rows have not moved, so their row number stays.
        int row = i.row();
        if (r.Test) row = rowOf_.at(r.Test);
        after.push_back(index(row, i.column()));
    }
    // Selection and current row stay with their tests through this step.
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// From row 0 the map is built anew. From a later row, entries above it are kept and those below
// overwritten, so the entry of a removed test must be erased by the caller.
void TTestListModel::Reindex(int from) {
    if (from == 0) rowOf_.clear();
    for (size_t i = static_cast<size_t>(from); i < rows_.size(); ++i)
        if (rows_[i].Test) rowOf_[rows_[i].Test] = static_cast<int>(i);
}

// Zero means no special colour. Bad outranks unknown: one bad and five unknown tests give the bad
// element. The counts are taken again only when marked invalid.
int TTestListModel::FolderStatusElement(int32_t folderId) const {
    if (!form_.CalculateFolderColors()) return 0;
    TFolderRec* f = form_.Folders().FindById(folderId);
    if (!f) return 0;
    if (!f->CountsValid) CountFolderTests(*f, form_.Tests());
    return f->BadCount > 0 ? kBadElement : f->UnknownCount > 0 ? kUnknownElement : 0;
}

void TTestListModel::FolderColorsChanged() {
    // Without a column the last column index would be -1.
    if (columns_.empty()) return;
    for (size_t i = 0; i < rows_.size(); ++i)
        if (!rows_[i].Test) Q_EMIT dataChanged(index(static_cast<int>(i), 0), index(static_cast<int>(i), columnCount() - 1));
}

// A test not shown is ignored. The row is redrawn where it stands; no sorting is done, even if a
// sort key has changed.
void TTestListModel::UpdateTest(TCustomTest& test) {
    const int row = IndexOfTestItem(&test);
    if (row < 0) return;
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void TTestListModel::AddTest(TCustomTest& test) {
    const int32_t current = form_.FCurrentFolderId;
    if (!form_.Folders().FindById(current)) return;
    const bool subfolders = Settings()->Interface.ShowSubfolders;
    if (test.FolderId != current && !(subfolders && form_.Folders().IsSubfolderOf(test.FolderId, current))) return;
    int at = -1;
    if (!subfolders) {
        at = static_cast<int>(rows_.size());
    } else {
        // The new test goes below the last test of its folder, or else right below the folder's
        // row. With rows F1, a, F2, b, a test of folder 1 goes in at row 2.
        for (int i = static_cast<int>(rows_.size()) - 1; i >= 0 && at < 0; --i)
            if (rows_[static_cast<size_t>(i)].Test && rows_[static_cast<size_t>(i)].FolderId == test.FolderId) at = i + 1;
        for (int i = 0; i < static_cast<int>(rows_.size()) && at < 0; ++i)
            if (!rows_[static_cast<size_t>(i)].Test && rows_[static_cast<size_t>(i)].FolderId == test.FolderId) at = i + 1;
        // A subfolder without a row in this view shows its tests at the next rebuild.
        if (at < 0) return;
    }
    beginInsertRows({}, at, at);
    rows_.insert(rows_.begin() + at, TRow{&test, test.FolderId});
    // Every row from here on has moved down by one.
    Reindex(at);
    endInsertRows();
    // The insertion only had to find the right group; this puts the test in its place by the sort
    // keys.
    Sort();
}

void TTestListModel::RemoveTest(const TCustomTest& test) {
    const int row = IndexOfTestItem(&test);
    if (row < 0) return;
    beginRemoveRows({}, row, row);
    // Erased by hand, since Reindex only overwrites the entries of tests still in the list. A
    // folder row left without tests stays until the next rebuild.
    rowOf_.erase(&test);
    rows_.erase(rows_.begin() + row);
    Reindex(row);
    endRemoveRows();
}

int TTestListModel::IndexOfTestItem(const TCustomTest* test) const {
    const auto it = rowOf_.find(test);
    return it == rowOf_.end() ? -1 : it->second;
}

// Null stands both for a folder row and for a row out of range, so callers need one check.
TCustomTest* TTestListModel::TestAt(int row) const {
    return row >= 0 && row < static_cast<int>(rows_.size()) ? rows_[static_cast<size_t>(row)].Test : nullptr;
}

int32_t TTestListModel::FolderOfRow(int row) const {
    return row >= 0 && row < static_cast<int>(rows_.size()) ? rows_[static_cast<size_t>(row)].FolderId : -1;
}

int TTestListModel::FieldOfColumn(int column) const {
    return column >= 0 && column < static_cast<int>(columns_.size()) ? columns_[static_cast<size_t>(column)].FieldId : -1;
}

int TTestListModel::WidthOfColumn(int column) const {
    return column >= 0 && column < static_cast<int>(columns_.size()) ? columns_[static_cast<size_t>(column)].Width : -1;
}

// Rows less this number gives the tests shown.
int TTestListModel::FolderRowCount() const {
    return static_cast<int>(std::count_if(rows_.begin(), rows_.end(), [](const TRow& r) { return !r.Test; }));
}

int TTestListModel::rowCount(const QModelIndex& parent) const {
    // A table has no child rows, so any valid parent has none.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TTestListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant TTestListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    const TRow& r = rows_[static_cast<size_t>(index.row())];
    const int field = FieldOfColumn(index.column());
    switch (role) {
        case Qt::DisplayRole:
            // A reply, a title or a comment came from outside: its control bytes show escaped.
            if (r.Test) return EscapedText(r.Test->GetFieldText(field));
            return index.column() == 0 ? EscapedText(form_.Folders().GetFolderPath(r.FolderId)) : QString();
        case Qt::DecorationRole:
            if (index.column() != 0) return {};
            return StatusImage(r.Test ? r.Test->GetStatus() : kFolderRowImage);
        case Qt::ForegroundRole:
        case Qt::BackgroundRole: {
            const int folderElement = r.Test ? 0 : FolderStatusElement(r.FolderId);
            // Tests and folders with a bad or unknown state take their folder's palette; other
            // folder rows take the default one.
            const int32_t paletteId = r.Test || folderElement ? form_.Folders().GetPaletteIdById(r.FolderId)
                                                              : Settings()->Interface.DefaultMonPaletteID;
            const TPaletteRec p = PaletteOrDefault(paletteId);
            const int element = r.Test ? StatusElement(r.Test->GetStatus()) : folderElement ? folderElement : kFolderRowElement;
            const TColorPair& c = p.Colors[static_cast<size_t>(element)];
            return ToQColor(role == Qt::ForegroundRole ? c.Text : c.Background);
        }
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::AlignVCenter |
                                       (columns_[static_cast<size_t>(index.column())].Centred ? Qt::AlignHCenter : Qt::AlignLeft));
        default:
            return {};
    }
}

QVariant TTestListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    const int field = FieldOfColumn(section);
    // Must come before the lookup below, where -1 would become a huge index.
    if (field < 0) return {};
    const std::string& name = Settings()->MonitorColumns.Name[static_cast<size_t>(field)];
    return QString::fromStdString(name.empty() ? DefaultColumnTitle(field) : name);
}

Qt::ItemFlags TTestListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Folder rows can be selected but not dragged.
    if (TestAt(index.row())) f |= Qt::ItemIsDragEnabled;
    return f;
}

QStringList TTestListModel::mimeTypes() const { return {QString::fromLatin1(kTestsMimeType)}; }

QMimeData* TTestListModel::mimeData(const QModelIndexList& indexes) const {
    TTestsDrag drag;
    drag.FolderId = form_.FCurrentFolderId;
    // The view passes one index per cell, so two rows of five columns come as ten. The set leaves
    // each row once, from top to bottom.
    std::set<int> rows;
    for (const QModelIndex& i : indexes) rows.insert(i.row());
    for (int row : rows)
        if (const TCustomTest* t = TestAt(row)) drag.TestIds.push_back(t->TestId);
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kTestsMimeType), EncodeTestsDrag(drag));
    return mime;
}

Qt::DropActions TTestListModel::supportedDragActions() const { return Qt::MoveAction; }

}  // namespace nv::ui
