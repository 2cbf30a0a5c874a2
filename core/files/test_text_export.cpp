// Writing tests as text: the common lines of every test, the method's keys walked from its key
// table, and the file head, separators and tail of the export command.
#include "core/files/test_text_export.h"

#include <cmath>
#include <cstdio>
#include <set>

#include "core/base/datetime.h"
#include "core/lists/agent_list.h"
#include "core/lists/proxy_list.h"
#include "core/model/test_methods.h"
#include "core/files/test_text_keys.h"
#include "core/base/strings.h"

namespace nv {

namespace {

constexpr const char* kCrLf = "\r\n";
const char* const kYesNo[2] = {"No", "Yes"};

// 78 characters; the lines of WriteExportHead are padded to the same width, for example 16 + 61 +
// 1 for the source file.
std::string RuleLine() { return ";" + std::string(77, '-'); }

void Line(TFileStreamEx& s, const std::string& text) { s.WriteRaw(text + kCrLf); }

// A key with its own Head is written with that text unchanged. Otherwise the name is padded to 12
// characters, so a five-letter key gets seven blanks before the equals sign; tight leaves out the
// blank after it.
std::string Head(const TTextKey& key, bool tight) {
    if (key.Head) return key.Head;
    return PadRight(key.Key, 12) + (tight ? "=" : "= ");
}

std::string YesNo(bool v) { return kYesNo[v ? 1 : 0]; }

// Whole seconds of an interval; milliseconds are dropped.
int64_t IntervalSeconds(double interval) {
    // NaN and infinity have no whole number of seconds, and casting them to an integer is
    // undefined, so they give 0.
    if (!std::isfinite(interval)) return 0;
    // The interval is in days. Rounding to milliseconds first absorbs the error of the binary
    // fraction: a product just under 60000 would otherwise be cut to 59 seconds. An interval of
    // 90.5 seconds gives 90500 and then 90.
    const double ms = std::round(interval * kMSecsPerDay);
    if (std::fabs(ms) > 9.0e18) return 0;
    return static_cast<int64_t>(ms) / 1000;
}

std::string TimeOfDayText(double t) { return FormatDateTime("hh:nn:ss", t); }

std::string Float2Text(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    std::string text = buf;
    // The point is replaced by the separator of the format settings, so 1.5 becomes "1,50" where
    // that is a comma.
    const char sep = FormatSettings()->DecimalSeparator;
    for (char& c : text)
        if (c == '.') c = sep;
    return text;
}

// The values of a size in kilobytes, one per unit that divides it.
void KbSizeValues(uint32_t v, std::vector<std::string>& out) {
    // K is used only when the size is no whole number of megabytes, so at least one value comes
    // out: 1536 gives "1536K", 2048 gives "2M", 1048576 gives "1024M" and "1G", and 0 gives "0M"
    // and "0G".
    if (v % 1024 != 0) out.push_back(std::to_string(v) + "K");
    if (v % 1024 == 0) out.push_back(std::to_string(v / 1024) + "M");
    if (v % 1048576 == 0) out.push_back(std::to_string(v / 1048576) + "G");
}

void ByteSizeValues(int64_t v, std::vector<std::string>& out) {
    // The bare byte count is written only when no unit divides it: 1536 gives "1536", while
    // 1048576 gives "1024K" and "1M", two names of the same size.
    if (v % 1024 != 0) out.push_back(std::to_string(v));
    static const struct {
        int64_t Unit;
        const char* Letter;
    } kUnits[] = {{1024, "K"}, {1048576, "M"}, {1073741824, "G"}};
    for (const auto& u : kUnits)
        if (v % u.Unit == 0) out.push_back(std::to_string(v / u.Unit) + u.Letter);
}

// The values written for one key (none, one, or one per line of a size or bit set).
std::vector<std::string> KeyValues(const TTextKey& key, const TRecordView& rec) {
    std::vector<std::string> out;
    const size_t f = KeyFieldIndex(rec, key.Field);
    switch (key.Format) {
        case TTextFormat::Text: out.push_back(rec.GetText(f)); break;
        case TTextFormat::CrText:
        case TTextFormat::ListText: out.push_back(CrLfToCaretM(rec.GetText(f))); break;
        case TTextFormat::YesNo: out.push_back(YesNo(rec.GetInt(f) != 0)); break;
        case TTextFormat::YesWhen1: out.push_back(YesNo(rec.GetInt(f) == 1)); break;
        case TTextFormat::Int: out.push_back(std::to_string(static_cast<int32_t>(rec.GetInt(f)))); break;
        // Printed without a sign: a stored -1 becomes 65535 here and 4294967295 in the UInt32
        // case.
        case TTextFormat::Int16: out.push_back(std::to_string(static_cast<uint16_t>(rec.GetInt(f)))); break;
        case TTextFormat::UInt32: out.push_back(std::to_string(static_cast<uint32_t>(rec.GetInt(f)))); break;
        case TTextFormat::Int64: out.push_back(std::to_string(rec.GetInt(f))); break;
        case TTextFormat::Float2: out.push_back(Float2Text(rec.GetFloat(f))); break;
        case TTextFormat::KbSize: KbSizeValues(static_cast<uint32_t>(rec.GetInt(f)), out); break;
        case TTextFormat::ByteSize: ByteSizeValues(rec.GetInt(f), out); break;
        case TTextFormat::MailSize: out.push_back(std::to_string(rec.GetInt(f) / 1048576) + "M"); break;
        case TTextFormat::Words: {
            int64_t v = rec.GetInt(f);
            // The word is looked up by value, so any nonzero flag is brought to 1 first; otherwise
            // a flag stored as 255 would find no word for 1.
            if (rec.Field(f).Kind == TFieldKind::Flag) v = v != 0 ? 1 : 0;
            // A value outside the table writes no line: the import could not read it back.
            if (const char* w = WordOf(key.Words, v)) out.push_back(w);
            break;
        }
        case TTextFormat::Bits: {
            const int64_t v = rec.GetInt(f);
            // A word's Value is a bit number, so 5 yields the words of bits 0 and 2. When the
            // table has several words for one bit, done lets only the first through. The limit of
            // 63 leaves out the sign bit.
            std::set<int32_t> done;
            for (const TWord& w : key.Words)
                if (w.Value >= 0 && w.Value < 63 && (v >> w.Value & 1) && done.insert(w.Value).second)
                    out.push_back(w.Text);
            break;
        }
        case TTextFormat::KbOrPercent: {
            const uint32_t v = static_cast<uint32_t>(rec.GetInt(f));
            // The Aux field decides the unit of the number: nonzero means percent, 0 means
            // kilobytes.
            if (rec.GetInt(KeyFieldIndex(rec, key.Aux)) != 0) {
                out.push_back(std::to_string(v) + "%");
            } else {
                KbSizeValues(v, out);
            }
            break;
        }
        case TTextFormat::ProxyName: {
            const TProxyRec* p = ProxiesList ? ProxiesList->FindByID(static_cast<int32_t>(rec.GetInt(f))) : nullptr;
            if (p) out.push_back(p->Name);
            break;
        }
    }
    return out;
}

// folders may be null: WriteFolderTests passes none, since its folder head already names the path,
// while the export of selected tests passes the list so that each test names its own.
void WriteCommonLines(const TCustomTest& t, TFileStreamEx& s, const TFoldersList* folders) {
    if (folders) Line(s, ";DestFolder = " + folders->GetFolderPath(t.FolderId));
    if (t.AgentId >= 0 && AgentsList) {
        if (const TOXARec* a = AgentsList->FindByID(t.AgentId)) Line(s, "OXAgent     = " + a->Name);
    }
    Line(s, "Title       = " + t.Title);
    if (t.Disabled) Line(s, "Disabled    = Yes");
    Line(s, "Comment     = " + CrLfToCaretM(t.Comment));
    Line(s, "RelatedURL  = " + t.RelatedURL);
    if (t.ScheduleMode == 0) {
        Line(s, "ScheduleMode= Regular");
        Line(s, "Schedule    = " + t.GetScheduleName());
        Line(s, "Interval    = " + std::to_string(IntervalSeconds(t.Interval)));
    } else {
        // The two modes are tested separately, so a test with both writes two groups. Each
        // ScheduleMode line has to come before its own day and time, because the key names are the
        // same in both groups.
        if (t.WeeklyMode) {
            Line(s, "ScheduleMode= OneTestPerWeek");
            Line(s, "ScheduleDay = " + std::to_string(t.ScheduleDayWeek));
            Line(s, "ScheduleTime= " + TimeOfDayText(t.ScheduleTimeWeek));
        }
        if (t.MonthlyMode) {
            Line(s, "ScheduleMode= OneTestPerMonth");
            Line(s, "ScheduleDay = " + std::to_string(t.ScheduleDayMonth));
            Line(s, "ScheduleTime= " + TimeOfDayText(t.ScheduleTimeMonth));
        }
    }
    Line(s, "Alerts      = " + t.GetAlertProfileName());
    Line(s, "ReverseAlert= " + YesNo(t.ReverseAlert));
    Line(s, "UnknownIsBad= " + YesNo(t.UnknownIsBad));
    Line(s, "UseCommonLog= " + YesNo(t.UseCommonLog));
    // This line is the only trace of UsePrivateLog in the common lines, so it is left out
    // altogether when the flag is off.
    if (t.UsePrivateLog) Line(s, "PrivateLog  = " + t.PrivateLog);
    if (const char* w = WordOf(LogModeWords(), t.PrivLogMode)) Line(s, std::string("PrivLogMode = ") + w);
    if (const char* w = WordOf(LogModeWords(), t.CommLogMode)) Line(s, std::string("CommLogMode = ") + w);
    // A test with neither masters nor an expression writes none of these lines. When the
    // expression is selected, masters still stored in the test are not written.
    if (t.MasterCount > 0 || t.DependsOn == 1) {
        Line(s, "SyncCounters= " + YesNo(t.SyncCounters));
        Line(s, "SyncAlerts  = " + YesNo(t.SyncAlerts));
        if (t.DependsOn != 0) {
            Line(s, "DependsOn   = expression");
            Line(s, "DpExpression= " + t.DpExpression);
            Line(s, "DpOStatus   = " + t.DpOStatus);
        } else {
            Line(s, "DependsOn   = list");
            static const char* const kMasterKeys[4] = {"MasterTest-Alive = ", "MasterTest-AliveOrUnknown = ",
                                                       "MasterTest-Dead  = ", "MasterTest-DeadOrUnknown  = "};
            for (int i = 0; i < t.MasterCount && i < kMaxMasters; ++i) {
                const TMasterRec& m = t.Masters[static_cast<size_t>(i)];
                // Condition indexes the four keys, so a value above 3 has no key; without an owner
                // list the master's id cannot be turned into a title.
                if (m.Condition > 3 || !t.Owner) continue;
                if (const TCustomTest* master = t.Owner->FindById(m.MasterId))
                    Line(s, kMasterKeys[m.Condition] + master->Title);
            }
        }
    }
}

// Writes a folder's head and its own tests, then goes down into its subfolders, depth first.
// number and visited are shared by reference through the whole walk, so numbering runs on from
// folder to folder. A folder without tests still gets its head.
void WriteFolderTests(TFileStreamEx& s, const TTestList& tests, const TFoldersList& folders, int32_t folderId,
                      bool subfolders, int& number, std::set<int32_t>& visited) {
    if (!visited.insert(folderId).second) return;  // a damaged tree never loops
    WriteExportFolderHead(s, folders.GetFolderPath(folderId));
    for (int i = 0; i < tests.Count(); ++i) {
        const TCustomTest* t = tests.GetTest(i);
        if (t->FolderId != folderId) continue;
        WriteExportTestSeparator(s, ++number);
        t->ExportAsText(s, nullptr);
    }
    if (!subfolders) return;
    // Children are found by their ParentId, so the whole list is searched at each level; an entry
    // that names itself as parent is passed over.
    for (int i = 0; i < folders.Count(); ++i) {
        const TFolderRec* f = folders.GetFolder(i);
        if (f->ParentId == folderId && f->Id != folderId)
            WriteFolderTests(s, tests, folders, f->Id, true, number, visited);
    }
}

}  // namespace

const char* ExportModeName(TExportMode mode) {
    switch (mode) {
        case TExportMode::AllTests: return "All_Tests";
        case TExportMode::CurrentFolderAndSubfolders: return "Current_Folder_And_Subfolders";
        case TExportMode::CurrentFolderOnly: return "Current_Folder_Only";
        case TExportMode::SelectedTests: return "Selected_Tests";
    }
    return "";
}

// Keeps a value with CR LF breaks on one line of the export: a, CR LF, b becomes "a^Mb". The bound
// is checked before the next character is read, so a CR at the very end is copied as it is.
std::string CrLfToCaretM(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += "^M";
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The reverse of CrLfToCaretM; a caret without an M behind it stays a caret.
std::string CaretMToCrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '^' && i + 1 < text.size() && text[i + 1] == 'M') {
            out += kCrLf;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Writes the method's keyword, the common lines, then the keys of the method's table in table
// order. KeyValues may return nothing or several values, so a key can have no line or repeat its
// head on several.
void TCustomTest::ExportAsText(TFileStreamEx& s, const TFoldersList* folders) const {
    const int method = GetMethodId();
    Line(s, std::string("Method      = ") + MethodInfo(method).Keyword);
    Line(s, ";--- Common properties ---");
    WriteCommonLines(*this, s, folders);
    Line(s, ";--- Test specific properties ---");
    const TMethodTextKeys& keys = MethodTextKeys(method);
    // Params() hands out a writable view; the export only reads through it.
    const TRecordView rec = const_cast<TCustomTest*>(this)->Params();
    for (const TTextKey& key : keys.Keys) {
        if (key.Direction == TKeyDirection::ImportOnly) continue;
        if (!KeyCondHolds(key.When, rec) || !KeyCondHolds(key.When2, rec)) continue;
        const std::string head = Head(key, keys.Tight);
        for (const std::string& v : KeyValues(key, rec)) Line(s, head + v);
    }
}

void WriteExportHead(TFileStreamEx& s, const std::string& sourceFile, TExportMode mode) {
    const auto fs = FormatSettings();
    // Read once, so the date and the time come from the same moment even around midnight.
    const TDateTime now = Now();
    const std::string when = FormatDateTime(fs->ShortDateFormat, now, *fs) + " " +
                             FormatDateTime(fs->LongTimeFormat, now, *fs);
    Line(s, RuleLine());
    Line(s, PadRight(";- Norvane`s export/import file", 77) + "-");
    Line(s, PadRight(";- Generated by Norvane at " + when, 77) + "-");
    Line(s, ";- Source file: " + PadRight(sourceFile, 61) + "-");
    Line(s, ";- Generation mode: " + PadRight(ExportModeName(mode), 57) + "-");
    Line(s, RuleLine());
}

void WriteExportFolderHead(TFileStreamEx& s, const std::string& folderPath) {
    Line(s, "");
    Line(s, RuleLine());
    Line(s, "; Folder: " + folderPath);
    Line(s, RuleLine());
    Line(s, ";You may uncomment the following line to import tests exactly into src. folder");
    Line(s, ";DefaultFolder = " + folderPath);
}

void WriteExportTestSeparator(TFileStreamEx& s, int number) {
    char num[16];
    // At least two digits: 7 gives "07", and 123 stays "123".
    std::snprintf(num, sizeof num, "%2.2d", number);
    Line(s, "");
    Line(s, "");
    Line(s, std::string("; ------- Test #") + num + " -------");
    Line(s, "");
    Line(s, "");
}

void WriteExportTail(TFileStreamEx& s, int testCount) {
    Line(s, "");
    Line(s, RuleLine());
    Line(s, "; Exported " + std::to_string(testCount) + " tests");
}

int ExportTestsToStream(TFileStreamEx& s, TExportMode mode, const TTestList& tests, const TFoldersList& folders,
                        int32_t currentFolderId, const std::vector<const TCustomTest*>& selected,
                        const std::string& sourceFile) {
    WriteExportHead(s, sourceFile, mode);
    // Raised before each separator, so numbering starts at 1 and the final value is the number of
    // tests written, used for the tail and the result.
    int number = 0;
    std::set<int32_t> visited;
    switch (mode) {
        case TExportMode::AllTests: {
            // The first folder with parent -1 is taken as the root; id 0 is used when there is
            // none.
            int32_t root = 0;
            for (int i = 0; i < folders.Count(); ++i) {
                if (folders.GetFolder(i)->ParentId == -1) {
                    root = folders.GetFolder(i)->Id;
                    break;
                }
            }
            WriteFolderTests(s, tests, folders, root, true, number, visited);
            break;
        }
        case TExportMode::CurrentFolderAndSubfolders:
            WriteFolderTests(s, tests, folders, currentFolderId, true, number, visited);
            break;
        case TExportMode::CurrentFolderOnly:
            WriteFolderTests(s, tests, folders, currentFolderId, false, number, visited);
            break;
        case TExportMode::SelectedTests:
            for (const TCustomTest* t : selected) {
                WriteExportTestSeparator(s, ++number);
                t->ExportAsText(s, &folders);
            }
            break;
    }
    WriteExportTail(s, number);
    return number;
}

int ExportTestsToFile(const std::string& fileName, TExportMode mode, const TTestList& tests,
                      const TFoldersList& folders, int32_t currentFolderId,
                      const std::vector<const TCustomTest*>& selected, const std::string& sourceFile) {
    // Mode 0600 as in SaveTestListFile, since tests hold passwords.
    TFileStreamEx s(fileName, TFileStreamEx::fmCreate, 0600, true);
    const int n = ExportTestsToStream(s, mode, tests, folders, currentFolderId, selected, sourceFile);
    // The last step, after the tail: an exception on the way skips it, and the export stays
    // uncommitted.
    s.Commit();
    return n;
}

}  // namespace nv
