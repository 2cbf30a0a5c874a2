/*
 * Builds the table that ties each key of the settings file to a field of TSettings, along with its
 * kind, limits and whether it is written back. The Build functions fill a TKeyTable section by
 * section, and SettingsKeys builds the table once and hands it out. Plain entries carry an
 * accessor to the field; entries that need more than one field or another source carry their own
 * load and save functions, which get the settings and the ini file or registry through
 * TSettingsIo. Order matters: the password keys must be loaded before the passwords, and the
 * column entries must lie between their reset and their defaults.
 */
#include "core/settings/settings_keys.h"

#include "core/base/cipher.h"
#include "core/base/exceptions.h"
#include "core/base/ini_file.h"
#include "core/base/product_basics.h"
#include "core/settings/setting_problems.h"
#include "core/settings/settings.h"
#include "core/settings/settings_helpers.h"
#include "core/settings/settings_registry.h"
#include "core/base/strings.h"

namespace nv {
namespace {

// Accessors of one field of the settings; the captured index serves the numbered key families.
#define FIELD(expr) [=](TSettings & s) -> auto& { return s.expr; }

// Collects the key definitions in the order of the calls. Section sets the section for all keys
// added after it, until the next Section call. The key texts are what the settings file holds, so
// renaming one makes the value in an existing file unreachable.
class TKeyTable {
public:
    std::vector<TKeyDef> defs;

    void Section(const std::string& name) { section_ = name; }

    // Add appends the definition, so defs.back() in the methods here is the entry just made. The
    // accessor must yield an int& to a real field; since it takes the settings as a parameter, one
    // entry serves whichever TSettings object it is given.
    void Int(const std::string& key, std::function<int&(TSettings&)> f, bool saved = true,
             int (*clamp)(int) = nullptr) {
        Add(key, TKeyKind::Int, saved).IntField = std::move(f);
        defs.back().Clamp = clamp;
    }
    // A count or a time-out the program cannot work with outside [low, high]: such a value is named and
    // the default used.
    void Ranged(const std::string& key, std::function<int&(TSettings&)> f, int low, int high) {
        Add(key, TKeyKind::Int, true).IntField = std::move(f);
        defs.back().Ranged = true;
        defs.back().Low = low;
        defs.back().High = high;
    }
    void Int16(const std::string& key, std::function<int&(TSettings&)> f, bool saved = true,
               int (*clamp)(int) = nullptr) {
        Add(key, TKeyKind::Int16, saved).IntField = std::move(f);
        defs.back().Clamp = clamp;
    }
    // The narrower kinds Word, Byte and Int16 describe the value of the key; the field behind it
    // is an int in the settings all the same.
    void Word(const std::string& key, std::function<int&(TSettings&)> f, bool saved = true) {
        Add(key, TKeyKind::Word, saved).IntField = std::move(f);
    }
    void Byte(const std::string& key, std::function<int&(TSettings&)> f, bool saved = true) {
        Add(key, TKeyKind::Byte, saved).IntField = std::move(f);
    }
    void Flag(const std::string& key, std::function<bool&(TSettings&)> f, bool saved = true) {
        Add(key, TKeyKind::Flag, saved).BoolField = std::move(f);
    }
    void Bool(const std::string& key, std::function<bool&(TSettings&)> f, bool saved = true) {
        Add(key, TKeyKind::Bool, saved).BoolField = std::move(f);
    }
    void Text(const std::string& key, std::function<std::string&(TSettings&)> f, bool saved = true,
              size_t maxLen = 0) {
        Add(key, TKeyKind::Text, saved).TextField = std::move(f);
        defs.back().MaxLen = maxLen;
    }
    void Hhnnss(const std::string& key, std::function<TDateTime&(TSettings&)> f) {
        Add(key, TKeyKind::Hhnnss, true).TimeField = std::move(f);
    }
    void Stamp(const std::string& key, std::function<TDateTime&(TSettings&)> f) {
        Add(key, TKeyKind::Stamp, true).TimeField = std::move(f);
    }
    // A null save function marks the entry as not saved, which makes it load-only. The key text
    // may be empty for a step that belongs to no single key; both functions then do all their work
    // through their arguments.
    void Custom(const std::string& key, std::function<void(TSettings&, TSettingsIo&)> load,
                std::function<void(const TSettings&, TSettingsIo&)> save) {
        TKeyDef& d = Add(key, TKeyKind::Custom, static_cast<bool>(save));
        d.Load = std::move(load);
        d.Save = std::move(save);
    }

    // A password kept encrypted in encKey, with fillerKey holding random digits (or, in files written
    // before the encryption, the plain password).
    void Password(const std::string& encKey, const std::string& fillerKey,
                  std::function<std::string&(TSettings&)> field,
                  std::function<const std::string&(const TSettings&)> keyText) {
        // The section is copied because the functions run long after this call: by then section_
        // names another section and the TKeyTable itself, a local of BuildTable, is gone.
        const std::string sec = section_;
        Custom(
            encKey,
            [=](TSettings& s, TSettingsIo& io) {
                const std::string enc = io.Ini.ReadString(sec, encKey, "");
                // An absent or empty encKey is what tells the older form: only then is fillerKey
                // taken as the password. Once encKey holds a value, the digits in fillerKey are
                // never read.
                if (enc.empty()) {
                    field(s) = io.Ini.ReadString(sec, fillerKey, "");
                    return;
                }
                try {
                    // keyText is read from the settings being loaded, so the PasswordKeys entries
                    // have to come earlier in the table.
                    field(s) = DecryptText(UnscrambleFromHex(enc), keyText(s));
                } catch (const EConvertError&) {
                    field(s).clear();  // a damaged value reads as no password
                }
            },
            [=](const TSettings& s, TSettingsIo& io) {
                // The accessor takes a non-const TSettings, hence the cast; the field is only read
                // here.
                const std::string& plain = field(const_cast<TSettings&>(s));
                // The filler is asked for with two digits per character of the password, so a
                // password of 8 characters gives a length of 16. It also overwrites a plain
                // password left from the older form.
                io.Ini.WriteString(sec, fillerKey, RandomDigitString(static_cast<int>(2 * plain.size())));
                io.Ini.WriteString(sec, encKey, ScrambleToHex(EncryptFramed(plain, keyText(s), 0)));
            });
    }

private:
    // The reference returned is good only until the next Add, which may move the vector's
    // elements; the callers finish with it before they add again.
    TKeyDef& Add(const std::string& key, TKeyKind kind, bool saved) {
        TKeyDef d;
        d.Section = section_;
        d.Key = key;
        d.Kind = kind;
        d.Saved = saved;
        defs.push_back(std::move(d));
        return defs.back();
    }
    std::string section_;
};

constexpr bool kNotSaved = false;

// Caps only the upper end: 25 gives 10, while -3 passes through, so the sorting columns' load adds
// its own lower bound of 0.
int AtMost10(int v) { return v > 10 ? 10 : v; }
// A count of 1 is turned into 0 just like 0 and negative values; 2 and above stay as they are.
int ColumnsCount(int v) { return v < 2 ? 0 : v; }
// The seconds a popup stays open, as the options page offers them; any other value (0 or below would
// wrap the popup's countdown round to hours) takes the default.
int PopupSeconds(int v) { return v >= 1 && v <= 600 ? v : TNorvanSettings{}.MsgWinTime; }

// The ODBC log's seconds as the options page offers them (0 is the driver's own limit); any other value
// (a negative one reaches the driver as an unsigned count of about 136 years) takes the default. The log
// is written in the main thread.
int OdbcLogSeconds(int v) { return v >= 0 && v <= 60 ? v : TLoggingSettings{}.odbcLogTimeout; }

std::string N(int n) { return std::to_string(n); }

void BuildEnviron(TKeyTable& t) {
    t.Section("Environ");
    // The last argument is the entry's MaxLen; the two font names are given 60, and text keys that
    // leave it out get 0.
    t.Text("FontName", FIELD(Environ.FontName), true, 60);
    t.Int("FontSize", FIELD(Environ.FontSize));
    t.Text("TelnetFontName", FIELD(Environ.TelnetFontName), true, 60);
    t.Int("TelnetFontSize", FIELD(Environ.TelnetFontSize));
    t.Flag("AutoSave", FIELD(Environ.AutoSave));
    t.Flag("AutoSaveHostList", FIELD(Environ.AutoSaveHostList));
    t.Flag("KeptAddresses", FIELD(Environ.KeptAddresses));
    t.Int("DeepAddresses", FIELD(Environ.DeepAddresses));
    t.Flag("CurrPageSave", FIELD(Environ.CurrPageSave));
    t.Flag("MinToTray", FIELD(Environ.MinToTray));
    t.Flag("AnimateIcon", FIELD(Environ.AnimateIcon));
    t.Flag("ChangeIcon", FIELD(Environ.ChangeIcon));
    t.Flag("StayFormTop", FIELD(Environ.StayFormTop));
    t.Flag("ClearOldInfo", FIELD(Environ.ClearOldInfo));
    t.Flag("ShowHostsDescription", FIELD(Environ.ShowHostsDescription));
    // The trace window writes its own fields when a trace starts.
    t.Text("TraceHost", FIELD(Environ.TraceHost), kNotSaved);
    t.Flag("TraceUseDNS", FIELD(Environ.TraceUseDNS), kNotSaved);
    t.Int("DigitsAfterDotStat", FIELD(Environ.DigitsAfterDotStat), kNotSaved);
    // A switch of this run wins over the file, and its value is not written back; a value edited since
    // (different from the switch's) is.
    t.Custom(
        "StartStopMode",
        [](TSettings& s, TSettingsIo& io) {
            // The current value of the field is the default, so a missing key leaves it unchanged.
            // Only the low byte is kept: 257 in the file loads as 1 and -1 as 255.
            s.Environ.StartStopMode = io.Ini.ReadInteger("Environ", "StartStopMode", s.Environ.StartStopMode) & 0xFF;
        },
        [](const TSettings& s, TSettingsIo& io) {
            // Example: with 0 in the file and a switch of 2, the field still at 2 at saving time
            // writes nothing and the file keeps its 0; a field changed to 1 meanwhile is written
            // as 1.
            if (s.RunOnly.StartStopMode && *s.RunOnly.StartStopMode == s.Environ.StartStopMode) return;
            io.Ini.WriteInteger("Environ", "StartStopMode", s.Environ.StartStopMode);
        });
    t.Byte("WinStatusMode", FIELD(Environ.WinStatusMode));
    t.Byte("FileLoadMode", FIELD(Environ.FileLoadMode));
    t.Custom(
        "ErrorHandlerMode",
        [](TSettings& s, TSettingsIo& io) {
            s.Environ.ErrorHandlerMode =
                io.Ini.ReadInteger("Environ", "ErrorHandlerMode", s.Environ.ErrorHandlerMode) & 0xFF;
        },
        [](const TSettings& s, TSettingsIo& io) {
            // The same rule as for StartStopMode: a value that merely repeats this run's switch
            // must not become the lasting setting.
            if (s.RunOnly.ErrorHandlerMode && *s.RunOnly.ErrorHandlerMode == s.Environ.ErrorHandlerMode) return;
            io.Ini.WriteInteger("Environ", "ErrorHandlerMode", s.Environ.ErrorHandlerMode);
        });
    t.Text("LoadFileName", FIELD(Environ.LoadFileName));
}

void BuildTools(TKeyTable& t) {
    t.Section("Ping_Trace");
    t.Int("TTL", FIELD(PingTrace.TTL));
    t.Int("Timeout", FIELD(PingTrace.Timeout));
    t.Int("PacketSize", FIELD(PingTrace.PacketSize));
    t.Int("Packets", FIELD(PingTrace.Packets));
    t.Int("Hops", FIELD(PingTrace.Hops));
    t.Bool("StopTrace", FIELD(PingTrace.StopTrace));

    t.Section("IP_Monitor");
    t.Int("MonTime", FIELD(IPMonitor.MonTime));
    t.Int("TCPMonY", FIELD(IPMonitor.TCPMonY));
    t.Int("TCPMonX", FIELD(IPMonitor.TCPMonX));
    t.Int("UDPMonY", FIELD(IPMonitor.UDPMonY));
    t.Int("UDPMonX", FIELD(IPMonitor.UDPMonX));
    t.Int("ICMPMonY", FIELD(IPMonitor.ICMPMonY));
    t.Int("ICMPmonX", FIELD(IPMonitor.ICMPmonX));
    t.Flag("ShowCounters", FIELD(IPMonitor.ShowCounters));
    // The keys count from 1 and the array from 0: Color_1 belongs to Color[0] and Color_15 to
    // Color[14]. FIELD copies i into the accessor, so each entry keeps its own index after the
    // loop has moved on.
    for (size_t i = 0; i < 15; ++i) t.Byte("Color_" + N(static_cast<int>(i) + 1), FIELD(IPMonitor.Color[i]));

    // The telnet window writes its own section when a session starts or its mode changes.
    t.Section("Telnet");
    t.Text("Host", FIELD(Telnet.Host), kNotSaved);
    t.Text("Port", FIELD(Telnet.Port), kNotSaved);
    t.Flag("Echo", FIELD(Telnet.Echo), kNotSaved);
    t.Flag("XLat", FIELD(Telnet.XLat), kNotSaved);
    t.Flag("AutoCR", FIELD(Telnet.AutoCR), kNotSaved);
    t.Flag("AutoLF", FIELD(Telnet.AutoLF), kNotSaved);
    t.Text("Cols", FIELD(Telnet.Cols), kNotSaved);
    t.Text("Rows", FIELD(Telnet.Rows), kNotSaved);
    t.Int("FKeys", FIELD(Telnet.FKeys), kNotSaved);
    t.Flag("Arrow", FIELD(Telnet.Arrow), kNotSaved);
    t.Int("Windows", FIELD(Telnet.Windows), kNotSaved);

    t.Section("Language");
    t.Text("PathRus", FIELD(Language.PathRus), kNotSaved);
    t.Text("PathEng", FIELD(Language.PathEng), kNotSaved);
    t.Byte("Language", FIELD(Language.Language));
}

void BuildLogs(TKeyTable& t) {
    t.Section("Norvan");
    t.Byte("LogNameMethod", FIELD(Norvan.LogNameMethod));
    t.Byte("LogSaveMode", FIELD(Norvan.LogSaveMode));
    t.Byte("LogSizeMode", FIELD(Norvan.LogSizeMode));
    t.Byte("PrivLogSizeMode", FIELD(Norvan.PrivLogSizeMode), kNotSaved);
    t.Byte("LogOverMode", FIELD(Norvan.LogOverMode));
    // The log names are plain texts to this table; ResolveLogFileNames is what strips their quotes
    // and puts the folder in front.
    t.Text("LogFileName", FIELD(Norvan.LogFileName));
    t.Text("LogFile2Name", FIELD(Norvan.LogFile2Name));
    t.Int("LogMaxSize", FIELD(Norvan.LogMaxSize));
    t.Byte("LogFormat", FIELD(Norvan.LogFormat));

    t.Section("Logging");
    t.Byte("LogStateChanges", FIELD(Logging.LogStateChanges), kNotSaved);
    t.Bool("SysLogSameFile", FIELD(Logging.SysLogSameFile));
    t.Text("SysLogFileName", FIELD(Logging.SysLogFileName));
    t.Bool("LogSuccessActions", FIELD(Logging.LogSuccessActions));
    t.Bool("LogFailedActions", FIELD(Logging.LogFailedActions));
    t.Bool("UseODBClog", FIELD(Logging.UseODBClog));
    t.Text("odbcLogSource", FIELD(Logging.odbcLogSource));
    t.Text("odbcLogUser", FIELD(Logging.odbcLogUser));
    t.Int("odbcLogTimeout", FIELD(Logging.odbcLogTimeout), true, OdbcLogSeconds);
    t.Text("odbcLogSQLQuery", FIELD(Logging.odbcLogSQLQuery));
    // The return type is spelled out so that the function gives a reference into the settings.
    // Without it the text would be returned as a copy, and the reference the table passes on would
    // point to a destroyed temporary.
    t.Password("odbcParam1", "odbcLogPswd", FIELD(Logging.odbcLogPswd),
               [](const TSettings& s) -> const std::string& { return s.PasswordKeys.ODBC; });

    t.Section("LogViewers");
    t.Byte("TextViewerMode", FIELD(LogViewers.TextViewerMode));
    t.Byte("HTMLViewerMode", FIELD(LogViewers.HTMLViewerMode));
    t.Byte("DBFViewerMode", FIELD(LogViewers.DBFViewerMode));
    t.Byte("PlgViewerMode", FIELD(LogViewers.PlgViewerMode), kNotSaved);
    t.Text("TextViewerCmd", FIELD(LogViewers.TextViewerCmd));
    t.Text("HTMLViewerCmd", FIELD(LogViewers.HTMLViewerCmd));
    t.Text("DBFViewerCmd", FIELD(LogViewers.DBFViewerCmd));
    t.Text("PlgViewerCmd", FIELD(LogViewers.PlgViewerCmd), kNotSaved);
}

void BuildWindowsAndMail(TKeyTable& t) {
    // The same section is opened in several places, since the table follows the order of the calls
    // and not one block per section.
    t.Section("Norvan");
    t.Int16("MsgWinTime", FIELD(Norvan.MsgWinTime), true, PopupSeconds);
    t.Int16("MsgWinXPos", FIELD(Norvan.MsgWinXPos));
    t.Int16("MsgWinYPos", FIELD(Norvan.MsgWinYPos));
    t.Flag("MsgWinConstPos", FIELD(Norvan.MsgWinConstPos));
    t.Flag("MsgWinCloseAuto", FIELD(Norvan.MsgWinCloseAuto));
    t.Flag("MsgWinStayTop", FIELD(Norvan.MsgWinStayTop));
    t.Byte("MonitorStyle", FIELD(Norvan.MonitorStyle));
    t.Byte("RefreshMode", FIELD(Norvan.RefreshMode));
    t.Bool("AlertsDisabled", FIELD(Norvan.AlertsDisabled));
    t.Flag("StartupRun", FIELD(Norvan.StartupRun));
    t.Flag("ShowGrid", FIELD(Norvan.ShowGrid));
    // 0 or below would start no test at all; the options page offers 1 to 128.
    t.Ranged("MaxThreads", FIELD(Norvan.MaxThreads), 1, 10000);
    t.Int("MastersLifetime", FIELD(Norvan.MastersLifetime));

    t.Section("SMTP");
    // The first account's server and port keys have no number and the second's end in 2, so they
    // are listed one by one; the keys in the loops below number both accounts, 1 for Account[0]
    // and 2 for Account[1].
    t.Text("SMTPServer", FIELD(SMTP.Account[0].Server));
    t.Text("SMTPServer2", FIELD(SMTP.Account[1].Server));
    t.Word("SMTPPort", FIELD(SMTP.Account[0].Port));
    t.Word("SMTPPort2", FIELD(SMTP.Account[1].Port));
    for (size_t i = 0; i < 2; ++i) t.Byte("Authentication" + N(static_cast<int>(i) + 1), FIELD(SMTP.Account[i].Authentication));
    for (size_t i = 0; i < 2; ++i) t.Text("Username" + N(static_cast<int>(i) + 1), FIELD(SMTP.Account[i].Username));
    // The number is appended to a name that already ends in 1: Account[0] uses "smtpPrm11" with
    // "Password1", Account[1] "smtpPrm12" with "Password2". Both are encrypted with the one SMTP
    // key text.
    for (size_t i = 0; i < 2; ++i)
        t.Password("smtpPrm1" + N(static_cast<int>(i) + 1), "Password" + N(static_cast<int>(i) + 1),
                   FIELD(SMTP.Account[i].Password),
                   [](const TSettings& s) -> const std::string& { return s.PasswordKeys.SMTP; });
    for (size_t i = 0; i < 2; ++i)
        t.Text("HelloSign" + N(static_cast<int>(i) + 1), FIELD(SMTP.Account[i].HelloSign), kNotSaved);
    // No key holds the sending method: every load chooses SMTP.
    t.Custom("", [](TSettings& s, TSettingsIo&) { for (auto& a : s.SMTP.Account) a.SendMethod = 1; }, nullptr);
    t.Flag("ShowMailWin", FIELD(SMTP.ShowMailWin));
    t.Flag("ShowMailWinInLastPos", FIELD(SMTP.ShowMailWinInLastPos));
    t.Flag("MailWinAutoClose", FIELD(SMTP.MailWinAutoClose));
    t.Int("MailWinCloseAfter", FIELD(SMTP.MailWinCloseAfter));

    // Back to the general section for the proxy keys; without this call they would be looked up
    // under SMTP.
    t.Section("Norvan");
    t.Int("AccessMethod", FIELD(Norvan.AccessMethod));
    t.Text("ProxyServer", FIELD(Norvan.ProxyServer));
    t.Int("ProxyPort", FIELD(Norvan.ProxyPort));
    t.Flag("ProxyAut", FIELD(Norvan.ProxyAut));
    t.Text("ProxyUser", FIELD(Norvan.ProxyUser));
    t.Password("ProxyParam2", "ProxyPswd", FIELD(Norvan.ProxyPswd),
               [](const TSettings& s) -> const std::string& { return s.PasswordKeys.Proxy; });

    t.Section("Quillet");
    t.Flag("ShowLogVGrids", FIELD(Quillet.ShowLogVGrids));

    t.Section("Pagers");
    t.Text("pgDevice", FIELD(Pagers.pgDevice));
    t.Text("pgBoudRate", FIELD(Pagers.pgBoudRate));
    t.Text("pgInitStr", FIELD(Pagers.pgInitStr));
    t.Text("pgDialStr", FIELD(Pagers.pgDialStr));
    t.Bool("pgShowWindow", FIELD(Pagers.pgShowWindow));
    t.Bool("pgCloseWindow", FIELD(Pagers.pgCloseWindow));
    t.Int("pgCloseDelay", FIELD(Pagers.pgCloseDelay));
    t.Bool("pgWaitFreeDevice", FIELD(Pagers.pgWaitFreeDevice));
    t.Int("pgWaitDeviceDelay", FIELD(Pagers.pgWaitDeviceDelay));
    t.Text("WebPagerHost", FIELD(Pagers.WebPagerHost));
    // A bare name lies in the program folder; one with a folder part becomes a full path.
    t.Custom(
        "pgDebugFile",
        [](TSettings& s, TSettingsIo& io) {
            // With the null save function below, the full path made here is not written back, and
            // the file keeps the name as it was entered.
            s.Pagers.pgDebugFile = ResolveDataFilePath(io.Ini.ReadString("Pagers", "pgDebugFile", ""), "");
        },
        nullptr);
}

void BuildServiceAndReports(TKeyTable& t) {
    t.Section("Service");
    t.Byte("Mode", FIELD(Service.Mode), kNotSaved);

    t.Section("Reports");
    t.Bool("AutoCreate", FIELD(Reports.AutoCreate));
    t.Int("Interval", FIELD(Reports.Interval));
    // Each report is spread over three keys with one number: CreateReport3, ReportType3 and
    // ReportFile3 all belong to index 2 of their arrays.
    for (size_t i = 0; i < 6; ++i) t.Bool("CreateReport" + N(static_cast<int>(i) + 1), FIELD(Reports.CreateReport[i]));
    for (size_t i = 0; i < 6; ++i) t.Int("ReportType" + N(static_cast<int>(i) + 1), FIELD(Reports.ReportType[i]));
    for (size_t i = 0; i < 6; ++i) t.Text("ReportFile" + N(static_cast<int>(i) + 1), FIELD(Reports.ReportFile[i]));
    t.Bool("ExecuteActions", FIELD(Reports.ExecuteActions));
    t.Int("ActionsProfile", FIELD(Reports.ActionsProfile));
    t.Bool("ShowFolders", FIELD(Reports.ShowFolders), kNotSaved);
    t.Bool("SkipEmptyFolders", FIELD(Reports.SkipEmptyFolders), kNotSaved);
    t.Bool("AlwaysWithSubfolders", FIELD(Reports.AlwaysWithSubfolders), kNotSaved);
    t.Int("ExtProgWindowMode", FIELD(Reports.ExtProgWindowMode), kNotSaved);

    t.Section("Service");
    t.Bool("Logon", FIELD(Service.Logon));
    t.Text("User", FIELD(Service.User));
    t.Custom(
        "",
        [](TSettings& s, TSettingsIo& io) {
            // The fields are reset before the registry is asked, so a missing registry, a failed
            // read or an absent value leaves the reset state and not what an earlier load put
            // there.
            s.Service.Pswd.clear();
            s.Service.InitData2 = false;
            s.Service.InitData3.clear();
            s.Service.InitData4 = false;
            TRegistryValues v;
            if (!io.Registry || !io.Registry->ReadValues(v)) return;
            // Each value is optional by itself: one that is absent leaves its field reset and does
            // not hinder the others.
            if (v.InitData1) s.Service.Pswd = DecodeServicePassword(*v.InitData1);
            if (v.InitData2) s.Service.InitData2 = *v.InitData2;
            if (v.InitData3) s.Service.InitData3 = *v.InitData3;
            if (v.InitData4) s.Service.InitData4 = *v.InitData4;
        },
        [](const TSettings& s, TSettingsIo& io) {
            // Without a registry nothing is saved here, and the ini file gets no copy of these
            // values.
            if (!io.Registry) return;
            TRegistryValues v;
            v.InitData1 = EncodeServicePassword(s.Service.Pswd);
            v.InitData2 = s.Service.InitData2;
            v.InitData3 = s.Service.InitData3;
            v.InitData4 = s.Service.InitData4;
            io.Registry->WriteValues(v);  // a key we may not write leaves the values as they were
        });
    // The password goes through the registry entry above, so loading this key does nothing;
    // otherwise the filler digits would be taken for the password.
    t.Custom("Pswd", [](TSettings&, TSettingsIo&) {},
             [](const TSettings& s, TSettingsIo& io) {
                 // Three digits are asked for per character, so a password of 5 characters gives a
                 // length of 15 and an empty one gives 0.
                 io.Ini.WriteString("Service", "Pswd", RandomDigitString(static_cast<int>(3 * s.Service.Pswd.size())));
             });
    t.Int("Delay", FIELD(Service.Delay));
    t.Int("SaveMode", FIELD(Service.SaveMode));
}

void BuildMisc(TKeyTable& t) {
    t.Section("Misc");
    // Entries marked kNotSaved are read from the file but left out of saving, so a value set there
    // by hand is not replaced by the program's current one.
    t.Bool("ConfirmReset", FIELD(Misc.ConfirmReset), kNotSaved);
    t.Int("UNCRetries", FIELD(Misc.UNCRetries));
    t.Int("UNCMode", FIELD(Misc.UNCMode));
    t.Int("UNCDelay", FIELD(Misc.UNCDelay), kNotSaved);
    t.Bool("UNCShowErrors", FIELD(Misc.UNCShowErrors));
    t.Bool("ShowNTEventDescr", FIELD(Misc.ShowNTEventDescr));
    t.Int("IconDelayAfterLogon", FIELD(Misc.IconDelayAfterLogon), kNotSaved);
    t.Int("TestHintMode", FIELD(Misc.TestHintMode), kNotSaved);
    t.Bool("DoNotUse_SqlFetchAbsolute", FIELD(Misc.DoNotUse_SqlFetchAbsolute));
    t.Bool("ODBC_UseSystemDSN", FIELD(Misc.ODBC_UseSystemDSN));
    t.Text("MailProfilesDialogFont", FIELD(Misc.MailProfilesDialogFont), kNotSaved);
    t.Bool("IGNORE_CERT_CN_INVALID", FIELD(Misc.IGNORE_CERT_CN_INVALID));
    t.Bool("IGNORE_CERT_DATE_INVALID", FIELD(Misc.IGNORE_CERT_DATE_INVALID));
    t.Bool("URL_FLAG_SECURE", FIELD(Misc.URL_FLAG_SECURE), kNotSaved);
    t.Text("DefAgentName", FIELD(Misc.DefAgentName));
    t.Bool("snmpAutoSingleInstance", FIELD(Misc.snmpAutoSingleInstance));
    t.Text("FixedPagingPort", FIELD(Misc.FixedPagingPort), kNotSaved);
    t.Int("CPUTimeSpan", FIELD(Misc.CPUTimeSpan), kNotSaved);
    t.Text("SubstituteFieldFrom", FIELD(Misc.SubstituteFieldFrom), kNotSaved);
    t.Text("SubstituteFieldTo", FIELD(Misc.SubstituteFieldTo), kNotSaved);
    t.Int("PerfCountersInterval", FIELD(Misc.PerfCountersInterval), kNotSaved);
    t.Byte("PerfWorkMode", FIELD(Misc.PerfWorkMode), kNotSaved);
    t.Int("PerfCountersRetries", FIELD(Misc.PerfCountersRetries), kNotSaved);
    t.Bool("PerfDisplayTime", FIELD(Misc.PerfDisplayTime), kNotSaved);
    t.Int16("SizeUnitThreshold", FIELD(Misc.SizeUnitThreshold), kNotSaved);
    t.Bool("DisableResetIterations", FIELD(Misc.DisableResetIterations));
    t.Bool("StoreStatistics", FIELD(Misc.StoreStatistics));
    t.Bool("StoreIterations", FIELD(Misc.StoreIterations));
    t.Bool("PromptBeforeExit", FIELD(Misc.PromptBeforeExit), kNotSaved);
    // The column counts go through ColumnsCount, so a 1 in the file is treated as 0.
    t.Int("APColumns", FIELD(Misc.APColumns), kNotSaved, ColumnsCount);
    t.Int("RPColumns", FIELD(Misc.RPColumns), kNotSaved, ColumnsCount);
    t.Int("MPColumns", FIELD(Misc.MPColumns), kNotSaved, ColumnsCount);
    t.Int("CPColumns", FIELD(Misc.CPColumns), kNotSaved, ColumnsCount);
    t.Int("SPColumns", FIELD(Misc.SPColumns), kNotSaved, ColumnsCount);
    // A lone key of the general section; a Misc key added after this line would land in the wrong
    // section.
    t.Section("Norvan");
    t.Bool("CheckInternetConnection", FIELD(Norvan.CheckInternetConnection));
}

void BuildFormatsAndColumns(TKeyTable& t) {
    t.Section("FixedFormats");
    t.Bool("UseFixedFormats", FIELD(FixedFormats.UseFixedFormats));
    t.Text("FixedDateFormat", FIELD(FixedFormats.FixedDateFormat));
    t.Text("FixedTimeFormat", FIELD(FixedFormats.FixedTimeFormat));
    t.Byte("DateSeparator", FIELD(FixedFormats.DateSeparator));
    t.Byte("TimeSeparator", FIELD(FixedFormats.TimeSeparator));

    t.Section("MonitorColumns");
    // The file's entries start from "not set"; what stays unset gets the default layout below.
    t.Custom("",
             [](TSettings& s, TSettingsIo&) {
                 // Each place n starts with field n and a width of -1, and the Field and Width
                 // entries below use these as their defaults. This entry must therefore stay ahead
                 // of them; running it later would wipe what they have loaded.
                 for (int n = 0; n < kColumnCount; ++n)
                     s.MonitorColumns.Layout[static_cast<size_t>(n)] = TColumnEntry{static_cast<uint8_t>(n), -1, false, false};
             },
             nullptr);
    // Each column takes five entries with the same number, such as Field0, Width0, Visible0,
    // Center0 and Name0. The functions capture i and n by value, since they run after this loop is
    // over.
    for (int n = 0; n < kColumnCount; ++n) {
        const size_t i = static_cast<size_t>(n);
        t.Custom(
            "Field" + N(n),
            [i, n](TSettings& s, TSettingsIo& io) {
                TColumnEntry& e = s.MonitorColumns.Layout[i];
                // A field the program does not have is dropped: the place keeps its own field, and the
                // value is named.
                const int field = io.Ini.ReadInteger("MonitorColumns", "Field" + N(n), e.FieldId);
                // The range is checked on the full integer before the cast to one byte; the other
                // way round, 256 would turn into 0 and pass as a valid field.
                if (field >= 0 && field < kColumnCount) {
                    e.FieldId = static_cast<uint8_t>(field);
                } else {
                    // The raw text is read again so that the message can show what the file really
                    // holds; e.FieldId is still the place's own number and is given as the value
                    // used instead.
                    s.Problems.push_back(OutOfRangeSettingText(io.Ini.FileName(), "MonitorColumns", "Field" + N(n),
                                                               Trim(io.Ini.ReadString("MonitorColumns", "Field" + N(n), "")),
                                                               0, kColumnCount - 1, e.FieldId));
                }
            },
            [i, n](const TSettings& s, TSettingsIo& io) {
                io.Ini.WriteInteger("MonitorColumns", "Field" + N(n), s.MonitorColumns.Layout[i].FieldId);
            });
        t.Custom(
            "Width" + N(n),
            [i, n](TSettings& s, TSettingsIo& io) {
                TColumnEntry& e = s.MonitorColumns.Layout[i];
                // A missing key leaves the -1 of the reset, which still marks the width as unset
                // when the defaults are filled in.
                e.Width = io.Ini.ReadInteger("MonitorColumns", "Width" + N(n), e.Width);
            },
            [i, n](const TSettings& s, TSettingsIo& io) {
                io.Ini.WriteInteger("MonitorColumns", "Width" + N(n), s.MonitorColumns.Layout[i].Width);
            });
        t.Bool("Visible" + N(n), FIELD(MonitorColumns.Layout[i].Visible));
        t.Flag("Center" + N(n), FIELD(MonitorColumns.Layout[i].Centred));
        t.Custom(
            "Name" + N(n),
            [i, n](TSettings& s, TSettingsIo& io) {
                const std::string v = io.Ini.ReadString("MonitorColumns", "Name" + N(n), "");
                // The title belongs to the number n in the key, not to the field that Layout[n]
                // happens to show.
                s.MonitorColumns.Name[i] = v.empty() ? DefaultColumnTitle(n) : v;
            },
            [i, n](const TSettings& s, TSettingsIo& io) {
                const std::string& v = s.MonitorColumns.Name[i];
                // A title equal to the default is written as an empty text, so the file does not
                // pin it and the next load asks DefaultColumnTitle again. A title typed in that
                // matches the default is stored the same way.
                io.Ini.WriteString("MonitorColumns", "Name" + N(n), v == DefaultColumnTitle(n) ? "" : v);
            });
    }
    // Must come after all the column entries: before them it would see only the reset layout and
    // could not tell which places the file sets.
    t.Custom("", [](TSettings& s, TSettingsIo&) { SetDefaultColumns(s.MonitorColumns.Layout); }, nullptr);

    t.Section("SortingColumns");
    t.Custom(
        "Count",
        [](TSettings& s, TSettingsIo& io) {
            TSortingColumnsSettings& c = s.SortingColumns;
            // The count is forced into 0 to 10 before it drives the loop, as it is used to index
            // Entry: 25 loads as 10 and -3 as 0.
            c.Count = std::max(0, AtMost10(io.Ini.ReadInteger("SortingColumns", "Count", c.Count)));
            // Only the first Count entries are read; the rest keep what they held. Key Field1 goes
            // to Entry[0], and without a key entry n sorts by field n with order 0.
            for (int n = 1; n <= c.Count; ++n) {
                TSortEntry& e = c.Entry[static_cast<size_t>(n - 1)];
                e.Field = io.Ini.ReadInteger("SortingColumns", "Field" + N(n), n) & 0xFF;
                e.Order = io.Ini.ReadInteger("SortingColumns", "Order" + N(n), 0) & 0xFF;
            }
        },
        [](const TSettings& s, TSettingsIo& io) {
            const TSortingColumnsSettings& c = s.SortingColumns;
            io.Ini.WriteInteger("SortingColumns", "Count", c.Count);
            // The loop has its own limit of 10, so a larger Count set while the program runs does
            // not read beyond the tenth entry. Field and Order keys left from a longer list are
            // not removed here, but the load ignores those beyond Count.
            for (int n = 1; n <= std::min(c.Count, 10); ++n) {
                const TSortEntry& e = c.Entry[static_cast<size_t>(n - 1)];
                io.Ini.WriteInteger("SortingColumns", "Field" + N(n), e.Field);
                io.Ini.WriteInteger("SortingColumns", "Order" + N(n), e.Order);
            }
        });
}

void BuildRest(TKeyTable& t) {
    t.Section("Interface");
    t.Bool("ShowSubfolders", FIELD(Interface.ShowSubfolders));
    t.Bool("SaveCurrFolder", FIELD(Interface.SaveCurrFolder));
    t.Int("DefaultMonPaletteID", FIELD(Interface.DefaultMonPaletteID));
    t.Int("DefaultLogPaletteID", FIELD(Interface.DefaultLogPaletteID));

    t.Section("RCI");
    t.Bool("Enabled", FIELD(RCI.Enabled));
    t.Int("Port", FIELD(RCI.Port));
    // Operators logged in at once, as the options page offers them.
    t.Ranged("MaxClients", FIELD(RCI.MaxClients), 1, 128);
    // Seconds a logged-in session may stay silent; 0 or below would end every session at once.
    t.Ranged("Timeout", FIELD(RCI.Timeout), 1, 36000);
    t.Bool("LogSuccess", FIELD(RCI.LogSuccess));
    t.Bool("LogError", FIELD(RCI.LogError));
    t.Bool("LogAccepted", FIELD(RCI.LogAccepted));
    t.Bool("LogRejected", FIELD(RCI.LogRejected));

    t.Section("Scheduler");
    for (size_t i = 0; i < 5; ++i) {
        // The five slots use the numbers 1 to 5, so Mode1, Time1 and ExecutedAt1 all belong to
        // Slot[0]. Time is of the Hhnnss kind, ExecutedAt of the Stamp kind.
        const std::string n = N(static_cast<int>(i) + 1);
        t.Byte("Mode" + n, FIELD(Scheduler.Slot[i].Mode));
        t.Hhnnss("Time" + n, FIELD(Scheduler.Slot[i].Time));
        t.Int("Interval" + n, FIELD(Scheduler.Slot[i].Interval));
        t.Int("Day" + n, FIELD(Scheduler.Slot[i].Day));
        t.Int("SchedAlerts" + n, FIELD(Scheduler.Slot[i].SchedAlerts));
        t.Stamp("ExecutedAt" + n, FIELD(Scheduler.Slot[i].ExecutedAt));
    }

    // Both pause sections have the same keys and the same settings type, so one loop serves them
    // and only the target object differs.
    for (const char* sec : {"MonitorPause", "AlertsPause"}) {
        // The name is turned into a std::string first, because == on two char pointers would
        // compare addresses and not texts.
        const bool monitor = std::string(sec) == "MonitorPause";
        // The reference return type matters: a copy would make the accessors below point into a
        // temporary. Each of them holds its own copy of this small function, so they remain usable
        // after the loop.
        auto pause = [monitor](TSettings& s) -> TPauseSettings& { return monitor ? s.MonitorPause : s.AlertsPause; };
        t.Section(sec);
        t.Stamp("PausedTime", [pause](TSettings& s) -> TDateTime& { return pause(s).PausedTime; });
        t.Bool("Paused", [pause](TSettings& s) -> bool& { return pause(s).Paused; });
        t.Bool("UseStopAction", [pause](TSettings& s) -> bool& { return pause(s).UseStopAction; });
        t.Bool("UseStartAction", [pause](TSettings& s) -> bool& { return pause(s).UseStartAction; });
        t.Int("StopProfile", [pause](TSettings& s) -> int& { return pause(s).StopProfile; });
        t.Int("StartProfile", [pause](TSettings& s) -> int& { return pause(s).StartProfile; });
    }
}

// The order of the Build calls is the order of the table, and some entries rely on it. Nothing
// here touches a settings object; the fields are reached only when an entry's functions are
// called.
std::vector<TKeyDef> BuildTable() {
    TKeyTable t;
    // Read first: they key the passwords further down. Never written, so they stay what the file says.
    t.Section("PasswordKeys");
    t.Text("SMTP", FIELD(PasswordKeys.SMTP), kNotSaved);
    t.Text("ODBC", FIELD(PasswordKeys.ODBC), kNotSaved);
    t.Text("Proxy", FIELD(PasswordKeys.Proxy), kNotSaved);
    BuildEnviron(t);
    BuildTools(t);
    BuildLogs(t);
    BuildWindowsAndMail(t);
    BuildServiceAndReports(t);
    BuildMisc(t);
    BuildFormatsAndColumns(t);
    BuildRest(t);
    // The vector is a member of a local object, so it would be copied, functions and all, without
    // the explicit move.
    return std::move(t.defs);
}

#undef FIELD

}  // namespace

// The table is built on the first call, once even if several threads arrive together, and lives
// until the program ends, so callers may keep the reference and pointers to its entries.
const std::vector<TKeyDef>& SettingsKeys() {
    static const std::vector<TKeyDef> table = BuildTable();
    return table;
}

}  // namespace nv
