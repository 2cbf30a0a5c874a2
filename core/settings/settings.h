#pragma once
// The program-wide settings of norvan.ini, grouped by the file's sections; every field is named after its
// key. Test, action and RCI threads read them through an immutable snapshot (Settings()); the main thread
// edits a copy and publishes it (PublishSettings), so a reader never sees a half-loaded set.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/ini_file.h"
#include "core/model/column_layout.h"
#include "core/base/datetime.h"

namespace nv {

class TSettingsRegistry;
class TIniFile;

struct TEnvironSettings {
    std::string FontName = "Sans Serif";  // fontconfig's name for the desktop's sans-serif face
    int FontSize = 8;
    std::string TelnetFontName = "Terminal";
    int TelnetFontSize = 12;
    bool AutoSave = true;
    bool AutoSaveHostList = false;
    bool KeptAddresses = true;
    int DeepAddresses = 5;
    bool CurrPageSave = false;
    bool MinToTray = true;
    bool AnimateIcon = true;
    bool ChangeIcon = true;
    bool StayFormTop = false;
    bool ClearOldInfo = false;
    bool ShowHostsDescription = true;
    std::string TraceHost = "localhost";  // the trace window's host; written by that window only
    bool TraceUseDNS = false;
    int DigitsAfterDotStat = 2;
    int StartStopMode = 2;     // 0 start monitoring after loading, 1 stop, 2 restore the last state
    int WinStatusMode = 3;     // 0 minimised, 1 maximised, 2 normal, 3 restore the last state
    int FileLoadMode = 2;      // 0 empty list, 1 LoadFileName, 2 the file last used
    int ErrorHandlerMode = 0;  // 0 show the error, 1 ignore, 2 quit
    std::string LoadFileName;
};

struct TPingTraceSettings {
    int TTL = 255;
    int Timeout = 5;
    int PacketSize = 32;
    int Packets = 4;
    int Hops = 32;
    bool StopTrace = true;
};

struct TIPMonitorSettings {
    int MonTime = 1000;
    int TCPMonY = 6, TCPMonX = 0, UDPMonY = 10, UDPMonX = 10, ICMPMonY = 10, ICMPmonX = 10;
    bool ShowCounters = true;
    std::array<int, 15> Color{4, 12, 10, 14, 0, 4, 12, 10, 14, 9, 4, 12, 10, 14, 9};  // Color_1..Color_15
};

// [Telnet]: the telnet window's fields, read at start and written by that window only.
struct TTelnetSettings {
    std::string Host;
    std::string Port = "23";
    bool Echo = true;
    bool XLat = false, AutoCR = false, AutoLF = false;
    std::string Cols = "80", Rows = "25";
    int FKeys = 0;  // 0 SCO, 1 VT100, 2 A11
    bool Arrow = false;
    int Windows = 2;  // window mode 0-3
};

struct TLanguageSettings {
    std::string PathRus = "DOC/Russian/";
    std::string PathEng = "DOC/English/";
    int Language = 1;
};

struct TSmtpAccount {
    std::string Server;        // SMTPServer / SMTPServer2
    int Port = 25;             // SMTPPort / SMTPPort2
    int Authentication = 0;    // 0 none, 1 plain, 2 login, 3 CRAM-MD5, 4 POP before SMTP
    std::string Username;
    std::string Password;      // plain; stored encrypted in smtpPrm1<n>
    std::string HelloSign;
    int SendMethod = 1;        // 0 none, 1 SMTP, 2 MAPI; not stored, every load sets 1
};

struct TSmtpSettings {
    std::array<TSmtpAccount, 2> Account;
    bool ShowMailWin = true;
    bool ShowMailWinInLastPos = true;
    bool MailWinAutoClose = true;
    int MailWinCloseAfter = 3;
};

struct TNorvanSettings {
    // log files
    int LogNameMethod = 0;
    int LogSaveMode = 1;
    int LogSizeMode = 1;
    int PrivLogSizeMode = 1;
    int LogOverMode = 1;
    std::string LogFileName = "nvmonitor.txt";
    std::string LogFile2Name = "%mmyyyy%-log.txt";
    int LogMaxSize = 1000;  // kilobytes
    int LogFormat = 1;
    // message window and main window
    int MsgWinTime = 8;
    int MsgWinXPos = 20;
    int MsgWinYPos = 20;
    bool MsgWinConstPos = false;
    bool MsgWinCloseAuto = true;
    bool MsgWinStayTop = true;
    int MonitorStyle = 0;
    int RefreshMode = 0;
    bool AlertsDisabled = false;
    bool StartupRun = false;
    bool ShowGrid = true;
    int MaxThreads = 32;
    int MastersLifetime = 300;  // seconds
    // the program's own URL access
    int AccessMethod = 0;
    std::string ProxyServer;
    int ProxyPort = 1080;
    bool ProxyAut = false;
    std::string ProxyUser;
    std::string ProxyPswd;  // plain; stored encrypted in ProxyParam2
    bool CheckInternetConnection = true;
};

struct TLoggingSettings {
    int LogStateChanges = 1;
    bool SysLogSameFile = true;
    std::string SysLogFileName;
    bool LogSuccessActions = false;
    bool LogFailedActions = true;
    bool UseODBClog = false;
    std::string odbcLogSource;
    std::string odbcLogUser;
    int odbcLogTimeout = 10;
    std::string odbcLogSQLQuery =
        "Insert into nvlog (time, testname, status, reply) VALUES (%DateTime%, '%TestName%', '%Status%', "
        "'%Reply%')";
    std::string odbcLogPswd;  // plain; stored encrypted in odbcParam1
};

struct TLogViewersSettings {
    int TextViewerMode = 0;  // 0 built-in viewer, 1 associated program, 2 external viewer with the command
    int HTMLViewerMode = 1;
    int DBFViewerMode = 0;
    int PlgViewerMode = 1;
    std::string TextViewerCmd = "xdg-open %log%";
    std::string HTMLViewerCmd;
    std::string DBFViewerCmd;
    std::string PlgViewerCmd;
};

struct TQuilletSettings {
    bool ShowLogVGrids = false;
};

struct TPagersSettings {
    std::string pgDevice;
    std::string pgBoudRate = "2400";
    std::string pgInitStr = "AUTO";
    std::string pgDialStr = "ATDT";
    bool pgShowWindow = true;
    bool pgCloseWindow = true;
    int pgCloseDelay = 5;
    bool pgWaitFreeDevice = true;
    int pgWaitDeviceDelay = 15;
    std::string pgDebugFile;
    // The web pager's service, "host" or "host:port" (http); empty: the web-pager action fails.
    std::string WebPagerHost;
};

struct TServiceSettings {
    int Mode = 0;
    bool Logon = false;  // false: the system account; true: log on as User
    std::string User;
    std::string Pswd;    // plain; kept in the registry value InitData1, never in the file
    int Delay = 0;       // minutes after the service started before the first test runs
    int SaveMode = 1;    // 0 save the changes of the test list when the service stops, 1 discard them
    // The other registry values, read and written back unchanged.
    bool InitData2 = false;
    std::string InitData3;
    bool InitData4 = false;
};

struct TReportsSettings {
    bool AutoCreate = false;
    int Interval = 10;  // minutes
    std::array<bool, 6> CreateReport{};
    std::array<int, 6> ReportType{};
    std::array<std::string, 6> ReportFile;
    bool ExecuteActions = false;
    int ActionsProfile = -1;
    bool ShowFolders = true;
    bool SkipEmptyFolders = false;
    bool AlwaysWithSubfolders = false;
    int ExtProgWindowMode = 1;
};

struct TMiscSettings {
    bool ConfirmReset = true;
    int UNCRetries = 2;
    int UNCMode = 0;
    int UNCDelay = 900;
    bool UNCShowErrors = false;
    bool ShowNTEventDescr = false;
    int IconDelayAfterLogon = 0;
    int TestHintMode = 1;
    bool DoNotUse_SqlFetchAbsolute = false;
    bool ODBC_UseSystemDSN = false;
    std::string MailProfilesDialogFont;
    bool IGNORE_CERT_CN_INVALID = false;
    bool IGNORE_CERT_DATE_INVALID = false;
    bool URL_FLAG_SECURE = false;
    std::string DefAgentName = "YQNorvane:/1.0";
    bool snmpAutoSingleInstance = true;
    std::string FixedPagingPort;
    int CPUTimeSpan = 1350;
    std::string SubstituteFieldFrom;
    std::string SubstituteFieldTo;
    int PerfCountersInterval = 1350;
    int PerfWorkMode = 0;
    int PerfCountersRetries = 2;
    bool PerfDisplayTime = true;
    int SizeUnitThreshold = 9;
    bool DisableResetIterations = true;
    bool StoreStatistics = true;
    bool StoreIterations = true;
    bool PromptBeforeExit = true;
    int APColumns = 3;
    int RPColumns = 2;
    int MPColumns = 2;
    int CPColumns = 2;
    int SPColumns = 0;  // values below 2 read as 0
};

struct TFixedFormatsSettings {
    bool UseFixedFormats = false;
    // Defaults: the formats and separators of the locale.
    std::string FixedDateFormat;
    std::string FixedTimeFormat;
    int DateSeparator = '/';
    int TimeSeparator = ':';
};

struct TMonitorColumnsSettings {
    TColumnLayout Layout;
    std::array<std::string, kColumnCount> Name;  // column titles; the built-in title when not replaced
};

struct TSortEntry {
    int Field = 0;
    int Order = 0;
};

struct TSortingColumnsSettings {
    int Count = 0;  // 0..10
    std::array<TSortEntry, 10> Entry;
};

struct TInterfaceSettings {
    bool ShowSubfolders = true;
    bool SaveCurrFolder = false;
    int DefaultMonPaletteID = 0;
    int DefaultLogPaletteID = 0;
};

struct TRCISettings {
    bool Enabled = false;
    int Port = 1054;
    int MaxClients = 4;
    int Timeout = 300;  // seconds
    bool LogSuccess = true;
    bool LogError = true;
    bool LogAccepted = true;
    bool LogRejected = true;
};

struct TSchedulerSlot {
    int Mode = 0;
    TDateTime Time = 0;        // time of day
    int Interval = 60;
    int Day = 1;
    int SchedAlerts = -1;      // action profile id
    TDateTime ExecutedAt = 0;  // 0 = never
};

struct TSchedulerSettings {
    std::array<TSchedulerSlot, 5> Slot;  // Mode1..Mode5 and so on
};

struct TPauseSettings {
    TDateTime PausedTime = 0;
    bool Paused = false;
    bool UseStopAction = false;
    bool UseStartAction = false;
    int StopProfile = -1;
    int StartProfile = -1;
};

// The texts that key the encryption of the stored passwords. Read from the file when set there (never
// written); the defaults keep every existing settings file readable.
struct TPasswordKeysSettings {
    std::string SMTP = "p7mqlrzhaknt4gbj9cvye";
    std::string ODBC = "j2kgtmqzv8rnalcpfh3wu";
    std::string Proxy = "zq4nlgmra9tjbkv6pceyh";
};

// Values that start-up switches set for this run only; they are not written back to the file.
struct TRunOverrides {
    std::optional<int> ErrorHandlerMode;
    std::optional<int> StartStopMode;
};

struct TSettings {
    TSettings();  // every key at its default (the locale's formats for [FixedFormats])

    TEnvironSettings Environ;
    TPingTraceSettings PingTrace;          // [Ping_Trace]
    TIPMonitorSettings IPMonitor;          // [IP_Monitor]
    TTelnetSettings Telnet;                // [Telnet]
    TLanguageSettings Language;
    TNorvanSettings Norvan;
    TLoggingSettings Logging;
    TLogViewersSettings LogViewers;
    TSmtpSettings SMTP;
    TQuilletSettings Quillet;
    TPagersSettings Pagers;
    TServiceSettings Service;
    TReportsSettings Reports;
    TMiscSettings Misc;
    TFixedFormatsSettings FixedFormats;
    TMonitorColumnsSettings MonitorColumns;
    TSortingColumnsSettings SortingColumns;
    TInterfaceSettings Interface;
    TRCISettings RCI;
    TSchedulerSettings Scheduler;
    TPauseSettings MonitorPause;
    TPauseSettings AlertsPause;
    TPasswordKeysSettings PasswordKeys;    // [PasswordKeys]
    TRunOverrides RunOnly;
    // One text per value of the file that was out of its range when it was read, naming it and what is
    // used instead (never saved; the program reports them once it has read the file).
    std::vector<std::string> Problems;
};

// Reads the settings file into s from its defaults (a missing file reads as empty), the registry values
// through registry when given, then resolves the log and report file names.
void LoadSettingsFile(TSettings& s, const std::string& fileName, TSettingsRegistry* registry);
// The same from a settings file already read (or parsed from text).
void LoadSettingsFrom(TSettings& s, TIniFile& ini, TSettingsRegistry* registry);
// Resolves the log and report file names in s, then writes every saved key (other keys and sections of
// the file stay as they are) with mode 0600, and the registry values through registry when given.
// Failures to write the file raise EInOutError; a registry that cannot be written is left alone.
void SaveSettingsFile(TSettings& s, const std::string& fileName, TSettingsRegistry* registry);

// --- process-wide settings ---

// The current snapshot; any thread.
std::shared_ptr<const TSettings> Settings();
// Main thread: replaces the snapshot.
void PublishSettings(TSettings s);

// The settings file's name inside the program folder ("norvan.ini", or what /ini= gave).
std::string SettingsFileName();
void SetSettingsFileName(const std::string& name);
// Program folder + settings-file name.
std::string SettingsFilePath();
// The settings file as the windows read and update it after start-up: a file that cannot be read (start-up
// has said so) reads as empty and is never written over.
TIniFile SettingsIni();

// The registry store the process uses for the service values (installed by start-up; none = not used).
void SetSettingsRegistry(std::shared_ptr<TSettingsRegistry> registry);

// Main thread: reads the settings file and publishes the result; applies [FixedFormats] to the
// process's format settings. A file that cannot be read raises EInOutError and changes nothing.
void LoadSettings();
// Main thread: publishes the defaults (with the registry values), as a start does when the settings file
// cannot be read. Until a later LoadSettings or SaveSettings(s) succeeds, SaveSettings() refuses to
// write them over the file.
void UseDefaultSettings();
// False while the settings in force are the defaults of UseDefaultSettings.
bool SettingsReadFromFile();
// Main thread: writes the current snapshot (after resolving its file names, which are published too).
// Raises EInOutError without writing while the snapshot is the defaults of UseDefaultSettings.
void SaveSettings();
// Main thread: publishes s and writes it (the operator's own choice, written even over a file that
// could not be read at start).
void SaveSettings(TSettings s);

// The process's format settings: the locale's, with the [FixedFormats] values when UseFixedFormats is set.
void ApplyFixedFormats(const TSettings& s);

}  // namespace nv
