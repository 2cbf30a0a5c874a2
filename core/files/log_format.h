#pragma once
// The layout of the monitor's log files, shared by the one writer (engine/logging) and every reader (the
// log viewer, tessaly): the kinds of log, the markers of the HTML log, the fields of the text log, the
// header texts and the columns of the DBF log. A reader that takes its literals from here reads exactly
// what the writer wrote.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace nv {

// Kind of a log file: the value of [Norvan] LogFormat and what a file's extension selects.
enum TLogKind : uint8_t { LogFormatHTML = 0, LogFormatText = 1, LogFormatDBF = 2, LogFormatPlugin = 3 };

inline constexpr char kLogLineEnd[] = "\r\n";

// Record date-times: the short date and long time formats of the format settings, and, in the HTML
// header, the time first.
inline constexpr char kLogDateTimeFormat[] = "ddddd tt";
inline constexpr char kLogStartedFormat[] = "tt, ddddd";

// --- HTML log ---

// A field value of a test record stands between two of these; a system message's values between two of
// the other. Values are escaped (TextToHTML), so a value never holds a marker.
inline constexpr char kLogRecordMarker[] = "<!--YQIM-->";
inline constexpr char kLogSystemMarker[] = "<!--YQSM-->";
// "<!--YQFD-" DDMMYYYYHHNNSS "-->" before the date-time: the record time whatever the locale.
inline constexpr char kLogStampPrefix[] = "<!--YQFD-";
inline constexpr char kLogStampSuffix[] = "-->";
// Every record ends the file with this line; the next record is written over it.
inline constexpr char kLogTableEnd[] = "</table>";

inline constexpr char kMakerWebAddress[] = "https://www.tarnwell.com/";
inline constexpr char kProductPageAddress[] = "https://www.tarnwell.com/norvane/";

// Palette entries of the HTML log.
inline constexpr int kLogPalettePage = 0;
inline constexpr int kLogPaletteSystem = 10;
inline constexpr int kLogPaletteText = 11;
inline constexpr int kLogPaletteHeader = 12;
inline constexpr int kLogPaletteLink = 13;
inline constexpr int kLogPaletteVisitedLink = 14;
inline constexpr int kLogPaletteActiveLink = 15;
// The palette entry of a test record's row, by its status.
int LogStatusPaletteEntry(uint8_t status);

// Column captions of the common and private logs, and of the separate system log.
inline constexpr std::array<const char*, 5> kLogColumnCaptions{"Event time", "Test", "Status", "Reply",
                                                               "Test method"};
inline constexpr std::array<const char*, 2> kSystemLogColumnCaptions{"Event time", "Event description"};

// --- text log ---

// Fields are joined by one TAB; a record is one line.
inline constexpr char kTextLogSeparator = '\t';
// The second field: system messages and test records.
inline constexpr char kTextLogSystemTag[] = "Sys";
inline constexpr char kTextLogTestTag[] = "   ";
// Test names are padded on the right to this many characters.
inline constexpr int kTextLogNameWidth = 20;
// What a line break inside a value becomes, and a TAB.
inline constexpr char kTextLogLineBreak[] = "<cr> ";
inline constexpr char kTextLogTab[] = "   ";

// A value as the text log holds it: every CR LF, then every lone CR, then every lone LF becomes
// "<cr> ", then every TAB three blanks.
std::string EscapeLogText(const std::string& text);
// The same appended to out, for a record built in place.
void EscapeLogText(std::string& out, std::string_view text);

// --- DBF log ---

struct TDbfLogColumn {
    const char* Name;
    char Type;  // dBase type letter
    int Width;
};
// The fields of the DBF log, in file order.
inline constexpr std::array<TDbfLogColumn, 10> kDbfLogColumns{{
    {"date", 'D', 8},
    {"time", 'C', 6},
    {"SysMsg", 'L', 1},
    {"host", 'C', 60},
    {"status_cod", 'N', 6},
    {"status_str", 'C', 20},
    {"reply", 'C', 15},
    {"replytime", 'N', 11},
    {"diskspace", 'N', 20},
    {"testmethod", 'C', 40},
}};
// The "time" field: HHNNSS.
inline constexpr char kDbfLogTimeFormat[] = "hhnnss";

}  // namespace nv
