// The test and folder macros: one table row per macro, in the order they are replaced.
#include "core/text/test_macros.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>

#include "core/model/custom_test.h"
#include "core/base/datetime.h"
#include "core/model/folders_list.h"
#include "core/base/product_basics.h"
#include "core/settings/settings.h"
#include "core/model/test_classes.h"

namespace nv {

namespace {

std::string Num(int64_t v) { return std::to_string(v); }

// Joins the digits wherever they stand: "srv12-3" gives "123", and a text without digits gives an
// empty string.
std::string DigitsOf(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c >= '0' && c <= '9') out += c;
    return out;
}

// A status outside the table gives an empty name instead of an index past StatusNames.
std::string StatusName(int status) {
    return status >= 0 && status < kStatusCount ? StatusNames[static_cast<size_t>(status)] : "";
}

// A time of 0.0 counts as not set.
std::string DateTimeOrEmpty(TDateTime t) { return t == 0.0 ? std::string() : DateTimeToStr(t); }

// A field of the method's parameter record by name; nothing when the record has no such field.
std::optional<std::string> ParamText(const TCustomTest& t, const char* field) {
    // The cast is needed because Params() is called on a non-const test; the view is only read
    // here.
    const TRecordView view = const_cast<TCustomTest&>(t).Params();
    const int i = view.Desc().IndexOf(field);
    if (i < 0) return std::nullopt;
    return view.GetText(static_cast<size_t>(i));
}

// The record field that names the tested host, by method; none for the methods that have no host.
const char* HostField(int methodId) {
    // These names must equal the record's field names. With a wrong one ParamText returns nothing
    // and %HOSTADDR% stays in the text. Method 10 is missing here because HostAddress handles it
    // first.
    switch (methodId) {
        case 0: case 1: case 28:
            return "Host";
        case 9: case 11: case 12: case 13: case 14: case 15: case 23: case 24: case 25: case 26: case 27:
            return "Server";
        case 16: case 17: case 19: case 20:
            return "Computer";
        case 18:
            return "Agent";
        default:
            return nullptr;
    }
}

std::optional<std::string> HostAddress(const TCustomTest& t) {
    const int id = t.GetMethodId();
    // The method id alone decides the cast, so the id and the class must keep matching. The host
    // is cut out of the UNC path, as this method has no host field.
    if (id == 10) return UNCHostPart(static_cast<const TUNCTest&>(t).Rec.UNC);
    const char* field = HostField(id);
    if (!field) return std::nullopt;
    return ParamText(t, field);
}

// Points into the test itself and is null for other methods. The rows of kEventMacros use the
// pointer unchecked, so they may run only after a test for null.
const TNTLogEventInfo* EventInfo(const TCustomTest& t) {
    if (t.GetMethodId() != 19) return nullptr;
    return &static_cast<const TNTLogTest&>(t).RunTime;
}

// Null for other methods. The trace rows turn that into an empty string, so their macros disappear
// from the text, whereas the event macros stay.
const TTraceRouteInfo* RouteInfo(const TCustomTest& t) {
    if (t.GetMethodId() != 28) return nullptr;
    return &static_cast<const TTraceTest&>(t).RunTime;
}

// Mode 0 shows the interval as a time of day, with "nn" for the minutes: 0.5 gives "12:00:00". In
// the other modes weekly is asked before monthly, and with neither set the macro is kept.
std::optional<std::string> IntervalText(const TCustomTest& t) {
    if (t.ScheduleMode == 0) return FormatDateTime("hh:nn:ss", t.Interval);
    if (t.WeeklyMode) return std::string("Weekly");
    if (t.MonthlyMode) return std::string("Montly");
    return std::nullopt;
}

// Both times are needed, because the duration macros subtract one from the other.
bool PreviousStatusKnown(const TCustomTest& t) { return t.PrevStatusChangedTime != 0.0 && t.StatusChangedTime != 0.0; }

// The value of a macro; none keeps the macro in the text.
using TValueFn = std::optional<std::string> (*)(const TCustomTest&);

// Token is in upper case with both percent signs. Source falls back to Operator, so a row whose
// value comes from outside must say so itself, or the value is not marked for sealing.
struct TTestMacro {
    std::string_view Token;
    TValueFn Value;
    TMacroSource Source = TMacroSource::Operator;
};

constexpr TMacroSource kOutside = TMacroSource::Outside;

// Wraps an expression in a lambda without captures, which converts to the plain function pointer
// TValueFn. The cast to void covers rows that do not use t. An empty string from the expression
// still replaces the macro; only an empty optional keeps it.
#define NV_V(expr) [](const TCustomTest& t) -> std::optional<std::string> { (void)t; return expr; }

// clang-format off
const TTestMacro kTestMacros[] = {
    {"%DATETIME%", NV_V(DateTimeToStr(Now()))},
    {"%DATE%", NV_V(DateToStr(Date()))},
    {"%TIME%", NV_V(TimeToStr(Now()))},
    {"%HOSTNAME%", NV_V(t.Title)},
    {"%TESTNAME%", NV_V(t.Title)},
    {"%HOSTID%", NV_V(DigitsOf(t.Title))},
    {"%COMMENTID%", NV_V(DigitsOf(t.Comment))},
    {"%STATUS%", NV_V(StatusName(t.GetStatus()))},
    {"%STATUSID%", NV_V([&] { char b[16]; std::snprintf(b, sizeof b, "%2.2d", t.GetStatus()); return std::string(b); }())},
    {"%SIMPLESTATUS%", NV_V(std::string(t.IsGood() ? "UP" : (t.IsBad() || (t.IsUnknown() && t.UnknownIsBad)) ? "DOWN" : "UNKNOWN"))},
    {"%TESTMETHOD%", NV_V(t.GetShortMethodText())},
    {"%TASKCOMMENT%", NV_V(t.Comment)},
    {"%SCHEDULENAME%", NV_V(t.GetScheduleName())},
    {"%ALERTPROFILE%", NV_V(t.GetAlertProfileName())},
    {"%REPLY%", NV_V([&] { const auto s = Settings(); return SubstituteReplyChars(t.Reply, s->Misc.SubstituteFieldFrom, s->Misc.SubstituteFieldTo); }()), kOutside},
    {"%SERVICECOMP%", NV_V(t.GetMethodId() == 17 ? static_cast<const TServiceTest&>(t).Rec.Computer : std::string())},
    {"%SERVICENAME%", NV_V(t.GetMethodId() == 17 ? static_cast<const TServiceTest&>(t).Rec.Service : std::string())},
    {"%TRACEFULL%", NV_V(RouteInfo(t) ? RouteInfo(t)->RouteFull : std::string()), kOutside},
    {"%TRACEBRIEF%", NV_V(RouteInfo(t) ? RouteInfo(t)->RouteBrief : std::string()), kOutside},
    {"%HOSTADDR%", [](const TCustomTest& t) { return HostAddress(t); }},
    {"%LASTSTATUS%", NV_V(StatusName(t.LastStatus))},
    {"%LASTREPLY%", NV_V(t.LastReply), kOutside},
    {"%PRIVATELOG%", NV_V(t.UsePrivateLog ? t.PrivateLog : std::string())},
    {"%RELATEDURL%", NV_V(t.RelatedURL)},
    {"%FOLDER%", NV_V([&] { const TFolderRec* f = MacroEnvironment()->FindFolder(t.FolderId); return f ? f->Name : std::string(); }())},
    {"%FULLPATH%", NV_V(MacroEnvironment()->FolderPath(t.FolderId))},
    {"%RECURRENCES%", NV_V(Num(t.Recurrences))},
    {"%ITERATIONS%", NV_V(Num(t.Recurrences))},
    {"%MASTERTEST%", NV_V(t.GetFieldText(11))},
    {"%TOTALTESTS%", NV_V(Num(t.TestsCount))},
    {"%TOTALTIME%", NV_V(DateTimeToDurationText(t.TotalTime))},
    {"%FAILEDCNT%", NV_V(Num(t.FailedCount))},
    {"%PASSEDCNT%", NV_V(Num(t.PassedCount))},
    {"%UNKNOWNCNT%", NV_V(Num(t.UnknownCount))},
    {"%ALIVETIME%", NV_V(DateTimeToDurationText(t.AliveTime))},
    {"%DEADTIME%", NV_V(DateTimeToDurationText(t.DeadTime))},
    {"%UNKNOWNTIME%", NV_V(DateTimeToDurationText(t.UnknownTime))},
    {"%ALIVERATIO%", NV_V(t.GetFieldText(15))},
    {"%DEADRATIO%", NV_V(t.GetFieldText(16))},
    {"%UNKNOWNRATIO%", NV_V(t.GetFieldText(17))},
    {"%AVERAGEREPLY%", NV_V(Num(std::llround(t.AverageReply)))},
    {"%MINREPLY%", NV_V(Num(t.MinReply))},
    {"%MAXREPLY%", NV_V(Num(t.MaxReply))},
    {"%STATUSCHANGEDTIME%", NV_V(t.StatusChangedTime > 1.0 ? DateTimeToStr(t.StatusChangedTime) : std::string())},
    {"%STATUSCHANGESCNT%", NV_V(Num(t.StatusChanges))},
    {"%CREATEDTIME%", NV_V(t.GetFieldText(31))},
    {"%MODIFIEDTIME%", NV_V(t.GetFieldText(32))},
};

// Event-log macros: only for event-log tests; other tests keep them.
const TTestMacro kEventMacros[] = {
    {"%NTEVENTTIME%", NV_V(DateTimeToStr(EventInfo(t)->Time)), kOutside},
    {"%NTEVENTSOURCE%", NV_V(EventInfo(t)->Source), kOutside},
    {"%NTEVENTCOMP%", NV_V(EventInfo(t)->Computer), kOutside},
    {"%NTEVENTTYPE%", NV_V(EventInfo(t)->Type), kOutside},
    {"%NTEVENTID%", NV_V(Num(EventInfo(t)->Id)), kOutside},
    {"%NTEVENTTEXT%", NV_V(EventInfo(t)->Text), kOutside},
    {"%NTEVENTUSER%", NV_V(EventInfo(t)->User), kOutside},
};

// Replaced after the comment lines, so a comment line that holds "%TESTID%" still gets its number.
const TTestMacro kLateMacros[] = {
    {"%ALERTTHRESHOLD%", NV_V(AlertThresholdText(t))},
    {"%LASTTESTTIME%", NV_V(DateTimeOrEmpty(t.LastTestTime))},
    {"%INTERVAL%", [](const TCustomTest& t) { return IntervalText(t); }},
    {"%PREVIOUSSTATUSTIME%", NV_V(PreviousStatusKnown(t) ? DateTimeToStr(t.PrevStatusChangedTime) : std::string())},
    {"%PREVIOUSSTATUSDURATION%", NV_V(PreviousStatusKnown(t) ? DateTimeToDurationText(t.StatusChangedTime - t.PrevStatusChangedTime) : std::string())},
    {"%PREVIOUSSTATUSDURATION_SEC%", NV_V(PreviousStatusKnown(t) ? Num(std::llround((t.StatusChangedTime - t.PrevStatusChangedTime) * kSecsPerDay)) : std::string())},
    {"%AGENT%", NV_V(t.GetFieldText(37))},
    {"%TESTID%", NV_V(Num(t.TestId))},
};
// clang-format on
#undef NV_V

// Every occurrence of the token replaced; the value is computed at the first one; a value of none
// keeps the macro.
void ReplaceMacro(TMacroText& text, std::string_view token, const std::function<std::optional<std::string>()>& value,
                  TMacroSource source) {
    // The outer optional tells whether the value was computed, the inner one whether there is a
    // value. A result of none is remembered too, so the function runs at most once however often
    // the macro occurs.
    std::optional<std::optional<std::string>> cached;
    text.Scan(
        [token](std::string_view s, size_t from, size_t& length) {
            length = token.size();
            return FindTokenNoCase(s, token, from);
        },
        [&](std::string_view, TMacroText& out) {
            if (!cached) cached = value();
            // Returning false leaves this occurrence as written.
            if (!*cached) return false;
            out.AppendValue(**cached, source);
            return true;
        });
}

void ReplaceRows(TMacroText& text, const TCustomTest& test, const TTestMacro* rows, size_t count) {
    // Scratch storage kept between calls on a thread; the Fill below replaces what the last call
    // left.
    thread_local TMacroNames names;
    names.Fill(text);
    // Row order matters: a value can bring in macros of later rows, not of earlier ones. A title
    // holding "%STATUS%" is expanded further, while a %TASKCOMMENT% value holding "%TESTNAME%"
    // keeps it.
    for (size_t i = 0; i < count; ++i) {
        const TTestMacro& m = rows[i];
        // Names are looked up without the percent signs: "%DATE%" is asked for as "DATE". Macros
        // that do not occur cost no scan and no value.
        if (!names.Has(m.Token.substr(1, m.Token.size() - 2))) continue;
        ReplaceMacro(text, m.Token, [&] { return m.Value(test); }, m.Source);
        names.Fill(text);  // the value may bring macros of later rows
    }
}

// "%" + prefix + n + "%" for n = 1..99 from the comment's lines, while the text still holds the prefix.
void ReplaceCommentLines(TMacroText& text, std::string_view upperPrefix, const std::string& comment) {
    // The prefix has no number and no closing sign, so one test covers all the numbered macros.
    if (!text.OpenContains(upperPrefix)) return;
    for (int n = 1; n <= 99; ++n) {
        const std::string token = std::string(upperPrefix) + std::to_string(n) + "%";
        // A number past the last line gives an empty string, so the macro is removed and not kept.
        ReplaceMacro(text, token, [&] { return std::optional<std::string>(CommentLine(comment, n)); },
                     TMacroSource::Operator);
        // Ends the loop once no numbered macro is left. One with a number outside 1 to 99, such as
        // "%COMMENTLINE100%", stays in the text and lets the loop run to its end.
        if (!text.OpenContains(upperPrefix)) break;
    }
}

// Sealed runs are skipped: a percent sign there belongs to a value and starts no macro.
bool HasMacroSign(const TMacroText& text) {
    for (const auto& r : text.Runs())
        if (!r.Sealed && r.Text.find('%') != std::string::npos) return true;
    return false;
}

}  // namespace

// The two strings form pairs by position: from "ab" and to "xy" turn "cab" into "cxy". With
// lengths that differ, or nothing to replace, the reply comes back unchanged.
std::string SubstituteReplyChars(const std::string& reply, const std::string& from, const std::string& to) {
    if (from.empty() || from.size() != to.size()) return reply;
    std::string out = reply;
    // The pairs run one after the other over the whole text, so a later pair also sees characters
    // that an earlier one wrote.
    for (size_t i = 0; i < from.size(); ++i)
        for (char& c : out)
            if (c == from[i]) c = to[i];
    return out;
}

std::string CommentLine(const std::string& comment, int n) {
    if (n < 1) return {};
    size_t pos = 0;
    for (int line = 1; pos <= comment.size(); ++line) {
        const size_t end = comment.find_first_of("\r\n", pos);
        if (line == n) return comment.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        if (end == std::string::npos) break;
        // CR LF is stepped over as one line end; taken singly, it would add an empty line and
        // shift the numbers after it.
        pos = end + ((comment[end] == '\r' && end + 1 < comment.size() && comment[end + 1] == '\n') ? 2 : 1);
        if (pos >= comment.size()) break;  // a line end at the very end starts no further line
    }
    return {};
}

// The order is main rows, comment lines, event rows, late rows; each step may expand macros that
// the values before it brought in.
void ExpandTestMacros(const TCustomTest& test, TMacroText& text) {
    // Without an open percent sign there is nothing to replace, and the tables are not walked.
    if (!HasMacroSign(text)) return;
    ReplaceRows(text, test, kTestMacros, std::size(kTestMacros));
    ReplaceCommentLines(text, "%COMMENTLINE", test.Comment);
    // This test for null is what allows the event rows to use the pointer.
    if (EventInfo(test)) ReplaceRows(text, test, kEventMacros, std::size(kEventMacros));
    ReplaceRows(text, test, kLateMacros, std::size(kLateMacros));
}

std::string ExpandTestMacros(const TCustomTest& test, const std::string& text, TMacroQuoting quoting) {
    TMacroText t(text, quoting);
    ExpandTestMacros(test, t);
    return t.Str();
}

// The nv:: is needed: inside the class the bare name would find this member and not the free
// function.
std::string TCustomTest::ExpandTestMacros(const std::string& text) const { return nv::ExpandTestMacros(*this, text); }

void ExpandFolderMacros(TMacroText& text, const TFolderRec& folder) {
    if (!HasMacroSign(text)) return;
    // The comment goes in first, so a "%FOLDER%" or "%FULLPATH%" inside it is expanded by the
    // steps below.
    ReplaceMacro(text, "%FOLDERCOMMENT%", [&] { return std::optional<std::string>(folder.Comment); },
                 TMacroSource::Operator);
    ReplaceMacro(text, "%FOLDER%", [&] { return std::optional<std::string>(folder.Name); }, TMacroSource::Operator);
    // The path is looked up by the folder's id, and only when the macro occurs.
    ReplaceMacro(text, "%FULLPATH%",
                 [&] { return std::optional<std::string>(MacroEnvironment()->FolderPath(folder.Id)); },
                 TMacroSource::Operator);
    // Comes last, so a "%FOLDER%" inside a single comment line is not expanded by this function.
    ReplaceCommentLines(text, "%FCOMMENTLINE", folder.Comment);
}

std::string ExpandFolderMacros(const std::string& text, const TFolderRec& folder, TMacroQuoting quoting) {
    TMacroText t(text, quoting);
    ExpandFolderMacros(t, folder);
    return t.Str();
}

}  // namespace nv
