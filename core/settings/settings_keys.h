#pragma once
// The table of norvan.ini: every key the settings read, in file order, with its kind, whether it is saved
// and the field it fills. Loading and saving both walk this one table.
#include <functional>
#include <string>
#include <vector>

#include "core/base/datetime.h"

namespace nv {

struct TSettings;
class TIniFile;
class TSettingsRegistry;

enum class TKeyKind {
    Int,     // decimal integer
    Int16,   // integer kept in 16 bits, signed
    Word,    // integer kept in 16 bits, unsigned
    Byte,    // integer kept in a byte (its low eight bits)
    Flag,    // on only when the value is exactly 1
    Bool,    // on when not 0
    Text,    // the text after "=", optionally cut to MaxLen characters
    Hhnnss,  // a time of day written "HHNNSS"
    Stamp,   // a date-time written "DDMMYYYYHHNNSS"
    Custom,  // its own load and save steps (passwords, registry values, counted lists)
};

struct TSettingsIo {
    TIniFile& Ini;
    TSettingsRegistry* Registry;
};

struct TKeyDef {
    std::string Section;
    std::string Key;
    TKeyKind Kind = TKeyKind::Int;
    bool Saved = true;
    size_t MaxLen = 0;                 // Text: 0 = no limit
    int (*Clamp)(int) = nullptr;       // integer kinds: applied after reading
    // Int: a value that is not a number from Low to High leaves the default and is named in Problems.
    bool Ranged = false;
    int Low = 0;
    int High = 0;
    std::function<int&(TSettings&)> IntField;
    std::function<bool&(TSettings&)> BoolField;
    std::function<std::string&(TSettings&)> TextField;
    std::function<TDateTime&(TSettings&)> TimeField;
    std::function<void(TSettings&, TSettingsIo&)> Load;        // Custom
    std::function<void(const TSettings&, TSettingsIo&)> Save;  // Custom (called only when Saved)
};

const std::vector<TKeyDef>& SettingsKeys();

}  // namespace nv
