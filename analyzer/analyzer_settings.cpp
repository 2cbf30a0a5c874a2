/*
 * Holds the log-analysis program's settings in one shared object and moves them to and from its
 * ini file. Tables pair each key with a settings field and drive both loading and saving, so an
 * entry added to a table is handled in both directions. Loading does not touch the program's date
 * and time formats: CheckDateFormat derives those from the settings and has to run after them to
 * take effect.
 */
#include "analyzer/analyzer_settings.h"

#include "analyzer/script_log.h"
#include "core/base/date_format_rule.h"
#include "core/base/datetime.h"
#include "core/base/ini_file.h"
#include "core/settings/program_ini.h"
#include "core/settings/settings_helpers.h"

namespace nv::tessaly {

bool ScriptMode = false;
std::string ScriptFileName;
std::string ScriptLogFileName;
// TAnalyzerSession switches this in ApplyFilter and RemoveFilter, together with the store's date
// bounds and before the test list is rebuilt.
bool FilterActive = false;

namespace {

// The locale is read once, on the first call. CheckDateFormat changes a copy, so these formats
// stay available when fixed formats are turned off again.
const TFormatSettings& LocaleFormats() {
    static const TFormatSettings fs = TFormatSettings::FromLocale();
    return fs;
}

// The keys of section "Quillet", in the order they are written.
struct TColorKey {
    const char* Key;
    // A pointer to member names the field without an object; s.*k.Field then reaches it in
    // whichever settings object is being loaded or saved.
    TColor TAnalyzerSettings::*Field;
};
// The key texts are what saved ini files contain. After renaming one, the stored value is no
// longer found and the default applies.
constexpr TColorKey kColorKeys[] = {
    {"WindowColor", &TAnalyzerSettings::WindowColor},       {"TextColor", &TAnalyzerSettings::TextColor},
    {"BadLineColor", &TAnalyzerSettings::BadLineColor},     {"GoodLineColor", &TAnalyzerSettings::GoodLineColor},
    {"GrBgColor", &TAnalyzerSettings::GrBgColor},           {"GrGridColor", &TAnalyzerSettings::GrGridColor},
    {"GrAliveColor", &TAnalyzerSettings::GrAliveColor},     {"GrDeadColor", &TAnalyzerSettings::GrDeadColor},
    {"GrTextColor", &TAnalyzerSettings::GrTextColor},       {"GrTitleColor", &TAnalyzerSettings::GrTitleColor},
    {"GrUnknownColor", &TAnalyzerSettings::GrUnknownColor}, {"GrOtherTestsColor", &TAnalyzerSettings::GrOtherTestsColor},
};
struct TBoolKey {
    const char* Key;
    bool TAnalyzerSettings::*Field;
};
// Each value type has its own table because a member pointer fixes the field's type and the ini
// calls differ by type.
constexpr TBoolKey kBoolKeys[] = {
    {"RepFolderUseMacros", &TAnalyzerSettings::RepFolderUseMacros},
    {"ShowToolBar", &TAnalyzerSettings::ShowToolBar},
    {"ShowLogPane", &TAnalyzerSettings::ShowLogPane},
    {"ShowChart", &TAnalyzerSettings::ShowChart},
};
struct TIntKey {
    const char* Key;
    int TAnalyzerSettings::*Field;
};
constexpr TIntKey kIntKeys[] = {
    {"GrWinYGrids", &TAnalyzerSettings::GrWinYGrids},
    {"GrWinXGrids", &TAnalyzerSettings::GrWinXGrids},
    {"ShowLogAnGrids", &TAnalyzerSettings::ShowLogAnGrids},
};

constexpr char kSection[] = "Quillet";

}  // namespace

TAnalyzerSettings::TAnalyzerSettings() {
    const TFormatSettings& fs = LocaleFormats();
    FixedDateFormat = fs.ShortDateFormat;
    FixedTimeFormat = fs.LongTimeFormat;
    // Separators are kept as character codes, '.' as 46. Through unsigned char a byte such as 0xA0
    // becomes 160; where char is signed it would otherwise turn into -96.
    DateSeparator = static_cast<unsigned char>(fs.DateSeparator);
    TimeSeparator = static_cast<unsigned char>(fs.TimeSeparator);
}

// Built on first use. Callers get a reference to the one object, so a change made through it is
// seen by all of them.
TAnalyzerSettings& AnalyzerSettings() {
    static TAnalyzerSettings settings;
    return settings;
}

std::string AnalyzerIniPath() { return ProgramFolder() + "tessaly.ini"; }

void LoadAnalyzerSettings() {
    // Starts from the defaults, and each read passes the field's present value as its fallback, so
    // a missing key keeps the default. The shared settings are replaced only at the end, never
    // left half loaded.
    TAnalyzerSettings s;
    const TIniFile ini = ReadProgramIni(AnalyzerIniPath());
    s.DefRepFolder = ini.ReadString(kSection, "DefRepFolder", s.DefRepFolder);
    s.RepImagesFolder = ini.ReadString(kSection, "RepImagesFolder", s.RepImagesFolder);
    for (const auto& k : kBoolKeys) s.*k.Field = ini.ReadBool(kSection, k.Key, s.*k.Field);
    for (const auto& k : kIntKeys) s.*k.Field = ini.ReadInteger(kSection, k.Key, s.*k.Field);
    for (const auto& k : kColorKeys) s.*k.Field = static_cast<TColor>(ini.ReadInteger(kSection, k.Key, static_cast<int>(s.*k.Field)));
    // The index is part of the key: entry 0 is read from Foreground0 and Background0. Reordering
    // the report colours would therefore give saved values to other entries.
    for (int i = 0; i < kReportColorCount; ++i) {
        auto& c = s.RepColors[i];
        c.Foreground = static_cast<TColor>(ini.ReadInteger("RepColors", "Foreground" + std::to_string(i), static_cast<int>(c.Foreground)));
        c.Background = static_cast<TColor>(ini.ReadInteger("RepColors", "Background" + std::to_string(i), static_cast<int>(c.Background)));
    }
    s.UseFixedFormats = ini.ReadBool("FixedFormats", "UseFixedFormats", s.UseFixedFormats);
    s.FixedDateFormat = ini.ReadString("FixedFormats", "FixedDateFormat", s.FixedDateFormat);
    s.FixedTimeFormat = ini.ReadString("FixedFormats", "FixedTimeFormat", s.FixedTimeFormat);
    s.DateSeparator = ini.ReadInteger("FixedFormats", "DateSeparator", s.DateSeparator);
    s.TimeSeparator = ini.ReadInteger("FixedFormats", "TimeSeparator", s.TimeSeparator);
    AnalyzerSettings() = s;
}

// Writes each value that LoadAnalyzerSettings reads, under the same section and key. Defaults are
// written too, so after a save a changed built-in default no longer shows through.
void SaveAnalyzerSettings() {
    const TAnalyzerSettings& s = AnalyzerSettings();
    TIniFile ini(AnalyzerIniPath());
    ini.WriteString(kSection, "DefRepFolder", s.DefRepFolder);
    ini.WriteString(kSection, "RepImagesFolder", s.RepImagesFolder);
    for (const auto& k : kBoolKeys) ini.WriteBool(kSection, k.Key, s.*k.Field);
    for (const auto& k : kIntKeys) ini.WriteInteger(kSection, k.Key, s.*k.Field);
    for (const auto& k : kColorKeys) ini.WriteInteger(kSection, k.Key, static_cast<int>(s.*k.Field));
    for (int i = 0; i < kReportColorCount; ++i) {
        ini.WriteInteger("RepColors", "Foreground" + std::to_string(i), static_cast<int>(s.RepColors[i].Foreground));
        ini.WriteInteger("RepColors", "Background" + std::to_string(i), static_cast<int>(s.RepColors[i].Background));
    }
    ini.WriteBool("FixedFormats", "UseFixedFormats", s.UseFixedFormats);
    ini.WriteString("FixedFormats", "FixedDateFormat", s.FixedDateFormat);
    ini.WriteString("FixedFormats", "FixedTimeFormat", s.FixedTimeFormat);
    ini.WriteInteger("FixedFormats", "DateSeparator", s.DateSeparator);
    ini.WriteInteger("FixedFormats", "TimeSeparator", s.TimeSeparator);
    ini.UpdateFile();
}

std::string CheckDateFormat() {
    const TAnalyzerSettings& s = AnalyzerSettings();
    // With UseFixedFormats off, the locale's formats go on unchanged.
    TFormatSettings fs = LocaleFormats();
    if (s.UseFixedFormats) {
        fs.ShortDateFormat = s.FixedDateFormat;
        fs.LongTimeFormat = s.FixedTimeFormat;
        // Turns the stored code back into a character, 46 into '.'.
        fs.DateSeparator = static_cast<char>(s.DateSeparator);
        fs.TimeSeparator = static_cast<char>(s.TimeSeparator);
    }
    // Comes before SetFormatSettings, which installs fs as it stands after this call. An empty
    // message means there is nothing to log; the caller gets the text either way.
    const std::string message = FixShortDateFormat(fs, "Quillet");
    SetFormatSettings(fs);
    if (!message.empty()) WriteScriptLog(message);
    return message;
}

}  // namespace nv::tessaly
