// The short and long descriptions of the 38 methods, one row each, and the size texts they use.
#include <array>
#include <string>

#include "core/base/strings.h"
#include "core/base/product_basics.h"
#include "core/model/test_classes.h"
#include "core/model/test_settings.h"

namespace nv {

namespace {

// Gives a row typed access to the record of its own method. Id is a template argument because each
// method has its own record type, so the field names used in a row are checked at compile time
// against that method's record.
template <int Id>
const auto& R(const TCustomTest& t) {
    // The cast is unchecked: t must really be a TMethodTest<Id>. That holds only while the caller
    // picks the row by the test's own method id. The result is a reference into the test, so
    // nothing is copied and it must not outlive t.
    return static_cast<const TMethodTest<Id>&>(t).Rec;
}

std::string Num(int64_t v) { return std::to_string(v); }

// The part after the last path separator.
std::string FileNameOf(const std::string& path) {
    // Both separators count, whichever comes last: "C:\tools/a.dll" gives "a.dll". A path that
    // ends in a separator gives an empty name, and one without a separator comes back whole.
    const size_t p = path.find_last_of("/\\");
    return p == std::string::npos ? path : path.substr(p + 1);
}

// Asked each time a text is built, not when the table is. Only the short texts of rows 0 and 1
// depend on it: with a timeout of 500, row 0 gives "ping (timeout - 500 ms)" in hint mode and
// "ping" otherwise.
bool HintMode() { return TestModelSettings().TestHintMode == 1; }

// Takes a size in Kb and uses a larger unit only when it divides evenly, so the text never rounds:
// 1536 stays "1536 Kb", while 2048 becomes "2 Mb". Row 4 divides its MaxSize by 1024 before the
// call, and that division drops any remainder.
std::string KbSize(int64_t n) {
    std::string text = n % 1024 != 0 ? Num(n) + " Kb" : Num(n / 1024) + " Mb";
    // Has to come after the Mb step, because a multiple of 1048576 is also a multiple of 1024:
    // 2097152 is first written as "2048 Mb" and then replaced by "2 Gb". Zero passes both tests
    // and reads "0 Gb".
    if (n % 1048576 == 0) text = Num(n / 1048576) + " Gb";
    return text;
}

using F = std::string (*)(const TCustomTest&);

// A text that names the server of the record: "<words> (<Server>)".
template <int Id>
std::string ServerText(const char* words, const TCustomTest& t) {
    // Id can't be deduced from the arguments, so each row repeats its own number in the call. In
    // row 23, a Server of "mail" gives "SMTP test (mail)".
    return std::string(words) + " (" + R<Id>(t).Server + ")";
}

// The position in the array is the method id; the numbers in the comments are only labels. A row
// put in the wrong place would make R cast the test to another method's type, and a row left out
// at the end would still compile, leaving an empty entry. In each row the short text comes first,
// then the long one. The lambdas capture nothing and read the test they are given, so the table
// keeps no state between calls.
const std::array<TMethodTexts, kTestMethodsCount> kTexts{{
    /* 0 */ {[](const TCustomTest& t) { return HintMode() ? "ping (timeout - " + Num(R<0>(t).Timeout) + " ms)" : std::string("ping"); },
             [](const TCustomTest& t) { return "test by ping (timeout - " + Num(R<0>(t).Timeout) + " ms, retries - " + Num(R<0>(t).Retries) + " times)"; }},
    /* 1 */ {[](const TCustomTest& t) { return HintMode() ? "TCP (port - " + Num(R<1>(t).Port) + ")" : std::string("TCP"); },
             [](const TCustomTest& t) { return "test by TCP connect (port - " + Num(R<1>(t).Port) + ")"; }},
    /* 2 */ {[](const TCustomTest&) { return std::string("URL request"); },
             [](const TCustomTest&) { return std::string("test by URL request"); }},
    /* 3 */ {[](const TCustomTest&) { return std::string("Drive space"); },
             [](const TCustomTest& t) { return "Drive free space (" + R<3>(t).Drive + " - " + KbSize(R<3>(t).MinFreeSpace) + ")"; }},
    /* 4 */ {[](const TCustomTest&) { return std::string("Folder size"); },
             [](const TCustomTest& t) { return "Folder size (" + R<4>(t).File + " - " + KbSize(R<4>(t).MaxSize / 1024) + ")"; }},
    /* 5 */ {[](const TCustomTest& t) { return std::string(R<5>(t).OkIfExists ? "File exists" : "File not exists"); },
             [](const TCustomTest& t) { return std::string(R<5>(t).OkIfExists ? "File exists" : "File not exists") + " (" + R<5>(t).File + ")"; }},
    /* 6 */ {[](const TCustomTest&) { return std::string("External prog"); },
             [](const TCustomTest& t) { return "by External program (" + R<6>(t).CommandLine + ")"; }},
    /* 7 */ {[](const TCustomTest& t) { return "plug-in (DLL - " + FileNameOf(R<7>(t).DLLFile) + ")"; },
             [](const TCustomTest& t) { return "test by plug-in (DLL - " + R<7>(t).DLLFile + ")"; }},
    /* 8 */ {[](const TCustomTest&) { return std::string("check file CRC"); },
             [](const TCustomTest& t) { return "check file CRC (" + R<8>(t).File + ")"; }},
    /* 9 */ {[](const TCustomTest&) { return std::string("check Oracle server"); },
             [](const TCustomTest& t) { return ServerText<9>("check Oracle server", t); }},
    /* 10 */ {[](const TCustomTest& t) {
                  const auto& r = R<10>(t);
                  std::string s = "check UNC";
                  // Only modes 1 and 2 show the limit. The same field is read in two ways: with
                  // InPercent set, 10 gives "check UNC (10%)"; without it the value is taken as
                  // Kb, so 20480 gives "check UNC (20 Mb)".
                  if (r.TestMode == 1 || r.TestMode == 2)
                      s += r.InPercent ? " (" + Num(r.MinFreeSpace) + "%)" : " (" + FormatKbSize64(r.MinFreeSpace) + ")";
                  return s;
              },
              [](const TCustomTest& t) { return "check UNC (" + R<10>(t).UNC + ")"; }},
    /* 11 */ {[](const TCustomTest&) { return std::string("check Interbase server"); },
              [](const TCustomTest& t) { return ServerText<11>("check Interbase server", t); }},
    /* 12 */ {[](const TCustomTest&) { return std::string("check MS SQL server"); },
              [](const TCustomTest& t) { return ServerText<12>("check MS SQL server", t); }},
    /* 13 */ {[](const TCustomTest&) { return std::string("check MySQL server"); },
              [](const TCustomTest& t) { return ServerText<13>("check MySQL server", t); }},
    /* 14 */ {[](const TCustomTest&) { return std::string("check PostgreSQL server"); },
              [](const TCustomTest& t) { return ServerText<14>("check PostgreSQL server", t); }},
    /* 15 */ {[](const TCustomTest&) { return std::string("check SybaseSQL server"); },
              [](const TCustomTest& t) { return ServerText<15>("check SybaseSQL server", t); }},
    /* 16 */ {[](const TCustomTest&) { return std::string("check process"); },
              [](const TCustomTest& t) { return "check process (" + R<16>(t).Process + ")"; }},
    /* 17 */ {[](const TCustomTest&) { return std::string("check service"); },
              [](const TCustomTest& t) { return "check service (" + R<17>(t).Service + ")"; }},
    /* 18 */ {[](const TCustomTest&) { return std::string("SNMP test"); },
              [](const TCustomTest& t) { return "SNMP test (" + R<18>(t).OID + ")"; }},
    /* 19 */ {[](const TCustomTest&) { return std::string("check NT Event Log"); },
              [](const TCustomTest& t) { return "check NT Event Log (" + R<19>(t).Computer + " : " + R<19>(t).Source + ")"; }},
    /* 20 */ {[](const TCustomTest&) { return std::string("CPU Usage"); },
              [](const TCustomTest& t) { return "CPU Usage on " + Trim(R<20>(t).Computer); }},
    /* 21 */ {[](const TCustomTest&) { return std::string("file compare"); },
              [](const TCustomTest& t) { return "file compare (" + FileNameOf(R<21>(t).File1) + " & " + FileNameOf(R<21>(t).File2) + ")"; }},
    /* 22 */ {[](const TCustomTest& t) { return "ODBC test (" + R<22>(t).Datasource + ")"; },
              [](const TCustomTest& t) { return "ODBC test (" + R<22>(t).Datasource + ")"; }},
    /* 23 */ {[](const TCustomTest& t) { return ServerText<23>("SMTP test", t); },
              [](const TCustomTest& t) { return ServerText<23>("SMTP test", t); }},
    /* 24 */ {[](const TCustomTest& t) { return ServerText<24>("POP3 test", t); },
              [](const TCustomTest& t) { return ServerText<24>("POP3 test", t); }},
    /* 25 */ {[](const TCustomTest& t) { return ServerText<25>("IMAP test", t); },
              [](const TCustomTest& t) { return ServerText<25>("IMAP test", t); }},
    /* 26 */ {[](const TCustomTest& t) { return ServerText<26>("DNS test", t); },
              [](const TCustomTest& t) { return ServerText<26>("DNS test", t); }},
    /* 27 */ {[](const TCustomTest& t) { return ServerText<27>("LDAP test", t); },
              [](const TCustomTest& t) { return ServerText<27>("LDAP test", t); }},
    /* 28 */ {[](const TCustomTest& t) { return "Trace test (" + R<28>(t).Host + ")"; },
              [](const TCustomTest& t) { return "Trace test (" + R<28>(t).Host + ")"; }},
    /* 29 */ {[](const TCustomTest&) { return std::string("Count Files"); },
              [](const TCustomTest& t) { return "Count Files test (" + R<29>(t).Folder + ")"; }},
    /* 30 */ {[](const TCustomTest& t) { return "RAS test (" + R<30>(t).Connection + ")"; },
              [](const TCustomTest& t) { return "RAS test (" + R<30>(t).Connection + ")"; }},
    /* 31 */ {[](const TCustomTest& t) {
                  const std::string& c = R<31>(t).PerfCounter;
                  // The short text keeps just the part after the last backslash:
                  // "\Memory\Available Bytes" gives "Perf Counter test (Available Bytes)". The
                  // long text below shows the whole path.
                  const size_t p = c.rfind('\\');
                  // The inner parentheses are needed because + binds tighter than ?:.
                  return "Perf Counter test (" + (p == std::string::npos ? c : c.substr(p + 1)) + ")";
              },
              [](const TCustomTest& t) { return "Perf Counter test (" + R<31>(t).PerfCounter + ")"; }},
    /* 32 */ {[](const TCustomTest& t) { return R<32>(t).Language; },
              [](const TCustomTest& t) {
                  const auto& r = R<32>(t);
                  return r.Language + (r.ExternalFile ? FileNameOf(r.ScriptFile) : std::string());
              }},
    /* 33 */ {[](const TCustomTest& t) { return ServerText<33>("UDP test", t); },
              [](const TCustomTest& t) { return ServerText<33>("UDP test", t); }},
    /* 34 */ {[](const TCustomTest& t) { return ServerText<34>("NTP test", t); },
              [](const TCustomTest& t) { return ServerText<34>("NTP test", t); }},
    /* 35 */ {[](const TCustomTest& t) { return ServerText<35>("Radius test", t); },
              [](const TCustomTest& t) { return ServerText<35>("Radius test", t); }},
    /* 36 */ {[](const TCustomTest& t) { return "HTTP test (" + SplitURL(R<36>(t).URL).Host + ")"; },
              [](const TCustomTest& t) { return "HTTP test (" + SplitURL(R<36>(t).URL).Host + ")"; }},
    /* 37 */ {[](const TCustomTest&) { return std::string("Text Log test"); },
              [](const TCustomTest& t) { return "Text Log test (" + R<37>(t).LookFor + ")"; }},
}};

}  // namespace

// Returns a reference into the constant table, so callers may keep it without copying. The texts
// themselves are built when an entry is called with a test, which must be of this same method.
const TMethodTexts& MethodTexts(int methodId) {
    // Called for its check alone, and before the lookup, since the array subscript does no
    // checking of its own and a negative id would turn into a huge index in the cast.
    MethodInfo(methodId);  // range check
    return kTexts[static_cast<size_t>(methodId)];
}

// Makes the exact form available outside this file, where KbSize itself can't be reached;
// FormatKbSize64 is the shortened form.
std::string FormatKbSize(int64_t sizeKb) { return KbSize(sizeKb); }

// Also takes Kb, but picks the unit by size and drops the remainder, so the text can be lower than
// the value: 10000 gives "9 Mb".
std::string FormatKbSize64(int64_t n) {
    // The limits are one above 9 Gb and 9 Mb counted in Kb, so a unit is used only past nine of
    // it: 9437184 still reads "9216 Mb" and 9437185 reads "9 Gb"; likewise 9216 reads "9216 Kb"
    // and 9217 reads "9 Mb".
    if (n >= 9437185) return Num(n / 1048576) + " Gb";
    if (n < 9217) return Num(n) + " Kb";
    return Num(n / 1024) + " Mb";
}

}  // namespace nv
