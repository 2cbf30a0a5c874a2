/*
 * Loads, saves and hands out the program's settings. A table of key definitions drives both
 * directions: LoadKey and SaveKey choose the conversion by kind, and custom keys bring their own
 * handlers. Loading fills a fresh object that starts at its defaults, and the process-wide
 * functions then publish the result as an immutable snapshot. Readers take that snapshot without
 * the mutex, which covers the file name and the registry pointer. A separate flag records whether
 * the snapshot matches the file, and the plain save refuses to run when it does not.
 */
#include "core/settings/settings.h"

#include <atomic>
#include <cstdint>
#include <mutex>

#include "core/base/exceptions.h"
#include "core/base/ini_file.h"
#include "core/base/product_basics.h"
#include "core/base/strings.h"
#include "core/settings/setting_problems.h"
#include "core/settings/settings_helpers.h"
#include "core/settings/settings_keys.h"
#include "core/settings/settings_registry.h"

namespace nv {
namespace {

// Captured once, so it still gives the locale's formats after ApplyFixedFormats has replaced the
// process's own.
const TFormatSettings& LocaleFormats() {
    static const TFormatSettings fs = TFormatSettings::FromLocale();
    return fs;
}

// A ranged key: the field keeps its default unless the file holds a number in the range.
void LoadRangedKey(const TKeyDef& d, TSettings& s, const TIniFile& ini) {
    // A missing key is no problem to report; the default simply stands.
    if (!ini.ValueExists(d.Section, d.Key)) return;
    int& v = d.IntField(s);
    const std::string text = Trim(ini.ReadString(d.Section, d.Key, ""));
    if (ParseIntInRange(text, d.Low, d.High, v)) return;
    // v still holds the default here, because a failed parse does not write to it, so it is the
    // value reported as used.
    s.Problems.push_back(OutOfRangeSettingText(ini.FileName(), d.Section, d.Key, text, d.Low, d.High, v));
}

void LoadKey(const TKeyDef& d, TSettings& s, TSettingsIo& io) {
    const TIniFile& ini = io.Ini;
    if (d.Ranged) {
        LoadRangedKey(d, s, ini);
        return;
    }
    // The field's current value serves as the fallback, so a missing key keeps the default.
    // Clamping comes after the narrowing and sees the value the field would hold.
    auto readInt = [&](int mask) {
        int& v = d.IntField(s);
        int r = ini.ReadInteger(d.Section, d.Key, v);
        // 0x10000 is a marker for the signed case, not a mask to apply: 65535 becomes -1 and 40000
        // becomes -25536.
        if (mask == 0xFFFF + 1) r = static_cast<int16_t>(r & 0xFFFF);  // signed 16-bit
        else if (mask) r &= mask;
        v = d.Clamp ? d.Clamp(r) : r;
    };
    switch (d.Kind) {
    case TKeyKind::Int: readInt(0); break;
    case TKeyKind::Int16: readInt(0xFFFF + 1); break;
    case TKeyKind::Word: readInt(0xFFFF); break;
    case TKeyKind::Byte: readInt(0xFF); break;
    // Flag and Bool differ for numbers other than 0 and 1: a stored 2 reads as false here but as
    // true for Bool.
    case TKeyKind::Flag: {
        bool& v = d.BoolField(s);
        v = ini.ReadInteger(d.Section, d.Key, v ? 1 : 0) == 1;
        break;
    }
    case TKeyKind::Bool: {
        bool& v = d.BoolField(s);
        v = ini.ReadInteger(d.Section, d.Key, v ? 1 : 0) != 0;
        break;
    }
    case TKeyKind::Text: {
        std::string& v = d.TextField(s);
        v = ini.ReadString(d.Section, d.Key, v);
        // The limit counts bytes, and a MaxLen of 0 means no limit.
        if (d.MaxLen && v.size() > d.MaxLen) v.resize(d.MaxLen);
        break;
    }
    // Unlike the kinds above, the two time kinds fall back to an empty text, not to the field's
    // default.
    case TKeyKind::Hhnnss: d.TimeField(s) = HhnnssToTime(ini.ReadString(d.Section, d.Key, "")); break;
    case TKeyKind::Stamp: {
        TDateTime& v = d.TimeField(s);
        try {
            v = StampTextToDateTime(ini.ReadString(d.Section, d.Key, ""));
        } catch (const std::exception&) {
            v = 0;  // empty or malformed: never
        }
        break;
    }
    case TKeyKind::Custom: d.Load(s, io); break;
    }
}

// Keys not marked Saved are read but never written. Ranged needs no branch here, since Kind alone
// selects how the field is written.
void SaveKey(const TKeyDef& d, const TSettings& cs, TSettingsIo& io) {
    if (!d.Saved) return;
    TIniFile& ini = io.Ini;
    // The accessors hand out references; saving only reads through them.
    TSettings& s = const_cast<TSettings&>(cs);
    switch (d.Kind) {
    case TKeyKind::Int:
    case TKeyKind::Int16:
    case TKeyKind::Word:
    case TKeyKind::Byte: ini.WriteInteger(d.Section, d.Key, d.IntField(s)); break;
    case TKeyKind::Flag:
    case TKeyKind::Bool: ini.WriteBool(d.Section, d.Key, d.BoolField(s)); break;
    case TKeyKind::Text: ini.WriteString(d.Section, d.Key, d.TextField(s)); break;
    case TKeyKind::Hhnnss: ini.WriteString(d.Section, d.Key, TimeToHhnnss(d.TimeField(s))); break;
    case TKeyKind::Stamp: ini.WriteString(d.Section, d.Key, DateTimeToStampText(d.TimeField(s))); break;
    case TKeyKind::Custom: d.Save(cs, io); break;
    }
}

struct TProcessSettings {
    // Starts with a default-built object, so Settings() has something to return before the first
    // load.
    std::atomic<std::shared_ptr<const TSettings>> current{std::make_shared<const TSettings>()};
    std::mutex mutex;  // guards the two below
    std::string fileName = "norvan.ini";
    std::shared_ptr<TSettingsRegistry> registry;
    // Whether the settings in force came from the file (or a save to it); not after a start on the
    // defaults because the file could not be read.
    std::atomic<bool> fromFile{true};
};

TProcessSettings& Process() {
    static TProcessSettings p;
    return p;
}

// Returns a shared copy, so the registry stays alive through a load or save even if
// SetSettingsRegistry replaces it meanwhile.
std::shared_ptr<TSettingsRegistry> CurrentRegistry() {
    std::lock_guard lock(Process().mutex);
    return Process().registry;
}

}  // namespace

TSettings::TSettings() {
    const TFormatSettings& fs = LocaleFormats();
    FixedFormats.FixedDateFormat = fs.ShortDateFormat;
    FixedFormats.FixedTimeFormat = fs.LongTimeFormat;
    // Going through unsigned char keeps a separator byte above 127 positive in the int field;
    // ApplyFixedFormats casts it back.
    FixedFormats.DateSeparator = static_cast<unsigned char>(fs.DateSeparator);
    FixedFormats.TimeSeparator = static_cast<unsigned char>(fs.TimeSeparator);
    for (int n = 0; n < kColumnCount; ++n) {
        MonitorColumns.Layout[static_cast<size_t>(n)].FieldId = static_cast<uint8_t>(n);
        MonitorColumns.Name[static_cast<size_t>(n)] = DefaultColumnTitle(n);
    }
    SetDefaultColumns(MonitorColumns.Layout);
    // Sort fields are numbered from 1, so entry 0 starts with field 1 and entry 9 with field 10.
    for (size_t i = 0; i < SortingColumns.Entry.size(); ++i) SortingColumns.Entry[i].Field = static_cast<int>(i) + 1;
}

void LoadSettingsFile(TSettings& s, const std::string& fileName, TSettingsRegistry* registry) {
    TIniFile ini(fileName);
    LoadSettingsFrom(s, ini, registry);
}

// Everything is read into a separate object and moved over at the end, so an exception on the way
// leaves s as it was. On success all of s is replaced, including its old Problems and RunOnly.
void LoadSettingsFrom(TSettings& s, TIniFile& ini, TSettingsRegistry* registry) {
    TSettings fresh;
    TSettingsIo io{ini, registry};
    for (const TKeyDef& d : SettingsKeys()) LoadKey(d, fresh, io);
    ResolveLogFileNames(fresh);
    s = std::move(fresh);
}

void SaveSettingsFile(TSettings& s, const std::string& fileName, TSettingsRegistry* registry) {
    ResolveLogFileNames(s);
    // The existing file is opened first so that keys outside the table survive the rewrite.
    TIniFile ini(fileName);
    ini.SetFileMode(0600);  // the file holds the encrypted passwords
    TSettingsIo io{ini, registry};
    for (const TKeyDef& d : SettingsKeys()) SaveKey(d, s, io);
    ini.UpdateFile();
}

// Each call may return a newer snapshot; code that needs several values to agree should hold on to
// one pointer.
std::shared_ptr<const TSettings> Settings() { return Process().current.load(); }

void PublishSettings(TSettings s) { Process().current.store(std::make_shared<const TSettings>(std::move(s))); }

std::string SettingsFileName() {
    std::lock_guard lock(Process().mutex);
    return Process().fileName;
}

void SetSettingsFileName(const std::string& name) {
    std::lock_guard lock(Process().mutex);
    Process().fileName = name;
}

std::string SettingsFilePath() { return ProgramFolder() + SettingsFileName(); }

TIniFile SettingsIni() { return TIniFile(SettingsFilePath(), TIniFile::TUnreadable::Keep); }

void SetSettingsRegistry(std::shared_ptr<TSettingsRegistry> registry) {
    std::lock_guard lock(Process().mutex);
    Process().registry = std::move(registry);
}

// Reading comes first, so if it throws, the formats, the snapshot and the flag all keep their
// former state.
void LoadSettings() {
    TSettings s;
    // The mutex is released again before the next line, which must be so: SettingsFilePath locks
    // the same non-recursive mutex.
    const auto registry = CurrentRegistry();
    LoadSettingsFile(s, SettingsFilePath(), registry.get());
    ApplyFixedFormats(s);
    PublishSettings(std::move(s));
    Process().fromFile = true;
}

void UseDefaultSettings() {
    TSettings s;
    const auto registry = CurrentRegistry();
    // An empty settings text under the real path sends the defaults through the normal load, so
    // custom handlers still run and get the registry.
    TIniFile none = TIniFile::FromText(SettingsFilePath(), "");
    LoadSettingsFrom(s, none, registry.get());
    ApplyFixedFormats(s);
    PublishSettings(std::move(s));
    Process().fromFile = false;
}

bool SettingsReadFromFile() { return Process().fromFile; }

void SaveSettings() {
    // The defaults a start fell back on are not what the file holds: written back they would replace
    // every setting the operator made once the file can be read again.
    if (!SettingsReadFromFile())
        throw EInOutError("Settings are not saved to \"" + SettingsFilePath() +
                          "\": the program runs on its defaults because the file could not be read");
    // The snapshot is const and shared, so it is copied into the by-value overload, which resolves
    // the file names in its own copy and publishes that.
    SaveSettings(*Settings());
}

// This overload does not check the flag, and a successful write sets it, which lets the plain save
// work again. It does not call ApplyFixedFormats itself.
void SaveSettings(TSettings s) {
    const auto registry = CurrentRegistry();
    ResolveLogFileNames(s);
    // Written first: a file that cannot be written leaves the program on the settings it ran on, not
    // on settings nobody could read back at the next start.
    SaveSettingsFile(s, SettingsFilePath(), registry.get());
    PublishSettings(std::move(s));
    Process().fromFile = true;
}

void ApplyFixedFormats(const TSettings& s) {
    // Starting from the locale rather than the formats in force means that turning UseFixedFormats
    // off brings the locale's formats back.
    TFormatSettings fs = LocaleFormats();
    if (s.FixedFormats.UseFixedFormats) {
        fs.ShortDateFormat = s.FixedFormats.FixedDateFormat;
        fs.LongTimeFormat = s.FixedFormats.FixedTimeFormat;
        fs.DateSeparator = static_cast<char>(s.FixedFormats.DateSeparator);
        fs.TimeSeparator = static_cast<char>(s.FixedFormats.TimeSeparator);
    }
    SetFormatSettings(fs);
}

}  // namespace nv
