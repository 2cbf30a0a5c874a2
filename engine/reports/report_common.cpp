/*
 * Gives the report writers their common ground: which tests belong in a report, which texts and
 * colours they show, and how the finished text reaches the disk. SetReportLists has to run first,
 * because selection and folder walks read the two shared list pointers and throw without them. A
 * writer typically walks the folders, asks SelectReportTests for the tests of each one, and passes
 * their texts through the escaping function that fits the place in the output. While a test is
 * being checked, its previous result stands in throughout.
 */
#include "engine/reports/report_common.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "core/base/atomic_file.h"
#include "core/base/exceptions.h"
#include "core/base/prompt.h"
#include "core/base/product_basics.h"
#include "core/model/column_layout.h"
#include "core/model/test_fields.h"
#include "core/model/test_list.h"
#include "core/settings/settings.h"
#include "core/settings/settings_helpers.h"
#include "core/text/markup_escape.h"
#include "engine/actions/action_host.h"
#include "engine/reports/reports.h"

namespace nv {

namespace {
// Borrowed pointers: nothing here deletes the lists, so they must outlive every report that uses
// them.
TFoldersList* g_folders = nullptr;
TTestList* g_tests = nullptr;
}  // namespace

void SetReportLists(TFoldersList* folders, TTestList* tests) {
    g_folders = folders;
    g_tests = tests;
}
TFoldersList* ReportFolders() { return g_folders; }
TTestList* ReportTests() { return g_tests; }

TFoldersList& RequireReportFolders() {
    if (!g_folders) throw Exception("No folder list to report on");
    return *g_folders;
}
TTestList& RequireReportTests() {
    if (!g_tests) throw Exception("No test list to report on");
    return *g_tests;
}

// The method filter comes first, then one bit of StatusFlags for each status group. Flags of 5,
// that is 1 + 4, take statuses 1 and 7 and also 3 and 4, and refuse the rest.
bool TestMatchesProfile(const TCustomTest& test, const TReportProfile& profile) {
    if (!profile.TakesMethod(test.GetMethodId())) return false;
    int s = test.GetStatus();
    if (IsStatusChecking(s)) s = test.LastStatus;
    const uint8_t f = profile.StatusFlags;
    if (s == 1 || s == 7) return f & 1;
    if (s == 2 || s == 8 || s == 10) return f & 2;
    if (s == 3 || s == 4) return f & 4;
    if (s == 11) return f & 8;
    if (s == 12) return f & 16;
    if (s == 0) return f & 32;
    if (s == 9) return f & 64;
    return false;  // a last status that is itself "checking" matches nothing
}

// The returned pointers still belong to the test list, so they are good only while that list keeps
// its tests.
std::vector<TCustomTest*> SelectReportTests(int32_t folderId, uint16_t exclusionBit, const TReportProfile& profile) {
    const TTestList& tests = RequireReportTests();
    std::vector<TCustomTest*> out;
    for (int i = 0; i < tests.Count(); ++i) {
        TCustomTest* t = tests.GetTest(i);
        if (t->FolderId != folderId || (t->ReportExclusion & exclusionBit) || !TestMatchesProfile(*t, profile))
            continue;
        out.push_back(t);
    }
    TSortKeys keys{};
    const int count = std::clamp(RequireReportFolders().GetSortKeysById(folderId, keys), 0, kMaxSortKeys);
    if (count > 0 && out.size() > 1) {
        // Field texts and reply numbers cost a formatting or a parse each: take them once per test, not
        // once per comparison. A stable sort then keeps the list order among tests with equal keys.
        const size_t n = static_cast<size_t>(count);
        // A flat table with n keys in a row for each test. With n = 2, the test at position 3 has
        // its keys at 6 and 7.
        std::vector<TSortKeyValue> values(out.size() * n);
        for (size_t t = 0; t < out.size(); ++t)
            for (size_t i = 0; i < n; ++i) values[t * n + i] = SortKeyOf(*out[t], keys[i].FieldId);
        // The positions are sorted, not the keys: a move is one number.
        std::vector<uint32_t> order(out.size());
        for (size_t t = 0; t < order.size(); ++t) order[t] = static_cast<uint32_t>(t);
        std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
            for (size_t i = 0; i < n; ++i) {
                const int field = keys[i].FieldId;
                // Fields without a prepared key are compared on the tests themselves. Both ways
                // use the original positions a and b, so out must not change until the sort is
                // done.
                const int r = TakesSortKey(field) ? CompareSortKeys(field, values[a * n + i], values[b * n + i])
                                                  : CompareTests(*out[a], *out[b], field);
                // The first key that differs decides, and a descending key turns the sign: r = 1
                // becomes -1, which puts a before b.
                if (r != 0) return (keys[i].Descending == 1 ? -r : r) < 0;
            }
            // Equal on all keys must give false, since the sort needs a strict ordering.
            return false;
        });
        // A second vector is filled because writing into out directly would overwrite entries
        // still to be read.
        std::vector<TCustomTest*> sorted(out.size());
        for (size_t t = 0; t < order.size(); ++t) sorted[t] = out[order[t]];
        out = std::move(sorted);
    }
    return out;
}

// The position is the status number, so the order of the names must not change.
const std::array<const char*, 13> StatusClassNames{
    "NotTested", "Alive", "NoAnswer", "Unknown", "UnknownHost", "Checking", "Resolving",
    "Ok", "Bad", "Disabled", "BadContents", "WaitForMaster", "OutOfSchedule"};

const char* StatusClassName(uint8_t status) {
    return status < StatusClassNames.size() ? StatusClassNames[status] : StatusClassNames[0];
}

uint8_t ReportStatusOf(const TCustomTest& test) { return test.IsChecking() ? test.LastStatus : test.GetStatus(); }

// Codes 1 and 3 switch to 5 and 6 during a check, so a report shows the last finished texts. Other
// codes pass unchanged.
std::string ReportFieldText(const TCustomTest& test, int code) {
    if (test.IsChecking()) {
        if (code == 1) code = 5;
        else if (code == 3) code = 6;
    }
    return test.GetFieldText(code);
}

std::string ReportColumnCaption(int code) {
    const auto s = Settings();
    if (code >= 0 && static_cast<size_t>(code) < s->MonitorColumns.Name.size()) {
        const std::string& name = s->MonitorColumns.Name[static_cast<size_t>(code)];
        // An empty configured name counts as not set, and the column gets its built-in title.
        if (!name.empty()) return name;
    }
    return DefaultColumnTitle(code);
}

std::vector<TReportColumn> IncludedColumns(const TReportProfile& profile) {
    std::vector<TReportColumn> out;
    for (int i = 0; i < kReportColumnsUsed; ++i) {
        const TReportColumn& c = profile.Columns[static_cast<size_t>(i)];
        // The same limit bounds the slots read and the codes accepted: an included column with
        // code 38 or higher is dropped.
        if (c.Include && c.Code < kReportColumnsUsed) out.push_back(c);
    }
    return out;
}

std::string TReportPalette::Color(int entry, bool background) const {
    const TColorPair pair =
        entry >= 0 && entry < kPaletteElements ? Colors[size_t(entry)] : TColorPair{0x000000, 0xFFFFFF};
    return ColorToHTML(background ? pair.Background : pair.Text);
}

// Without a palette list, or when the lookup finds nothing, the default colours set by the
// member's initialiser remain.
TReportPalette ReportPaletteOf(const TReportProfile& profile) {
    TReportPalette p;
    if (PalettesList)
        if (const TPaletteRec* rec = PalettesList->PaletteByID(profile.PaletteID, true)) p.Colors = rec->Colors;
    return p;
}

void ReportError(bool silent, const std::string& text) {
    if (!silent) {
        CurrentPrompt().MessageDlg("Error: " + text, TMsgDlgType::mtError, mbOK);
        return;
    }
    LogActionFailure("Report creation error: " + text);
}

void ReportSuccess(const std::string& what, const std::string& fileName) {
    LogActionSuccess(what + " report created (file: " + fileName + ")");
}

namespace {
// The folder is visited before the mode is looked at, so any other mode reports on the starting
// folder alone.
void Walk(const TFoldersList& folders, int32_t id, int mode, const std::function<void(int32_t)>& visit, int depth) {
    visit(id);
    if (mode != kReportEverySubfolder && mode != kReportInheritingSubfolders) return;
    // A damaged tree could loop; no real tree is deeper than the number of folders.
    if (depth > folders.Count()) return;
    for (int i = 0; i < folders.Count(); ++i) {
        const TFolderRec* f = folders.GetFolder(i);
        // A folder that is its own parent would otherwise be walked again as its own child.
        if (f->ParentId != id || f->Id == id) continue;
        // Skipping a folder here also cuts off everything below it, even subfolders that do
        // inherit.
        if (mode == kReportInheritingSubfolders && !f->InheritReports) continue;
        Walk(folders, f->Id, mode, visit, depth + 1);
    }
}
}  // namespace

void WalkReportFolders(int32_t folderId, int recursionMode, const std::function<void(int32_t)>& visit) {
    Walk(RequireReportFolders(), folderId, recursionMode, visit, 0);
}

std::string ResolveReportFileName(const std::string& fileName) {
    // Macros are expanded before the test for a leading slash, so that test sees the final name.
    // An empty name stays empty and does not turn into the program folder.
    std::string name = ExpandDateMacro(fileName);
    if (!name.empty() && name[0] != '/') name = ProgramFolder() + name;
    return name;
}

std::string ReportHtmlText(const std::string& text) { return EscapeHtmlText(text); }

std::string ReportHtmlAttr(const std::string& text) { return EscapeHtmlAttr(text); }

// One pass over the input, so a backslash added by an escape is never escaped again. The attribute
// step must come last because a browser undoes it first: the apostrophe in it's gains a backslash,
// then becomes an entity.
std::string ReportJsString(const std::string& text) {
    std::string js;
    for (const char c : text) {
        switch (c) {
            case '\\': js += "\\\\"; break;
            case '\'': js += "\\'"; break;
            case '"': js += "\\\""; break;
            case '\n': js += "\\n"; break;
            case '\r': js += "\\r"; break;
            case '<': js += "\\x3C"; break;  // no "</script>" inside a script
            default: js += c;
        }
    }
    return ReportHtmlAttr(js);
}

// Bytes of the form 10xxxxxx continue a UTF-8 character and are taken along with its first byte.
// For a two-byte letter followed by b, a count of 1 returns two bytes. A count beyond the end
// returns the whole text.
std::string FirstCharacters(const std::string& text, size_t count) {
    size_t i = 0;
    for (size_t n = 0; i < text.size() && n < count; ++n) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
    return text.substr(0, i);
}

void WriteReportFile(const std::string& fileName, const std::string& text) {
    const bool existed = FileExists(fileName);
    for (int attempt = 1;; ++attempt) {
        try {
            // The writer is made anew for each attempt, so a retry starts again with the whole
            // text.
            TAtomicFileWriter w(fileName);
            w.Append(text.data(), text.size());
            w.Commit();
            return;
        } catch (const std::exception&) {
            // A name that did not exist before fails at once. Otherwise the fifth failure ends the
            // loop, after about one second of sleeping in the calling thread.
            if (!existed || attempt >= 5) throw Exception("Cannot create file \"" + fileName + "\"");
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
    }
}

}  // namespace nv
