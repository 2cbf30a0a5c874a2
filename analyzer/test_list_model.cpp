#include "analyzer/test_list_model.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "analyzer/test_statistics.h"
#include "analyzer/worker_group.h"
#include "core/base/datetime.h"
#include "core/base/product_basics.h"
#include "core/base/strings.h"

namespace nv::tessaly {

const char* const kTestListColumns[kTestListColumnCount] = {"Test",          "Method", "Period", "Alive time",
                                                            "Dead time",     "Average reply", "Min", "Max"};

namespace {

std::string ShareText(double share, char sep) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%5.2f%%", share);
    std::string s = buf;
    if (sep != '.')
        for (char& c : s)
            if (c == '.') c = sep;
    return s;
}

int Sign(long long v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// A share "50.00%" compared as the integer 5000.
// The separator is read by the caller once: the settings' snapshot is shared by every sorting thread,
// and taking it for each row made them contend for its count.
int ShareKey(std::string_view text, char decimalSeparator) {
    std::string s(text);
    if (!s.empty()) s.pop_back();
    const size_t sep = s.find(decimalSeparator);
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

namespace {

// A row from the store, read only: the rows of a large list are made side by side on a few threads.
void FillTestRow(const TLogStorage& store, const TLogList& list, char decimalSeparator, TTestRow& row) {
    std::vector<std::string> items;
    items.reserve(7);
    items.emplace_back(list[1]);
    items.push_back(PeriodText(store, list, list.Count() - 1, 2));
    const TTestFigures f = TestFigures(store, list, decimalSeparator);
    if (f.AliveShare <= 0.0001 && f.DeadShare <= 0.0001) {
        items.insert(items.end(), {"", ""});
    } else {
        items.push_back(ShareText(f.AliveShare, decimalSeparator));
        items.push_back(ShareText(f.DeadShare, decimalSeparator));
    }
    for (auto& text : ReplyFigureTexts(f.Average, f.Min, f.Max)) items.push_back(std::move(text));
    row.Assign(list[0], items);
}

// From this many tests on, the rows are made on a few threads in pieces of kRowsPerPiece, the window
// taking in its events every kEventInterval meanwhile: one by one, with the events taken in after each
// row, a list of 2,000,000 tests took 8 s to rebuild, most of it in the event loop. Shorter lists are
// made one row at a time, the events taken in after each.
constexpr size_t kParallelRows = 10000;
constexpr size_t kRowsPerPiece = 2048;
constexpr std::chrono::milliseconds kEventInterval{20};

}  // namespace

void FillTestRow(const TLogStorage& store, const TLogList& list, TTestRow& row) {
    FillTestRow(store, list, FormatSettings()->DecimalSeparator, row);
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
    // The rows are made apart and taken over whole: the window reads Rows while it takes in its events,
    // and half a list would be taken for the whole one. They are made where the old ones stood, memory
    // already in use.
    std::vector<TTestRow> rows;
    rows.swap(Rows);
    rows.resize(store.SystemList() ? static_cast<size_t>(store.Count()) : 1);
    rows[0].Assign(kSystemRowCaption, systemItems);
    // The store's progress hook shows the rebuild while the window has it set (a load, a filter change).
    TLoadProgress* progress = store.Progress;
    if (progress) {
        progress->SetOperation("Analyzing ..");
        progress->SetMaximum(store.Count());
        progress->SetPosition(0);
    }
    const char decimalSeparator = FormatSettings()->DecimalSeparator;
    const size_t tests = rows.size() - 1;
    if (tests < kParallelRows) {
        for (size_t i = 1; i <= tests; ++i) {
            FillTestRow(store, *store.Item(static_cast<int>(i)), decimalSeparator, rows[i]);
            if (progress) {
                progress->SetPosition(static_cast<int64_t>(i));
                progress->ProcessMessages();
                if (progress->Stopped()) throw ELoadStopped();
            }
        }
    } else {
        // Each row is made from its own test's lines and written to its own place: the pieces share
        // nothing but the store, which they only read.
        const size_t pieces = (tests + kRowsPerPiece - 1) / kRowsPerPiece;
        TWorkerGroup group(TWorkerGroup::DefaultThreads());
        const bool whole = group.Run(
            pieces,
            [&](size_t piece) {
                const size_t last = std::min(tests, (piece + 1) * kRowsPerPiece);
                for (size_t i = piece * kRowsPerPiece + 1; i <= last; ++i)
                    FillTestRow(store, *store.Item(static_cast<int>(i)), decimalSeparator, rows[i]);
            },
            kEventInterval,
            [&](size_t done) {
                if (!progress) return true;
                progress->SetPosition(static_cast<int64_t>(std::min(tests, done * kRowsPerPiece)));
                progress->ProcessMessages();
                return !progress->Stopped();
            });
        if (!whole) throw ELoadStopped();
    }
    Rows = std::move(rows);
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

namespace {

// A reply figure "15" or "242221056" (or a unit text "15 ms") as the unit class of its text and the
// number before its first blank, at 64 bits: a drive's free Kb passes 32 bits from 2 TB on. -1 when
// that is no number.
int64_t LeadingInt64(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
    const std::string_view t = text.substr(b, e - b);
    const std::string_view word = t.substr(0, t.find(' '));
    const char* p = word.data();
    const char* end = p + word.size();
    if (p != end && *p == '+' && ++p != end && *p == '-') return -1;
    int64_t v = 0;
    const auto r = std::from_chars(p, end, v);
    return r.ec == std::errc() && r.ptr == end && p != end ? v : -1;
}

// What a row sorts by in one column, taken once per sort rather than on every comparison: two numbers
// compared first (a text column's first 16 bytes, big-endian), and for a text column the whole texts
// when those are equal.
struct TSortKey {
    uint64_t A, B;
    uint32_t Size;  // of a text; 0 for a number
    uint32_t Row;
};

constexpr uint32_t kKeyBytes = 16;

uint64_t BigEndianBytes(std::string_view text, size_t from) {
    uint64_t v = 0;
    for (size_t i = 0; i < 8; ++i) v = v << 8 | (from + i < text.size() ? static_cast<unsigned char>(text[from + i]) : 0u);
    return v;
}

// Signed numbers in the order of their unsigned images.
uint64_t Ordered(int64_t v) { return static_cast<uint64_t>(v) ^ (uint64_t{1} << 63); }

int CompareTexts(std::string_view a, std::string_view b) { return Sign(a.compare(b)); }

// A column's comparison of two test rows (neither the system row), ascending.
int CompareTestRows(const TTestRow& a, const TTestRow& b, int column) {
    if (column == 0) {
        const int r = CompareTexts(a.Caption(), b.Caption());
        return r != 0 ? r : CompareTexts(a.SubItem(0), b.SubItem(0));
    }
    const size_t item = static_cast<size_t>(column - 1);
    if (column == 3 || column == 4) {
        const char sep = FormatSettings()->DecimalSeparator;
        const int x = ShareKey(a.SubItem(item), sep), y = ShareKey(b.SubItem(item), sep);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (column >= 5 && column <= 7) {
        const std::string x(a.SubItem(item)), y(b.SubItem(item));
        const int r = UnitSuffixClass(x) - UnitSuffixClass(y);
        if (r != 0) return r;
        const int64_t u = LeadingInt64(x), v = LeadingInt64(y);
        return u < v ? -1 : u > v ? 1 : 0;
    }
    return CompareTexts(a.SubItem(item), b.SubItem(item));
}

}  // namespace

int TTestListModel::CompareRows(const TTestRow& a, const TTestRow& b) const {
    int r;
    if (a.IsSystemRow() && b.IsSystemRow()) {
        r = 0;
    } else if (a.IsSystemRow()) {
        r = -1;
    } else if (b.IsSystemRow()) {
        r = 1;
    } else {
        r = CompareTestRows(a, b, SortColumn);
    }
    return Descending ? -r : r;
}

std::vector<uint32_t> TTestListModel::SortedOrder() const {
    // The order CompareRows gives, stable: each row's key is read once for the sorting, and rows of
    // equal keys keep their order (the row index decides every tie, so any correct sort gives the same
    // order). Memory taken afresh costs more than the sorting itself (every page is cleared by the
    // system on first touch), so a long list is sorted in place by ranges rather than in pieces that
    // are then merged into another array: splitters taken from a sample of the keys divide the rows into
    // ranges, a few threads read the keys and count them per range, read them again into their range's
    // place, and sort the ranges side by side.
    const int column = SortColumn;
    const bool text = !(column >= 3 && column <= 7);
    const size_t n = Rows.size();
    const char decimalSeparator = FormatSettings()->DecimalSeparator;
    // Row i's key; false for the system row, which sorts apart.
    auto keyOf = [&](size_t i, TSortKey& k) {
        const TTestRow& row = Rows[i];
        if (row.IsSystemRow()) return false;
        k = TSortKey{};
        k.Row = static_cast<uint32_t>(i);
        if (text) {
            const std::string_view t = column == 0 ? row.Caption() : row.SubItem(static_cast<size_t>(column - 1));
            k.A = BigEndianBytes(t, 0);
            k.B = BigEndianBytes(t, 8);
            k.Size = static_cast<uint32_t>(std::min<size_t>(t.size(), UINT32_MAX));
        } else if (column <= 4) {
            k.B = Ordered(ShareKey(row.SubItem(static_cast<size_t>(column - 1)), decimalSeparator));
        } else {
            const std::string_view t = row.SubItem(static_cast<size_t>(column - 1));
            k.A = Ordered(UnitSuffixClass(std::string(t)));
            k.B = Ordered(LeadingInt64(t));
        }
        return true;
    };
    const bool descending = Descending;
    auto less = [&](const TSortKey& x, const TSortKey& y) {
        int r = 0;
        if (x.A != y.A) {
            r = x.A < y.A ? -1 : 1;
        } else if (x.B != y.B) {
            r = x.B < y.B ? -1 : 1;
        } else if (text) {
            // Equal first 16 bytes (zeros past a text's end): a text that ends within them is the
            // other's beginning, so the shorter comes first; only two longer ones, or two equal
            // names in the test column (then their methods), need the rows themselves.
            if (x.Size != y.Size && std::min(x.Size, y.Size) <= kKeyBytes)
                r = x.Size < y.Size ? -1 : 1;
            else if (x.Size > kKeyBytes || column == 0)
                r = CompareTestRows(Rows[x.Row], Rows[y.Row], column);
        }
        if (descending) r = -r;
        return r != 0 ? r < 0 : x.Row < y.Row;
    };
    std::vector<uint32_t> system;
    std::unique_ptr<TSortKey[]> keys;
    size_t m = 0;
    const size_t kSmall = 50000;
    if (n < kSmall) {
        keys.reset(new TSortKey[n]);
        for (size_t i = 0; i < n; ++i) {
            if (keyOf(i, keys[m]))
                ++m;
            else
                system.push_back(static_cast<uint32_t>(i));
        }
        std::sort(keys.get(), keys.get() + m, less);
    } else {
        // The splitters: every 32nd key of a sample of 32 keys a range, sorted.
        constexpr size_t kRanges = 64, kSamples = kRanges * 32;
        std::vector<TSortKey> sample;
        for (size_t j = 0; j < kSamples; ++j) {
            TSortKey k;
            if (keyOf(j * n / kSamples, k)) sample.push_back(k);
        }
        std::sort(sample.begin(), sample.end(), less);
        std::vector<TSortKey> splitters;
        for (size_t r = 1; r < kRanges && !sample.empty(); ++r) splitters.push_back(sample[r * sample.size() / kRanges]);
        const size_t ranges = splitters.size() + 1;
        constexpr uint8_t kSystem = 0xFF;
        static_assert(kRanges < kSystem);
        std::vector<uint8_t> rangeOf(n);
        TWorkerGroup group(TWorkerGroup::DefaultThreads());
        constexpr size_t pieces = 16;
        auto piece = [&](size_t p) { return std::pair<size_t, size_t>{n * p / pieces, n * (p + 1) / pieces}; };
        std::vector<size_t> at(pieces * ranges, 0);  // each piece's count, then its next place, per range
        std::vector<std::vector<uint32_t>> systemOf(pieces);
        group.Run(pieces, [&](size_t p) {
            const auto [from, to] = piece(p);
            TSortKey k;
            for (size_t i = from; i < to; ++i) {
                if (!keyOf(i, k)) {
                    rangeOf[i] = kSystem;
                    systemOf[p].push_back(static_cast<uint32_t>(i));
                    continue;
                }
                const size_t r = static_cast<size_t>(std::upper_bound(splitters.begin(), splitters.end(), k, less) - splitters.begin());
                rangeOf[i] = static_cast<uint8_t>(r);
                ++at[p * ranges + r];
            }
        });
        // Range by range, and within a range piece by piece.
        std::vector<size_t> rangeStart(ranges + 1, 0);
        for (size_t r = 0; r < ranges; ++r) {
            rangeStart[r] = m;
            for (size_t p = 0; p < pieces; ++p) {
                const size_t count = at[p * ranges + r];
                at[p * ranges + r] = m;
                m += count;
            }
        }
        rangeStart[ranges] = m;
        for (const auto& s : systemOf) system.insert(system.end(), s.begin(), s.end());
        keys.reset(new TSortKey[m]);
        group.Run(pieces, [&](size_t p) {
            const auto [from, to] = piece(p);
            for (size_t i = from; i < to; ++i)
                if (rangeOf[i] != kSystem) keyOf(i, keys[at[p * ranges + rangeOf[i]]++]);
        });
        std::vector<uint8_t>().swap(rangeOf);
        group.Run(ranges, [&](size_t r) { std::sort(keys.get() + rangeStart[r], keys.get() + rangeStart[r + 1], less); });
    }
    std::vector<uint32_t> order;
    order.reserve(n);
    // The system row is first in ascending order and last in descending order.
    if (!descending) order.insert(order.end(), system.begin(), system.end());
    for (size_t i = 0; i < m; ++i) order.push_back(keys[i].Row);
    if (descending) order.insert(order.end(), system.begin(), system.end());
    return order;
}

void TTestListModel::Sort() {
    std::vector<uint32_t> order = SortedOrder();
    Sort(order);
}

void TTestListModel::Sort(std::vector<uint32_t>& order) {
    // Row i takes the row at order[i]; the rows move along the cycles of the order, in place (a second
    // array of rows would be memory taken afresh). Each place done is marked in the order itself.
    int selected = -1;
    for (size_t i = 0; i < order.size(); ++i)
        if (static_cast<int>(order[i]) == Selected) selected = static_cast<int>(i);
    for (size_t start = 0; start < order.size(); ++start) {
        if (order[start] == start) continue;
        TTestRow held = std::move(Rows[start]);
        size_t at = start;
        for (;;) {
            const size_t from = order[at];
            order[at] = static_cast<uint32_t>(at);
            if (from == start) {
                Rows[at] = std::move(held);
                break;
            }
            Rows[at] = std::move(Rows[from]);
            at = from;
        }
    }
    Selected = selected;
}

void TTestListModel::SortByColumn(int column) {
    if (column == SortColumn) Descending = !Descending;
    SortColumn = column;
    // The selected test stays selected, on its new line.
    Sort();
    if (OnChanged) OnChanged();
}

std::string TTestListModel::ColumnCaption(int column) const {
    std::string caption = kTestListColumns[column];
    if (column == SortColumn) caption += Descending ? " >>" : " <<";
    return caption;
}

}  // namespace nv::tessaly
