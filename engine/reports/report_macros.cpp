/*
 * Turns report templates into output by replacing their macros with the values of a test, a folder
 * or the whole report. ExpandReportTemplate takes the template's runs from the shared context,
 * expands each one for its own place in the page and joins the results in order. Within a run, the
 * values of the test and folder go in first and the common macros last. The context keeps the cut
 * templates and the totals for the length of a report, while the caller works out the folder's
 * statistics beforehand and passes them in.
 */
#include "engine/reports/report_macros.h"

#include <algorithm>

#include "core/base/datetime.h"
#include "core/base/product_basics.h"
#include "core/files/log_format.h"
#include "core/model/test_fields.h"
#include "core/text/test_macros.h"
#include "engine/reports/report_writers.h"

namespace nv {

// Only sums and extremes are gathered here. The macros divide by Count later, so an empty list
// leaves all figures at zero.
TFolderStatistics FolderStatistics(const std::vector<TCustomTest*>& tests) {
    TFolderStatistics s;
    for (const TCustomTest* t : tests) {
        s.AliveTime += t->AliveTime;
        s.DeadTime += t->DeadTime;
        s.UnknownTime += t->UnknownTime;
        s.TotalTime += t->TotalTime;
        s.MinReply += static_cast<double>(t->MinReply);
        s.MaxReply += static_cast<double>(t->MaxReply);
        s.AverageReply += t->AverageReply;
        s.Failed += t->FailedCount;
        s.Passed += t->PassedCount;
        s.Unknown += t->UnknownCount;
        // The first test sets the smallest value, because the initial 0 would win against any
        // positive reply. Replies of 30 and 20 give 30, then 20. This relies on Count being raised
        // only afterwards.
        s.SmallestMinReply = s.Count == 0 ? t->MinReply : std::min(s.SmallestMinReply, t->MinReply);
        s.LargestMaxReply = std::max(s.LargestMaxReply, t->MaxReply);
        ++s.Count;
        // A status in none of the three groups adds to Count alone, so the groups can sum to less
        // than Count.
        const uint8_t status = ReportStatusOf(*t);
        if (IsStatusGood(status)) ++s.Good;
        else if (IsStatusBad(status)) ++s.Bad;
        else if (IsStatusUnknown(status)) ++s.UnknownStatus;
    }
    return s;
}

// Callers should pass the status from ReportStatusOf: the checking states 5 and 6 would fall to
// the default and pick the template for tests not yet tested.
int TemplateIndexOfStatus(uint8_t status) {
    switch (status) {
        case 1: case 7: return 0;
        case 2: case 8: case 10: return 1;
        case 3: case 4: return 2;
        case 11: return 3;
        case 12: return 4;
        case 9: return 6;
        default: return 5;
    }
}

// The profile is held by reference and must outlive the context. The palette is looked up once, so
// all templates of the report share the same colours.
TReportTemplateContext::TReportTemplateContext(const TReportProfile& profile, int32_t folderId, int recursionMode)
    : Profile(profile), Palette(ReportPaletteOf(profile)), FolderId(folderId), RecursionMode(recursionMode) {}

// Counting walks folders and selects their tests, so it is done once. Templates expanded later in
// the report show the same totals even if statuses have changed since.
const std::array<int, 7>& TReportTemplateContext::Totals() {
    if (!totals_) totals_ = CountReportTests(FolderId, RecursionMode, Profile);
    return *totals_;
}

// The key is the template text itself, so a template used for many tests is cut only once. The
// returned reference stays valid when others are added, as an unordered_map does not move its
// elements.
const std::vector<TTemplateRun>& TReportTemplateContext::Runs(const std::string& templ) {
    auto it = runs_.find(templ);
    if (it == runs_.end()) it = runs_.emplace(templ, SplitTemplateByPlace(templ)).first;
    return it->second;
}

void ExpandCommonReportMacros(TMacroText& text, const TReportPalette& palette,
                              const std::function<const std::array<int, 7>&()>& totals) {
    constexpr TMacroSource kOwn = TMacroSource::Outside;  // the report's own values: final
    // The clock is read once per call, so a date and time in the same text cannot fall on
    // different sides of midnight.
    const TDateTime now = Now();
    text.ReplaceToken("%DATETIME%", [&] { return DateToStr(now) + " " + TimeToStr(now); }, kOwn);
    text.ReplaceToken("%DATE%", [&] { return DateToStr(now); }, kOwn);
    text.ReplaceToken("%TIME%", [&] { return TimeToStr(now); }, kOwn);
    text.ReplaceToken("%BGCOLOR%", [&] { return palette.Color(0, true); }, kOwn);
    text.ReplaceToken("%TEXTCOLOR%", [&] { return palette.Color(11, false); }, kOwn);
    text.ReplaceToken("%LINKCOLOR%", [&] { return palette.Color(13, false); }, kOwn);
    text.ReplaceToken("%VLINKCOLOR%", [&] { return palette.Color(14, false); }, kOwn);
    text.ReplaceToken("%ALINKCOLOR%", [&] { return palette.Color(15, false); }, kOwn);
    // The order must match the counters of CountReportTests: position 5 holds the tests of status
    // 11 and position 6 those of status 12.
    static constexpr std::array<const char*, 7> kTotals{"%TOTALTESTS%",    "%GOODTESTS%",
                                                        "%BADTESTS%",      "%UNKNOWNTESTS%",
                                                        "%DISABLEDTESTS%", "%WAITFORMASTERTESTS%",
                                                        "%OUTOFSCHEDULETESTS%"};
    // Asking for the totals can start a count over many folders, so a text without any of these
    // macros leaves before that.
    if (std::none_of(kTotals.begin(), kTotals.end(), [&](const char* m) { return text.OpenContains(m); })) return;
    const std::array<int, 7>& n = totals();
    for (size_t i = 0; i < kTotals.size(); ++i)
        text.ReplaceToken(kTotals[i], [&] { return std::to_string(n[i]); }, kOwn);
}

namespace {

// Value is a plain function pointer, so an entry can capture nothing and must work from the
// statistics alone.
struct TStatisticMacro {
    const char* Token;
    std::string (*Value)(const TFolderStatistics& s);
};

double Average(double sum, int n) { return n > 0 ? sum / n : 0.0; }

// Alive, dead and unknown shares: of the time when the tests have a time, else of the test counts,
// else none.
std::string Share(const TFolderStatistics& s, int which) {
    // Time comes first: two tests with 4 days in total and 3 alive give 1.5 * 100 / 2 = 75.
    const double total = Average(s.TotalTime, s.Count);
    if (total > 0) {
        const double part = which == 0 ? s.AliveTime : which == 1 ? s.DeadTime : s.UnknownTime;
        return FormatPercent(Average(part, s.Count) * 100 / total);
    }
    const int64_t counts = s.Failed + s.Passed + s.Unknown;
    if (counts > 0) {
        // The counters pair up with the times: alive with passed, dead with failed. Without any
        // time, 9 passed and 1 failed give an alive share of 90.
        const int64_t part = which == 0 ? s.Passed : which == 1 ? s.Failed : s.Unknown;
        return FormatPercent(static_cast<double>(part) * 100 / static_cast<double>(counts));
    }
    // With neither time nor counts there is nothing to divide, and the macro becomes empty text
    // instead of a zero share.
    return {};
}

// Each row ties a token to its figure, so a new folder macro needs only a row here. FormatPercent
// also formats plain averages and replies, not just shares.
const TStatisticMacro kStatisticMacros[] = {
    {"%FOLDERAVERAGE_ALIVETIME%", [](const auto& s) { return DateTimeToDurationText(Average(s.AliveTime, s.Count)); }},
    {"%FOLDERAVERAGE_DEADTIME%", [](const auto& s) { return DateTimeToDurationText(Average(s.DeadTime, s.Count)); }},
    {"%FOLDERAVERAGE_UNKNOWNTIME%",
     [](const auto& s) { return DateTimeToDurationText(Average(s.UnknownTime, s.Count)); }},
    {"%FOLDERAVERAGE_ALIVERATIO%", [](const auto& s) { return Share(s, 0); }},
    {"%FOLDERAVERAGE_DEADRATIO%", [](const auto& s) { return Share(s, 1); }},
    {"%FOLDERAVERAGE_UNKNOWNRATIO%", [](const auto& s) { return Share(s, 2); }},
    {"%FOLDERAVERAGE_FAILEDTESTS%", [](const auto& s) { return FormatPercent(Average(double(s.Failed), s.Count)); }},
    {"%FOLDERAVERAGE_PASSEDTESTS%", [](const auto& s) { return FormatPercent(Average(double(s.Passed), s.Count)); }},
    {"%FOLDERAVERAGE_UNKNOWNTESTS%",
     [](const auto& s) { return FormatPercent(Average(double(s.Unknown), s.Count)); }},
    {"%FOLDERTOTAL_FAILEDTESTS%", [](const auto& s) { return std::to_string(s.Failed); }},
    {"%FOLDERTOTAL_PASSEDTESTS%", [](const auto& s) { return std::to_string(s.Passed); }},
    {"%FOLDERTOTAL_UNKNOWNTESTS%", [](const auto& s) { return std::to_string(s.Unknown); }},
    {"%FOLDERAVERAGE_MINREPLY%", [](const auto& s) { return FormatPercent(Average(s.MinReply, s.Count)); }},
    {"%FOLDERAVERAGE_MAXREPLY%", [](const auto& s) { return FormatPercent(Average(s.MaxReply, s.Count)); }},
    {"%FOLDERAVERAGE_AVERAGEREPLY%", [](const auto& s) { return FormatPercent(Average(s.AverageReply, s.Count)); }},
    {"%FOLDERMIN_MINREPLY%", [](const auto& s) { return FormatPercent(static_cast<double>(s.SmallestMinReply)); }},
    {"%FOLDERMAX_MAXREPLY%", [](const auto& s) { return FormatPercent(static_cast<double>(s.LargestMaxReply)); }},
    {"%FOLDERCURRENT_TOTALTESTS%", [](const auto& s) { return std::to_string(s.Count); }},
    {"%FOLDERCURRENT_GOODTESTS%", [](const auto& s) { return std::to_string(s.Good); }},
    {"%FOLDERCURRENT_BADTESTS%", [](const auto& s) { return std::to_string(s.Bad); }},
    {"%FOLDERCURRENT_UNKNOWNTESTS%", [](const auto& s) { return std::to_string(s.UnknownStatus); }},
};

// The statistics are read only when a folder is given.
void ExpandRun(TMacroText& text, const TFolderRec* folder, const TCustomTest* test, const TFolderStatistics& stats,
               TReportTemplateContext& context, bool itemColours) {
    constexpr TMacroSource kOwn = TMacroSource::Outside;
    const TReportPalette& p = context.Palette;
    std::optional<std::string> itemColor, background;
    if (test) {
        // A reply is outside text: sealed, so a macro inside it is never expanded.
        text.ReplaceToken("%REPLY%", [&] { return ReportFieldText(*test, 3); }, TMacroSource::Outside);
        text.ReplaceToken("%LASTREPLY%", [&] { return ReportFieldText(*test, 6); }, TMacroSource::Outside);
        text.ReplaceToken("%STATUS%", [&] { return ReportFieldText(*test, 1); }, kOwn);
        // The reply and status tokens are already replaced at this point, so the report's own
        // texts, with their fallback during a check, take precedence.
        ExpandTestMacros(*test, text);
        const int entry = LogStatusPaletteEntry(ReportStatusOf(*test));
        itemColor = p.Color(entry, false);
        background = p.Color(entry, true);
    }
    if (folder) {
        text.ReplaceToken("%FOLDER%", [&] { return folder->Name; }, TMacroSource::Operator);
        text.ReplaceToken("%FULLPATH%", [&] { return RequireReportFolders().GetFolderPath(folder->Id); },
                          TMacroSource::Operator);
        // When both a test and a folder are given, the folder's colours replace those of the
        // test's status.
        itemColor = p.Color(16, false);
        background = p.Color(16, true);
        for (const TStatisticMacro& m : kStatisticMacros)
            text.ReplaceToken(m.Token, [&] { return m.Value(stats); }, kOwn);
    }
    // Both colours are set together, so checking one is enough before reading either.
    if (itemColours && itemColor) {
        text.ReplaceToken("%ITEMCOLOR%", [&] { return *itemColor; }, kOwn);
        text.ReplaceToken("%BACKGROUND%", [&] { return *background; }, kOwn);
    }
    // The written return type is needed: without it the lambda would return a copy, and the caller
    // would get a reference to a destroyed temporary.
    ExpandCommonReportMacros(text, p, [&]() -> const std::array<int, 7>& { return context.Totals(); });
}

}  // namespace

std::string ExpandReportTemplate(const std::string& templ, const TFolderRec* folder, const TCustomTest* test,
                                 const TFolderStatistics& statistics, TReportTemplateContext& context,
                                 bool itemColours) {
    std::string out;
    // Room for half as much again, so 1000 bytes reserve 1500. This only saves reallocations, and
    // longer results still fit.
    out.reserve(templ.size() + templ.size() / 2);
    for (const TTemplateRun& run : context.Runs(templ)) {
        if (run.Text.find('%') == std::string::npos) {
            out += run.Text;  // no macro: the operator's text as written
            continue;
        }
        // Each run gets its own macro text because the place decides the escaping: the same value
        // may be escaped differently in two runs. A macro is recognised only when it lies whole
        // within one run.
        TMacroText text(run.Text, run.Place);
        ExpandRun(text, folder, test, statistics, context, itemColours);
        out += text.Str();
    }
    return out;
}

}  // namespace nv
