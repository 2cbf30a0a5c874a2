#include "analyzer/test_list_model.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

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

std::string RowKey(const TTestRow& row) {
    std::string key(row.Caption());
    key += '\n';
    key += row.SubItem(0);
    return key;
}

int Sign(long long v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// A share "50.00%" compared as the integer 5000.
int ShareKey(std::string_view text) {
    std::string s(text);
    if (!s.empty()) s.pop_back();
    const size_t sep = s.find(FormatSettings()->DecimalSeparator);
    if (sep != std::string::npos) s.erase(sep, 1);
    return ParseLeadingInt(s);
}

}  // namespace

TTestRow& TTestRow::operator=(const TTestRow& other) {
    if (this == &other) return *this;
    std::unique_ptr<char[]> data;
    if (other.size_ > 0) {
        data.reset(new char[other.size_]);
        std::memcpy(data.get(), other.data_.get(), other.size_);
    }
    data_ = std::move(data);
    size_ = other.size_;
    count_ = other.count_;
    wide_ = other.wide_;
    return *this;
}

void TTestRow::Assign(std::string_view caption, const std::vector<std::string>& subItems) {
    const size_t count = std::min<size_t>(subItems.size(), 255);
    size_t text = caption.size();
    for (size_t i = 0; i < count; ++i) text += subItems[i].size();
    const bool wide = text > 0xFFFF;
    const size_t header = (count + 1) * (wide ? 4 : 2);
    std::unique_ptr<char[]> data(new char[header + text]);
    char* out = data.get() + header;
    size_t end = 0;
    auto put = [&](size_t k, std::string_view t) {
        if (!t.empty()) std::memcpy(out + end, t.data(), t.size());
        end += t.size();
        if (wide) {
            const uint32_t e = static_cast<uint32_t>(end);
            std::memcpy(data.get() + k * 4, &e, 4);
        } else {
            const uint16_t e = static_cast<uint16_t>(end);
            std::memcpy(data.get() + k * 2, &e, 2);
        }
    };
    put(0, caption);
    for (size_t i = 0; i < count; ++i) put(i + 1, subItems[i]);
    data_ = std::move(data);
    size_ = static_cast<uint32_t>(header + text);
    count_ = static_cast<uint8_t>(count);
    wide_ = wide;
}

size_t TTestRow::End(size_t k) const {
    if (wide_) {
        uint32_t e;
        std::memcpy(&e, data_.get() + k * 4, 4);
        return e;
    }
    uint16_t e;
    std::memcpy(&e, data_.get() + k * 2, 2);
    return e;
}

std::string_view TTestRow::Text(size_t k) const {
    if (!data_) return {};
    const size_t begin = k == 0 ? 0 : End(k - 1);
    return std::string_view(data_.get() + HeaderBytes() + begin, End(k) - begin);
}

void TTestRow::SetSubItem(size_t i, std::string_view text) {
    if (i >= 255) return;
    std::vector<std::string> items(std::max<size_t>(count_, i + 1));
    for (size_t k = 0; k < count_; ++k) items[k] = std::string(SubItem(k));
    items[i] = std::string(text);
    Assign(std::string(Caption()), items);
}

void FillTestRow(const TLogStorage& store, const TLogList& list, TTestRow& row) {
    std::vector<std::string> items;
    items.reserve(7);
    items.emplace_back(list[1]);
    items.push_back(PeriodText(store, list, list.Count() - 1, 2));
    const TTestFigures f = TestFigures(store, list);
    if (f.AliveShare <= 0.0001 && f.DeadShare <= 0.0001) {
        items.insert(items.end(), {"", ""});
    } else {
        items.push_back(ShareText(f.AliveShare));
        items.push_back(ShareText(f.DeadShare));
    }
    for (auto& text : ReplyFigureTexts(store, list, f.Average, f.Min, f.Max)) items.push_back(std::move(text));
    row.Assign(list[0], items);
}

void TTestListModel::RefreshTestList(const TLogStorage& store) {
    std::string remembered;
    if (Selected >= 0 && Selected < static_cast<int>(Rows.size()))
        remembered = std::string(Rows[static_cast<size_t>(Selected)].Caption()) + std::string(Rows[static_cast<size_t>(Selected)].SubItem(0));
    Rows.clear();
    Selected = -1;
    // The window shows the list emptied while the rows are made again.
    if (OnChanged && store.Progress) OnChanged();
    std::vector<std::string> systemItems{""};
    if (const TLogList* sys = store.SystemList()) {
        if (sys->Count() > 0) systemItems.push_back(PeriodText(store, *sys, sys->Count() - 1, 0));
    }
    Rows.emplace_back(kSystemRowCaption, systemItems);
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
            const std::string_view caption = Rows[i].Caption();
            const std::string_view method = Rows[i].SubItem(0);
            if (caption == remembered ||
                (remembered.size() == caption.size() + method.size() && remembered.compare(0, caption.size(), caption) == 0 &&
                 remembered.compare(caption.size(), std::string::npos, method) == 0)) {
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
        r = Sign(a.Caption().compare(b.Caption()));
        if (r == 0) r = Sign(a.SubItem(0).compare(b.SubItem(0)));
    } else if (SortColumn == 3 || SortColumn == 4) {
        r = ShareKey(a.SubItem(static_cast<size_t>(SortColumn - 1))) - ShareKey(b.SubItem(static_cast<size_t>(SortColumn - 1)));
    } else if (SortColumn >= 5 && SortColumn <= 7) {
        const std::string x(a.SubItem(static_cast<size_t>(SortColumn - 1)));
        const std::string y(b.SubItem(static_cast<size_t>(SortColumn - 1)));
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
    if (hadSelection) selected = RowKey(Rows[static_cast<size_t>(Selected)]);
    Sort();
    if (hadSelection)
        for (size_t i = 0; i < Rows.size(); ++i)
            if (RowKey(Rows[i]) == selected) Selected = static_cast<int>(i);
    if (OnChanged) OnChanged();
}

std::string TTestListModel::ColumnCaption(int column) const {
    std::string caption = kTestListColumns[column];
    if (column == SortColumn) caption += Descending ? " >>" : " <<";
    return caption;
}

}  // namespace nv::tessaly
