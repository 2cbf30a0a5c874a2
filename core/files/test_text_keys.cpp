// The key tables of the 38 test methods in the text export and import files. Rows are data only:
// the export writes them in order, the import looks keys up in them; neither knows a method.
#include "core/files/test_text_keys.h"

#include <array>

#include "core/base/exceptions.h"
#include "core/model/test_methods.h"

namespace nv {

namespace {

using F = TTextFormat;
using E = TImportEffect;
// An open lower end for In: In("AlertMode", kMin, 3) holds for 3 and for anything below it,
// negative values included, so a stored value under the first word still counts as the low modes.
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// "set" for a flag or a number: anything but 0.
constexpr TKeyCond Set(const char* field) { return TKeyCond{field, 0, 0, true}; }
// A range whose two ends are the same number. It is stricter than Set: for a stored 2,
// Is("CheckResult", 1) fails while Set("CheckResult") would hold, so swapping one for the other
// changes what happens to flags stored as something other than 0 or 1.
constexpr TKeyCond Is(const char* field, int64_t v) { return TKeyCond{field, v, v, false}; }
// Both ends belong to the range: In("AlertMode", 4, 5) holds for 4 and 5 and fails for 3 and 6.
// With lo above hi it can never hold.
constexpr TKeyCond In(const char* field, int64_t lo, int64_t hi) { return TKeyCond{field, lo, hi, false}; }

// Index = stored value. The later rows of a value are other spellings the import also takes.
constexpr TWord kConditionWords[] = {
    {0, "LessThan"},     {1, "MoreThan"},     {2, "EqualTo"},       {3, "DifferentFrom"}, {4, "Contain"},
    {5, "NotContain"},   {6, "IncreaseBy"},   {7, "DecreaseBy"},    {8, "ChangeBy"},      {9, "IncreaseBy%"},
    {10, "DecreaseBy%"}, {11, "ChangeBy%"},   {12, "Increase/Sec"}, {13, "Decrease/Sec"}, {14, "Change/Sec"},
};
// Handed out through LogModeWords(). The numbers are stored values, so a new word needs a new
// number; renumbering would change the meaning of records that already hold one.
constexpr TWord kLogModeWords[] = {{0, "Default"}, {1, "Brief"}, {2, "Full"}, {3, "Reply"}};
// Shared by the four list checks of kNtLog and by the callers of ListCheckWords(), so a changed
// spelling affects all of them at once.
constexpr TWord kListCheckWords[] = {{0, "Any"}, {1, "AnyFromList"}, {2, "AnyExceptList"}, {3, "AllFromList"}};

// The export writes the words of the condition table; hand-written files have always used
// "Contains" and "DoesntContain", so both are read.
constexpr TWord kSnmpConditionWords[] = {
    {0, "LessThan"},     {1, "MoreThan"},     {2, "EqualTo"},       {3, "DifferentFrom"}, {4, "Contain"},
    {5, "NotContain"},   {6, "IncreaseBy"},   {7, "DecreaseBy"},    {8, "ChangeBy"},      {9, "IncreaseBy%"},
    {10, "DecreaseBy%"}, {11, "ChangeBy%"},   {12, "Increase/Sec"}, {13, "Decrease/Sec"}, {14, "Change/Sec"},
    {4, "Contains"},     {5, "DoesntContain"},
};
// The same numbers as kConditionWords, but ending at 5: WordOf gives null here for a stored 6. The
// second spellings must stay behind the first ones, because WordOf takes the first row with the
// value: 4 is written as "Contain", while both "Contain" and "Contains" are read as 4.
constexpr TWord kOdbcConditionWords[] = {
    {0, "LessThan"}, {1, "MoreThan"}, {2, "EqualTo"},  {3, "DifferentFrom"},
    {4, "Contain"},  {5, "NotContain"}, {4, "Contains"}, {5, "DoesntContain"},
};
// The first four conditions under their usual numbers. "Contain" is not a word here, so
// ValueOfWord returns false for it.
constexpr TWord kProgConditionWords[] = {{0, "LessThan"}, {1, "MoreThan"}, {2, "EqualTo"}, {3, "DifferentFrom"}};
// Values 4 and 5 are left out, so a row's position is not its value: "IncreaseBy" stands fifth but
// means 6. Look words up by Value and never by index.
constexpr TWord kPerfConditionWords[] = {
    {0, "LessThan"},     {1, "MoreThan"},     {2, "EqualTo"},     {3, "DifferentFrom"},
    {6, "IncreaseBy"},   {7, "DecreaseBy"},   {8, "ChangeBy"},    {9, "IncreaseBy%"},
    {10, "DecreaseBy%"}, {11, "ChangeBy%"},   {12, "Increase/Sec"}, {13, "Decrease/Sec"}, {14, "Change/Sec"},
};

// The values have gaps: 0 and 3 have no word, and WordOf returns null for them.
constexpr TWord kPingDisplayWords[] = {{1, "time"}, {2, "lost"}, {4, "received"}};
// The same three values as kHttpMatchWords in other spellings. Merging the two tables would make
// one of the methods reject the words its files use, since "notcontain" and "mustnotcontain" do
// not match each other.
constexpr TWord kContainsWords[] = {{0, "contain"}, {1, "notcontain"}, {2, "expression"}};
// The values coincide with the show commands of the Windows ShowWindow call, which is why the last
// row jumps from 4 to 7. Keep the gap; closing it would turn "minnoactive" into another mode.
constexpr TWord kWindowModeWords[] = {{0, "hide"},     {1, "shownormal"}, {2, "minimized"},
                                      {3, "maximized"}, {4, "noactive"},   {7, "minnoactive"}};
constexpr TWord kIbProtocolWords[] = {{0, "TCP"}, {1, "SPX"}, {2, "NetBEUI"}};
constexpr TWord kUncTestWords[] = {{0, "availability"}, {1, "freespaceforcaller"}, {2, "totalfreespace"}};
// Used with the Bits format on TypeSet, where one field can stand for several event types
// together. Two of the words contain a blank, and SameWord compares blanks like any other
// character, so "Successaudit" does not match.
constexpr TWord kEventTypeWords[] = {
    {0, "Error"}, {1, "Warning"}, {2, "Information"}, {3, "Success audit"}, {4, "Failure audit"}};
// LastEvent is 0 here but 1 in kTextLogAlertWords, which has the same two words the other way
// round. The tables cannot be shared.
constexpr TWord kReportModeWords[] = {{0, "LastEvent"}, {1, "AllEvents"}};
constexpr TWord kCpuOsWords[] = {{0, "AutoDetect"}, {1, "NT"}, {2, "Netware"}};
// The conditions in kCompareFiles depend on the order of these values: 0 and 1 compare two files,
// 2 and 3 look for one file in another, 4 and 5 look for a string. A new mode inserted in the
// middle would move the rows of that table to the wrong modes.
constexpr TWord kCompareModeWords[] = {{0, "FilesDifferent"}, {1, "FilesIdentical"}, {2, "ContainsFile"},
                                       {3, "DoesntContainFile"}, {4, "ContainsString"}, {5, "DoesntContainString"}};
// These words go with the flag UseUDP, so a yes/no field appears in the file as a protocol name: 0
// is "TCP" and 1 is "UDP".
constexpr TWord kDnsProtocolWords[] = {{0, "TCP"}, {1, "UDP"}};
constexpr TWord kTraceDisplayWords[] = {{0, "TotalTime"},  {1, "AverageTime"}, {2, "MaxTime"},  {3, "Hops"},
                                        {4, "NonResponding"}, {5, "RouteBrief"}, {6, "RouteFull"}};
// The numbers decide how kTrace treats the check value: modes 1 to 4 take a number, 5 and 6 take a
// text, and 0 has no CheckValue row at all.
constexpr TWord kTraceCheckWords[] = {{0, "RouteChanged"}, {1, "HopsDifferent"}, {2, "HopsMoreThan"},
                                      {3, "HopsLessThan"}, {4, "MaxReply"},      {5, "TrafficThru"},
                                      {6, "TrafficBypass"}};
constexpr TWord kCountModeWords[] = {{0, "AllFiles"},   {1, "OlderThan"},   {2, "NewerThan"},
                                     {3, "BiggerThan"}, {4, "SmallerThan"}, {5, "SubFolders"}};
constexpr TWord kPerfDisplayWords[] = {{0, "AsIs"},      {1, "SecToTime"}, {2, "MSecToTime"},
                                       {3, "BytesToKb"}, {4, "BytesToMb"}, {5, "BytesToGb"}};
constexpr TWord kUdpAlertWords[] = {{0, "NoReply"},    {1, "AnyReply"}, {2, "ReplyContainsData"},
                                    {3, "ReplyDoesntContainData"}, {4, "ReplyEqual"}, {5, "ReplyNotEqual"}};
constexpr TWord kNtpDisplayWords[] = {{0, "ReplyTime"}, {1, "RemoteTime"}, {2, "DifferenceInTime"}};
constexpr TWord kHttpRequestWords[] = {{0, "HEADER"}, {1, "GET"}, {2, "POST"}};
// Value 1 is the one the Username and Password rows of kHttp test for. A further method with
// credentials needs those conditions widened too.
constexpr TWord kHttpAuthWords[] = {{0, "None"}, {1, "Basic"}};
constexpr TWord kHttpMatchWords[] = {{0, "mustcontain"}, {1, "mustnotcontain"}, {2, "expression"}};
constexpr TWord kLookModeWords[] = {{0, "String"}, {1, "Expression"}};
// The reverse numbering of kReportModeWords: here 0 is AllEvents and 1 is LastEvent.
constexpr TWord kTextLogAlertWords[] = {{0, "AllEvents"}, {1, "LastEvent"}};
constexpr TWord kReplyModeWords[] = {{0, "Line"}, {1, "Offset"}, {2, "Size"}};
constexpr TWord kReplyFilterWords[] = {
    {0, "WholeLine"}, {1, "StartWord"}, {2, "EndWord"}, {3, "Words"}, {4, "Chars"}};

// clang-format off
const TTextKey kPing[] = {
    {.Key = "Host", .Field = "Host"},
    {.Key = "Timeout", .Field = "Timeout", .Format = F::Int},
    {.Key = "Retries", .Field = "Retries", .Format = F::Int16},
    {.Key = "MaxLostRatio", .Field = "MaxLostRatio", .Format = F::Int, .Range = {true, 1, 100, 100, nullptr}},
    {.Key = "DisplayMode", .Field = "DisplayMode", .Format = F::Words, .Words = kPingDisplayWords},
    {.Key = "PacketSize", .Field = "PacketSize", .Format = F::Int16, .When = Set("PacketSize")},
};

// The padded Head texts line up the equals signs in the file. The padding does no harm on reading,
// because ImportLineKey trims the blanks before the "=" and "Port    = 80" still gives the key
// "port".
const TTextKey kTcp[] = {
    {.Key = "Host", .Field = "Host", .Head = "Host    = "},
    {.Key = "Port", .Field = "Port", .Format = F::Int16, .Head = "Port    = "},
    {.Key = "Timeout", .Field = "Timeout", .Format = F::Int, .Head = "Timeout = ", .When = Set("Timeout")},
};

// The key CheckContents stands for two fields: its word goes with ContentsMode, and Aux names the
// separate flag CheckContents. The flag is needed because mode 0 is a real choice, "contain", and
// so cannot also mean "no check". The expression and its two options hang on the same flag.
// Timeout and CRC are likewise tied to flags of their own rather than to their numbers.
const TTextKey kUrl[] = {
    {.Key = "URL", .Field = "URL"},
    {.Key = "is302ok", .Field = "is302ok", .Format = F::YesNo},
    {.Key = "IgnoreUnknCA", .Field = "IgnoreUnknCA", .Format = F::YesNo},
    {.Key = "Timeout", .Field = "Timeout", .Format = F::Int, .When = Set("UseTimeout"),
     .Effect = E::OnWhenRead, .Aux = "UseTimeout"},
    {.Key = "CRC", .Field = "CRC", .Format = F::Int64, .When = Set("CheckCRC"), .Effect = E::OnAlways, .Aux = "CheckCRC"},
    {.Key = "UseFrames", .Field = "UseFrames", .Format = F::YesNo},
    {.Key = "UseImages", .Field = "UseImages", .Format = F::YesNo},
    {.Key = "CheckContents", .Field = "ContentsMode", .Format = F::Words, .Words = kContainsWords,
     .Head = "CheckContents = ", .When = Set("CheckContents"), .Effect = E::AssignRead, .Aux = "CheckContents"},
    {.Key = "Expression", .Field = "Expression", .Head = "Expression    = ", .When = Set("CheckContents")},
    {.Key = "CaseSensitive", .Field = "CaseSensitive", .Format = F::YesNo, .Head = "CaseSensitive = ",
     .When = Set("CheckContents")},
    {.Key = "WholeWordsOnly", .Field = "WholeWordsOnly", .Format = F::YesNo, .When = Set("CheckContents")},
};

// MinFreeSpace has the KbSize format, while MaxSize in kFolderSize has ByteSize. The two sizes are
// not in the same format, so a row cannot be copied from one table to the other unchanged.
const TTextKey kDriveSpace[] = {
    {.Key = "Drive", .Field = "Drive"},
    {.Key = "MinFreeSpace", .Field = "MinFreeSpace", .Format = F::KbSize},
};

// The two flags differ in format: SubFolders is YesNo and UseMacros is YesWhen1, as in
// kFileExists. kCountFiles has the same two keys with YesNo for both, so check the format before
// copying a row.
const TTextKey kFolderSize[] = {
    {.Key = "File", .Field = "File"},
    {.Key = "MaxSize", .Field = "MaxSize", .Format = F::ByteSize},
    {.Key = "SubFolders", .Field = "SubFolders", .Format = F::YesNo},
    {.Key = "UseMacros", .Field = "UseMacros", .Format = F::YesWhen1},
};

// Each age limit depends on its own flag, so a test may have a lower limit, an upper one, both or
// neither. The condition looks at the flag and not at the number, so an age left in the record
// while its flag is 0 does not count.
const TTextKey kFileExists[] = {
    {.Key = "File", .Field = "File"},
    {.Key = "OkIfExists", .Field = "OkIfExists", .Format = F::YesNo},
    {.Key = "UseMacros", .Field = "UseMacros", .Format = F::YesWhen1},
    {.Key = "MinAge", .Field = "MinAge", .Format = F::Int, .When = Set("UseMinAge"), .Effect = E::AssignPositive,
     .Aux = "UseMinAge"},
    {.Key = "MaxAge", .Field = "MaxAge", .Format = F::Int, .When = Set("UseMaxAge"), .Effect = E::AssignPositive,
     .Aux = "UseMaxAge"},
};

// ErrorLevel is handled as an unsigned 32-bit number, unlike the Int rows around it. KillAfter
// goes with the flag UseKillAfter, named both in When and in Aux; the two must stay the same
// field, or writing and reading would disagree about the limit.
const TTextKey kExternalProg[] = {
    {.Key = "CommandLine", .Field = "CommandLine"},
    {.Key = "Condition", .Field = "Condition", .Format = F::Words, .Words = kProgConditionWords},
    {.Key = "ErrorLevel", .Field = "ErrorLevel", .Format = F::UInt32},
    {.Key = "KillAfter", .Field = "KillAfter", .Format = F::Int, .When = Set("UseKillAfter"),
     .Effect = E::OnWhenRead, .Aux = "UseKillAfter"},
    {.Key = "WindowMode", .Field = "WindowMode", .Format = F::Words, .Words = kWindowModeWords},
};
// 1 is "shownormal" in kWindowModeWords. The zero of an empty record would be "hide", which is a
// quite different way to start a program.
const TFieldValue kExternalProgInit[] = {{"WindowMode", 1}};

// The checksum has no key of its own: the File row names the CRC field in Aux, so the checksum is
// tied to the file name and does not appear as a line to be looked up.
const TTextKey kFileCrc[] = {
    {.Key = "File", .Field = "File", .Effect = E::FileCrc, .Aux = "CRC"},
};

const TTextKey kOracle[] = {
    {.Key = "Server", .Field = "Server"},
    {.Key = "User", .Field = "User"},
    {.Key = "Password", .Field = "Password"},
};
// Differs from kMsSql by the Protocol row, whose word must come from kIbProtocolWords.
const TTextKey kInterbase[] = {
    {.Key = "Server", .Field = "Server"},
    {.Key = "Database", .Field = "Database"},
    {.Key = "User", .Field = "User"},
    {.Key = "Password", .Field = "Password"},
    {.Key = "Protocol", .Field = "Protocol", .Format = F::Words, .Words = kIbProtocolWords},
};
// Serves two methods, ids 12 and 15 in kMethodKeys. A key added here appears in both, so both
// records need a field of that name, or KeyFieldIndex throws for the one without it.
const TTextKey kMsSql[] = {
    {.Key = "Server", .Field = "Server"},
    {.Key = "Database", .Field = "Database"},
    {.Key = "User", .Field = "User"},
    {.Key = "Password", .Field = "Password"},
};
// Serves two methods as well, ids 13 and 14, under the same rule: each field named here must exist
// in both records.
const TTextKey kMySql[] = {
    {.Key = "Server", .Field = "Server"},
    {.Key = "Port", .Field = "Port", .Format = F::UInt32},
    {.Key = "Database", .Field = "Database"},
    {.Key = "User", .Field = "User"},
    {.Key = "Password", .Field = "Password"},
};

// MinFreeSpace covers two fields, the number and the InPercent flag in Aux, since the same number
// means something else as a share than as an amount. The account rows depend on UseUser; the user
// name carries the flag, and the password row merely tests it.
const TTextKey kUnc[] = {
    {.Key = "UNC", .Field = "UNC"},
    {.Key = "test", .Field = "TestMode", .Format = F::Words, .Words = kUncTestWords, .WordName = "Test"},
    {.Key = "MinFreeSpace", .Field = "MinFreeSpace", .Format = F::KbOrPercent, .Aux = "InPercent"},
    {.Key = "username", .Field = "Username", .When = Set("UseUser"), .Effect = E::OnWhenNotEmpty, .Aux = "UseUser"},
    {.Key = "password", .Field = "Password", .When = Set("UseUser")},
};

// The count limits test their flags rather than the numbers, so a MaxCount of 0 with UseMaxCount
// set is a real limit and is kept. Compare PacketSize in kPing, which tests itself and therefore
// treats 0 as no value.
const TTextKey kProcess[] = {
    {.Key = "Computer", .Field = "Computer"},
    {.Key = "Process", .Field = "Process"},
    {.Key = "username", .Field = "Username", .When = Set("UseUser"), .Effect = E::OnWhenNotEmpty, .Aux = "UseUser"},
    {.Key = "password", .Field = "Password", .When = Set("UseUser")},
    {.Key = "MinCount", .Field = "MinCount", .Format = F::Int16, .When = Set("UseMinCount"), .Effect = E::OnWhenRead,
     .Aux = "UseMinCount"},
    {.Key = "MaxCount", .Field = "MaxCount", .Format = F::Int16, .When = Set("UseMaxCount"), .Effect = E::OnWhenRead,
     .Aux = "UseMaxCount"},
};

const TTextKey kService[] = {
    {.Key = "Computer", .Field = "Computer"},
    {.Key = "Service", .Field = "Service"},
    {.Key = "username", .Field = "Username", .When = Set("UseUser"), .Effect = E::OnWhenNotEmpty, .Aux = "UseUser"},
    {.Key = "password", .Field = "Password", .When = Set("UseUser")},
};

// Value has no Format and so is handled like the other plain text rows, although the conditions
// include numeric ones. Condition uses the table with the additional spellings, so "DoesntContain"
// is read as 5.
const TTextKey kSnmp[] = {
    {.Key = "Agent", .Field = "Agent"},
    {.Key = "Community", .Field = "Community"},
    {.Key = "Timeout", .Field = "Timeout", .Format = F::Int},
    {.Key = "Retries", .Field = "Retries", .Format = F::Int},
    {.Key = "OID", .Field = "OID"},
    {.Key = "Condition", .Field = "Condition", .Format = F::Words, .Words = kSnmpConditionWords},
    {.Key = "Value", .Field = "Value"},
};

// The list checks read every word the export writes (the component and id checks have no "all
// from list" in the dialog, the type check only "any" and "any from list").
const TTextKey kNtLog[] = {
    {.Key = "Computer", .Field = "Computer"},
    {.Key = "Log", .Field = "Log"},
    {.Key = "Source", .Field = "Source"},
    {.Key = "Username", .Field = "Username", .When = Set("UseUser"), .Effect = E::OnWhenNotEmpty, .Aux = "UseUser"},
    {.Key = "Password", .Field = "Password", .When = Set("UseUser")},
    {.Key = "CheckComp", .Field = "CheckComp", .Format = F::Words, .Words = kListCheckWords},
    {.Key = "CheckType", .Field = "CheckType", .Format = F::Words, .Words = kListCheckWords},
    {.Key = "CheckID", .Field = "CheckID", .Format = F::Words, .Words = kListCheckWords},
    {.Key = "CheckDescr", .Field = "CheckDescr", .Format = F::Words, .Words = kListCheckWords},
    {.Key = "CompList", .Field = "CompList", .Format = F::ListText},
    {.Key = "TypeList", .Field = "TypeSet", .Format = F::Bits, .Words = kEventTypeWords},
    {.Key = "IDList", .Field = "IDList", .Format = F::ListText},
    {.Key = "DescrList", .Field = "DescrList", .Format = F::ListText},
    {.Key = "ReportMode", .Field = "ReportMode", .Format = F::Words, .Words = kReportModeWords},
};

// OS 0 is "AutoDetect", so a zeroed record already holds a valid word. The account rows follow
// UseUser in the same way as in kUnc.
const TTextKey kCpu[] = {
    {.Key = "Computer", .Field = "Computer"},
    {.Key = "OS", .Field = "OS", .Format = F::Words, .Words = kCpuOsWords},
    {.Key = "MaxCPUUsage", .Field = "MaxCPUUsage", .Format = F::Int},
    {.Key = "Username", .Field = "Username", .When = Set("UseUser"), .Effect = E::OnWhenNotEmpty, .Aux = "UseUser"},
    {.Key = "Password", .Field = "Password", .When = Set("UseUser")},
};

// The field File2 has two keys. For AlertMode 0 to 3 it is a file name under "File2", for 4 and 5
// it is the text to find under "String". With mode 2, for example, the File2 row applies, the
// three Check rows do not because they end at 1, and String does not because it starts at 4. The
// ranges of the File2 and String rows must not overlap, or one field would be written under both
// keys.
const TTextKey kCompareFiles[] = {
    {.Key = "AlertMode", .Field = "AlertMode", .Format = F::Words, .Words = kCompareModeWords},
    {.Key = "MissingCheck", .Field = "MissingCheck", .Format = F::YesNo},
    {.Key = "UseMacros1", .Field = "UseMacros1", .Format = F::YesNo},
    {.Key = "UseMacros2", .Field = "UseMacros2", .Format = F::YesNo},
    {.Key = "File1", .Field = "File1"},
    {.Key = "File2", .Field = "File2", .When = In("AlertMode", kMin, 3)},
    {.Key = "CheckTime", .Field = "CheckTime", .Format = F::YesNo, .When = In("AlertMode", kMin, 1)},
    {.Key = "CheckSize", .Field = "CheckSize", .Format = F::YesNo, .When = In("AlertMode", kMin, 1)},
    {.Key = "CheckContent", .Field = "CheckContent", .Format = F::YesNo, .When = In("AlertMode", kMin, 1)},
    {.Key = "String", .Field = "File2", .When = In("AlertMode", 4, 5)},
    {.Key = "WholeWords", .Field = "WholeWords", .Format = F::YesNo, .When = In("AlertMode", 4, 5)},
    {.Key = "CaseSensitive", .Field = "CaseSensitive", .Format = F::YesNo, .Head = "CaseSensitive = ",
     .When = In("AlertMode", 4, 5)},
};

// The key CheckField does not hold the flag of that name: its word goes with the field Condition,
// and the flag CheckField is named in Aux. The field rows carry conditions on both ExecuteQuery
// and CheckField, so a CheckField left at 1 has no effect while ExecuteQuery is 0. These tests use
// Is, so a flag must be exactly 1.
const TTextKey kOdbc[] = {
    {.Key = "Datasource", .Field = "Datasource"},
    {.Key = "Login", .Field = "Login"},
    {.Key = "Password", .Field = "Password"},
    {.Key = "Timeout", .Field = "Timeout", .Format = F::Int},
    {.Key = "SQLQuery", .Field = "SQLQuery", .When = Is("ExecuteQuery", 1), .Effect = E::OnWhenNotEmpty,
     .Aux = "ExecuteQuery"},
    {.Key = "CheckField", .Field = "Condition", .Format = F::Words, .Words = kOdbcConditionWords,
     .When = Is("ExecuteQuery", 1), .When2 = Is("CheckField", 1), .Effect = E::OnWhenRead, .Aux = "CheckField",
     .WordName = "Condition"},
    {.Key = "FieldRow", .Field = "FieldRow", .Format = F::Int, .When = Is("ExecuteQuery", 1),
     .When2 = Is("CheckField", 1)},
    {.Key = "FieldCol", .Field = "FieldCol", .Format = F::Int, .When = Is("ExecuteQuery", 1),
     .When2 = Is("CheckField", 1)},
    {.Key = "Value", .Field = "Value", .When = Is("ExecuteQuery", 1), .When2 = Is("CheckField", 1)},
    {.Key = "EmptyStatus", .Field = "EmptyStatus", .Format = F::Int16, .When = Is("ExecuteQuery", 1),
     .When2 = Is("CheckField", 1), .Range = {true, 0, 2, 0, "Emptystatus"}},
};

const TTextKey kSmtp[] = {
    {.Key = "Server", .Field = "Server"},
    {.Key = "Port", .Field = "Port", .Format = F::Int},
    {.Key = "Timeout", .Field = "Timeout", .Format = F::Int},
    {.Key = "VRFY", .Field = "VRFY", .Format = F::YesNo},
    {.Key = "Username", .Field = "Username"},
};

// Both mail limits have separate flags, so the numbers alone do not tell whether a limit is in
// use. SizeLimit has the MailSize format and not the Int of MsgsLimit.
const TTextKey kPop3[] = {
    {.Key = "Server", .Field = "Server"},
    {.Key = "Port", .Field = "Port", .Format = F::Int},
    {.Key = "Timeout", .Field = "Timeout", .Format = F::Int},
    {.Key = "Username", .Field = "Username"},
    {.Key = "Password", .Field = "Password"},
    {.Key = "MsgsLimit", .Field = "MsgsLimit", .Format = F::Int, .When = Set("UseMsgsLimit"), .Effect = E::OnAlways,
     .Aux = "UseMsgsLimit"},
    {.Key = "SizeLimit", .Field = "SizeLimit", .Format = F::MailSize, .When = Set("UseSizeLimit"),
     .Effect = E::OnAlways, .Aux = "UseSizeLimit"},
};

// The mailbox rows form a tree: CheckMailBox governs all of them, and each limit also has its own
// flag in When2. If CheckMailBox is 0, a UseMsgsLimit left at 1 does not bring the limit back.
const TTextKey kImap[] = {
    {.Key = "Server", .Field = "Server"},
    {.Key = "Port", .Field = "Port", .Format = F::Int},
    {.Key = "Timeout", .Field = "Timeout", .Format = F::Int},
    {.Key = "Username", .Field = "Username"},
    {.Key = "Password", .Field = "Password"},
    {.Key = "MailBox", .Field = "MailBox", .When = Set("CheckMailBox"), .Effect = E::OnWhenNotEmpty,
     .Aux = "CheckMailBox"},
    {.Key = "RecentOnly", .Field = "RecentOnly", .Format = F::YesNo, .When = Set("CheckMailBox")},
    {.Key = "MsgsLimit", .Field = "MsgsLimit", .Format = F::Int, .When = Set("CheckMailBox"),
     .When2 = Set("UseMsgsLimit"), .Effect = E::OnAlways, .Aux = "UseMsgsLimit"},
    {.Key = "SizeLimit", .Field = "SizeLimit", .Format = F::MailSize, .When = Set("CheckMailBox"),
     .When2 = Set("UseSizeLimit"), .Effect = E::OnAlways, .Aux = "UseSizeLimit"},
};

// The key Protocol stands for the flag UseUDP by way of kDnsProtocolWords, and its Unmatched value
// 1 is "UDP" in that table. CheckResult names the flag, but the text on its line belongs to
// ExpectedResult.
const TTextKey kDns[] = {
    {.Key = "Server", .Field = "Server"},
    {.Key = "Port", .Field = "Port", .Format = F::Int},
    {.Key = "Timeout", .Field = "Timeout", .Format = F::Int},
    {.Key = "Protocol", .Field = "UseUDP", .Format = F::Words, .Words = kDnsProtocolWords, .Unmatched = 1},
    {.Key = "Hostname", .Field = "Hostname"},
    {.Key = "CheckResult", .Field = "ExpectedResult", .When = Is("CheckResult", 1), .Effect = E::OnWhenNotEmpty,
     .Aux = "CheckResult"},
};
// The query the test dialog fixes: an A record with recursion desired.
const TFieldValue kDnsQuery[] = {{"Reserved1", 0}, {"QueryFlags", 1}, {"QueryType", 1}};

const TTextKey kLdap[] = {
    {.Key = "Server", .Field = "Server"},
    {.Key = "Port", .Field = "Port", .Format = F::Int},
    {.Key = "Timeout", .Field = "Timeout", .Format = F::Int},
    {.Key = "Password", .Field = "Password"},
    {.Key = "search", .Field = "Search", .Format = F::YesNo},
    {.Key = "baseobject", .Field = "BaseObject"},
    {.Key = "searchfilter", .Field = "SearchFilter"},
    {.Key = "resultslimit", .Field = "ResultsLimit", .Format = F::Int},
};

// The check value is a number or a text by the check mode, so the mode must come first.
const TTextKey kTrace[] = {
    {.Key = "host", .Field = "Host"},
    {.Key = "timeout", .Field = "Timeout", .Format = F::Int},
    {.Key = "retries", .Field = "Retries", .Format = F::Int},
    {.Key = "packetsize", .Field = "PacketSize", .Format = F::Int},
    {.Key = "DisplayMode", .Field = "DisplayMode", .Format = F::Words, .Words = kTraceDisplayWords},
    {.Key = "CheckMode", .Field = "CheckMode", .Format = F::Words, .Words = kTraceCheckWords},
    {.Key = "CheckValue", .Field = "CheckValue", .Format = F::Int, .When = In("CheckMode", 1, 4), .ImportWhen = true},
    {.Key = "CheckValue", .Field = "CheckValueText", .When = In("CheckMode", 5, 6), .ImportWhen = true},
};

// CountValue is one 64-bit field whatever the CountMode, so it has room for file sizes beyond the
// 32-bit range as well as for small numbers. It has no condition, so it does not depend on the
// mode.
const TTextKey kCountFiles[] = {
    {.Key = "Folder", .Field = "Folder"},
    {.Key = "Mask", .Field = "Mask"},
    {.Key = "SubFolders", .Field = "SubFolders", .Format = F::YesNo},
    {.Key = "UseMacros", .Field = "UseMacros", .Format = F::YesNo},
    {.Key = "CountMode", .Field = "CountMode", .Format = F::Words, .Words = kCountModeWords},
    {.Key = "CountValue", .Field = "CountValue", .Format = F::Int64},
    {.Key = "FilesLimit", .Field = "FilesLimit", .Format = F::Int},
};

const TTextKey kRas[] = {
    {.Key = "Connection", .Field = "Connection"},
    {.Key = "Username", .Field = "Username"},
    {.Key = "Password", .Field = "Password"},
    {.Key = "SavePassword", .Field = "SavePassword", .Format = F::YesNo},
    {.Key = "Retries", .Field = "Retries", .Format = F::Int},
    {.Key = "Delay", .Field = "Delay", .Format = F::Int},
};

// Condition uses the table without "Contain" and "NotContain", since the value here is a number in
// the Float2 format and not a text.
const TTextKey kPerf[] = {
    {.Key = "PerfCounter", .Field = "PerfCounter"},
    {.Key = "Condition", .Field = "Condition", .Format = F::Words, .Words = kPerfConditionWords},
    {.Key = "Value", .Field = "Value", .Format = F::Float2},
    {.Key = "DisplayMode", .Field = "DisplayMode", .Format = F::Words, .Words = kPerfDisplayWords},
    {.Key = "Username", .Field = "Username", .When = Set("UseUser"), .Effect = E::OnWhenNotEmpty, .Aux = "UseUser"},
    {.Key = "Password", .Field = "Password", .When = Set("UseUser")},
};

// Two keys share the flag ExternalFile. The key ExternalFile carries a file name for the field
// ScriptFile and applies when the flag is not 0; Script carries the text itself and applies when
// it is 0. The two conditions are exact opposites, so for any stored value one row applies and the
// other does not. Keep them opposite, or a test would have both sources or none.
const TTextKey kScript[] = {
    {.Key = "ExternalFile", .Field = "ScriptFile", .When = Set("ExternalFile"), .Effect = E::AssignNotEmpty,
     .Aux = "ExternalFile"},
    {.Key = "Script", .Field = "Script", .Format = F::CrText, .When = Is("ExternalFile", 0), .Effect = E::AssignEmpty,
     .Aux = "ExternalFile"},
    {.Key = "Language", .Field = "Language"},
    {.Key = "Timeout", .Field = "Timeout", .Format = F::Int},
    {.Key = "AllowUI", .Field = "AllowUI", .Format = F::YesNo},
    {.Key = "UseMacros", .Field = "UseMacros", .Format = F::YesNo},
};

// CheckData has no condition, although the first two AlertMode words, NoReply and AnyReply, name
// no data to compare. Its line therefore does not depend on the mode.
const TTextKey kUdp[] = {
    {.Key = "Server", .Field = "Server"},
    {.Key = "Port", .Field = "Port", .Format = F::Int},
    {.Key = "Timeout", .Field = "Timeout", .Format = F::Int},
    {.Key = "Retries", .Field = "Retries", .Format = F::Int},
    {.Key = "DataToSend", .Field = "DataToSend"},
    {.Key = "AlertMode", .Field = "AlertMode", .Format = F::Words, .Words = kUdpAlertWords},
    {.Key = "CheckData", .Field = "CheckData"},
};

// The limit depends on UseDifferenceLimit and not on its own number, so a limit of 0 remains
// distinct from having no limit.
const TTextKey kNtp[] = {
    {.Key = "Server", .Field = "Server"},
    {.Key = "Port", .Field = "Port", .Format = F::Int},
    {.Key = "Timeout", .Field = "Timeout", .Format = F::Int},
    {.Key = "Retries", .Field = "Retries", .Format = F::Int},
    {.Key = "DisplayMode", .Field = "DisplayMode", .Format = F::Words, .Words = kNtpDisplayWords},
    {.Key = "DifferenceLimit", .Field = "DifferenceLimit", .Format = F::Int, .Head = "DifferenceLimit = ",
     .When = Set("UseDifferenceLimit"), .Effect = E::OnAlways, .Aux = "UseDifferenceLimit"},
};

const TTextKey kRadius[] = {
    {.Key = "Server", .Field = "Server"},
    {.Key = "Port", .Field = "Port", .Format = F::Int},
    {.Key = "Timeout", .Field = "Timeout", .Format = F::Int},
    {.Key = "Retries", .Field = "Retries", .Format = F::Int},
    {.Key = "Username", .Field = "Username"},
    {.Key = "Passwrod", .Field = "Password"},
    {.Key = "Secret", .Field = "Secret"},
    {.Key = "RejectIsBad", .Field = "RejectIsBad", .Format = F::YesNo},
};

// The header and the contents check are built alike: a key with the word for the mode, a flag in
// Aux, and three rows under that flag. Key names have a meaning within one table only: CheckTime
// is a number here but a yes/no flag in kCompareFiles. The CRC row also has another Effect than
// the one in kUrl, so the two are not interchangeable. Username and Password need AuthMethod 1,
// "Basic".
const TTextKey kHttp[] = {
    {.Key = "URL", .Field = "URL"},
    {.Key = "Proxy", .Field = "ProxyId", .Format = F::ProxyName},
    {.Key = "Request", .Field = "Request", .Format = F::Words, .Words = kHttpRequestWords},
    {.Key = "Redirect", .Field = "Redirect", .Format = F::YesNo},
    {.Key = "PostData", .Field = "PostData", .Format = F::CrText},
    {.Key = "Agent", .Field = "Agent"},
    {.Key = "Timeout", .Field = "Timeout", .Format = F::Int},
    {.Key = "CheckTime", .Field = "CheckTime", .Format = F::Int, .When = Set("UseCheckTime"), .Effect = E::OnWhenRead,
     .Aux = "UseCheckTime"},
    {.Key = "AllowCookies", .Field = "AllowCookies", .Format = F::YesNo},
    {.Key = "OtherHeaders", .Field = "OtherHeaders", .Format = F::CrText},
    {.Key = "AuthMethod", .Field = "AuthMethod", .Format = F::Words, .Words = kHttpAuthWords},
    {.Key = "Username", .Field = "Username", .When = Is("AuthMethod", 1)},
    {.Key = "Password", .Field = "Password", .When = Is("AuthMethod", 1)},
    {.Key = "CheckHeader", .Field = "HeaderMode", .Format = F::Words, .Words = kHttpMatchWords,
     .When = Set("CheckHeader"), .Effect = E::AssignRead, .Aux = "CheckHeader"},
    {.Key = "HExpression", .Field = "HExpression", .When = Set("CheckHeader")},
    {.Key = "HMatchCase", .Field = "HMatchCase", .Format = F::YesNo, .When = Set("CheckHeader")},
    {.Key = "HWholeWord", .Field = "HWholeWord", .Format = F::YesNo, .When = Set("CheckHeader")},
    {.Key = "CheckContents", .Field = "ContentsMode", .Format = F::Words, .Words = kHttpMatchWords,
     .When = Set("CheckContents"), .Effect = E::AssignRead, .Aux = "CheckContents"},
    {.Key = "CExpression", .Field = "CExpression", .When = Set("CheckContents")},
    {.Key = "CMatchCase", .Field = "CMatchCase", .Format = F::YesNo, .When = Set("CheckContents")},
    {.Key = "CWholeWord", .Field = "CWholeWord", .Format = F::YesNo, .When = Set("CheckContents")},
    {.Key = "UseFrames", .Field = "UseFrames", .Format = F::YesNo},
    {.Key = "UseImages", .Field = "UseImages", .Format = F::YesNo},
    {.Key = "CRC", .Field = "CRC", .Format = F::Int64, .When = Set("CheckCRC"), .Effect = E::OnWhenRead,
     .Aux = "CheckCRC"},
    {.Key = "ResetCRC", .Field = "ResetCRC", .Format = F::YesNo, .When = Set("CheckCRC")},
    // The authentication data is read into the record's spare string after the password; the
    // export leaves it out.
    {.Key = "AuthData", .Field = "ReservedStr1", .Direction = TKeyDirection::ImportOnly},
};

// AlertMode must use kTextLogAlertWords; kReportModeWords has the same words with the numbers
// swapped and would silently reverse the choice. FileMacros and UseMacros are two separate flags.
const TTextKey kTextLog[] = {
    {.Key = "File", .Field = "File"},
    {.Key = "FileMacros", .Field = "FileMacros", .Format = F::YesNo},
    {.Key = "LookFor", .Field = "LookFor"},
    {.Key = "LookMode", .Field = "LookMode", .Format = F::Words, .Words = kLookModeWords},
    {.Key = "MatchCase", .Field = "MatchCase", .Format = F::YesNo},
    {.Key = "WholeWord", .Field = "WholeWord", .Format = F::YesNo},
    {.Key = "UseMacros", .Field = "UseMacros", .Format = F::YesNo},
    {.Key = "AlertMode", .Field = "AlertMode", .Format = F::Words, .Words = kTextLogAlertWords},
    {.Key = "ReplyMode", .Field = "ReplyMode", .Format = F::Words, .Words = kReplyModeWords},
    {.Key = "ReplyFilter", .Field = "ReplyFilter", .Format = F::Words, .Words = kReplyFilterWords},
    {.Key = "ReplyRange1", .Field = "ReplyRange1", .Format = F::Int},
    {.Key = "ReplyRange2", .Field = "ReplyRange2", .Format = F::Int},
};
// clang-format on

// Index = method id.
const std::array<TMethodTextKeys, kTestMethodsCount> kMethodKeys = {{
    {.Keys = kPing},
    {.Keys = kTcp},
    {.Keys = kUrl},
    {.Keys = kDriveSpace},
    {.Keys = kFolderSize},
    {.Keys = kFileExists},
    {.Keys = kExternalProg, .Init = kExternalProgInit},
    {.Keys = {}},  // the plug-in test has no keys of its own
    {.Keys = kFileCrc},
    {.Keys = kOracle},
    {.Keys = kUnc},
    {.Keys = kInterbase},
    {.Keys = kMsSql},
    {.Keys = kMySql},
    {.Keys = kMySql},
    {.Keys = kMsSql},
    {.Keys = kProcess},
    {.Keys = kService},
    {.Keys = kSnmp},
    {.Keys = kNtLog},
    {.Keys = kCpu},
    {.Keys = kCompareFiles},
    {.Keys = kOdbc},
    {.Keys = kSmtp},
    {.Keys = kPop3},
    {.Keys = kImap},
    {.Keys = kDns, .BeforeKey = kDnsQuery},
    {.Keys = kLdap},
    {.Keys = kTrace, .Tight = true},
    {.Keys = kCountFiles},
    {.Keys = kRas},
    {.Keys = kPerf},
    {.Keys = kScript},
    {.Keys = kUdp},
    {.Keys = kNtp},
    {.Keys = kRadius},
    {.Keys = kHttp},
    {.Keys = kTextLog},
}};

// Compares a whole word without regard to case, for the letters A to Z alone. Nothing is trimmed
// here, so the caller must pass text without surrounding blanks, as ImportLineValue returns it.
bool SameWord(const char* word, const std::string& text) {
    // Declared outside the loop because the final length check needs the position where the word
    // ended.
    size_t i = 0;
    for (; word[i] != '\0'; ++i) {
        // The text ran out before the word: "Any" against the word "AnyFromList" stops here at i =
        // 3. The test must come before text[i] is read.
        if (i >= text.size()) return false;
        char a = word[i], b = text[i];
        // Folding by hand keeps the result independent of the locale, and bytes outside A to Z are
        // compared as they are. It also avoids tolower, which is undefined for negative char
        // values.
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        if (a != b) return false;
    }
    // Rejects a text that merely begins with the word: for the word "Any" and the text
    // "AnyFromList" the loop ends at i = 3, but the text has 11 characters. Without this the first
    // row of kListCheckWords would swallow the two after it.
    return i == text.size();
}

}  // namespace

// Returns a reference into the constant table, which lasts as long as the program, so callers may
// keep it. The plug-in test, id 7, is a valid id with an empty key list, not an error.
const TMethodTextKeys& MethodTextKeys(int methodId) {
    // Must stay ahead of the cast below: -1, which MethodIdOfKeyword returns for an unknown
    // keyword, would become a huge index.
    if (methodId < 0 || methodId >= kTestMethodsCount) throw Exception("Unknown test method");
    return kMethodKeys[static_cast<size_t>(methodId)];
}

// The span refers to a constant array of this file and owns nothing; it stays valid for the whole
// run. The same is true of the two functions below.
std::span<const TWord> ConditionWords() { return kConditionWords; }
std::span<const TWord> LogModeWords() { return kLogModeWords; }
std::span<const TWord> ListCheckWords() { return kListCheckWords; }

// Goes from stored value to word for writing. The first matching row wins, which is what keeps the
// additional spellings out of the export.
const char* WordOf(std::span<const TWord> words, int64_t value) {
    for (const TWord& w : words)
        if (w.Value == value) return w.Text;
    // The record may hold a number that has no word, such as 5 in kProgConditionWords. Callers
    // must test for null before making a std::string of the result.
    return nullptr;
}

// The reverse of WordOf, for reading. All rows are tried, so a second spelling such as "Contains"
// is accepted and gives 4.
bool ValueOfWord(std::span<const TWord> words, const std::string& text, int32_t& value) {
    for (const TWord& w : words) {
        if (SameWord(w.Text, text)) {
            value = w.Value;
            return true;
        }
    }
    // The caller's variable is left as it was, so a default set beforehand survives a bad word.
    // Check the result before relying on the value.
    return false;
}

// Finds a field by name when the row is used. The tables hold plain strings that the compiler
// cannot check, so a renamed record field shows up as this exception at run time and not as a
// build error.
size_t KeyFieldIndex(const TRecordView& record, const char* field) {
    const int i = record.Desc().IndexOf(field);
    // Checked before the conversion to size_t, where a negative index would turn into a very large
    // one. The message names both the record and the field, which is enough to find the faulty
    // row.
    if (i < 0) throw Exception(std::string("Record ") + record.Desc().Name + " has no field " + field);
    return static_cast<size_t>(i);
}

// One range test serves Set, Is and In alike. Set("Timeout") is the range 0 to 0 negated: with 30
// stored, in is false and Negate is true, so it holds; with 0 stored, both are true and it fails.
bool KeyCondHolds(const TKeyCond& cond, const TRecordView& record) {
    // A condition without a field holds for any record, so rows that give none always apply. The
    // test must come first, since KeyFieldIndex needs a real name.
    if (!cond.Field) return true;
    // The field is read as an integer, so conditions belong on flags, modes and numbers and not on
    // text fields. A misspelled name throws here.
    const int64_t v = record.GetInt(KeyFieldIndex(record, cond.Field));
    const bool in = v >= cond.Lo && v <= cond.Hi;
    // Comparing two bools for inequality flips the result when Negate is set and leaves it
    // unchanged when it is not.
    return in != cond.Negate;
}

// Matches the keyword regardless of the case of its letters, and returns the Id stored in the
// method's entry rather than the entry's position in the list.
int MethodIdOfKeyword(const std::string& keyword) {
    for (const TTestMethodInfo& m : TestMethods())
        if (SameWord(m.Keyword, keyword)) return m.Id;
    // Callers must check for -1 before calling MethodTextKeys, which throws for it.
    return -1;
}

}  // namespace nv
