#include "analyzer/report_generator.h"

#include <QImage>
#include <algorithm>
#include <array>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "analyzer/chart_data.h"
#include "analyzer/gif_image.h"
#include "analyzer/script_log.h"
#include "analyzer/worker_group.h"
#include "core/base/atomic_file.h"
#include "core/base/datetime.h"
#include "core/base/directory_path.h"
#include "core/base/escaped_text.h"
#include "core/base/exceptions.h"
#include "core/base/product_basics.h"
#include "core/base/prompt.h"
#include "core/base/strings.h"
#include "core/files/log_format.h"
#include "core/settings/settings_helpers.h"

namespace nv::tessaly {

namespace {

constexpr char kEol[] = "\r\n";
// The pages are written in UTF-8, as the logs they quote.
constexpr char kCharsetLine[] = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">";
constexpr const char* kColumnHeaders[8] = {"Test name",    "Test method",   "Period",    "Alive time",
                                           "Dead time",    "Average reply", "Min reply", "Max reply"};

std::string Align(int column) { return column <= 1 ? "left" : "center"; }

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ColorFg(const TAnalyzerSettings& s, int i) { return ColorToHTML(s.RepColors[static_cast<size_t>(i)].Foreground); }
std::string ColorBg(const TAnalyzerSettings& s, int i) { return ColorToHTML(s.RepColors[static_cast<size_t>(i)].Background); }

// The last folder whose creation failed: a failure is reported once per folder.
std::string& LastFailedFolder() {
    static std::string folder;
    return folder;
}

constexpr auto kHtmlSpecial = [] {
    std::array<bool, 256> t{};
    for (unsigned char c : {'&', '<', '>', '"', '\''}) t[c] = true;
    return t;
}();

void AppendEscaped(std::string& out, std::string_view text) {
    // Runs without a special character go in whole.
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '&' && c != '<' && c != '>' && c != '"' && c != '\'') continue;
        out.append(text.data() + start, i - start);
        start = i + 1;
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += "&#39;"; break;
        }
    }
    out.append(text.data() + start, text.size() - start);
}

// Copies the bytes of text up to its first byte that does not stand for itself in a cell (a TAB, an HTML
// special character, a control byte, or a byte past ASCII, whose character may be a control or not
// UTF-8) to out, and returns how many that were. Out must have room for 16 bytes more than are copied:
// whole blocks of 16 are stored before their bytes are looked at.
size_t PlainRun(const char* text, size_t len, char* out) {
    size_t i = 0;
#if defined(__SSE2__)
    // Compared as signed bytes, those past ASCII are below the blank like the controls (the TAB among them).
    const __m128i blank = _mm_set1_epi8(' '), del = _mm_set1_epi8(0x7F), amp = _mm_set1_epi8('&'),
                  lt = _mm_set1_epi8('<'), gt = _mm_set1_epi8('>'), quot = _mm_set1_epi8('"'), apos = _mm_set1_epi8('\'');
    for (; len - i >= 16; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_or_si128(_mm_cmplt_epi8(v, blank), _mm_cmpeq_epi8(v, amp)),
                                                      _mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, gt))),
                                         _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quot), _mm_cmpeq_epi8(v, apos)),
                                                      _mm_cmpeq_epi8(v, del)));
        if (const int mask = _mm_movemask_epi8(hit)) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
#endif
    for (; i < len; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c >= 0x7F || kHtmlSpecial[c]) return i;
        out[i] = static_cast<char>(c);
    }
    return i;
}

// Outside text (a test's name or method, a log's line) in a cell: what a view shows of it (its control
// bytes and direction controls as "\xNN", which a browser would otherwise apply or hide), HTML-escaped.
std::string ShownHtml(std::string_view text) { return EscapeHtml(EscapedForDisplay(text)); }

// A detailed page or chart image, written over the last report's file in place and cut to its new
// length. A report has thousands of them and each is made again with the next report: replacing each
// through a temporary file and a rename made the file system force out the new blocks and free the
// old ones file by file, which took longer than making the pages. A failed write leaves a partial
// page, as a failed report always did.
void WriteSideFile(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) throw EInOutError("Cannot create file \"" + path + "\"");
    const off_t old = ::lseek(fd, 0, SEEK_END);  // the previous file's length
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    // Cut to what was written, so no tail of a longer previous file stays behind the new bytes (a file
    // that was not longer needs no cut, which saves the call for most pages).
    const bool cut = (old >= 0 && old <= static_cast<off_t>(done)) || ::ftruncate(fd, static_cast<off_t>(done)) == 0;
    if (::close(fd) != 0 || !cut || done < bytes.size()) throw EInOutError("Cannot write file \"" + path + "\"");
}

// A JavaScript string literal between single quotes, inside a double-quoted attribute.
std::string JsInAttribute(const std::string& text) {
    std::string js;
    for (char c : text) {
        if (c == '\\' || c == '\'') js += '\\';
        js += c;
    }
    return EscapeHtml(js);
}

// Whether text holds macro ("%Name%"), letters compared without regard to case, as ReplaceAll finds it.
bool HoldsMacro(const std::string& text, std::string_view macro) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (size_t at = text.find(macro.front()); at != std::string::npos && at + macro.size() <= text.size();
         at = text.find(macro.front(), at + 1)) {
        size_t k = 1;
        while (k < macro.size() && lower(text[at + k]) == lower(macro[k])) ++k;
        if (k == macro.size()) return true;
    }
    return false;
}

// A share such as "50.00%" as a number; false when it is none.
bool ShareValue(const std::string& text, double& out) {
    std::string t = Trim(ReplaceAll("%", "", text, true));
    const char sep = FormatSettings()->DecimalSeparator;
    for (char& c : t)
        if (c == sep) c = '.';
    if (t.empty()) return false;
    char* end = nullptr;
    out = std::strtod(t.c_str(), &end);
    return end == t.c_str() + t.size();
}

// A header, footer or table template is a piece of HTML: one past this size is no template, and is not
// read into memory to find that out.
constexpr size_t kTemplateFileBound = 16 * 1024 * 1024;

std::string ReadHtmlTemplate(const std::string& fileName, const std::string& what, const TReportContext& ctx) {
    try {
        // A FIFO would hold the report until a writer came, and /dev/zero never ends: what is no regular
        // file is refused unread, and the reason follows the warning.
        std::string text = ReadWholeFile(fileName, kTemplateFileBound);
        if (text.empty()) throw EInOutError("File is empty");
        const TAnalyzerSettings& s = ctx.Settings;
        const TDateTime now = Now();
        text = ReplaceAll("%DateTime%", DateToStr(now) + " " + TimeToStr(now), text, false);
        text = ReplaceAll("%Date%", DateToStr(now), text, false);
        text = ReplaceAll("%Time%", TimeToStr(now), text, false);
        text = ReplaceAll("%BGColor%", ColorBg(s, 0), text, false);
        text = ReplaceAll("%TextColor%", ColorFg(s, 1), text, false);
        text = ReplaceAll("%LinkColor%", ColorFg(s, 3), text, false);
        text = ReplaceAll("%VLinkColor%", ColorFg(s, 4), text, false);
        text = ReplaceAll("%ALinkColor%", ColorFg(s, 5), text, false);
        return text;
    } catch (const std::exception& e) {
        std::string warning = "(warning) Cannot read HTML " + what + ". File \"" + fileName + "\"";
        if (dynamic_cast<const ENotRegularFile*>(&e) || dynamic_cast<const EFileTooLarge*>(&e))
            warning += std::string("\r\n") + e.what();
        ReportGenerationError(ctx.ScriptMode, warning);
        return {};
    }
}

std::string StyleLine(const TAnalyzerSettings& s) {
    return "<STYLE TYPE=\"text/css\"><!-- a:hover { color: \"" + ColorFg(s, 5) + "\"; } --> </STYLE>";
}

std::string BodyLine(const TAnalyzerSettings& s) {
    return "<body bgcolor=\"" + ColorBg(s, 0) + "\" text=\"" + ColorFg(s, 1) + "\" link=\"" + ColorFg(s, 3) + "\" vlink=\"" +
           ColorFg(s, 4) + "\" alink=\"" + ColorFg(s, 5) + "\">";
}

// Where a page or image of the report goes: next to the report, into the absolute images folder, or into
// the images folder below the report's folder; and the link the report writes for it.
void PlaceFile(const std::string& reportFile, const std::string& name, const TAnalyzerSettings& s, std::string& path,
               std::string& link) {
    std::string folder = s.RepImagesFolder;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    if (folder.empty()) {
        path = FolderOf(reportFile) + name;
        link = name;
    } else if (folder.front() == '/') {
        path = folder + name;
        link = path;
    } else {
        path = FolderOf(reportFile) + folder + name;
        link = folder + name;
    }
    if (s.RepFolderUseMacros) {
        path = ExpandDateMacro(path);
        link = ExpandDateMacro(link);
    }
}

bool EnsureFolder(const std::string& path, const TReportContext& ctx) {
    const std::string folder = FolderOf(path);
    if (CreateDirectoryPath(folder)) return true;
    if (folder != LastFailedFolder()) {
        LastFailedFolder() = folder;
        ReportGenerationError(ctx.ScriptMode, "Cannot create directory " + folder);
    }
    return false;
}

// A detailed page to write: found, named and placed in order on the report's thread (a folder that
// cannot be made is reported there), then made and written on any thread.
struct TPageJob {
    const TLogList* List = nullptr;
    std::string Caption, Path, Link;
    bool Written = false;
    std::exception_ptr Error;  // what making the page threw (out of memory), raised again at its row
};

// False when the row gets no page (no test, no folder, no result lines).
bool PreparePage(const std::string& reportFile, const TTestRow& row, const TReportContext& ctx, TPageJob& job) {
    const int index = ctx.Store.FindTest(row.Caption(), row.SubItem(0));
    if (index < 0) return false;
    std::string base;
    for (char c : std::string(row.Caption()) + "_" + std::string(row.SubItem(0)))
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_') base += c;
    PlaceFile(reportFile, base + ".htm", ctx.Settings, job.Path, job.Link);
    if (!EnsureFolder(job.Path, ctx)) return false;
    job.List = ctx.Store.Item(index);
    job.Caption = std::string(row.Caption());
    return job.List->Count() > 2;
}

// Reads only the store, the filter and the settings: pages of one report are written side by side.
bool WritePage(const TPageJob& job, const TReportContext& ctx) {
    const TLogList& list = *job.List;
    const TAnalyzerSettings& s = ctx.Settings;
    std::string head;
    head += "<html><head>";
    head += kEol;
    head += kCharsetLine;
    head += kEol;
    head += "<meta name=\"GENERATOR\" content=\"Tarnwell Quillet\">";
    head += kEol;
    head += "<title>Log qoute for test \"" + ShownHtml(job.Caption) + "\"</title>" + kEol;
    head += StyleLine(s) + kEol + "</head>" + kEol + BodyLine(s) + kEol;
    head += "<b>Test: " + ShownHtml(list[0]) + "</b><br>" + kEol;
    head += "<b>Method: " + ShownHtml(list[1]) + "</b><br><br>" + kEol;
    head += "<table>";
    head += kEol;
    // One buffer per thread serves every page of the run: it keeps its size, so its room is neither
    // allocated nor cleared again page after page.
    thread_local std::string buffer;
    std::string& out = buffer;
    if (out.size() < head.size()) out.resize(head.size());
    std::memcpy(out.data(), head.data(), head.size());
    // The rows are most of a page (a whole log over all pages): written through a pointer into room
    // made for the worst case of each line, rather than piece by piece.
    size_t used = head.size();
    const int count = list.Count();
    for (int k = 2; k < count; ++k) {
        // A test's lines lie apart in the store (they were read between the other tests' lines): the
        // next ones, each with its text right behind it, are fetched ahead, so a line is not a wait on
        // memory.
        if (k + 12 < count) {
            const char* ahead = reinterpret_cast<const char*>(&list.Line(k + 12));
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + 56);  // the end of a line of usual length, when it crosses a cache line
        }
        const TLogLine& line = list.Line(k);
        if (FilterActive && !ctx.Store.InDateRange(line)) continue;
        // A byte becomes at most 27 (a TAB closes a cell and opens the next; an escaped byte takes 4), plus the row's markup and
        // the 16 bytes a block copy may write ahead.
        const size_t worst = line.Text().size() * 27 + 64;
        if (out.size() < used + worst) out.resize(std::max(out.size() * 2, used + worst));  // grows, never shrinks
        char* p = out.data() + used;
        auto put = [&p](std::string_view text) {
            std::memcpy(p, text.data(), text.size());
            p += text.size();
        };
        // The fields of the line, TAB-separated, each in a cell followed by a spacer cell; the last
        // field only when it is not empty.
        put(" <tr><td>");
        const char* text = line.Text().data();
        const size_t len = line.Text().size();
        size_t i = 0;
        while (i < len) {
            // Bytes that stand as they are go over 16 at a time up to the next TAB or special character.
            const size_t plain = PlainRun(text + i, len - i, p);
            p += plain;
            i += plain;
            if (i == len) break;
            switch (text[i]) {
                case '\t': put("</td><td width=10></td><td>"); ++i; continue;
                case '&': put("&amp;"); ++i; continue;
                case '<': put("&lt;"); ++i; continue;
                case '>': put("&gt;"); ++i; continue;
                case '"': put("&quot;"); ++i; continue;
                case '\'': put("&#39;"); ++i; continue;
                default: break;
            }
            // A control byte or a byte past ASCII: the character it starts, or its bytes as "\xNN".
            const TShownUnit unit = ShownUnitAt(line.Text(), i);
            if (unit.Escaped) {
                for (size_t k = 0; k < unit.Bytes; ++k) {
                    static const char kHex[] = "0123456789ABCDEF";
                    const auto byte = static_cast<unsigned char>(text[i + k]);
                    const char escape[4] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
                    put(std::string_view(escape, 4));
                }
            } else {
                put(std::string_view(text + i, unit.Bytes));
            }
            i += unit.Bytes;
        }
        const bool fieldEmpty = len == 0 || text[len - 1] == '\t';
        if (fieldEmpty)
            p -= 4;  // the "<td>" of an empty last field
        else
            put("</td>");
        put(" </tr>");
        put(kEol);
        used = static_cast<size_t>(p - out.data());
    }
    const std::string tail = std::string("</table></body></html>") + kEol;
    if (out.size() < used + tail.size()) out.resize(used + tail.size());
    std::memcpy(out.data() + used, tail.data(), tail.size());
    used += tail.size();
    try {
        WriteSideFile(job.Path, std::string_view(buffer.data(), used));
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

std::string SaveChartImage(const TReportProfile& profile, const std::string& reportFile, const TTestRow& row, size_t number,
                           const TReportContext& ctx) {
    try {
        TChartData data;
        if (!FillChart(ctx.Store, row, data)) return {};
        std::string name = NameOf(reportFile);
        const size_t dot = name.rfind('.');
        if (dot != std::string::npos) name.erase(dot);
        std::string path, link;
        PlaceFile(reportFile, name + "-" + std::to_string(number) + ".gif", ctx.Settings, path, link);
        if (!EnsureFolder(path, ctx)) return {};
        QImage image(std::max(1, profile.ChartWidth), std::max(1, profile.ChartHeight), QImage::Format_RGB32);
        if (image.isNull()) return {};  // no memory for it: the row goes without its chart
        DrawChart(image, data, ctx.Settings, profile.ThreeD);
        TGif gif;
        gif.AddBitmap(ToRgbImage(image));
        WriteSideFile(path, gif.SaveToBytes());
        return link;
    } catch (const std::exception&) {
        return {};
    }
}

// True when path, read lexically, names something inside folder.
bool LiesInside(const std::string& path, const std::string& folder) {
    std::filesystem::path base = std::filesystem::path(folder).lexically_normal();
    if (!base.has_filename()) base = base.parent_path();  // no trailing separator
    const std::filesystem::path rel = std::filesystem::path(path).lexically_normal().lexically_relative(base);
    return !rel.empty() && *rel.begin() != "..";
}

// Where a report goes, in dest; false when it would lie outside the folder it belongs in. A relative
// name is taken in the program folder and never leaves it, and a profile's name is a file name in the
// reports folder (the program folder's "Reports" unless a default folder is set), never a path.
bool Destination(const TReportProfile& profile, const TAnalyzerSettings& s, std::string& dest, std::string& within) {
    const std::string program = ProgramFolder();
    if (profile.ParticularFile) {
        dest = profile.ResolveMacros ? ExpandDateMacro(profile.TargetFile) : profile.TargetFile;
        if (!dest.empty() && dest.front() == '/' && profile.TargetFile.front() == '/') return true;  // the operator's place
        within = program;
    } else {
        std::string folder = s.DefRepFolder.empty() ? std::string("Reports") : s.DefRepFolder;
        if (folder.back() != '/') folder += '/';
        std::string name = profile.Name;
        std::replace(name.begin(), name.end(), '/', '_');
        dest = folder + name + ".htm";
        within = folder;
        if (s.RepFolderUseMacros) {
            dest = ExpandDateMacro(dest);
            within = ExpandDateMacro(folder);
        }
        if (within.front() != '/') {
            within = program + within;
            if (!LiesInside(within, program)) within = program;  // a relative folder stays in the program folder
        }
    }
    if (dest.empty() || dest.front() != '/') dest = program + dest;
    return LiesInside(dest, within);
}

}  // namespace

void TReportProgress::SetReportCount(int n) {
    if (n == ReportCount) return;
    ReportCount = n;
    Label = "Report " + std::to_string(ReportNumber) + "/" + std::to_string(n);
    ItemPosition = 1;
    Changed();
}

void TReportProgress::SetReportNumber(int n) {
    if (n == ReportNumber) return;
    ReportNumber = n;
    Label = "Report " + std::to_string(n) + "/" + std::to_string(ReportCount);
    Changed();
}

void TReportProgress::SetItemCount(int n) {
    if (n != ItemCount) ItemCount = n;
    ItemPosition = 0;
    Changed();
}

void TReportProgress::SetItemPosition(int n) {
    if (n == ItemPosition) return;
    ItemPosition = n;
    Changed();
}

std::string EscapeHtml(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    AppendEscaped(out, text);
    return out;
}

void ReportGenerationError(bool scriptMode, const std::string& text) {
    if (scriptMode)
        WriteScriptLog("Report generation error: " + text);
    else
        CurrentPrompt().ShowMessage("Error: " + text);
}

int ClassifyTestMethod(const TTestRow& row) {
    const std::string t = LowerAscii(std::string(row.SubItem(0)));
    if (t.empty()) return -1;
    auto begins = [&](const char* w) { return t.rfind(w, 0) == 0; };
    auto holds = [&](const char* w) { return t.find(w) != std::string::npos; };
    struct TRule {
        bool Begins;
        const char* Word;
        int Id;
    };
    static constexpr TRule kRules[] = {
        {true, "ping", 0},       {true, "tcp", 1},        {true, "url", 2},        {true, "drive", 3},
        {true, "folder", 4},     {false, "exists", 5},    {false, "compare", 21},  {false, "file crc", 8},
        {false, "unc", 10},      {false, "oracle", 9},    {false, "interba", 11},  {false, "postgre", 14},
        {false, "ms sql", 12},   {false, "mysql", 13},    {false, "sybase", 15},   {false, "process", 16},
        {false, "service", 17},  {true, "snmp", 18},      {false, "nt event", 19}, {true, "cpu", 20},
        {true, "external", 6},   {true, "plug-in", 7},    {true, "odbc", 22},      {true, "smtp", 23},
        {true, "pop3", 24},      {true, "imap", 25},      {true, "ldap", 27},      {true, "dns", 26},
        {true, "trace", 28},     {true, "count", 29},     {true, "ras", 30},       {true, "perf", 31},
    };
    for (const auto& r : kRules)
        if (r.Begins ? begins(r.Word) : holds(r.Word)) return r.Id;
    // "perl" followed by any three characters.
    if (begins("vbscript") || begins("jscript") || (begins("perl") && t.size() >= 7)) return 32;
    static constexpr TRule kLater[] = {{true, "udp", 33},    {true, "ntp", 34},  {true, "radius", 35},
                                       {true, "http", 36},   {true, "text log", 37}};
    for (const auto& r : kLater)
        if (begins(r.Word)) return r.Id;
    return -1;
}

bool ProfileIncludesRow(const TTestRow& row, const TReportProfile& profile) {
    const int k = ClassifyTestMethod(row);
    if (k < 0 || !profile.IncludesType(k)) return false;
    // The exclusion list is pairs of lines (name, method); a pair matches only as a whole entry, so a
    // test "b1" is not left out because "web1" is.
    const std::string& list = profile.ExclusionList;
    const std::string entry = std::string(row.Caption()) + "\n" + std::string(row.SubItem(0)) + "\n";
    size_t pos = 0;
    while (pos < list.size()) {
        if (list.compare(pos, entry.size(), entry) == 0) return false;
        const size_t nameEnd = list.find('\n', pos);
        if (nameEnd == std::string::npos) break;
        const size_t methodEnd = list.find('\n', nameEnd + 1);
        if (methodEnd == std::string::npos) break;
        pos = methodEnd + 1;
    }
    return true;
}

bool CreateReport(const TReportProfile& profile, const TReportContext& ctx, std::string& fileName) {
    const TAnalyzerSettings& s = ctx.Settings;
    std::string dest, within;
    const bool inside = Destination(profile, s, dest, within);
    fileName = dest;
    if (!inside) {
        ReportGenerationError(ctx.ScriptMode, "Cannot create file \"" + dest + "\" outside the folder " + within);
        return false;
    }
    const std::string folder = FolderOf(dest);
    if (!CreateDirectoryPath(folder)) {
        ReportGenerationError(ctx.ScriptMode, "Cannot create directory " + folder);
        return false;
    }
    if (profile.OverwritePrompt && !ctx.ScriptMode && FileExists(dest) &&
        CurrentPrompt().MessageDlg("File \"" + dest + "\" already present. Overwrite ?", TMsgDlgType::mtConfirmation,
                                   mbYes | mbNo) != mrYes)
        return false;
    // The report replaces the previous one only once it is whole: a failure leaves the last good report.
    std::unique_ptr<TAtomicFileWriter> out;
    try {
        out = std::make_unique<TAtomicFileWriter>(dest);
    } catch (const std::exception&) {
        ReportGenerationError(ctx.ScriptMode, "Cannot create file \"" + dest + "\"");
        return false;
    }
    // Busy from here until the report ends, also when it fails or is cancelled.
    struct TBusy {
        TReportProgress& Progress;
        explicit TBusy(TReportProgress& p) : Progress(p) { Progress.SetBusy(true); }
        ~TBusy() { Progress.SetBusy(false); }
    };
    try {
        const TBusy busy(ctx.Progress);
        std::string html;
        auto line = [&](const std::string& text) {
            html += text;
            html += kEol;
        };
        const std::string tmpl = profile.TableTemplate ? ReadHtmlTemplate(profile.TableFile, "table template", ctx) : std::string();
        const bool charts = profile.ChartKind != 0 || LowerAscii(tmpl).find("%imagefile%") != std::string::npos;
        // Charts that are asked for and cannot be drawn would leave every row without its chart and the
        // report would look made: it is refused with the reason instead (the previous report stays).
        if (charts && (profile.ChartWidth < 1 || profile.ChartWidth > kMaxChartWidth || profile.ChartHeight < 1 ||
                       profile.ChartHeight > kMaxChartHeight)) {
            ReportGenerationError(ctx.ScriptMode, "Cannot draw the charts of report \"" + profile.Name + "\" at " +
                                                      std::to_string(profile.ChartWidth) + "x" +
                                                      std::to_string(profile.ChartHeight) + " pixels: a chart is 1 to " +
                                                      std::to_string(kMaxChartWidth) + " pixels wide and 1 to " +
                                                      std::to_string(kMaxChartHeight) + " high");
            return false;
        }
        const std::string header = profile.ExternalHeader ? ReadHtmlTemplate(profile.HeaderFile, "header", ctx) : std::string();
        if (!header.empty()) {
            html += header;
        } else {
            line("<html><head>");
            line(kCharsetLine);
            line("<meta name=\"GENERATOR\" content=\"Tarnwell Quillet\">");
            line("<title>Quillet report</title>");
            line(StyleLine(s));
            // The pop-up's script belongs to the head, before the body begins.
            if (profile.ChartKind == 1) {
                line("<script language=\"JavaScript\"><!--");
                line("function openWin(img) {");
                line("  winId = window.open('','newwin','width=" + std::to_string(profile.ChartWidth + 20) +
                     ",height=" + std::to_string(profile.ChartHeight + 20) + "');");
                line("  winId.document.write('<body onLoad=\"if (window.focus) window.focus()\">');");
                line("  winId.document.write('<center><img src=\"' + img + '\"></center></body>');");
                line("  winId.document.close();");
                line("}//--></script>");
            }
            line("</head>");
            line(BodyLine(s));
            line("<div align=\"center\"><center>");
            // The paragraph the next line closes (centred, as the rest of the page, with inserted charts).
            line(profile.ChartKind == 2 ? "<p>" : "<p align=\"left\">");
            line("<u><strong><big><big>Quillet Report</big></big><br>");
            line("</strong></u><font face=\"Arial\">Generated on " + FormatDateTime("ddddd \"at\" tt", Now()) + "</font></p>");
            if (profile.ChartKind == 2)
                line("<table border=\"0\" bordercolor=\"" + ColorBg(s, 0) + "\"><tr height=15></tr>");
            else
                line("<table border=\"0\" bordercolor=\"" + ColorBg(s, 0) + "\" width=\"100%\">");
        }
        int columnCount = 0;
        if (header.empty() || tmpl.empty()) {
            line("  <tr>");
            std::string cells;
            for (int j = 0; j < 8; ++j) {
                if (!profile.ShowsColumn(j)) continue;
                if (columnCount++ > 0) cells += kEol;
                cells += "    <td bgcolor=\"" + ColorBg(s, 2) + "\" nowrap align=\"" + Align(j) + "\">" +
                         "<strong><font color=" + ColorFg(s, 2) + ">" + kColumnHeaders[j] + "</font></strong></td>";
            }
            line(cells);
            line("  </tr>");
        }
        std::vector<size_t> accepted;
        for (size_t number = 0; number < ctx.Rows.size(); ++number)
            if (ProfileIncludesRow(ctx.Rows[number], profile)) accepted.push_back(number);
        ctx.Progress.SetItemCount(static_cast<int>(accepted.size()));
        // Template rows without charts yield to the message loop only after every tenth row, so a
        // "Cancel" cannot fall between them: the detailed pages of those ten rows are written side by
        // side before their rows.
        constexpr size_t kRowsPerYield = 10;
        const bool pagesAhead = !tmpl.empty() && !charts;
        std::unique_ptr<TWorkerGroup> workers;
        if (pagesAhead && accepted.size() > 1) workers = std::make_unique<TWorkerGroup>(TWorkerGroup::DefaultThreads());
        std::vector<TPageJob> pages;
        const std::function<void(size_t)> writePage = [&](size_t i) {
            try {
                if (pages[i].List) pages[i].Written = WritePage(pages[i], ctx);
            } catch (...) {
                pages[i].Error = std::current_exception();
            }
        };
        int position = 0;
        for (size_t n = 0; n < accepted.size(); ++n) {
            const size_t number = accepted[n];
            const TTestRow& row = ctx.Rows[number];
            if (!tmpl.empty()) {
                std::string link;
                if (pagesAhead) {
                    if (n % kRowsPerYield == 0) {
                        pages.assign(std::min(kRowsPerYield, accepted.size() - n), TPageJob());
                        for (size_t i = 0; i < pages.size(); ++i)
                            if (!PreparePage(dest, ctx.Rows[accepted[n + i]], ctx, pages[i])) pages[i].List = nullptr;
                        if (workers)
                            workers->Run(pages.size(), writePage);
                        else
                            for (size_t i = 0; i < pages.size(); ++i) writePage(i);
                    }
                    const TPageJob& page = pages[n % kRowsPerYield];
                    if (page.Error) std::rethrow_exception(page.Error);
                    if (page.Written) link = page.Link;
                } else {
                    TPageJob page;
                    if (PreparePage(dest, row, ctx, page) && WritePage(page, ctx)) link = page.Link;
                }
                std::string text = tmpl;
                // A template holds a few of the macros: one that is not in the text is not looked for
                // again by ReplaceAll, which copies the text on every call.
                auto fill = [&text](const char* macro, auto&& value) {
                    if (HoldsMacro(text, macro)) text = ReplaceAll(macro, value(), text, false);
                };
                fill("%TestName%", [&] { return ShownHtml(row.Caption()); });
                fill("%TestMethod%", [&] { return ShownHtml(row.SubItem(0)); });
                fill("%Period%", [&] { return ShownHtml(row.SubItem(1)); });
                fill("%AverageReply%", [&] { return std::string(row.SubItem(4)); });
                fill("%MinReply%", [&] { return std::string(row.SubItem(5)); });
                fill("%MaxReply%", [&] { return std::string(row.SubItem(6)); });
                fill("%AliveRatio%", [&] { return std::string(row.SubItem(2)); });
                fill("%DeadRatio%", [&] { return std::string(row.SubItem(3)); });
                double alive, dead;
                if (ShareValue(std::string(row.SubItem(2)), alive) && ShareValue(std::string(row.SubItem(3)), dead)) {
                    char buf[32];
                    std::snprintf(buf, sizeof buf, "%5.2f%%", 100 - alive - dead);
                    fill("%UnknownRatio%", [&] { return std::string(buf); });
                }
                fill("%DetailedLogFile%", [&] { return EscapeHtml(link); });
                if (charts) {
                    const std::string image = SaveChartImage(profile, dest, row, number, ctx);  // written whether linked or not
                    fill("%ImageFile%", [&] { return EscapeHtml(image); });
                }
                line(text);
            } else {
                line("  <tr>");
                const std::string link = charts ? SaveChartImage(profile, dest, row, number, ctx) : std::string();
                bool first = true;
                for (int j = 0; j < 8; ++j) {
                    if (!profile.ShowsColumn(j)) continue;
                    std::string text = j == 0 ? ShownHtml(row.Caption())
                                              : (static_cast<size_t>(j - 1) < row.SubItemCount() ? ShownHtml(row.SubItem(static_cast<size_t>(j - 1)))
                                                                                                   : std::string("&nbsp;"));
                    if (first && profile.ChartKind == 1 && !link.empty())
                        text = "<a href=\"javascript:;\" onClick=\"openWin('" + JsInAttribute(ReplaceAll("\\", "/", link, true)) +
                               "'); return false\">" + text + "</a>";
                    first = false;
                    line("    <td bgcolor=\"" + ColorBg(s, 6) + "\" nowrap valign=\"top\" align=\"" + Align(j) + "\">&nbsp;" +
                         "<font color=" + ColorFg(s, 6) + ">" + text + "</font>&nbsp;</td>");
                }
                line("  </tr>");
                if (profile.ChartKind == 2 && !link.empty())
                    line("  <tr><td align=center colspan=" + std::to_string(columnCount) + "><img src=\"" + EscapeHtml(link) +
                         "\"></td></tr> <tr height=15></tr>");
            }
            ctx.Progress.SetItemPosition(++position);
            if (charts || position % kRowsPerYield == 0) ctx.Progress.ProcessMessages();
            // A cancelled report is not made: its temporary file goes, and the previous report (or none)
            // stays in place rather than a report cut short.
            if (ctx.Progress.Cancelled) return false;
            if (html.size() >= (1u << 20)) {
                out->Append(html.data(), html.size());
                html.clear();
            }
        }
        const std::string footer = profile.ExternalFooter ? ReadHtmlTemplate(profile.FooterFile, "footer", ctx) : std::string();
        if (!footer.empty()) {
            html += footer;
        } else {
            line("</table>");
            if (profile.ChartKind == 2) {
                line("<p>This report was generated by <b>Advanced Norvane</b><br>");
                line(std::string("<a href=\"") + kMakerWebAddress + "\" target=\"_blank\">" + kMakerWebAddress + "</a></p>");
                line("</center></div>");  // the centred block of the header ends with the page's text
            } else {
                line("</center></div>");
                line(std::string("<p>This report was generated by <b><a href=\"") + kProductPageAddress +
                     "\" target=\"_blank\">Advanced Norvane</a></b></p>");
            }
            line("</body></html>");
        }
        out->Append(html.data(), html.size());
        out->Commit();
        return true;
    } catch (const std::exception& e) {
        ReportGenerationError(ctx.ScriptMode, e.what());
        return false;
    }
}

namespace {

int CreateReports(const TReportsList& profiles, const TReportContext& ctx, std::string& fileNames, bool selectedOnly) {
    int count = 0;
    for (int i = 0; i < profiles.Count(); ++i)
        if (!selectedOnly || profiles.Item(i).Selected) ++count;
    if (count == 0) return 0;
    ctx.Progress.SetReportCount(count);
    ctx.Progress.SetReportNumber(1);
    ctx.Progress.Show();
    int made = 0, number = 1;
    for (int i = 0; i < profiles.Count(); ++i) {
        const TReportProfile& p = profiles.Item(i);
        if (selectedOnly && !p.Selected) continue;
        std::string file;
        if (CreateReport(p, ctx, file)) {
            fileNames += "\r\n" + file;
            ++made;
        }
        ctx.Progress.SetReportNumber(++number);
        if (ctx.Progress.Cancelled) break;
    }
    ctx.Progress.Hide();
    return made;
}

}  // namespace

int CreateSelectedReports(const TReportsList& profiles, const TReportContext& ctx, std::string& fileNames) {
    return CreateReports(profiles, ctx, fileNames, true);
}

int CreateAllReports(const TReportsList& profiles, const TReportContext& ctx, std::string& fileNames) {
    return CreateReports(profiles, ctx, fileNames, false);
}

}  // namespace nv::tessaly
