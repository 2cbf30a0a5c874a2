// Conversions and checks of the action editor's rows.
#include "dialogs/actions/action_field_model.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "core/base/datetime.h"
#include "core/files/keyed_string_bound.h"
#include "core/settings/settings_helpers.h"

namespace nv {

// Strips every byte up to and including the space at both ends, so tabs, line breaks and other
// control characters go too; inner blanks stay. The cast to unsigned char matters: where char is
// signed, the bytes of non-ASCII letters would compare as negative and be cut off. Text of blanks
// alone gives an empty string.
std::string TrimText(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

size_t FieldIndex(const TFieldRow& row, const TRecordDesc& desc) {
    const int i = desc.IndexOf(row.Field);
    if (i < 0) throw std::out_of_range(std::string("no field ") + row.Field + " in " + desc.Name);
    return static_cast<size_t>(i);
}

namespace {

// Tells which half of TFieldValue a row uses: Text for these kinds, Number for the others.
// DefaultValue, ShownValue and StoreValue all branch on it, so a new text kind has to be added
// here.
bool IsTextControl(TCtl k) {
    return k == TCtl::Edit || k == TCtl::Password || k == TCtl::History || k == TCtl::File || k == TCtl::Time;
}

// Without Values the stored number is itself the item index and is only range checked. With Values
// it is looked up: for Values {1, 3} a stored 3 gives index 1, and a stored 2 gives -1.
int IndexOfValue(const TFieldRow& row, int64_t stored) {
    if (row.Values.empty()) {
        return stored >= 0 && stored < static_cast<int64_t>(row.Items.size()) ? static_cast<int>(stored) : -1;
    }
    for (size_t i = 0; i < row.Values.size(); ++i)
        if (row.Values[i] == stored) return static_cast<int>(i);
    return -1;
}

}  // namespace

TFieldValue DefaultValue(const TFieldRow& row) {
    TFieldValue v;
    if (row.Kind == TCtl::Time) {
        char buf[16];
        const int s = static_cast<int>(row.DefNumber);
        // DefNumber counts seconds: 3661 becomes "01:01:01". The hours wrap at 24, so 86400 shows
        // as "00:00:00".
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", s / 3600 % 24, s / 60 % 60, s % 60);
        v.Text = buf;
    } else if (IsTextControl(row.Kind)) {
        v.Text = row.DefText;
        if (row.Conv == TConv::LocalComputer && v.Text.empty()) v.Text = kLocalComputerText;
    } else if (row.Kind == TCtl::Template || row.Kind == TCtl::Folder || row.Kind == TCtl::Schedule) {
        // 0 could be a real id, so "none" has to be -1 here. The master action row takes DefNumber
        // instead, as its "none" is 0.
        v.Number = -1;
    } else {
        v.Number = row.DefNumber;
    }
    return v;
}

TFieldValue ShownValue(const TFieldRow& row, const TRecordView& view) {
    const size_t i = FieldIndex(row, view.Desc());
    TFieldValue v;
    // Comes before the text branch because the control is a text one while the field holds a
    // float; StoreValue keeps the same order.
    if (row.Conv == TConv::TimeOfDay) {
        v.Text = TimeOfDayText(view.GetFloat(i));
        return v;
    }
    if (IsTextControl(row.Kind)) {
        v.Text = view.GetText(i);
        if (row.Conv == TConv::LocalComputer && v.Text.empty()) v.Text = kLocalComputerText;
        if (row.Conv == TConv::Localhost && v.Text.empty()) v.Text = "localhost";
        return v;
    }
    const int64_t n = view.GetInt(i);
    switch (row.Kind) {
        case TCtl::Check:
            // The conversions differ on unusual stored values: 2 is unchecked under FlagEq1 but
            // checked under FlagAbove0, and -1 is unchecked under both yet checked under the
            // remaining ones.
            v.Number = row.Conv == TConv::FlagEq1 ? n == 1 : row.Conv == TConv::FlagAbove0 ? n > 0 : n != 0;
            break;
        case TCtl::List:
        case TCtl::Radio: {
            int idx = IndexOfValue(row, n);
            // A show-window value outside the list shows the first entry, "SW_SHOWNORMAL".
            if (idx < 0 && !row.Values.empty() && row.Kind == TCtl::List) idx = 0;
            // An option group, or a list without Values, can still get -1 here; StoreValue then
            // leaves the stored number untouched.
            v.Number = idx;
            break;
        }
        default:
            v.Number = n;
    }
    return v;
}

void StoreValue(const TFieldRow& row, const TFieldValue& value, TRecordView& view) {
    const size_t i = FieldIndex(row, view.Desc());
    if (row.Conv == TConv::TimeOfDay) {
        double t = 0;
        // Text that does not read as a time leaves the field with its old value.
        if (ParseTimeOfDay(value.Text, t)) view.SetFloat(i, t);
        return;
    }
    if (IsTextControl(row.Kind)) {
        std::string t = value.Text;
        switch (row.Conv) {
            case TConv::Trim:
                t = TrimText(t);
                break;
            case TConv::LocalComputer:
                t = TrimText(t);
                if (t == kLocalComputerText) t.clear();
                break;
            case TConv::Localhost:
                if (t == "localhost") t.clear();
                break;
            default:
                break;
        }
        view.SetText(i, t);
        return;
    }
    switch (row.Kind) {
        case TCtl::Check:
            view.SetInt(i, value.Number ? (row.Conv == TConv::AttachMode ? 2 : 1) : 0);
            break;
        case TCtl::List:
        case TCtl::Radio:
            // The index is checked against Items but then also used on Values, so a row that has
            // Values needs one for each item.
            if (value.Number < 0 || value.Number >= static_cast<int64_t>(row.Items.size())) return;
            view.SetInt(i, row.Values.empty() ? value.Number : row.Values[static_cast<size_t>(value.Number)]);
            break;
        case TCtl::Folder:
            // A folder that no longer exists shows no entry; its id is kept rather than lost.
            if (value.Number < 0) return;
            view.SetInt(i, value.Number);
            break;
        default:
            // Unlike a folder, a template or schedule with nothing selected is written, as -1.
            view.SetInt(i, value.Number);
    }
}

std::string TimeOfDayText(double value) {
    int h = 0, m = 0, s = 0, ms = 0;
    DecodeTime(value, h, m, s, ms);
    char buf[16];
    // Milliseconds are dropped, not rounded, so half a second past noon still shows "12:00:00".
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, m, s);
    return buf;
}

// Reads three groups of digits with a colon after the first two. The result is written only on
// success, so callers keep their own value when this returns false.
bool ParseTimeOfDay(const std::string& text, double& value) {
    const std::string t = TrimText(text);
    int parts[3] = {0, 0, 0};
    size_t pos = 0;
    for (int p = 0; p < 3; ++p) {
        size_t end = pos;
        while (end < t.size() && t[end] >= '0' && t[end] <= '9') ++end;
        // The limit of two digits also means from_chars cannot overflow, which is why its result
        // is not looked at.
        if (end == pos || end - pos > 2) return false;
        std::from_chars(t.data() + pos, t.data() + end, parts[p]);
        pos = end;
        if (p < 2) {
            if (pos >= t.size() || t[pos] != ':') return false;
            ++pos;
        }
    }
    if (pos != t.size() || parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return false;
    // Milliseconds of the day over those of a whole day: "6:30:00" gives 23400000 / 86400000,
    // about 0.2708.
    value = (parts[0] * 3600000.0 + parts[1] * 60000.0 + parts[2] * 1000.0) / 86400000.0;
    return true;
}

std::string FullFileName(const std::string& typed) {
    std::string t;
    for (char c : typed)
        if (c != '"') t += c;
    t = TrimText(t);
    // Without this return an empty name would be joined to the program folder and come back as
    // that folder's path.
    if (t.empty()) return t;
    std::filesystem::path p(t);
    if (p.is_relative()) p = std::filesystem::path(ProgramFolder()) / p;
    // Resolves "." and ".." in the text alone, without touching the disk, so the file need not
    // exist yet.
    return p.lexically_normal().string();
}

namespace {
// A row's label as a message names it: without its mnemonic mark and closing colon.
std::string RowTitle(const TFieldRow& row) {
    // "&File name:" becomes "File name" in double quotes; a row whose label is empty falls back to
    // "The text".
    std::string title;
    for (const char* c = row.Label; *c; ++c)
        if (*c != '&') title += *c;
    while (!title.empty() && (title.back() == ':' || title.back() == ' ')) title.pop_back();
    return title.empty() ? std::string("The text") : "\"" + title + "\"";
}
}  // namespace

std::optional<TCheckFailure> CheckRows(const std::vector<TFieldRow>& rows, TFormAccess& form) {
    for (const TFieldRow& row : rows) {
        // A text longer than the actions file stores would make every later save of the list fail.
        if (std::string refusal = KeyedStringRefusal(RowTitle(row), form.Get(row).Text); !refusal.empty())
            return TCheckFailure{std::move(refusal), row.Control};
        if (row.Check == TCheck::None) continue;
        // A row without a When control has its check always on.
        const bool when = !row.When.Control || form.Number(row.When.Control) == row.When.Value;
        TCheckFailure fail{row.Message, row.Control};
        switch (row.Check) {
            case TCheck::NotBlank:
                if (when && TrimText(form.Get(row).Text).empty()) return fail;
                break;
            case TCheck::TrimInPlace:
            case TCheck::Required: {
                TFieldValue v = form.Get(row);
                const std::string t = TrimText(v.Text);
                // Trimming happens even when the row's condition is not met; only the demand for
                // text depends on it. Changes made to earlier rows also remain when a later row
                // fails.
                if (t != v.Text) form.Set(row, {t, 0});
                if (row.Check == TCheck::Required && when && t.empty()) return fail;
                break;
            }
            case TCheck::Selected:
                if (when && !form.Selected(row)) return fail;
                break;
            case TCheck::FileName: {
                TFieldValue v = form.Get(row);
                std::string t;
                for (char c : v.Text)
                    if (c != '"') t += c;
                t = TrimText(t);
                if (t.empty() && when) {
                    form.Set(row, {t, 0});
                    return fail;
                }
                // An empty name whose condition is not met gets here too and stays empty.
                t = FullFileName(t);
                if (t != v.Text) form.Set(row, {t, 0});
                break;
            }
            case TCheck::NonZeroTime: {
                double t = 0;
                // Unreadable text fails whatever the row's condition says; only the refusal of a
                // zero time depends on it.
                if (!ParseTimeOfDay(form.Get(row).Text, t)) return TCheckFailure{"Invalid time", row.Control};
                if (when && t == 0) return fail;
                break;
            }
            case TCheck::None:
                break;
        }
    }
    return std::nullopt;
}

// Page 23 must keep rows named trapMibOid and trapMibValue, because both pointers are dereferenced
// without a test.
std::optional<TCheckFailure> CheckTrapValue(TFormAccess& form) {
    const TActionPage& page = ActionPage(23);
    const TFieldRow* oid = nullptr;
    const TFieldRow* value = nullptr;
    for (const TFieldRow& r : page.Rows) {
        if (std::string(r.Control) == "trapMibOid") oid = &r;
        if (std::string(r.Control) == "trapMibValue") value = &r;
    }
    const std::string v = form.Get(*value).Text;
    // Only a value without an OID is refused here; an OID without a value passes on to the checks
    // by type.
    if (!TrimText(v).empty() && TrimText(form.Get(*oid).Text).empty())
        return TCheckFailure{"Please, provide OID", oid->Control};
    const int64_t type = form.Number("trapMibType");
    // INTEGER, UNSIGNED32, COUNTER, GAUGE32, TIMETICKS, COUNTER64: a whole number unless it is a macro.
    if (type == 1 || type == 5 || type == 6 || type == 7 || type == 8 || type == 10) {
        const std::string t = TrimText(v);
        if (t != v) form.Set(*value, {t, 0});
        // A percent sign anywhere marks the text as a macro and skips the number check.
        if (t.find('%') == std::string::npos) {
            int64_t n = 0;
            const char* b = t.data();
            const char* e = b + t.size();
            // from_chars does not accept a leading plus sign, so it is stepped over first.
            if (b != e && *b == '+') ++b;
            auto [p, ec] = std::from_chars(b, e, n);
            // Comparing p with the end refuses trailing characters: "12a" parses as 12 but stops
            // at the letter.
            if (t.empty() || ec != std::errc() || p != e)
                return TCheckFailure{"Please, enter number in the MIB Value field", value->Control};
        }
    } else if (type == 3 || type == 4) {  // OBJECT IDENTIFIER, IP ADDRESS
        const std::string t = TrimText(v);
        if (t != v) form.Set(*value, {t, 0});
        if (t.empty()) return TCheckFailure{"Please, specify MIB Value", value->Control};
    }
    // The types not named above take any value, an empty one included.
    return std::nullopt;
}

}  // namespace nv
