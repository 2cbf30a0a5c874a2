// The legacy test-list format: fixed records of 1752 bytes, one per test, with short strings (a
// length byte and the characters). Each record becomes a test in the root folder; the method's
// fields are copied from their offsets into the parameter record by one table.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/files/test_list_file.h"
#include "core/model/test_methods.h"

namespace nv {

namespace {

constexpr size_t kLegacyRecordSize = 1752;
// Method numbers 0 to 21 are accepted. Number 19 has no rows in the field table because
// ConvertEventLogRecord handles it.
constexpr int kLegacyMethodCount = 22;

// Guards gLegacy and is held only while the lookups are copied or replaced, not while one of them
// runs.
std::mutex gLegacyLock;
TLegacyNameLookups gLegacy;

// How the bytes at an offset are read: U8 and U16 are unsigned, I32 and I64 signed, all low byte
// first. Str carries its own length, while Raw takes its length from Width.
enum class TSrc : uint8_t { Str, U8, U16, I32, I64, Raw };

// One copy step for one method, with Offset counted from the start of the record. Field must name
// a parameter of that method, because the index looked up from it is used as it comes.
struct TLegacyField {
    int Method;
    uint16_t Offset;
    TSrc Kind;
    uint8_t Width;  // bytes copied for Raw
    const char* Field;
};

// clang-format off
const TLegacyField kLegacyFields[] = {
    {0, 1138, TSrc::Str, 0, "Host"}, {0, 1260, TSrc::U16, 0, "Timeout"}, {0, 1262, TSrc::U16, 0, "Retries"},
    {1, 1138, TSrc::Str, 0, "Host"}, {1, 1260, TSrc::U16, 0, "Port"},
    {2, 1138, TSrc::Str, 0, "URL"}, {2, 1394, TSrc::U8, 0, "CheckCRC"}, {2, 1400, TSrc::I64, 0, "CRC"},
    {2, 1408, TSrc::Raw, 1, "Reserved1"}, {2, 1412, TSrc::Raw, 4, "Reserved2"},
    {2, 1416, TSrc::Str, 0, "ReservedStr1"}, {2, 1457, TSrc::Str, 0, "ReservedStr2"},
    {2, 1498, TSrc::U8, 0, "is302ok"}, {2, 1499, TSrc::U8, 0, "CheckContents"}, {2, 1500, TSrc::U8, 0, "ContentsMode"},
    {2, 1501, TSrc::U8, 0, "CaseSensitive"}, {2, 1502, TSrc::U8, 0, "WholeWordsOnly"},
    {2, 1503, TSrc::Str, 0, "Expression"}, {2, 1631, TSrc::U8, 0, "UseTimeout"}, {2, 1632, TSrc::I32, 0, "Timeout"},
    {2, 1636, TSrc::U8, 0, "UseFrames"}, {2, 1637, TSrc::U8, 0, "UseImages"},
    {3, 1138, TSrc::Str, 0, "Drive"}, {3, 1396, TSrc::I32, 0, "MinFreeSpace"},
    {4, 1138, TSrc::Str, 0, "File"}, {4, 1394, TSrc::U8, 0, "SubFolders"}, {4, 1400, TSrc::Raw, 4, "Reserved1"},
    {4, 1404, TSrc::U8, 0, "UseMacros"},
    {5, 1138, TSrc::Str, 0, "File"}, {5, 1394, TSrc::U8, 0, "OkIfExists"}, {5, 1396, TSrc::Raw, 8, "Reserved1"},
    {5, 1404, TSrc::U8, 0, "UseMacros"}, {5, 1405, TSrc::U8, 0, "UseMinAge"}, {5, 1408, TSrc::I32, 0, "MinAge"},
    {5, 1412, TSrc::U8, 0, "UseMaxAge"}, {5, 1416, TSrc::I32, 0, "MaxAge"},
    {6, 1138, TSrc::Str, 0, "CommandLine"}, {6, 1394, TSrc::U8, 0, "Condition"}, {6, 1396, TSrc::I32, 0, "ErrorLevel"},
    {6, 1400, TSrc::U8, 0, "UseKillAfter"}, {6, 1404, TSrc::I32, 0, "KillAfter"},
    {7, 1138, TSrc::Str, 0, "DLLFile"}, {7, 1394, TSrc::Str, 0, "ReservedStr1"},
    {8, 1138, TSrc::Str, 0, "File"}, {8, 1400, TSrc::I64, 0, "CRC"},
    {9, 1138, TSrc::Str, 0, "Server"}, {9, 1266, TSrc::Str, 0, "User"}, {9, 1394, TSrc::Str, 0, "Password"},
    {10, 1138, TSrc::Str, 0, "UNC"}, {10, 1394, TSrc::U8, 0, "TestMode"}, {10, 1396, TSrc::I32, 0, "MinFreeSpace"},
    {10, 1400, TSrc::U8, 0, "InPercent"},
    {11, 1138, TSrc::Str, 0, "Server"}, {11, 1319, TSrc::Str, 0, "Database"}, {11, 1500, TSrc::Str, 0, "User"},
    {11, 1565, TSrc::Str, 0, "Password"}, {11, 1632, TSrc::I32, 0, "Protocol"},
#define NV_LEGACY_SQL(m) \
    {m, 1138, TSrc::Str, 0, "Server"}, {m, 1319, TSrc::Str, 0, "Database"}, {m, 1500, TSrc::Str, 0, "User"}, \
    {m, 1565, TSrc::Str, 0, "Password"}, {m, 1632, TSrc::I32, 0, "Port"},
    NV_LEGACY_SQL(12) NV_LEGACY_SQL(13) NV_LEGACY_SQL(14) NV_LEGACY_SQL(15)
#undef NV_LEGACY_SQL
    {16, 1138, TSrc::U16, 0, "MinCount"}, {16, 1140, TSrc::Str, 0, "Computer"}, {16, 1268, TSrc::Str, 0, "Process"},
    {16, 1396, TSrc::U8, 0, "UseUser"}, {16, 1397, TSrc::Str, 0, "Username"}, {16, 1462, TSrc::Str, 0, "Password"},
    {16, 1527, TSrc::U8, 0, "UseMinCount"}, {16, 1528, TSrc::U8, 0, "UseMaxCount"}, {16, 1530, TSrc::U16, 0, "MaxCount"},
    {17, 1138, TSrc::Str, 0, "Computer"}, {17, 1266, TSrc::Str, 0, "Service"}, {17, 1394, TSrc::U8, 0, "UseUser"},
    {17, 1395, TSrc::Str, 0, "Username"}, {17, 1460, TSrc::Str, 0, "Password"},
    {18, 1138, TSrc::Str, 0, "Agent"}, {18, 1266, TSrc::Str, 0, "Community"}, {18, 1396, TSrc::I32, 0, "Timeout"},
    {18, 1400, TSrc::I32, 0, "Retries"}, {18, 1404, TSrc::Str, 0, "OID"}, {18, 1472, TSrc::I32, 0, "Condition"},
    {18, 1476, TSrc::Str, 0, "Value"},
    {20, 1138, TSrc::Str, 0, "Computer"}, {20, 1266, TSrc::Str, 0, "Username"}, {20, 1331, TSrc::Str, 0, "Password"},
    {20, 1396, TSrc::U8, 0, "OS"}, {20, 1397, TSrc::U8, 0, "UseUser"}, {20, 1400, TSrc::I32, 0, "MaxCPUUsage"},
    {21, 1138, TSrc::Str, 0, "File1"}, {21, 1394, TSrc::Str, 0, "File2"}, {21, 1652, TSrc::I32, 0, "AlertMode"},
    {21, 1656, TSrc::U8, 0, "MissingCheck"}, {21, 1657, TSrc::U8, 0, "CheckTime"}, {21, 1658, TSrc::U8, 0, "CheckSize"},
    {21, 1659, TSrc::Raw, 1, "Reserved1"}, {21, 1660, TSrc::U8, 0, "CheckContent"},
    {21, 1661, TSrc::U8, 0, "CaseSensitive"}, {21, 1662, TSrc::U8, 0, "WholeWords"},
    {21, 1663, TSrc::U8, 0, "UseMacros1"}, {21, 1664, TSrc::U8, 0, "UseMacros2"},
};
// clang-format on

// One record's bytes; reads never leave it.
class TLegacyRecord {
public:
    // Borrows the bytes, so the record string must outlive this object and hold a full 1752 bytes.
    // Str alone limits its length by the record's end; the other reads rely on the fixed offsets
    // they are given.
    explicit TLegacyRecord(const char* p) : p_(reinterpret_cast<const uint8_t*>(p)) {}
    uint8_t U8(size_t at) const { return p_[at]; }
    uint16_t U16(size_t at) const { return static_cast<uint16_t>(p_[at] | p_[at + 1] << 8); }
    // The four bytes are joined unsigned and then narrowed, which restores the sign: FF FF FF FF
    // reads as -1.
    int32_t I32(size_t at) const { return static_cast<int32_t>(U64(at, 4)); }
    int64_t I64(size_t at) const { return static_cast<int64_t>(U64(at, 8)); }
    std::string Raw(size_t at, size_t n) const { return std::string(reinterpret_cast<const char*>(p_ + at), n); }
    // A length byte and the characters, cut at the record's end.
    std::string Str(size_t at) const {
        // A corrupt length byte must not carry the read into bytes past the record. At offset 1666
        // at most 1752 - 1666 - 1 = 85 characters are left, so a length of 200 is cut to 85.
        const size_t n = std::min<size_t>(p_[at], kLegacyRecordSize - at - 1);
        return Raw(at + 1, n);
    }

private:
    uint64_t U64(size_t at, int n) const {
        uint64_t v = 0;
        // Goes from the last byte to the first, so the first byte ends up lowest: 10 27 00 00
        // gives 0x2710, which is 10000.
        for (int i = n - 1; i >= 0; --i) v = v << 8 | p_[at + static_cast<size_t>(i)];
        return v;
    }
    const uint8_t* p_;
};

// Without an installed lookup the id is -1, so a list can be converted before SetLegacyNameLookups
// was called.
int32_t LookUp(const std::function<int32_t(const std::string&)>& f, const std::string& name) {
    return f ? f(name) : -1;
}

// Event-log records hold one type, id and description: they are handed to the reader of the
// older stored record, which turns them into the list form.
void ConvertEventLogRecord(const TLegacyRecord& r, TCustomTest& test) {
    auto s = TFileStreamEx::InMemory();
    // The order of these writes is the layout the reader expects: six strings, three bytes, two
    // 32-bit numbers and one byte. Changing the order would put values into the wrong fields.
    for (size_t at : {1138, 1266, 1394, 1472, 1601, 1666}) s.WriteString(r.Str(at));
    s.WriteByte(r.U8(1459));
    s.WriteByte(r.U8(1460));
    s.WriteByte(r.U8(1461));
    s.WriteInt32(r.I32(1464));
    s.WriteInt32(r.I32(1468));
    s.WriteByte(r.U8(1600));
    // No legacy offset feeds these seventeen bytes, so they are filled with zeros after the last
    // value taken from the record.
    const std::string zeros(17, '\0');
    s.WriteRaw(zeros);
    // Writing left the position at the end; without going back the load would find nothing to
    // read.
    s.Seek(0);
    test.Params().Load(s, 5);
}

// Turns one record into a test: checks the method number, patches bytes that cannot be relied on,
// fills the common fields and then the method's parameters. The record is taken by value so the
// patches touch a private copy.
std::unique_ptr<TCustomTest> ConvertRecord(std::string rec) {
    // Read as unsigned, so a byte of 128 or more does not pass the "kind < 3" test below as a
    // negative number.
    const uint8_t kind = static_cast<uint8_t>(rec[0]);
    TLegacyRecord peek(rec.data());
    const int method = peek.U16(1136);
    // The number comes from an unsigned word, so only the upper bound needs a check before a test
    // is created from it.
    if (method >= kLegacyMethodCount) throw EInOutError("Unknown test method. File may be corrupt");
    // Fields that older writers left undefined.
    if (method == 2 && kind == 1) {
        // Clears offsets 1499 to 1503: CheckContents, ContentsMode, CaseSensitive, WholeWordsOnly
        // and the length byte of Expression, which then reads as an empty string.
        std::memset(&rec[1499], 0, 5);
        // Clears the eight bytes of the 64-bit CRC.
        std::memset(&rec[1400], 0, 8);
    }
    // Switches off UseFrames and UseImages for these record kinds.
    if (method == 2 && kind < 3) rec[1636] = rec[1637] = 0;
    // With neither UseMinCount nor UseMaxCount set the test would have no limit to compare with,
    // so the minimum is switched on.
    if (method == 16 && rec[1527] == 0 && rec[1528] == 0) rec[1527] = 1;
    const TLegacyRecord r(rec.data());

    std::unique_ptr<TCustomTest> t = CreateTestByMethod(method);
    t->Title = r.Str(1);
    t->Comment = r.Str(257);
    // Seconds become a fraction of a day: 300 / 86400.0 is about 0.00347. The divisor must stay a
    // floating-point number, or intervals under a day would become 0.
    t->Interval = r.U16(514) / 86400.0;
    TLegacyNameLookups lookups;
    {
        // The lookups are copied under the lock and called after it is released, so a slow
        // callback does not block SetLegacyNameLookups, and one that calls it does not deadlock.
        std::lock_guard<std::mutex> g(gLegacyLock);
        lookups = gLegacy;
    }
    // The record refers to its schedule and alert profile by name, while the test keeps ids, so
    // both names are resolved here.
    t->ScheduleId = LookUp(lookups.ScheduleId, r.Str(518));
    t->AlertProfileId = LookUp(lookups.ActionProfileId, r.Str(774));
    t->ReportExclusion = r.U16(1132);
    t->FolderId = 0;
    // The time of conversion serves as both the created and the modified time.
    t->CreatedTime = Now();
    t->ModifiedTime = t->CreatedTime;
    t->UseCommonLog = true;
    t->UnknownIsBad = true;

    TRecordView view = t->Params();
    if (method == 19) {
        ConvertEventLogRecord(r, *t);
    } else {
        // The whole table is scanned for every record, so the rows of a method need not stand
        // together or in any order.
        for (const TLegacyField& f : kLegacyFields) {
            if (f.Method != method) continue;
            const int i = view.Desc().IndexOf(f.Field);
            const size_t at = f.Offset;
            switch (f.Kind) {
                case TSrc::Str: view.SetText(static_cast<size_t>(i), r.Str(at)); break;
                case TSrc::Raw: view.SetText(static_cast<size_t>(i), r.Raw(at, f.Width)); break;
                case TSrc::U8: view.SetInt(static_cast<size_t>(i), r.U8(at)); break;
                case TSrc::U16: view.SetInt(static_cast<size_t>(i), r.U16(at)); break;
                case TSrc::I32: view.SetInt(static_cast<size_t>(i), r.I32(at)); break;
                case TSrc::I64: view.SetInt(static_cast<size_t>(i), r.I64(at)); break;
            }
        }
    }
    // Sets a parameter by name, for values that have no row in the table or depend on more than
    // one offset.
    auto set = [&view](const char* name, int64_t v) { view.SetInt(static_cast<size_t>(view.Desc().IndexOf(name)), v); };
    switch (method) {
        case 0:
            set("MaxLostRatio", 100);
            set("DisplayMode", 1);
            break;
        // The 64-bit size at 1408 wins when either of its halves is nonzero; otherwise the 32-bit
        // value at 1396 is used. Zeros at 1408 and 5000 at 1396 give 5000, while halves of 0 and 1
        // give 4294967296.
        case 4:
            set("MaxSize", r.I32(1408) == 0 && r.I32(1412) == 0 ? r.I32(1396) : r.I64(1408));
            break;
        case 6: set("WindowMode", 1); break;
        default: break;
    }
    // Any nonzero byte counts as disabled.
    t->SetDisabled(r.U8(1036) != 0);
    return t;
}

}  // namespace

// Replaces both lookups together. A record whose conversion has already copied the earlier set
// finishes with that set.
void SetLegacyNameLookups(TLegacyNameLookups lookups) {
    std::lock_guard<std::mutex> g(gLegacyLock);
    gLegacy = std::move(lookups);
}

// The lists are set up anew before the first record is read, so an empty input leaves just what
// NewTestList makes. When a later record throws, the tests added before it stay in the list.
void LoadOldTestListFile(const std::string& bytes, TFoldersList& folders, TTestList& tests) {
    NewTestList(folders, tests);
    for (size_t at = 0; at < bytes.size(); at += kLegacyRecordSize) {
        // The length must be a multiple of the record size: 3504 bytes give two tests, while 3600
        // bytes throw at offset 3504, where only 96 bytes remain.
        if (bytes.size() - at < kLegacyRecordSize) throw EInOutError("Read beyond end of file");
        tests.AddTest(ConvertRecord(bytes.substr(at, kLegacyRecordSize)), false);
    }
}

}  // namespace nv
