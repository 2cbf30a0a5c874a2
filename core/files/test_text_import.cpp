// Reading tests from text: the line handling, the file-level and common keys, the value readers,
// master tests resolved at the end, and the method keys walked from the key tables.
#include "core/files/test_text_import.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>
#include <vector>

#include "core/base/atomic_file.h"
#include "core/files/keyed_string_bound.h"
#include "core/base/datetime.h"
#include "core/base/file_crc.h"
#include "core/lists/agent_list.h"
#include "core/lists/proxy_list.h"
#include "core/lists/schedule_list.h"
#include "core/model/test_methods.h"
#include "core/model/test_timeouts.h"
#include "core/files/test_text_export.h"
#include "core/files/test_text_keys.h"
#include "core/base/strings.h"

namespace nv {

namespace {

// Turns an edited text file into tests, one line at a time, and reports problems through a message
// callback instead of stopping at the first. A Method line closes the test before it and opens a
// new one; the keys that follow go first to the common fields and then to the method's own record,
// and the finished test moves into the caller's list. Which fields the file wrote is tracked on
// the way, so that the program's new-test values fill only the rest. Master tests named before
// they are defined wait until the last line is read. A separate scan counts tests and target
// folders without creating anything.
std::mutex gAlertLookupLock;
// Both callbacks are guarded by gAlertLookupLock and may be empty: without the lookup a profile
// name resolves to -1, and without the fill a new test keeps the values it was created with.
std::function<int32_t(const std::string&)> gAlertProfileId;
std::function<void(TCustomTest&)> gNewTestDefaults;

// The callback is copied under the lock and called after it is released. std::mutex is not
// recursive, so a callback that called one of the setters below with the lock still held would
// deadlock.
void ApplyNewTestDefaults(TCustomTest& test) {
    std::function<void(TCustomTest&)> fill;
    {
        std::lock_guard<std::mutex> g(gAlertLookupLock);
        fill = gNewTestDefaults;
    }
    if (fill) fill(test);
}

// Follows the same copy-then-call pattern as ApplyNewTestDefaults. A negative result means no such
// profile; callers turn it into -1 and decide whether to report the name.
int32_t AlertProfileIdOf(const std::string& name) {
    std::function<int32_t(const std::string&)> lookup;
    {
        std::lock_guard<std::mutex> g(gAlertLookupLock);
        lookup = gAlertProfileId;
    }
    return lookup ? lookup(name) : -1;
}

// A decimal integer with an optional sign, the whole text.
bool ParseInt64(const std::string& text, int64_t& out) {
    const char* b = text.data();
    const char* e = b + text.size();
    // std::from_chars accepts a minus sign but no plus, so one plus is stepped over here. A second
    // one is refused on the next line: "+5" gives 5, "++5" fails.
    if (b != e && *b == '+') ++b;
    if (b == e || *b == '+') return false;
    const auto r = std::from_chars(b, e, out);
    // Both checks are needed: the error code catches a number too big for 64 bits, the end pointer
    // catches trailing text such as "12x", which from_chars would otherwise read as 12.
    return r.ec == std::errc() && r.ptr == e;
}

// The files are split at CR LF, LF or a lone CR.
std::vector<std::string> SplitLines(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r' && bytes[i] != '\n') continue;
        // Blank lines are kept as empty strings, because the callers count entries to get the line
        // numbers they put into messages.
        lines.push_back(bytes.substr(start, i - start));
        // Steps over the LF of a CR LF pair so that it doesn't count as a second, empty line.
        // "a\r\nb" gives "a" and "b", not "a", "" and "b".
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        start = i + 1;
    }
    // Takes a last line that has no line end. A file that does end with one adds no empty entry
    // here.
    if (start < bytes.size()) lines.push_back(bytes.substr(start));
    return lines;
}

// -1 for an empty path, the folder's id, or -2 when no folder has that path.
int32_t FolderOfPath(const TFoldersList& folders, const std::string& path) {
    if (path.empty()) return -1;
    const int i = folders.FindByPath(path);
    // -2 is kept apart from -1 because it travels on in FolderId as a mark: FinishTest drops a
    // test that still carries it.
    return i < 0 ? -2 : folders.GetFolder(i)->Id;
}

// A master reference whose title matched no test when its line was read. Test points to the
// dependent test without owning it; the pointer stays good when cur_ is moved into the list, since
// the move hands over the same object. Line is kept because line_ has moved on by the time
// ResolvePending reports a failure.
struct TPendingMaster {
    TCustomTest* Test;
    std::string Title;
    uint8_t Condition;
    int Line;
};

// The common fields that a new test of the program starts with a value of its own (the import's own
// defaults aside): one bit each, set when a key of the file wrote the field.
enum TCommonField : uint32_t {
    cfDisabled = 1u << 0,
    cfReverseAlert = 1u << 1,
    cfSyncCounters = 1u << 2,
    cfSyncAlerts = 1u << 3,
    cfPrivateLog = 1u << 4,
    cfUsePrivateLog = 1u << 5,
    cfScheduleMode = 1u << 6,
    cfWeeklyMode = 1u << 7,
    cfMonthlyMode = 1u << 8,
    cfScheduleDayWeek = 1u << 9,
    cfScheduleDayMonth = 1u << 10,
    cfScheduleTimeWeek = 1u << 11,
    cfScheduleTimeMonth = 1u << 12,
};

// Holds the state of one import. Run doesn't reset the counters, defaults or pending list, so a
// new object is needed for each file.
class TTextImporter {
public:
    TTextImporter(TTestList& newTests, const TTestList& existing, const TImportMessageEvent& onMessage,
                  const TFoldersList& folders)
        : newTests_(newTests), existing_(existing), onMessage_(onMessage), folders_(folders) {}

    int32_t Run(const std::string& fileName);

private:
    void Message(const std::string& text, bool isError) {
        // An empty callback is allowed: calling an empty std::function would throw, and the errors
        // are still counted without it.
        if (onMessage_) onMessage_(text, isError);
    }
    // A counted error: the text followed by the line number.
    void Error(const std::string& text) {
        Message(text + std::to_string(line_), true);
        ++errors_;
    }
    // A counted error with the line number in parentheses.
    void ErrorParen(const std::string& text) {
        Message(text + " (line #" + std::to_string(line_) + ")", true);
        ++errors_;
    }
    // A name that is not found: reported, not counted.
    void NameNotFound(const std::string& what) {
        // The test is still imported with -1 in place of the missing schedule, agent, proxy or
        // profile, which is why this doesn't raise the error count that Run returns.
        Message("  Wrong " + what + " name (line #" + std::to_string(line_) + ")", true);
    }

    void ReadLine(const std::string& raw);
    bool FileLevelKey(const std::string& key, const std::string& value);
    void StartTest(const std::string& value);
    bool CommonKey(const std::string& key, const std::string& value);
    void MethodKey(const std::string& key, const std::string& value);
    void FinishTest();
    // The new-test values into every field the file did not give.
    void TakeNewTestValues();
    void ResolvePending();
    void AddMaster(const std::string& title, uint8_t condition);

    // Value readers: false (after a counted message) when the value cannot be read.
    bool ReadInt(const std::string& v, int64_t lo, int64_t hi, int64_t& out);
    bool ReadInt32(const std::string& v, int32_t& out);
    bool ReadFloat(const std::string& v, double& out);
    bool ReadBool(const std::string& v, bool& out);
    bool ReadTime(const std::string& v, double& out);
    bool ReadByteSize(const std::string& v, int64_t& out);
    bool ReadKbSize(const std::string& v, int64_t& out);
    int32_t ReadFolder(const std::string& v);

    int32_t ScheduleIdOf(const std::string& name);
    int32_t AgentIdOf(const std::string& name);

    // The lists, the callback and the folders are held by reference, so they must outlive the
    // importer.
    TTestList& newTests_;
    const TTestList& existing_;
    const TImportMessageEvent& onMessage_;
    const TFoldersList& folders_;

    // Raised before a line is looked at, so the first line is 1. Comments and blank lines count as
    // well.
    int line_ = 0;
    int32_t errors_ = 0;
    // Index of the current method, or -1 before the first Method line and after one with an
    // unknown keyword. ReadLine refuses test keys while it is negative.
    int method_ = -1;
    // The test being read, owned here until FinishTest moves it into the list or drops it. Null
    // whenever method_ is -1.
    std::unique_ptr<TCustomTest> cur_;
    // The values a new test of the current method gets from the program; they go into the fields that
    // the file's keys left alone once the test is finished, so they never change how a key reads.
    std::unique_ptr<TCustomTest> newTestValues_;
    uint32_t commonGiven_ = 0;           // TCommonField bits the file's keys set
    // Sized in StartTest to the field count of the method's record. A true entry keeps the
    // program's new-test value out of that field.
    std::vector<bool> recordGiven_;      // per field of the method record
    // The def fields are copied into a test when its Method line is read, so a Default key changes
    // the tests that start below it and not the one being read.
    int32_t defSchedule_ = -1;
    int32_t defAlerts_ = -1;
    std::string defComment_;
    // Intervals are kept in days, so 300 seconds are divided by the seconds of a day.
    double defInterval_ = 300.0 / kSecsPerDay;
    int32_t defFolder_ = -1;
    std::vector<TPendingMaster> pending_;
};

// Bounds are inclusive, and out is written only on success, so a caller can preset it and keep
// that value when the text is bad.
bool TTextImporter::ReadInt(const std::string& v, int64_t lo, int64_t hi, int64_t& out) {
    int64_t n = 0;
    // A number that does not fit its field is refused rather than stored cut to the field's width.
    if (!ParseInt64(v, n) || n < lo || n > hi) {
        Error("  Wrong number format in line #");
        return false;
    }
    out = n;
    return true;
}

bool TTextImporter::ReadInt32(const std::string& v, int32_t& out) {
    int64_t n = 0;
    if (!ReadInt(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), n)) return false;
    out = static_cast<int32_t>(n);
    return true;
}

bool TTextImporter::ReadFloat(const std::string& v, double& out) {
    std::string t = v;
    // A decimal comma is read as a point, since from_chars knows only the point: "2,5" gives 2.5.
    // A thousands separator therefore fails, as "1,234.5" becomes "1.234.5" and is not consumed to
    // its end.
    for (char& c : t)
        if (c == ',' || c == '.') c = '.';
    const char* b = t.data();
    const char* e = b + t.size();
    if (b != e && *b == '+') ++b;
    double d = 0.0;
    const auto r = std::from_chars(b, e, d);
    // from_chars also accepts words such as "inf" and "nan"; isfinite keeps them out of the
    // record.
    if (b == e || *b == '+' || r.ec != std::errc() || r.ptr != e || !std::isfinite(d)) {
        Error("  Wrong number format in line #");
        return false;
    }
    out = d;
    return true;
}

bool TTextImporter::ReadBool(const std::string& v, bool& out) {
    const std::string l = LowerAscii(v);
    if (l == "yes" || l == "1") {
        out = true;
    } else if (l == "no" || l == "0") {
        out = false;
    } else {
        Error("  Wrong boolean format in line #");
        return false;
    }
    return true;
}

bool TTextImporter::ReadTime(const std::string& v, double& out) {
    TDateTime t = 0.0;
    // The text is parsed with the program's current format settings, so the time layout that is
    // accepted follows them.
    if (!TryStrToTime(v, t, *FormatSettings())) {
        Error("  Wrong time format in line #");
        return false;
    }
    out = t;
    return true;
}

// Bytes with an optional unit letter in either case: "10K" gives 10 * 1024 = 10240, a bare "5"
// gives 5. The multiplication is checked, so a number that fits 64 bits alone but not with its
// unit is refused.
bool TTextImporter::ReadByteSize(const std::string& v, int64_t& out) {
    std::string l = LowerAscii(v);
    int64_t unit = 1;
    if (!l.empty()) {
        const char c = l.back();
        if (c == 'k' || c == 'm' || c == 'g') {
            unit = c == 'k' ? 1024 : (c == 'm' ? 1048576 : 1073741824);
            l.pop_back();
        }
    }
    int64_t n = 0;
    if (!ParseInt64(l, n) || __builtin_mul_overflow(n, unit, &out)) {
        Error("  Wrong size format in line #");
        return false;
    }
    return true;
}

// Kilobytes, with a unit letter required; the field holds an unsigned 32-bit number, so a size that
// does not fit is refused instead of stored cut.
bool TTextImporter::ReadKbSize(const std::string& v, int64_t& out) {
    std::string l = LowerAscii(v);
    int64_t unit = 0;
    if (!l.empty()) {
        const char c = l.back();
        // The units count kilobytes, not bytes: "100k" gives 100 and "2G" gives 2 * 1048576 =
        // 2097152. Any other ending leaves the unit at 0, which refuses a bare "100".
        unit = c == 'k' ? 1 : (c == 'm' ? 1024 : (c == 'g' ? 1048576 : 0));
        if (unit != 0) l.pop_back();
    }
    int64_t n = 0, kb = 0;
    if (unit == 0 || !ParseInt64(l, n) || __builtin_mul_overflow(n, unit, &kb) || kb < 0 ||
        kb > std::numeric_limits<uint32_t>::max()) {
        Error("  Wrong size format in line #");
        return false;
    }
    out = kb;
    return true;
}

int32_t TTextImporter::ReadFolder(const std::string& v) {
    const int32_t id = FolderOfPath(folders_, v);
    if (id == -2) ErrorParen("  Invalid folder name");
    return id;
}

int32_t TTextImporter::ScheduleIdOf(const std::string& name) {
    // The global list may be null; a name then counts as not found. An empty name gives -1 without
    // a message, so a key with nothing after the equals sign clears the link.
    const TSchedule* s = SchedulesList ? SchedulesList->FindByName(name) : nullptr;
    if (!s && !name.empty()) NameNotFound("schedule");
    return s ? s->ID : -1;
}

int32_t TTextImporter::AgentIdOf(const std::string& name) {
    const TOXARec* a = AgentsList ? AgentsList->FindByName(name) : nullptr;
    if (!a && !name.empty()) NameNotFound("agent");
    return a ? a->ID : -1;
}

int32_t TTextImporter::Run(const std::string& fileName) {
    std::string bytes;
    try {
        // A FIFO or a device is refused unread: it would hold the import, and the program, for ever.
        bytes = ReadWholeFile(fileName);
    } catch (const EInOutError&) {
        Message("Error: cannot open input file \"" + fileName + "\"!", true);
        // No line was read at this point, so the open failure itself is the one error reported.
        return 1;
    }
    Message("Opening input file \"" + fileName + "\" .. Ok", false);
    Message("Reading .. ", false);
    for (const std::string& raw : SplitLines(bytes)) ReadLine(raw);
    // The last test has no Method line after it to close it, so it is closed here. This must come
    // before ResolvePending, which looks for masters in the list only.
    FinishTest();
    ResolvePending();
    // Tests without a title were counted as errors in FinishTest and are removed only now, because
    // pending_ may have pointed to them until ResolvePending was done. Going from the end down
    // keeps the indexes still to be visited valid after a deletion.
    for (int i = newTests_.Count() - 1; i >= 0; --i)
        if (newTests_.GetTest(i)->Title.empty()) newTests_.Delete(i, true);
    return errors_;
}

void TTextImporter::ReadLine(const std::string& raw) {
    ++line_;
    const std::string line = Trim(raw);
    if (line.empty() || line[0] == ';') return;
    const std::string key = ImportLineKey(line);
    const std::string value = ImportLineValue(line);
    if (key.empty()) {
        Error("  Unrecognized parameter name in line #");
        return;
    }
    // A test list holds no longer text: the line is refused rather than the list made unsaveable.
    if (!FitsKeyedString(value)) {
        Error("  Value longer than " + std::to_string(kMaxKeyedStringLength) + " bytes in line #");
        return;
    }
    // The Default keys are tried before the method check, so they may stand above the first test
    // or between tests.
    if (FileLevelKey(key, value)) return;
    if (key == "method") {
        StartTest(value);
        return;
    }
    if (method_ < 0) {
        ErrorParen("  Test method must be the first test parameter");
        return;
    }
    // Common keys win over a method key of the same name. CommonKey returns true even for a bad
    // value, so one bad line isn't reported a second time by MethodKey as a wrong parameter.
    if (CommonKey(key, value)) return;
    MethodKey(key, value);
}

bool TTextImporter::FileLevelKey(const std::string& key, const std::string& value) {
    if (key == "defaultschedule") {
        defSchedule_ = ScheduleIdOf(value);
    } else if (key == "defaultalertprofile") {
        defAlerts_ = AlertProfileIdOf(value);
        if (defAlerts_ < 0 && !value.empty()) NameNotFound("action profile");
        if (defAlerts_ < 0) defAlerts_ = -1;
    } else if (key == "defaultcomment") {
        defComment_ = CaretMToCrLf(value);
    } else if (key == "defaultinterval") {
        // ReadInt32 leaves this preset alone when the number is bad, so the error is counted and
        // the default becomes 300 seconds.
        int32_t seconds = 300;
        ReadInt32(value, seconds);
        defInterval_ = seconds / kSecsPerDay;
    } else if (key == "defaultfolder") {
        // An unknown path stores -2. Later tests start with that mark, and those without a valid
        // DestFolder of their own are dropped when they finish.
        defFolder_ = ReadFolder(value);
    } else {
        return false;
    }
    return true;
}

void TTextImporter::StartTest(const std::string& value) {
    FinishTest();
    // Cleared before the keyword is looked up, so that after an unknown method the following keys
    // are refused rather than applied to the wrong kind of test.
    method_ = -1;
    // The export's own keyword of the plug-in test is read too, so its files come back whole.
    const int id = MethodIdOfKeyword(LowerAscii(value));
    if (id < 0) {
        Error("  Wrong test method in line #");
        return;
    }
    method_ = id;
    // The file's keys are read into a test that starts as the import's own new test (zero values and
    // the defaults below), so a key reads the same with or without the program's new-test values; those
    // go only into what the file leaves out (TakeNewTestValues).
    cur_ = CreateTestByMethod(id);
    // A second test of the same method collects the program's values, so the two records have
    // matching fields and TakeNewTestValues can copy by index.
    newTestValues_ = CreateTestByMethod(id);
    ApplyNewTestDefaults(*newTestValues_);
    commonGiven_ = 0;
    // Both records of what was given start empty for each test; anything left from the previous
    // test would block values that this one should take.
    recordGiven_.assign(cur_->Params().Count(), false);
    cur_->ScheduleId = defSchedule_;
    cur_->AlertProfileId = defAlerts_;
    cur_->Comment = defComment_;
    cur_->Interval = defInterval_;
    cur_->UnknownIsBad = true;
    cur_->UseCommonLog = true;
    cur_->AgentId = -1;
    cur_->FolderId = defFolder_;
    TRecordView rec = cur_->Params();
    // The method's own starting values for the import are marked as given, otherwise
    // TakeNewTestValues would overwrite them at the end.
    for (const TFieldValue& fv : MethodTextKeys(id).Init) {
        const size_t i = KeyFieldIndex(rec, fv.Field);
        rec.SetInt(i, fv.Value);
        recordGiven_[i] = true;
    }
}

// Copies the program's new-test value into each tracked field the file left alone. UnknownIsBad,
// UseCommonLog, the schedule, the interval and the other fields that StartTest sets are not in the
// list, so the import's own defaults stand for them.
void TTextImporter::TakeNewTestValues() {
    if (!newTestValues_) return;
    const TCustomTest& from = *newTestValues_;
    TCustomTest& t = *cur_;
    const auto take = [&](TCommonField bit, auto member) {
        if (!(commonGiven_ & bit)) t.*member = from.*member;
    };
    take(cfDisabled, &TCustomTest::Disabled);
    take(cfReverseAlert, &TCustomTest::ReverseAlert);
    take(cfSyncCounters, &TCustomTest::SyncCounters);
    take(cfSyncAlerts, &TCustomTest::SyncAlerts);
    take(cfPrivateLog, &TCustomTest::PrivateLog);
    take(cfUsePrivateLog, &TCustomTest::UsePrivateLog);
    take(cfScheduleMode, &TCustomTest::ScheduleMode);
    take(cfWeeklyMode, &TCustomTest::WeeklyMode);
    take(cfMonthlyMode, &TCustomTest::MonthlyMode);
    take(cfScheduleDayWeek, &TCustomTest::ScheduleDayWeek);
    take(cfScheduleDayMonth, &TCustomTest::ScheduleDayMonth);
    take(cfScheduleTimeWeek, &TCustomTest::ScheduleTimeWeek);
    take(cfScheduleTimeMonth, &TCustomTest::ScheduleTimeMonth);
    t.ReportExclusion = from.ReportExclusion;  // no key of the file sets it
    const TRecordView defaults = newTestValues_->Params();
    TRecordView rec = t.Params();
    for (size_t i = 0; i < rec.Count() && i < recordGiven_.size(); ++i)
        if (!recordGiven_[i]) CopyRecordField(defaults, rec, i);
    newTestValues_.reset();
}

void TTextImporter::AddMaster(const std::string& title, uint8_t condition) {
    const TCustomTest* master = nullptr;
    // Tests already read from this file come first, then the existing ones. A title found in
    // either is linked at once, so an existing test is used even if a test of the same title
    // follows further down the file.
    int i = newTests_.IndexOfName(title, 0);
    if (i >= 0) {
        master = newTests_.GetTest(i);
    } else if ((i = existing_.IndexOfName(title, 0)) >= 0) {
        master = existing_.GetTest(i);
    }
    if (!master) {
        // The master may be defined later in the file, so a missing title is no error yet;
        // ResolvePending decides.
        pending_.push_back(TPendingMaster{cur_.get(), title, condition, line_});
        return;
    }
    try {
        // AddMasterTest can refuse the link by throwing. Catching it here costs only this line,
        // and the rest of the test is still read.
        cur_->AddMasterTest(*master, condition);
    } catch (const Exception& e) {
        Message("  " + std::string(e.what()) + ". Line #" + std::to_string(line_), true);
        ++errors_;
    }
}

bool TTextImporter::CommonKey(const std::string& key, const std::string& value) {
    TCustomTest& t = *cur_;
    // The three arrays run in parallel and must keep the same order. The field pointers are
    // rebuilt on each call since they point into the current test. A bit of 0 marks a field for
    // which the import's default, not the program's, applies.
    static const char* const kBoolKeys[] = {"reversealert", "unknownisbad", "usecommonlog", "synccounters",
                                            "syncalerts"};
    bool* const boolFields[] = {&t.ReverseAlert, &t.UnknownIsBad, &t.UseCommonLog, &t.SyncCounters,
                                &t.SyncAlerts};
    static const uint32_t kBoolBits[] = {cfReverseAlert, 0, 0, cfSyncCounters, cfSyncAlerts};
    for (size_t i = 0; i < std::size(kBoolKeys); ++i) {
        if (key == kBoolKeys[i]) {
            // Set before the value is read: a key with a bad value still counts as given, so the
            // field keeps what the import started with and doesn't pick up the program's value.
            commonGiven_ |= kBoolBits[i];
            bool b = false;
            if (ReadBool(value, b)) *boolFields[i] = b;
            return true;
        }
    }
    // The position in this list is the condition passed to AddMasterTest, so "MasterTest-Dead"
    // gives 2. Reordering the names would change the meaning of imported links.
    static const char* const kMasterKeys[] = {"mastertest-alive", "mastertest-aliveorunknown", "mastertest-dead",
                                              "mastertest-deadorunknown"};
    for (size_t i = 0; i < std::size(kMasterKeys); ++i) {
        if (key == kMasterKeys[i]) {
            AddMaster(value, static_cast<uint8_t>(i));
            return true;
        }
    }
    if (key == "disabled") {
        commonGiven_ |= cfDisabled;
        bool b = false;
        if (ReadBool(value, b)) t.SetDisabled(b);
    } else if (key == "title") {
        t.Title = value;
    } else if (key == "comment") {
        t.Comment = CaretMToCrLf(value);
    } else if (key == "relatedurl") {
        t.RelatedURL = value;
    } else if (key == "privatelog") {
        t.PrivateLog = value;
        commonGiven_ |= cfPrivateLog;
        // A path switches the private log on without a key of its own. An empty value leaves the
        // switch as it was.
        if (!value.empty()) {
            t.UsePrivateLog = true;
            commonGiven_ |= cfUsePrivateLog;
        }
    } else if (key == "privlogmode" || key == "commlogmode") {
        int32_t v = 0;
        if (!ValueOfWord(LogModeWords(), value, v)) {
            Error(key == "privlogmode" ? "  Wrong PrivLogMode value in line #" : "  Wrong CommLogMode value in line #");
        } else {
            (key == "privlogmode" ? t.PrivLogMode : t.CommLogMode) = static_cast<uint8_t>(v);
        }
    } else if (key == "dependson") {
        const std::string l = LowerAscii(value);
        if (l == "list") {
            t.DependsOn = 0;
        } else if (l == "expression") {
            t.DependsOn = 1;
        } else {
            Error("  Wrong DependsOn value in line #");
        }
    } else if (key == "dpexpression") {
        t.DpExpression = value;
    } else if (key == "dpostatus") {
        t.DpOStatus = value;
    } else if (key == "schedulemode") {
        const std::string l = LowerAscii(value);
        if (l == "regular") {
            t.ScheduleMode = 0;
            commonGiven_ |= cfScheduleMode;
        } else if (l == "onetestperweek") {
            // Both one-test modes store 1 and differ only in the two flags, which also decide
            // where later ScheduleDay and ScheduleTime lines are stored. ScheduleMode must
            // therefore stand above them in the file.
            t.ScheduleMode = 1;
            t.WeeklyMode = true;
            t.MonthlyMode = false;
            commonGiven_ |= cfScheduleMode | cfWeeklyMode | cfMonthlyMode;
        } else if (l == "onetestpermonth") {
            t.ScheduleMode = 1;
            t.WeeklyMode = false;
            t.MonthlyMode = true;
            commonGiven_ |= cfScheduleMode | cfWeeklyMode | cfMonthlyMode;
        } else {
            Error("  Wrong ScheduleMode value in line #");
        }
    } else if (key == "scheduleday") {
        // The flags chose where the day went: they stay as they were read.
        commonGiven_ |= cfWeeklyMode | cfMonthlyMode | (t.WeeklyMode ? cfScheduleDayWeek : cfScheduleDayMonth);
        int32_t& day = t.WeeklyMode ? t.ScheduleDayWeek : t.ScheduleDayMonth;
        // Days count from 0, so the last is 6 for a week and 30 for a month. A monthly
        // "ScheduleDay = 31" is reported and stored as 0, while text that isn't a number leaves
        // the day unchanged.
        const int32_t last = t.WeeklyMode ? 6 : 30;
        int32_t v = day;
        if (ReadInt32(value, v)) {
            if (v < 0 || v > last) {
                v = 0;
                Error("  Wrong ScheduleDay value in line #");
            }
            day = v;
        }
    } else if (key == "scheduletime") {
        commonGiven_ |= cfWeeklyMode | cfMonthlyMode | (t.WeeklyMode ? cfScheduleTimeWeek : cfScheduleTimeMonth);
        // ReadTime writes its target only on success, so a bad time keeps the earlier one.
        ReadTime(value, t.WeeklyMode ? t.ScheduleTimeWeek : t.ScheduleTimeMonth);
    } else if (key == "schedule") {
        t.ScheduleId = ScheduleIdOf(value);
    } else if (key == "interval") {
        int32_t seconds = 300;
        ReadInt32(value, seconds);
        t.Interval = seconds / kSecsPerDay;
    } else if (key == "alerts") {
        const int32_t id = AlertProfileIdOf(value);
        if (id < 0 && !value.empty()) NameNotFound("action profile");
        t.AlertProfileId = id < 0 ? -1 : id;
    } else if (key == "oxagent") {
        t.AgentId = AgentIdOf(value);
    } else if (key == "destfolder") {
        // An unknown path is counted as an error and marks the test with -2. A later DestFolder
        // line with a valid path replaces the mark and saves the test.
        t.FolderId = ReadFolder(value);
    } else {
        return false;
    }
    return true;
}

// Finds the key's row in the method's table, writes the value in the row's format, then corrects
// it by the time-out and range rules, and last sets the companion field that the row names. The
// order matters: the companion step may look at the corrected value.
void TTextImporter::MethodKey(const std::string& key, const std::string& value) {
    const TMethodTextKeys& keys = MethodTextKeys(method_);
    TRecordView rec = cur_->Params();
    const TTextKey* row = nullptr;
    for (const TTextKey& k : keys.Keys) {
        if (LowerAscii(k.Key) != key) continue;
        // The same key may have several rows, each for a different state of the record. The
        // conditions see only what was read so far, so a key that selects a variant has to come
        // before the keys that depend on it. The first row that fits wins.
        if (k.ImportWhen && !(KeyCondHolds(k.When, rec) && KeyCondHolds(k.When2, rec))) continue;
        row = &k;
        break;
    }
    if (!row) {
        Error("  Wrong parameter in line #");
        return;
    }
    // Applied for each recognised method key, after the row is chosen and before its value is
    // stored. If the key writes one of these fields itself, its own value therefore survives.
    for (const TFieldValue& fv : keys.BeforeKey) {
        const size_t i = KeyFieldIndex(rec, fv.Field);
        recordGiven_[i] = true;
        if (rec.Field(i).Kind == TFieldKind::Reserved) {
            rec.SetText(i, std::string());
        } else {
            rec.SetInt(i, fv.Value);
        }
    }

    const size_t f = KeyFieldIndex(rec, row->Field);
    recordGiven_[f] = true;
    // Stays true unless the value could not be read. The steps after the switch use it to tell a
    // stored value from one left over.
    bool ok = true;
    int64_t n = 0;
    switch (row->Format) {
        case TTextFormat::Text: rec.SetText(f, value); break;
        case TTextFormat::CrText: rec.SetText(f, CaretMToCrLf(value)); break;
        case TTextFormat::ListText: {
            std::string list = CaretMToCrLf(value);
            if (!list.empty()) {
                // A list is stored with a line break at both ends: "a^Mb" becomes CR LF, a, CR LF,
                // b, CR LF. Adding the front break first also makes the text at least two bytes
                // long, which the size() - 2 below relies on.
                if (list.compare(0, 2, "\r\n") != 0) list = "\r\n" + list;
                if (list.compare(list.size() - 2, 2, "\r\n") != 0) list += "\r\n";
            }
            // ReadLine checked the raw value, but the added breaks can make it up to four bytes
            // longer, so the length is checked again.
            if (!FitsKeyedString(list)) {
                ok = false;
                Error("  Value longer than " + std::to_string(kMaxKeyedStringLength) + " bytes in line #");
                break;
            }
            rec.SetText(f, list);
            break;
        }
        case TTextFormat::YesNo:
        case TTextFormat::YesWhen1: {
            bool b = false;
            ok = ReadBool(value, b);
            if (ok) rec.SetInt(f, b ? 1 : 0);
            break;
        }
        case TTextFormat::Int:
            ok = ReadInt(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), n);
            if (ok) rec.SetInt(f, n);
            break;
        case TTextFormat::Int16:
            ok = ReadInt(value, 0, std::numeric_limits<uint16_t>::max(), n);
            if (ok) rec.SetInt(f, n);
            break;
        case TTextFormat::UInt32:
            // Written unsigned, so the unsigned range is read back as well as the signed one.
            ok = ReadInt(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<uint32_t>::max(), n);
            // Stored as the signed number with the same 32 bits: 4294967295 goes in as -1.
            // Converting through uint32_t lets both "-1" and "4294967295" give the same field.
            if (ok) rec.SetInt(f, static_cast<int32_t>(static_cast<uint32_t>(n)));
            break;
        case TTextFormat::Int64:
            ok = ReadInt(value, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), n);
            if (ok) rec.SetInt(f, n);
            break;
        case TTextFormat::Float2: {
            double d = 0.0;
            ok = ReadFloat(value, d);
            if (ok) rec.SetFloat(f, d);
            break;
        }
        case TTextFormat::KbSize:
            ok = ReadKbSize(value, n);
            // Sizes above the signed range keep their bits in the same way: "3000G" is 3145728000
            // KB and is stored as -1149239296.
            if (ok) rec.SetInt(f, static_cast<int32_t>(static_cast<uint32_t>(n)));
            break;
        case TTextFormat::ByteSize:
        case TTextFormat::MailSize:
            ok = ReadByteSize(value, n);
            if (ok) rec.SetInt(f, n);
            break;
        case TTextFormat::Words:
        case TTextFormat::Bits: {
            int32_t w = 0;
            ok = ValueOfWord(row->Words, value, w);
            // A row can name a fallback for unknown words. It is then used silently and the line
            // counts as read; a negative Unmatched makes the word an error.
            if (!ok && row->Unmatched >= 0) {
                w = row->Unmatched;
                ok = true;
            }
            if (!ok) {
                Error(std::string("  Wrong ") + (row->WordName ? row->WordName : row->Key) + " value in line #");
            } else if (row->Format == TTextFormat::Bits) {
                // Each line adds its bit to those already set, so a key may be repeated: from 0,
                // words with the values 0 and 2 give 1 + 4 = 5.
                rec.SetInt(f, rec.GetInt(f) | (int64_t{1} << w));
            } else {
                rec.SetInt(f, w);
            }
            break;
        }
        case TTextFormat::KbOrPercent: {
            const size_t pct = value.find('%');
            if (pct == std::string::npos) {
                ok = ReadKbSize(value, n);
                if (ok) rec.SetInt(f, static_cast<int32_t>(static_cast<uint32_t>(n)));
                break;
            }
            recordGiven_[KeyFieldIndex(rec, row->Aux)] = true;
            // The companion field records that the number is a percentage, and it is set even when
            // the number before the sign is bad.
            rec.SetInt(KeyFieldIndex(rec, row->Aux), 1);
            int32_t p = 0;
            if (ReadInt32(Trim(value.substr(0, pct)), p)) rec.SetInt(f, p);
            // The percentage is held within 1 to 99: "0%" gives 1 and "150%" gives 99. Read as
            // unsigned, a negative number is huge, so "-5%" gives 99 too.
            const uint32_t stored = static_cast<uint32_t>(rec.GetInt(f));
            if (stored == 0) rec.SetInt(f, 1);
            if (stored > 99) rec.SetInt(f, 99);
            break;
        }
        case TTextFormat::ProxyName: {
            const TProxyRec* p = ProxiesList ? ProxiesList->FindByName(value) : nullptr;
            if (!p && !value.empty()) NameNotFound("proxy");
            rec.SetInt(f, p ? p->ID : -1);
            break;
        }
    }

    // A time-out the program would not wait as written (below 0, or above the longest wait) is named
    // and gives the method's default.
    const TMethodTimeout& timeout = MethodTimeout(method_);
    bool noOwnTimeout = false;
    // Field names are compared as text, since equal names in two tables need not share an address.
    // The null check comes first because a string_view can't be built from a null pointer.
    if (timeout.Field && std::string_view(row->Field) == timeout.Field && ok &&
        !TimeoutValueInRange(rec.GetInt(f), timeout)) {
        rec.SetInt(f, 0);
        Error(std::string("  Wrong ") + row->Key + " value in line #");
        // Where 0 is no time-out at all (a URL test's, beside its flag), the test keeps none of its own:
        // the flag on with 0 would end every run past its time-out at once.
        noOwnTimeout = timeout.Default == 0;
    }

    // The range is checked even after a failed read, so a value left over from before is brought
    // into it as well. Without an ErrorName the replacement is silent and uncounted.
    if (row->Range.Used) {
        const int64_t v = rec.GetInt(f);
        if (v < row->Range.Lo || v > row->Range.Hi) {
            rec.SetInt(f, row->Range.Replace);
            if (row->Range.ErrorName) Error(std::string("  Wrong ") + row->Range.ErrorName + " value in line #");
        }
    }

    if (row->Effect == TImportEffect::None) return;
    // Looked up only after the None check, since a row without an effect has no need of a
    // companion field.
    const size_t a = KeyFieldIndex(rec, row->Aux);
    // Marked as given even where the effect below writes nothing, so the program's new-test value
    // can't turn the companion on or off behind the file's back.
    recordGiven_[a] = true;
    if (noOwnTimeout && row->Effect == TImportEffect::OnWhenRead) {
        rec.SetInt(a, 0);
        return;
    }
    switch (row->Effect) {
        case TImportEffect::None: break;
        case TImportEffect::OnWhenRead:
            if (ok) rec.SetInt(a, 1);
            break;
        case TImportEffect::OnAlways: rec.SetInt(a, 1); break;
        case TImportEffect::AssignRead: rec.SetInt(a, ok ? 1 : 0); break;
        case TImportEffect::OnWhenNotEmpty:
            if (!value.empty()) rec.SetInt(a, 1);
            break;
        case TImportEffect::AssignNotEmpty: rec.SetInt(a, value.empty() ? 0 : 1); break;
        case TImportEffect::AssignEmpty: rec.SetInt(a, value.empty() ? 1 : 0); break;
        // Uses the stored number after the corrections above, not the text of the line.
        case TImportEffect::AssignPositive: rec.SetInt(a, rec.GetInt(f) > 0 ? 1 : 0); break;
        case TImportEffect::FileCrc:
            try {
                // The value is a path, and the file is read during the import to store its
                // checksum. If that fails, the companion keeps its value, the error is counted and
                // the import goes on.
                rec.SetInt(a, FileCrc32(value));
            } catch (const Exception&) {
                Message("  I/O Error: Cannot read file \"" + value + "\" specified in line #" + std::to_string(line_),
                        true);
                ++errors_;
            }
            break;
    }
}

// Closes the current test, if there is one; it is called for each Method line and once at the end
// of the file. Afterwards cur_ is null, whether the test was added or dropped.
void TTextImporter::FinishTest() {
    if (!cur_) return;
    if (cur_->FolderId == -2) {
        // Not imported: its pending master references go with it.
        TCustomTest* gone = cur_.get();
        // Must run before the reset: the entries hold a bare pointer to this test, and
        // ResolvePending would use it after it was freed.
        std::erase_if(pending_, [gone](const TPendingMaster& p) { return p.Test == gone; });
        cur_.reset();
        return;
    }
    TakeNewTestValues();
    // Comes after TakeNewTestValues, which may have brought in either flag. A file that gives only
    // "SyncAlerts = yes" ends with it off if the program's new tests don't synchronise counters.
    if (!cur_->SyncCounters) cur_->SyncAlerts = false;
    // The line number is that of the Method line that closed the test, or of the last line. The
    // test is still added, so its pending references stay valid until Run deletes it.
    if (cur_->Title.empty()) ErrorParen("  Required parameter (Title) missing for the previous test");
    newTests_.AddTest(std::move(cur_), false);
}

void TTextImporter::ResolvePending() {
    for (const TPendingMaster& p : pending_) {
        // Only the new tests are searched: AddMaster already looked through the existing ones, and
        // the import doesn't change those.
        const int i = newTests_.IndexOfName(p.Title, 0);
        if (i < 0) {
            Message("  Unknown test name in line #" + std::to_string(p.Line), true);
            ++errors_;
            continue;
        }
        try {
            p.Test->AddMasterTest(*newTests_.GetTest(i), p.Condition);
        } catch (const Exception& e) {
            Message("  " + std::string(e.what()) + ". Line #" + std::to_string(p.Line), true);
            ++errors_;
        }
    }
    pending_.clear();
}

}  // namespace

// Replaces the lookup for later calls. A call already under way keeps the copy it took; an empty
// function removes the lookup.
void SetAlertProfileIdLookup(std::function<int32_t(const std::string&)> lookup) {
    std::lock_guard<std::mutex> g(gAlertLookupLock);
    gAlertProfileId = std::move(lookup);
}

void SetNewTestDefaults(std::function<void(TCustomTest&)> fill) {
    std::lock_guard<std::mutex> g(gAlertLookupLock);
    gNewTestDefaults = std::move(fill);
}

std::string ImportLineKey(const std::string& line) {
    const size_t eq = line.find('=');
    // A line without an equals sign and one with nothing before it both give an empty key, which
    // ReadLine reports as unrecognised. Keys come back in lower case, so the comparisons here use
    // lower-case names.
    if (eq == std::string::npos) return {};
    return LowerAscii(Trim(line.substr(0, eq)));
}

std::string ImportLineValue(const std::string& line) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return {};
    // Only the first equals sign divides the line, so later ones belong to the value: "a = b=c"
    // gives "b=c".
    return Trim(line.substr(eq + 1));
}

int32_t ImportTestsFromFile(const std::string& fileName, TTestList& newTests, const TTestList& existingTests,
                            const TImportMessageEvent& onMessage, const TFoldersList& folders) {
    // A fresh importer for each call keeps defaults and counts of one file out of the next. The
    // result is its count of errors, which leaves out names that were not found.
    TTextImporter importer(newTests, existingTests, onMessage, folders);
    return importer.Run(fileName);
}

// A dry run over the same line rules that counts Method lines, whatever their keyword, and the
// distinct target folders. An unknown folder path or an unreadable file ends it with a text in
// errorText and false; the counts then cover what was read up to there.
bool ScanImportFile(const std::string& fileName, int32_t currentFolderId, const TFoldersList& folders,
                    std::string& errorText, int& testCount, int& folderCount) {
    errorText.clear();
    testCount = 0;
    folderCount = 0;
    std::set<std::string> ids;
    bool hasDest = false, hasDefault = false;
    int32_t destId = -1, defaultId = -1;
    // Evaluated when a test is closed, not when its Method line is seen, because DestFolder stands
    // below that line. The test's own folder comes first, then the file's default, then the
    // current folder.
    auto destination = [&] { return hasDest ? destId : (hasDefault ? defaultId : currentFolderId); };
    try {
        const std::vector<std::string> lines = SplitLines(ReadWholeFile(fileName));
        int lineNo = 0;
        for (const std::string& raw : lines) {
            ++lineNo;
            const std::string line = Trim(raw);
            if (line.empty() || line[0] == ';') continue;
            const std::string key = ImportLineKey(line);
            const std::string value = ImportLineValue(line);
            if (key == "destfolder" || key == "defaultfolder") {
                const int32_t id = FolderOfPath(folders, value);
                if (key == "destfolder") {
                    // An empty path counts as not given, so the scan falls back to the next
                    // choice.
                    hasDest = !value.empty();
                    destId = id;
                } else {
                    hasDefault = !value.empty();
                    defaultId = id;
                }
                if (id == -2) {
                    errorText = "Invalid folder name (line #" + std::to_string(lineNo) + ")";
                    break;
                }
            } else if (key == "method") {
                ++testCount;
                // From the second Method line on, the test above is complete and its folder is
                // recorded; then its DestFolder is forgotten so that it doesn't carry over to the
                // next test.
                if (testCount >= 2) {
                    ids.insert(std::to_string(destination()));
                    hasDest = false;
                }
            }
        }
    } catch (const std::exception& e) {
        errorText = e.what();
    }
    // Records the last test, which no Method line closes. With current folder 5 and three tests,
    // the second sent to folder 7, the set is filled with 5, 7 and 5 and folderCount is 2.
    if (testCount > 0) ids.insert(std::to_string(destination()));
    folderCount = static_cast<int>(ids.size());
    // 0 tells the caller that everything goes to the current folder, as opposed to 1 for a single
    // other folder.
    if (ids.size() == 1 && *ids.begin() == std::to_string(currentFolderId)) folderCount = 0;
    return errorText.empty();
}

}  // namespace nv
