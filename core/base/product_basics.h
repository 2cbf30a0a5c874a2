#pragma once
// The small vocabulary every part of the monitor shares: status and test method names, log file
// extensions, and pure text helpers that know the system's own conventions (numbered comment lines,
// the DDMMYYYYHHNNSS stamp, the date macro of file names, reply units, URL and HTML coding, duration
// texts). Nothing here keeps state; every function may be called from any thread.
#include <array>
#include <cstdint>
#include <string>

#include "core/base/color.h"
#include "core/base/datetime.h"

namespace nv {

constexpr int kStatusCount = 13;
constexpr int kTestMethodCount = 38;
constexpr int kLogFormatCount = 4;

// Indexed by the test status byte.
extern const std::array<const char*, kStatusCount> StatusNames;
// Indexed by the test method id.
extern const std::array<const char*, kTestMethodCount> TestMethodNames;
// Indexed by the log format number: 0 HTML, 1 text, 2 DBF, 3 plug-in log.
extern const std::array<const char*, kLogFormatCount> LogFileExtensions;
// The file dialog's list of log kinds ("description|patterns|..."), in this order: HTML, text, DBF and
// plug-in logs, all log formats, all files. The log viewer's file field and tessaly's Load and Append
// share it.
extern const char* const LogFileFilter;
// The entry of LogFileFilter that stands for every log kind, counted from 1.
constexpr int kLogFileFilterAllLogs = 5;

// Status groups; 0, 9, 11 and 12 belong to none.
bool IsStatusGood(int status);
bool IsStatusBad(int status);
bool IsStatusUnknown(int status);
bool IsStatusChecking(int status);

// Numbered lines 1..99 of a multi-line text (lines end at a line feed).
std::string GetTextLine(const std::string& text, int n);
std::string SetTextLine(const std::string& text, const std::string& newLine, int n);

// "DDMMYYYYHHNNSS" and back; the reader takes the time only from texts longer than 13 characters and
// throws EConvertError on bad digits or an impossible date or time.
std::string DateTimeToStampText(TDateTime dt);
TDateTime StampTextToDateTime(const std::string& text);

// The first "%pattern%" of the text replaced by today's date formatted with that pattern; "ww" or "WW"
// in the pattern is the week of the year as two digits.
std::string ExpandDateMacro(const std::string& text);

// The number before the first blank of a reply such as "15 ms"; -1 when it is not a number.
int ParseLeadingInt(const std::string& text);
double ParseLeadingFloat(const std::string& text);
// 4 "Gb", 3 "Mb", 2 "Kb", -1 "ms", 0 none (the later in that order wins).
int UnitSuffixClass(const std::string& text);

std::string RemoveAll(const std::string& text, const std::string& part);
// "\\server" of "\\server\share\x".
std::string UNCHostPart(const std::string& path);
// The separator of a date or time format ("dd/mm/yyyy" -> '/'); 0 when there is none.
char FormatSeparatorChar(const std::string& format);

std::string URLEncode(const std::string& text);
std::string URLDecode(const std::string& text);

struct TURLParts {
    std::string Host;
    std::string User;
    std::string Password;
    std::string Path;
    int Port = 80;
};
TURLParts SplitURL(const std::string& url);

// "#RRGGBB".
std::string ColorToHTML(TColor color);

// The log's own escaping: "&lt" and "&gt" without semicolons, line ends as "<br>".
std::string TextToHTML(const std::string& text);
std::string HTMLToText(const std::string& text);

// Kind 2 and the unescaped fields of a test record line of the HTML log, kind 1 and the text of a
// system message line, kind 0 (text left as it was) for any other line.
int ExtractLogMarkerText(const std::string& line, std::string& text);

// "hh:nn:ss", preceded by "1 day " or "N days " for spans of a day or more.
std::string DateTimeToDurationText(TDateTime span);

// count random decimal digits.
std::string RandomDigitString(int count);

}  // namespace nv
