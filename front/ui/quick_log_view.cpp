/*
 * Shows status history as rows of a tree, either for one test or merged from several. Both entry
 * points clear the view and then feed AddRow, which appends, so the order of the calls is the
 * order on screen. AddRow also colours the row by its status, from the current folder's palette,
 * when the main form has folder colours on.
 */
#include "front/ui/quick_log_view.h"

#include <algorithm>

#include "core/model/custom_test.h"
#include "core/base/datetime.h"
#include "core/model/folders_list.h"
#include "core/base/product_basics.h"
#include "front/main_form/main_form.h"
#include "front/ui/ui_colors.h"
#include "widgets/display_text.h"

namespace nv::ui {

TQuickLogView::TQuickLogView(TMainForm& form, QWidget* parent) : QTreeWidget(parent), form_(form) {
    setObjectName("QuickLogView");
    setRootIsDecorated(false);
    setHeaderLabels({"Time", "Test", "Status", "Reply", "Method"});
}

void TQuickLogView::AddRow(double time, const QString& title, int status, const std::string& reply,
                           const QString& method) {
    // A status outside 0 to kStatusCount - 1 gives an empty name instead of an index outside the
    // table.
    const char* name = status >= 0 && status < kStatusCount ? StatusNames[static_cast<size_t>(status)] : "";
    auto* row = new QTreeWidgetItem(this, {QString::fromStdString(DateTimeToStr(time)), title, QString::fromLatin1(name),
                                           EscapedText(reply), method});
    if (form_.CalculateFolderColors()) {
        // Palette id 0 is used when the current folder id finds no folder.
        const TPaletteRec p = PaletteOrDefault(form_.Folders().FindById(form_.FCurrentFolderId)
                                                   ? form_.Folders().GetPaletteIdById(form_.FCurrentFolderId)
                                                   : 0);
        const TColorPair& c = p.Colors[static_cast<size_t>(StatusElement(static_cast<uint8_t>(status)))];
        for (int col = 0; col < 5; ++col) {
            row->setBackground(col, ToQColor(c.Background));
            row->setForeground(col, ToQColor(c.Text));
        }
    }
}

void TQuickLogView::ShowTest(const TCustomTest& t) {
    clear();
    for (int i = 0; i < t.HistoryCount && i < kMaxHistory; ++i) {
        const THistoryRec& h = t.History[static_cast<size_t>(i)];
        // Entry 0 carries the title and method; the rows after it belong to the same test and show
        // a filler.
        const bool first = i == 0;
        AddRow(h.Time, first ? EscapedText(t.Title) : "..//..", h.Status, h.Reply,
               first ? QString::fromStdString(t.GetShortMethodText()) : "..//..");
    }
}

void TQuickLogView::ShowTests(const std::vector<const TCustomTest*>& tests) {
    clear();
    struct TEntry {
        const TCustomTest* Test;
        const THistoryRec* Rec;
        // The entry's place in the collected list, taken from its size before the push, so the
        // first gets 0. It gives entries with equal times a fixed order, which partial_sort does
        // not promise by itself.
        size_t Seq;
    };
    std::vector<TEntry> all;
    for (const TCustomTest* t : tests)
        for (int i = 0; i < t->HistoryCount && i < kMaxHistory; ++i) all.push_back({t, &t->History[static_cast<size_t>(i)], all.size()});
    // Newest first; of two entries with the same time the one met later goes first.
    const size_t n = std::min<size_t>(all.size(), kQuickLogRows);
    // Puts just the n rows to be shown in order: of 120 collected entries the 50 newest, of 20 all
    // 20.
    std::partial_sort(all.begin(), all.begin() + static_cast<long>(n), all.end(), [](const TEntry& a, const TEntry& b) {
        return a.Rec->Time != b.Rec->Time ? a.Rec->Time > b.Rec->Time : a.Seq > b.Seq;
    });
    for (size_t i = 0; i < n; ++i)
        AddRow(all[i].Rec->Time, EscapedText(all[i].Test->Title), all[i].Rec->Status, all[i].Rec->Reply,
               QString::fromStdString(all[i].Test->GetShortMethodText()));
}

}  // namespace nv::ui
