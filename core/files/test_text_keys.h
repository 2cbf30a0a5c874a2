#pragma once
// The keys of the test methods in the text export and import files: one table per method, each row
// naming a field of the method's parameter record (by its descriptor name), the value format, the
// words of an enumeration, when the line is written and what reading it switches on besides. The
// export and the import walk the same rows, so a key is spelled, formatted and read in one place.
#include <cstdint>
#include <limits>
#include <span>
#include <string>

#include "core/model/test_record_fields.h"

namespace nv {

// How a value is written and read.
enum class TTextFormat : uint8_t {
    Text,         // as stored
    CrText,       // CR LF written as "^M" and read back
    ListText,     // as CrText; read by the list-text reader (CR LF around a non-empty list)
    YesNo,        // "Yes" for a set flag, "No" otherwise; read by the boolean reader
    YesWhen1,     // "Yes" only for a stored 1
    Int,          // signed 32-bit
    Int16,        // unsigned 16-bit
    UInt32,       // a 32-bit field written unsigned; read back in either form
    Int64,        // signed 64-bit
    Float2,       // two decimals with the system's decimal separator; read by the float reader
    KbSize,       // kilobytes: one line per unit (K, M, G) that divides the value
    ByteSize,     // bytes: one line per unit (bare, K, M, G) that divides the value
    MailSize,     // bytes written as whole megabytes with "M"; read by the byte-size reader
    Words,        // one word of the row's table per stored value
    Bits,         // one line per set bit, worded by the row's table (bit number = word value)
    KbOrPercent,  // the share test's free space: a percentage or a kilobyte size (Aux = the percent flag)
    ProxyName,    // an id of the proxy list written and read by profile name
};

struct TWord {
    int32_t Value;
    const char* Text;
};

// A condition on a field of the record: its value lies in [Lo, Hi] (or outside, with Negate). A flag
// reads as its stored byte.
struct TKeyCond {
    const char* Field = nullptr;  // nullptr: always holds
    int64_t Lo = 1;
    int64_t Hi = std::numeric_limits<int64_t>::max();
    bool Negate = false;
};

// What reading a key does besides storing the value, to the field named by Aux.
enum class TImportEffect : uint8_t {
    None,
    OnWhenRead,      // set to 1 when the reader succeeded (or the word matched)
    OnAlways,        // set to 1 whatever the reader said
    AssignRead,      // 1 when the reader succeeded, else 0
    OnWhenNotEmpty,  // set to 1 when the value is not empty
    AssignNotEmpty,  // 1 when the value is not empty, else 0
    AssignEmpty,     // 1 when the value is empty, else 0
    AssignPositive,  // 1 when the stored number is above 0, else 0
    FileCrc,         // the checksum of the file named by the value into Aux
};

// A value outside [Lo, Hi] after reading is replaced by Replace; with ErrorName the replacement is
// reported as "  Wrong <ErrorName> value in line #" and counted.
struct TKeyRange {
    bool Used = false;
    int64_t Lo = 0;
    int64_t Hi = 0;
    int64_t Replace = 0;
    const char* ErrorName = nullptr;
};

enum class TKeyDirection : uint8_t { Both, ImportOnly };

struct TTextKey {
    const char* Key;    // as written; the import compares it lower-cased
    const char* Field;  // field of the method's parameter record
    TTextFormat Format = TTextFormat::Text;
    std::span<const TWord> Words = {};  // Words and Bits; the first word of a value is the one written
    const char* Head = nullptr;          // exact text before the value when not the key padded to 12 and "= "
    TKeyCond When = {};                  // written only when When and When2 hold
    TKeyCond When2 = {};
    bool ImportWhen = false;  // the import knows the key only while When holds
    TImportEffect Effect = TImportEffect::None;
    const char* Aux = nullptr;
    TKeyRange Range = {};
    int32_t Unmatched = -1;         // Words: stored without a message for an unknown word (-1: an error)
    const char* WordName = nullptr;  // name in "  Wrong <name> value in line #"; the key when null
    TKeyDirection Direction = TKeyDirection::Both;
};

struct TFieldValue {
    const char* Field;
    int64_t Value;
};

struct TMethodTextKeys {
    std::span<const TTextKey> Keys;
    bool Tight = false;                       // "Key         =" with no blank before the value
    std::span<const TFieldValue> Init = {};    // a new test of the import starts with these
    std::span<const TFieldValue> BeforeKey = {};  // set before every key of the method is read
};

// The keys of a method id 0..37; throws "Unknown test method" for other ids.
const TMethodTextKeys& MethodTextKeys(int methodId);

// Shared word tables of the file format.
std::span<const TWord> ConditionWords();   // "LessThan" .. "Change/Sec"
std::span<const TWord> LogModeWords();     // "Default", "Brief", "Full", "Reply"
std::span<const TWord> ListCheckWords();   // "Any", "AnyFromList", "AnyExceptList", "AllFromList"

// The word written for a value (the first one listed), nullptr when the table has none.
const char* WordOf(std::span<const TWord> words, int64_t value);
// The value of a word, ignoring ASCII case; false when no word matches.
bool ValueOfWord(std::span<const TWord> words, const std::string& text, int32_t& value);

// The index of a record field by name; throws when the record has no such field (a table fault).
size_t KeyFieldIndex(const TRecordView& record, const char* field);
// Whether the condition holds for the record (a condition without a field always does).
bool KeyCondHolds(const TKeyCond& cond, const TRecordView& record);

// The method id of an import keyword, ignoring ASCII case; -1 when none.
int MethodIdOfKeyword(const std::string& keyword);

}  // namespace nv
