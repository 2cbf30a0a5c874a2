#include "analyzer/test_list_model.h"

#include <algorithm>
#include <cstdio>

#include "analyzer/test_statistics.h"
#include "core/base/datetime.h"
#include "core/base/product_basics.h"
#include "core/base/strings.h"

namespace nv::tessaly {

const char* const kTestListColumns[kTestListColumnCount] = {"Test",          "Method", "Period", "Alive time",
                                                            "Dead time",     "Average reply", "Min", "Max"};

namespace {

std::string ShareText(double share) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%5.2f%%", share);
    std::string s = buf;
    const char sep = FormatSettings()->DecimalSeparator;
    if (sep != '.')
        for (char& c : s)
            if (c == '.') c = sep;
    return s;
}

int Sign(long long v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// A share "50.00%" compared as the integer 5000.
int ShareKey(const std::string& text) {
    std::string s = text;
    if (!s.empty()) s.pop_back();
    const size_t sep = s.find(FormatSettings()->DecimalSeparator);
    if (sep != std::string::npos) s.erase(sep, 1);
    return ParseLeadingInt(s);
}

}  // namespace

void FillTestRow(const TLogStorage& store, const TLogList& list, TTestRow& row) {
    row.Caption = std::string(list[0]);
    // Room for the seven at once: a list of millions of rows keeps no growth slack in each.
    row.SubItems.reserve(7);
    row.SubItems.assign(1, std::string(list[1]));
    row.SubItems.push_back(PeriodText(store, list, list.Count() - 1, 2));
    const TTestFigures f = TestFigures(store, list);
    if (f.AliveShare <= 0.0001 && f.DeadShare <= 0.0001) {
        row.SubItems.insert(row.SubItems.end(), {"", ""});
    } else {
        row.SubItems.push_back(ShareText(f.AliveShare));
        row.SubItems.push_back(ShareText(f.DeadShare));
    }
    for (auto& text : ReplyFigureTexts(store, list, f.Average, f.Min, f.Max)) row.SubItems.push_back(std::move(text));
}

void TTestListModel::RefreshTestList(const TLogStorage& store) {
    std::string remembered;
    if (Selected >= 0 && Selected < static_cast<int>(Rows.size()))
        remembered = Rows[static_cast<size_t>(Selected)].Caption + Rows[static_cast<size_t>(Selected)].SubItem(0);
    Rows.clear();
    Selected = -1;
    // The window shows the list emptied while the rows are made again.
    if (OnChanged && store.Progress) OnChanged();
    TTestRow system;
    system.Caption = kSystemRowCaption;
    system.SubItems.push_back("");
    if (const TLogList* sys = store.SystemList()) {
        if (sys->Count() > 0) system.SubItems.push_back(PeriodText(store, *sys, sys->Count() - 1, 0));
    }
    Rows.push_back(std::move(system));
    // The store's progress hook shows the rebuild while the window has it set (a load, a filter change).
    TLoadProgress* progress = store.Progress;
    if (progress) {
        progress->SetOperation("Analyzing ..");
        progress->SetMaximum(store.Count());
        progress->SetPosition(0);
    }
    if (store.SystemList()) {
        Rows.reserve(static_cast<size_t>(store.Count()));
        for (int i = 1; i < store.Count(); ++i) {
            TTestRow row;
            FillTestRow(store, *store.Item(i), row);
            Rows.push_back(std::move(row));
            if (progress) {
                progress->SetPosition(i);
                progress->ProcessMessages();
                if (progress->Stopped()) {
                    // Half a list would be taken for the whole one.
                    Rows.clear();
                    Selected = -1;
                    throw ELoadStopped();
                }
            }
        }
    }
    Sort();
    Selected = 0;
    if (!remembered.empty()) {
        for (size_t i = 0; i < Rows.size(); ++i) {
            if (Rows[i].Caption == remembered || Rows[i].Caption + Rows[i].SubItem(0) == remembered) {
                Selected = static_cast<int>(i);
                break;
            }
        }
    }
    if (OnChanged) OnChanged();
}

int TTestListModel::CompareRows(const TTestRow& a, const TTestRow& b) const {
    int r;
    if (a.IsSystemRow() && b.IsSystemRow()) {
        r = 0;
    } else if (a.IsSystemRow()) {
        r = -1;
    } else if (b.IsSystemRow()) {
        r = 1;
    } else if (SortColumn == 0) {
        r = Sign(a.Caption.compare(b.Caption));
        if (r == 0) r = Sign(a.SubItem(0).compare(b.SubItem(0)));
    } else if (SortColumn == 3 || SortColumn == 4) {
        r = ShareKey(a.SubItem(static_cast<size_t>(SortColumn - 1))) - ShareKey(b.SubItem(static_cast<size_t>(SortColumn - 1)));
    } else if (SortColumn >= 5 && SortColumn <= 7) {
        const std::string& x = a.SubItem(static_cast<size_t>(SortColumn - 1));
        const std::string& y = b.SubItem(static_cast<size_t>(SortColumn - 1));
        r = UnitSuffixClass(x) - UnitSuffixClass(y);
        if (r == 0) r = ParseLeadingInt(x) - ParseLeadingInt(y);
    } else {
        r = Sign(a.SubItem(static_cast<size_t>(SortColumn - 1)).compare(b.SubItem(static_cast<size_t>(SortColumn - 1))));
    }
    return Descending ? -r : r;
}

void TTestListModel::Sort() {
    std::stable_sort(Rows.begin(), Rows.end(), [this](const TTestRow& a, const TTestRow& b) { return CompareRows(a, b) < 0; });
}

void TTestListModel::SortByColumn(int column) {
    if (column == SortColumn) Descending = !Descending;
    SortColumn = column;
    std::string selected;
    const bool hadSelection = Selected >= 0 && Selected < static_cast<int>(Rows.size());
    if (hadSelection) selected = Rows[static_cast<size_t>(Selected)].Caption + '\n' + Rows[static_cast<size_t>(Selected)].SubItem(0);
    Sort();
    if (hadSelection)
        for (size_t i = 0; i < Rows.size(); ++i)
            if (Rows[i].Caption + '\n' + Rows[i].SubItem(0) == selected) Selected = static_cast<int>(i);
    if (OnChanged) OnChanged();
}

std::string TTestListModel::ColumnCaption(int column) const {
    std::string caption = kTestListColumns[column];
    if (column == SortColumn) caption += Descending ? " >>" : " <<";
    return caption;
}

}  // namespace nv::tessaly
