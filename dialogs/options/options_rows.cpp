/*
 * Describes the controls of the options dialog as one table of rows and moves values between those
 * rows and a TSettings object. A row says where its control sits, how it looks and which section
 * and key it edits. RowField turns that section and key into a pointer to the live field, first
 * through the settings key table and then through a few special cases. ToControl and FromControl
 * both start from that pointer and apply the row's conversion in opposite directions. Times travel
 * as hh:mm text, with helpers here to parse, print and repair it.
 */
#include "dialogs/options/options_rows.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "core/base/strings.h"
#include "core/settings/settings.h"
#include "core/settings/settings_keys.h"

namespace nv {
namespace {

using K = TCtlKind;
using C = TConversion;
// Short names for the Phase column. A row that leaves Phase out takes whatever default the row
// type declares. ToControl and FromControl do not look at the phase, so it has no effect on how a
// value is converted.
constexpr TLoadPhase kCreate = TLoadPhase::Creation;
constexpr TLoadPhase kActivate = TLoadPhase::Activation;

// Builds the table in page order. The numbers go from page 0 to page 2, so page 1 has no rows and
// a caller that groups by Page must cope with that. Captions repeat ("Font Size" appears twice on
// page 2), so a control is identified by Name, which is also what EnabledBy refers to.
std::vector<TOptionRow> BuildRows() {
    std::vector<TOptionRow> r;
    // The parameter has a spelled-out type because a braced list of designated initialisers cannot
    // be deduced by a generic lambda. The designators must follow the declaration order of the
    // struct's members, so a new entry in a row goes in its declared place rather than at the end.
    auto add = [&](TOptionRow row) { r.push_back(std::move(row)); };
    // 0 Interface
    add({.Page = 0, .Name = "MonitorStyleRadio", .Kind = K::Radio, .Caption = " Style  ", .Section = "Norvan", .Key = "MonitorStyle", .Phase = kActivate, .Items = "Report|List|Icon|Small icon"});
    // A check row without Conv passes 0 and 1 straight through: a true bool reaches the control as
    // 1, and on the way back SetInt stores any nonzero number as true.
    add({.Page = 0, .Name = "ShowGridChk", .Kind = K::Check, .Caption = "Show grid lines", .Section = "Norvan", .Key = "ShowGrid", .Phase = kCreate});
    add({.Page = 0, .Name = "ShowSubfoldersChk", .Kind = K::Check, .Caption = "Show tests in subfolders (recursive)", .Section = "Interface", .Key = "ShowSubfolders", .Phase = kCreate});
    add({.Page = 0, .Name = "ShowLogVGridsChk", .Kind = K::Check, .Caption = "Grid for Log Viewer", .Section = "Quillet", .Key = "ShowLogVGrids", .Phase = kActivate});
    add({.Page = 0, .Name = "InterfaceColorEdit", .Kind = K::Palette, .Caption = "Color scheme", .Section = "Interface", .Key = "DefaultMonPaletteID", .Phase = kCreate});
    // 2 Preferences
    add({.Page = 2, .Name = "WindowsFont", .Kind = K::EditCombo, .Caption = "Windows font", .Section = "Environ", .Key = "FontName", .Conv = C::FontName, .Phase = kCreate});
    // Min and Max only describe the spin box. FromControl stores the number it is handed without
    // comparing it with them, so the control itself has to keep the value between 2 and 28.
    add({.Page = 2, .Name = "WinFontSize", .Kind = K::Spin, .Caption = "Font Size", .Section = "Environ", .Key = "FontSize", .Min = 2, .Max = 28, .Phase = kCreate});
    // With FontName an empty box means "keep the font": FromControl returns before writing, so the
    // old name survives. Without that conversion an empty box would overwrite the font name with
    // an empty string.
    add({.Page = 2, .Name = "TerminalFont", .Kind = K::EditCombo, .Caption = "Terminal window font", .Section = "Environ", .Key = "TelnetFontName", .Conv = C::FontName, .Phase = kCreate});
    add({.Page = 2, .Name = "TermFontSize", .Kind = K::Spin, .Caption = "Font Size", .Section = "Environ", .Key = "TelnetFontSize", .Min = 2, .Max = 28, .Phase = kCreate});
    add({.Page = 2, .Name = "MinToTrayChk", .Kind = K::Check, .Caption = "Icon in the System Tray", .Section = "Environ", .Key = "MinToTray", .Phase = kCreate});
    // EnabledMask is a set of bits indexed by the state of the control named in EnabledBy, bit n
    // standing for state or item n. A check box has states 0 and 1, so 2 (binary 10) means enabled
    // while the box is checked.
    add({.Page = 2, .Name = "AnimateIconChk", .Kind = K::Check, .Caption = "Animate tray icon when working", .Section = "Environ", .Key = "AnimateIcon", .Phase = kCreate, .EnabledBy = "MinToTrayChk", .EnabledMask = 2});
    add({.Page = 2, .Name = "HostStatusIconChk", .Kind = K::Check, .Caption = "Change icon when a host dies", .Section = "Environ", .Key = "ChangeIcon", .Phase = kCreate, .EnabledBy = "MinToTrayChk", .EnabledMask = 2});
    add({.Page = 2, .Name = "AlwaysTopChk", .Kind = K::Check, .Caption = "Norvane always Top", .Section = "Environ", .Key = "StayFormTop", .Phase = kCreate});
    add({.Page = 2, .Name = "AutoSaveHListChk", .Kind = K::Check, .Caption = "Auto save TestList after any changes", .Section = "Environ", .Key = "AutoSaveHostList", .Phase = kCreate});
    add({.Page = 2, .Name = "AutoSaveChk", .Kind = K::Check, .Caption = "Auto save windows options", .Section = "Environ", .Key = "AutoSave", .Phase = kCreate});
    add({.Page = 2, .Name = "AddrKeptChk", .Kind = K::Check, .Caption = "Keep a list of ", .Section = "Environ", .Key = "KeptAddresses", .Phase = kCreate});
    // The spin box completes the sentence begun by the check box above: "Keep a list of", the
    // number, "recent addresses". The two captions therefore have to be edited together.
    add({.Page = 2, .Name = "AddrDeepEdit", .Kind = K::Spin, .Caption = "recent addresses", .Section = "Environ", .Key = "DeepAddresses", .Min = 1, .Max = 30, .Phase = kCreate, .EnabledBy = "AddrKeptChk", .EnabledMask = 2});
    add({.Page = 2, .Name = "StoreStatChk", .Kind = K::Check, .Caption = "Store statistics in NVL file", .Section = "Misc", .Key = "StoreStatistics", .Phase = kCreate});
    add({.Page = 2, .Name = "StoreIterationsChk", .Kind = K::Check, .Caption = "Store \"Recurrences\" in NVL file", .Section = "Misc", .Key = "StoreIterations", .Phase = kCreate, .EnabledBy = "StoreStatChk", .EnabledMask = 2});
    add({.Page = 2, .Name = "SaveCurrFolderChk", .Kind = K::Check, .Caption = "Remember current folder", .Section = "Interface", .Key = "SaveCurrFolder", .Phase = kCreate});
    add({.Page = 2, .Name = "CurrPageSaveChk", .Kind = K::Check, .Caption = "Auto save list of opened windows", .Section = "Environ", .Key = "CurrPageSave", .Phase = kCreate});
    // 3 IP Monitor (the colour tree is code)
    add({.Page = 3, .Name = "RxMonTime", .Kind = K::SecondsSpin, .Caption = "Refresh time (sec)", .Section = "IP_Monitor", .Key = "MonTime", .Min = 10, .Max = 86400000, .Step = 500, .Phase = kCreate});
    // Only the first element names std::tuple; the type of the whole list is deduced from it and
    // the other braces convert to it. Keys are compared exactly, letter case included, so the
    // small m in "ICMPmonX" has to match the settings table, or RowField throws for that row.
    for (auto [name, key, cap] : {std::tuple{"RxTCPMonX", "TCPMonX", "TCP monitor: vertical"},
                                  {"RxTCPMonY", "TCPMonY", "TCP monitor: horizontal"},
                                  {"RxUDPMonX", "UDPMonX", "UDP monitor: vertical"},
                                  {"RxUDPMonY", "UDPMonY", "UDP monitor: horizontal"},
                                  {"RxICMPmonX", "ICMPmonX", "ICMP monitor: vertical"},
                                  {"RxICMPMonY", "ICMPMonY", "ICMP monitor: horizontal"}})
        add({.Page = 3, .Name = name, .Kind = K::Spin, .Caption = cap, .Section = "IP_Monitor", .Key = key, .Min = 0, .Max = 100, .Phase = kCreate});
    add({.Page = 3, .Name = "ShowCountersChk", .Kind = K::Check, .Caption = "Show packet counters", .Section = "IP_Monitor", .Key = "ShowCounters", .Phase = kCreate});
    // 4 Msg Window
    add({.Page = 4, .Name = "MsgWinPosRadio", .Kind = K::Radio, .Caption = " Position  ", .Section = "Norvan", .Key = "MsgWinConstPos", .Conv = C::ItemZeroTrue, .Items = "predefined position|show in the last remembered position"});
    // The mask counts radio items, not stored values. MsgWinConstPos uses ItemZeroTrue, so a
    // stored true shows as item 0, "predefined position", and mask 1 (bit 0) enables the
    // coordinates for exactly that item.
    add({.Page = 4, .Name = "MsgWinXPosEdit", .Kind = K::Spin, .Caption = "X", .Section = "Norvan", .Key = "MsgWinXPos", .Min = -32768, .Max = 32767, .Step = 20, .EnabledBy = "MsgWinPosRadio", .EnabledMask = 1});
    add({.Page = 4, .Name = "MsgWinYPosEdit", .Kind = K::Spin, .Caption = "Y", .Section = "Norvan", .Key = "MsgWinYPos", .Min = -32768, .Max = 32767, .Step = 20, .EnabledBy = "MsgWinPosRadio", .EnabledMask = 1});
    add({.Page = 4, .Name = "MsgWinLiveRadio", .Kind = K::Radio, .Caption = " Time live  ", .Section = "Norvan", .Key = "MsgWinCloseAuto", .Conv = C::ItemZeroTrue, .Items = "close after|close manuallly"});
    // Same pattern as the coordinates: a true MsgWinCloseAuto selects item 0, "close after", and
    // bit 0 of the mask enables the number of seconds. Swapping the two radio items would require
    // a change to both the conversion and this mask.
    add({.Page = 4, .Name = "MsgWinTimeEdit", .Kind = K::Spin, .Caption = "sec", .Section = "Norvan", .Key = "MsgWinTime", .Min = 1, .Max = 600, .EnabledBy = "MsgWinLiveRadio", .EnabledMask = 1});
    add({.Page = 4, .Name = "MsgWinStayTopChk", .Kind = K::Check, .Caption = "Stay on top", .Section = "Norvan", .Key = "MsgWinStayTop"});
    // 5 Behavior
    add({.Page = 5, .Name = "RefreshModeRadio", .Kind = K::Radio, .Caption = " Reset \"Recurrences\" and refresh test status after editing test properties?  ", .Section = "Norvan", .Key = "RefreshMode", .Items = "Always reset \"Recurrences\"|Ask confirmation|Don't reset"});
    add({.Page = 5, .Name = "ResetIterationsChk", .Kind = K::Check, .Caption = "Reset \"Recurrences\" when test gets disabled", .Section = "Misc", .Key = "DisableResetIterations", .Phase = kCreate});
    // The doubled ampersand is the Windows way to show one "&" in a caption; a single one would be
    // taken as the mark of a keyboard shortcut and vanish from the text.
    add({.Page = 5, .Name = "DisableAlertsChk", .Kind = K::Check, .Caption = "Disable alert reactions (only check && write log)", .Section = "Norvan", .Key = "AlertsDisabled"});
    add({.Page = 5, .Name = "MaxThreadsEdit", .Kind = K::Spin, .Caption = "Don't start more than  (tests per second)", .Section = "Norvan", .Key = "MaxThreads", .Min = 1, .Max = 128});
    add({.Page = 5, .Name = "MastersLifetimeEdit", .Kind = K::Spin, .Caption = "Consider status of the master test obsolete after (seconds)", .Section = "Norvan", .Key = "MastersLifetime", .Min = 2, .Max = 3600, .Step = 60});
    // 6 Startup
    add({.Page = 6, .Name = "StartStopRadio", .Kind = K::Radio, .Caption = " Start/Stop  ", .Section = "Environ", .Key = "StartStopMode", .Phase = kCreate, .Items = "start after loading|stop after loading|restore last status"});
    add({.Page = 6, .Name = "WinStatusRadio", .Kind = K::Radio, .Caption = " Window status  ", .Section = "Environ", .Key = "WinStatusMode", .Phase = kCreate, .Items = " minimize after loading| maximize after loading| normal size| restore last status"});
    add({.Page = 6, .Name = "FileLoadRadio", .Kind = K::Radio, .Caption = " File load  ", .Section = "Environ", .Key = "FileLoadMode", .Phase = kCreate, .Items = "empty list after loading|load file|restore last status"});
    // FileFilter holds pairs of description and pattern, also parted by bars, but it is kept as
    // one string and is not meant for RowItems. DefaultExt is written without a dot.
    add({.Page = 6, .Name = "FilenameEdit1", .Kind = K::FileEdit, .Caption = "File", .Section = "Environ", .Key = "LoadFileName", .Phase = kCreate, .FileFilter = "NVL files|*.nvl|All files (*.*)|*.*", .DefaultExt = "nvl"});
    add({.Page = 6, .Name = "StartupChk", .Kind = K::Check, .Caption = "Place program into the Startup group", .Section = "Norvan", .Key = "StartupRun", .Phase = kCreate});
    // The item text is split over two adjacent literals in the middle of a sentence, which the
    // compiler joins; the space after "do" belongs to the caption. This key, like StartStopMode
    // above, gets its field from CustomField, so renaming it here means renaming it there as well.
    add({.Page = 6, .Name = "ErrorModeRadio", .Kind = K::Radio, .Caption = " Error handler  ", .Section = "Environ", .Key = "ErrorHandlerMode", .Phase = kCreate, .Items = "Normal start (show error messages and continue)|Ignore errors during startup (do not stop, do "
                  "not show messages)|Quit if an error occurs (for example, no Internet connection is detected)"});
    // 7 Service
    add({.Page = 7, .Name = "ServAccountRadio", .Kind = K::Radio, .Caption = " Log on as  ", .Section = "Service", .Key = "Logon", .Conv = C::ItemOneTrue, .Items = "Local system account|Use account"});
    // Trim works on saving only. " admin " typed here is stored as "admin", while ToControl shows
    // whatever the field holds, unchanged.
    add({.Page = 7, .Name = "ServUserEdit", .Kind = K::Edit, .Caption = "User", .Section = "Service", .Key = "User", .Conv = C::Trim});
    // No Trim here, so leading and trailing spaces stay part of the password. The field comes from
    // CustomField, which matches on section "Service" and key "Pswd".
    add({.Page = 7, .Name = "ServPswdEdit", .Kind = K::Password, .Caption = "password", .Section = "Service", .Key = "Pswd"});
    add({.Page = 7, .Name = "servDelayEdit", .Kind = K::Spin, .Caption = "Startup delay (min)", .Section = "Service", .Key = "Delay", .Min = 0, .Max = 59});
    add({.Page = 7, .Name = "servSaveModeRadio", .Kind = K::Radio, .Caption = " When service is being stopped  ", .Section = "Service", .Key = "SaveMode", .Items = "save changes in NVL file|discard all changes"});
    // 8 Connection
    add({.Page = 8, .Name = "AccessMethodCombo", .Kind = K::Radio, .Caption = " Select how Norvane will access the net to retrieve URLs  ", .Section = "Norvan", .Key = "AccessMethod", .Items = "use registry configuration|direct to net|via named proxy|preconfig, prevent using "
                  "java/script/INS"});
    // 9 Proxy
    add({.Page = 9, .Name = "ProxyServerEdit", .Kind = K::Edit, .Caption = "Server", .Section = "Norvan", .Key = "ProxyServer", .Conv = C::Trim});
    add({.Page = 9, .Name = "ProxyPortEdit", .Kind = K::Spin, .Caption = "Port", .Section = "Norvan", .Key = "ProxyPort", .Min = 1, .Max = 65535});
    add({.Page = 9, .Name = "ProxyAutChk", .Kind = K::Check, .Caption = "Use proxy authentication  ", .Section = "Norvan", .Key = "ProxyAut"});
    add({.Page = 9, .Name = "ProxyUserEdit", .Kind = K::Edit, .Caption = "User name", .Section = "Norvan", .Key = "ProxyUser", .EnabledBy = "ProxyAutChk", .EnabledMask = 2});
    // The key name differs from the field name: CustomField maps ProxyParam2 to Norvan.ProxyPswd.
    // Neither the spelling of the key nor its section can change without the matching branch
    // there.
    add({.Page = 9, .Name = "ProxyPswdEdit", .Kind = K::Password, .Caption = "Password", .Section = "Norvan", .Key = "ProxyParam2", .EnabledBy = "ProxyAutChk", .EnabledMask = 2});
    // 10 Log settings (the rules between its radio groups are code)
    add({.Page = 10, .Name = "LogFileRadio", .Kind = K::Radio, .Caption = " Common log file  ", .Section = "Norvan", .Key = "LogNameMethod", .Items = "Log to specific file|Automatically change the name every month|Automatically change the name "
                  "every day|Log Disabled"});
    // LogFileRadio drives the next rows through their masks. Item 0 logs to a fixed file, so mask
    // 1 enables this file name for that item alone.
    add({.Page = 10, .Name = "LogFileEdit", .Kind = K::FileEdit, .Caption = "Log file", .Section = "Norvan", .Key = "LogFileName", .EnabledBy = "LogFileRadio", .EnabledMask = 1, .FileFilter = "Log Files (Txt, DBF, HTML)|*.txt;*.dbf;*.html;*.htm|All files (*.*)|*.*"});
    // Mask 6 is binary 110, items 1 and 2: the monthly and the daily file. Those are the modes
    // where the name is made from a template, so the template and the fixed file name are never
    // enabled together.
    add({.Page = 10, .Name = "DirectoryEdit1", .Kind = K::TemplateEdit, .Caption = "Name template", .Section = "Norvan", .Key = "LogFile2Name", .EnabledBy = "LogFileRadio", .EnabledMask = 6});
    // Mask 7 is binary 111, items 0 to 2, which leaves out item 3, "Log Disabled". The format and
    // size groups below use the same mask, so a new item inserted before the last one in
    // LogFileRadio would shift what all these masks mean.
    add({.Page = 10, .Name = "LogSaveModeRadio", .Kind = K::Radio, .Caption = "", .Section = "Norvan", .Key = "LogSaveMode", .Items = "save all information|save only if host status changes", .EnabledBy = "LogFileRadio", .EnabledMask = 7});
    add({.Page = 10, .Name = "LogFormatRadio", .Kind = K::Radio, .Caption = " Log format  ", .Section = "Norvan", .Key = "LogFormat", .Items = "HTML file|text file|DBF file|use plug-in", .EnabledBy = "LogFileRadio", .EnabledMask = 7});
    add({.Page = 10, .Name = "LogSizeRadio", .Kind = K::Radio, .Caption = " Size limit ", .Section = "Norvan", .Key = "LogSizeMode", .Items = "maximum log size|no limit", .EnabledBy = "LogFileRadio", .EnabledMask = 7});
    // A row can name just one controlling control. This box and the one below carry no EnabledBy,
    // so the table alone does not say when they are usable.
    add({.Page = 10, .Name = "LogMaxSizeEdit", .Kind = K::Spin, .Caption = "KB", .Section = "Norvan", .Key = "LogMaxSize", .Min = 100, .Max = 10000000, .Step = 100});
    add({.Page = 10, .Name = "LogOverRadio", .Kind = K::Radio, .Caption = "", .Section = "Norvan", .Key = "LogOverMode", .Items = "stop logging when limit is reached|clear log and start over"});
    // 11 Advanced Logs
    add({.Page = 11, .Name = "ODBClogChk", .Kind = K::Check, .Caption = "Record log to ODBC data source", .Section = "Logging", .Key = "UseODBClog"});
    add({.Page = 11, .Name = "odbcSourceEdit", .Kind = K::EditCombo, .Caption = "Data source", .Section = "Logging", .Key = "odbcLogSource", .Conv = C::Trim, .EnabledBy = "ODBClogChk", .EnabledMask = 2});
    add({.Page = 11, .Name = "odbcUserEdit", .Kind = K::Edit, .Caption = "Login", .Section = "Logging", .Key = "odbcLogUser", .EnabledBy = "ODBClogChk", .EnabledMask = 2});
    // CustomField resolves odbcParam1 to Logging.odbcLogPswd. The mask 2 on this group ties it to
    // the checked state of ODBClogChk.
    add({.Page = 11, .Name = "odbcPswdEdit", .Kind = K::Password, .Caption = "Password", .Section = "Logging", .Key = "odbcParam1", .EnabledBy = "ODBClogChk", .EnabledMask = 2});
    add({.Page = 11, .Name = "odbcTimeoutEdit", .Kind = K::Spin, .Caption = "Timeout (sec)", .Section = "Logging", .Key = "odbcLogTimeout", .Min = 0, .Max = 60, .EnabledBy = "ODBClogChk", .EnabledMask = 2});
    add({.Page = 11, .Name = "odbcSQLEdit", .Kind = K::Edit, .Caption = "SQL query", .Section = "Logging", .Key = "odbcLogSQLQuery", .Conv = C::Trim, .EnabledBy = "ODBClogChk", .EnabledMask = 2});
    add({.Page = 11, .Name = "SysLogRadio", .Kind = K::Radio, .Caption = "", .Section = "Logging", .Key = "SysLogSameFile", .Conv = C::ItemZeroTrue, .Items = "Record system messages into common log|Use different log file: "});
    add({.Page = 11, .Name = "SyslogFileEdit", .Kind = K::FileEdit, .Caption = "System log file", .Section = "Logging", .Key = "SysLogFileName", .Conv = C::Trim, .FileFilter = "Log Files (HTML, Txt, DBF)|*.html;*.htm;*.txt;*.dbf|All files (*.*)|*.*", .DefaultExt = "htm"});
    add({.Page = 11, .Name = "LogOkActionChk", .Kind = K::Check, .Caption = "Record info about successful actions", .Section = "Logging", .Key = "LogSuccessActions"});
    add({.Page = 11, .Name = "LogFailedActionChk", .Kind = K::Check, .Caption = "Record info about failed actions", .Section = "Logging", .Key = "LogFailedActions"});
    // 12 HTML Colors
    add({.Page = 12, .Name = "HTMLColorEdit", .Kind = K::Palette, .Caption = "Color scheme", .Section = "Interface", .Key = "DefaultLogPaletteID", .Phase = kCreate});
    // 13 Viewers
    const char* viewers = "Built-in viewer|Associated program|External viewer";
    // One pass per kind of log file, adding a radio group and its command line. The bindings are
    // plain pointers to string literals, which live as long as the program, and each row makes
    // strings of its own from them.
    for (auto [radio, edit, caption, mode, cmd] :
         {std::tuple{"TextViewerRadio", "TextViewerCmdEdit", " Use for TXT log files  ", "TextViewerMode",
                     "TextViewerCmd"},
          {"HTMLViewerRadio", "HTMLViewerCmdEdit", " Use for HTML log files  ", "HTMLViewerMode", "HTMLViewerCmd"},
          {"DBFViewerRadio", "DBFViewerCmdEdit", " Use for DBF log files  ", "DBFViewerMode", "DBFViewerCmd"},
          {"PlgViewerRadio", "PlgViewerCmdEdit", " Use for log files generated by Plug-in  ", "PlgViewerMode",
           "PlgViewerCmd"}}) {
        // All four groups share the same items, so index 0, 1 or 2 means the same viewer choice
        // for every log type.
        add({.Page = 13, .Name = radio, .Kind = K::Radio, .Caption = caption, .Section = "LogViewers", .Key = mode, .Items = viewers});
        // This row has no EnabledBy, so the table does not tie the command line to the "External
        // viewer" item of its group.
        add({.Page = 13, .Name = edit, .Kind = K::Edit, .Caption = "Command", .Section = "LogViewers", .Key = cmd});
    }
    // 14 Reports
    add({.Page = 14, .Name = "CreateReportsChk", .Kind = K::Check, .Caption = "Generate reports every", .Section = "Reports", .Key = "AutoCreate"});
    add({.Page = 14, .Name = "ReportsIntervalEdit", .Kind = K::Spin, .Caption = "min", .Section = "Reports", .Key = "Interval", .Min = 1, .Max = 1439, .Step = 5});
    // Six numbered groups of three controls. For n = 3 the names are CreateRep3, RepCombo3 and
    // RepFile3, and the keys CreateReport3, ReportType3 and ReportFile3. Raising the count needs
    // matching keys in the settings table, since RowField throws for a key it cannot resolve.
    for (int n = 1; n <= 6; ++n) {
        const std::string s = std::to_string(n);
        add({.Page = 14, .Name = "CreateRep" + s, .Kind = K::Check, .Caption = "Report " + s, .Section = "Reports", .Key = "CreateReport" + s});
        add({.Page = 14, .Name = "RepCombo" + s, .Kind = K::ReportProfile, .Caption = "Report profile", .Section = "Reports", .Key = "ReportType" + s});
        add({.Page = 14, .Name = "RepFile" + s, .Kind = K::Edit, .Caption = "Generate to file", .Section = "Reports", .Key = "ReportFile" + s});
    }
    add({.Page = 14, .Name = "ReportActionsChk", .Kind = K::Check, .Caption = "Execute action profile when complete", .Section = "Reports", .Key = "ExecuteActions"});
    add({.Page = 14, .Name = "ReportActionCombo", .Kind = K::ActionProfile, .Caption = "Action profile", .Section = "Reports", .Key = "ActionsProfile"});
    // 15 Mailer settings
    for (int n = 1; n <= 2; ++n) {
        // Two numbering schemes meet here. Server and port keys leave the first account bare and
        // give the second a 2 (SMTPServer, SMTPServer2), while the other keys and all control
        // names always carry the number (Username1, Username2). Mixing up suffix and s would
        // produce keys that do not resolve.
        const std::string s = std::to_string(n), suffix = n == 1 ? "" : "2";
        const std::string group = n == 1 ? "Primary SMTP server: " : "Backup SMTP server: ";
        add({.Page = 15, .Name = "SMTPServerCombo" + s, .Kind = K::EditCombo, .Caption = group + "Address", .Section = "SMTP", .Key = "SMTPServer" + suffix, .Conv = C::Trim});
        add({.Page = 15, .Name = "SMTPPortEdit" + s, .Kind = K::Spin, .Caption = group + "Port", .Section = "SMTP", .Key = "SMTPPort" + suffix, .Min = 1, .Max = 65535});
        // The order of the entries matters beyond the display: the number stored is the entry's
        // index, and the two rows below test that index with their mask.
        add({.Page = 15, .Name = "smtpAutMethodCombo" + s, .Kind = K::List, .Caption = group + "Authentication", .Section = "SMTP", .Key = "Authentication" + s, .Items = "<None>|Plain|Login|Cram-MD5|POP before SMTP"});
        // 0x1E is binary 11110, entries 1 to 4. That is every method except entry 0, "<None>", so
        // the login can be edited as soon as some authentication is chosen. A sixth method would
        // need bit 5 added here and in the password row.
        add({.Page = 15, .Name = "smtpLoginEdit" + s, .Kind = K::Edit, .Caption = group + "Login", .Section = "SMTP", .Key = "Username" + s, .EnabledBy = "smtpAutMethodCombo" + s, .EnabledMask = 0x1E});
        // The key ends in a fixed 1 followed by the account number, giving smtpPrm11 and
        // smtpPrm12. CustomField compares with exactly these two strings and leads them to the
        // passwords of Account[0] and Account[1].
        add({.Page = 15, .Name = "smtpPswdEdit" + s, .Kind = K::Password, .Caption = group + "Password", .Section = "SMTP", .Key = "smtpPrm1" + s, .EnabledBy = "smtpAutMethodCombo" + s, .EnabledMask = 0x1E});
    }
    add({.Page = 15, .Name = "ShowMailWinChk", .Kind = K::Check, .Caption = "Show status window when sending mail", .Section = "SMTP", .Key = "ShowMailWin"});
    add({.Page = 15, .Name = "ShowInSavePosChk", .Kind = K::Check, .Caption = "Show in the last stored position", .Section = "SMTP", .Key = "ShowMailWinInLastPos", .EnabledBy = "ShowMailWinChk", .EnabledMask = 2});
    add({.Page = 15, .Name = "AutoCloseChk", .Kind = K::Check, .Caption = "Close on disconnect, delay closing for ", .Section = "SMTP", .Key = "MailWinAutoClose", .EnabledBy = "ShowMailWinChk", .EnabledMask = 2});
    add({.Page = 15, .Name = "MailCloseDelayEdit", .Kind = K::Spin, .Caption = "sec", .Section = "SMTP", .Key = "MailWinCloseAfter", .Min = 0, .Max = 600, .EnabledBy = "ShowMailWinChk", .EnabledMask = 2});
    // 16 Pagers
    add({.Page = 16, .Name = "pgDevicesCombo", .Kind = K::TextList, .Caption = "Use device", .Section = "Pagers", .Key = "pgDevice", .Phase = kCreate, .Items = "Auto select free TAPI device"});
    add({.Page = 16, .Name = "pgBoudrateCombo", .Kind = K::TextList, .Caption = "Baud rate", .Section = "Pagers", .Key = "pgBoudRate", .Phase = kCreate, .Items = "300|1200|2400|4800|9600|19200"});
    add({.Page = 16, .Name = "pgInitCombo", .Kind = K::EditCombo, .Caption = "Modem init string", .Section = "Pagers", .Key = "pgInitStr", .Phase = kCreate, .Items = "AUTO|ATZ~"});
    // The closing bar is deliberate data: RowItems returns three entries for this text, "ATDT",
    // "ATDP" and an empty one. Without the bar the empty choice would disappear from the list.
    add({.Page = 16, .Name = "pgDialCombo", .Kind = K::EditCombo, .Caption = "Modem dial string", .Section = "Pagers", .Key = "pgDialStr", .Phase = kCreate, .Items = "ATDT|ATDP|"});
    add({.Page = 16, .Name = "pgShowWinChk", .Kind = K::Check, .Caption = "Show status window when dialing", .Section = "Pagers", .Key = "pgShowWindow", .Phase = kCreate});
    add({.Page = 16, .Name = "pgCloseWinChk", .Kind = K::Check, .Caption = "Close window on disconnect, delay before close", .Section = "Pagers", .Key = "pgCloseWindow", .Phase = kCreate});
    add({.Page = 16, .Name = "pgCloseDelayEdit", .Kind = K::Spin, .Caption = "sec", .Section = "Pagers", .Key = "pgCloseDelay", .Min = 0, .Max = 3600, .Phase = kCreate});
    add({.Page = 16, .Name = "pgWaitFreeDeviceChk", .Kind = K::Check, .Caption = "If device(s) busy wait up to", .Section = "Pagers", .Key = "pgWaitFreeDevice", .Phase = kCreate});
    add({.Page = 16, .Name = "pgWaitFreeDeviceEdit", .Kind = K::Spin, .Caption = "min", .Section = "Pagers", .Key = "pgWaitDeviceDelay", .Min = 0, .Max = 1440, .Phase = kCreate});
    // 17 Ping/Trace: free-text boxes beside their track bars (track limits in Min..Max)
    add({.Page = 17, .Name = "Edit1", .Kind = K::NumberEdit, .Caption = "Packets to Send", .Section = "Ping_Trace", .Key = "Packets", .Min = 1, .Max = 64, .Conv = C::AtLeast1, .Phase = kCreate});
    // AtLeast1 raises a number below 1 to 1 when saving and sets no upper limit. Typing 0 stores
    // 1, while typing 100 stores 100 although the track bar ends at 30.
    add({.Page = 17, .Name = "Edit3", .Kind = K::NumberEdit, .Caption = "Timeout", .Section = "Ping_Trace", .Key = "Timeout", .Min = 1, .Max = 30, .Conv = C::AtLeast1, .Phase = kCreate});
    add({.Page = 17, .Name = "Edit2", .Kind = K::NumberEdit, .Caption = "Packet Size", .Section = "Ping_Trace", .Key = "PacketSize", .Min = 1, .Max = 2048, .Conv = C::AtLeast1, .Phase = kCreate});
    add({.Page = 17, .Name = "Edit4", .Kind = K::NumberEdit, .Caption = "Time to Live", .Section = "Ping_Trace", .Key = "TTL", .Min = 1, .Max = 255, .Conv = C::AtLeast1, .Phase = kCreate});
    add({.Page = 17, .Name = "Edit5", .Kind = K::NumberEdit, .Caption = "Number of Hops", .Section = "Ping_Trace", .Key = "Hops", .Min = 1, .Max = 64, .Conv = C::AtLeast1, .Phase = kCreate});
    // A page is not bound to one settings section. This row and the next edit Environ keys while
    // their neighbours use Ping_Trace, so Section has to be given for each row.
    add({.Page = 17, .Name = "HostDescChk", .Kind = K::Check, .Caption = "Show Hosts Description", .Section = "Environ", .Key = "ShowHostsDescription", .Phase = kCreate});
    add({.Page = 17, .Name = "ClearOldInfoChk", .Kind = K::Check, .Caption = "Clean old info at start", .Section = "Environ", .Key = "ClearOldInfo", .Phase = kCreate});
    add({.Page = 17, .Name = "StopTraceChk", .Kind = K::Check, .Caption = "Stop tracing when a non-responding device is encountered", .Section = "Ping_Trace", .Key = "StopTrace", .Phase = kCreate});
    // 18 RCI
    add({.Page = 18, .Name = "RCIChk", .Kind = K::Check, .Caption = "Enable Remote Control Interface (RCI)", .Section = "RCI", .Key = "Enabled"});
    // The whole group hangs on RCIChk being checked, including the four logging boxes added by the
    // loop below. "Port" and "Timeout" are short keys that rely on the section to be unique.
    add({.Page = 18, .Name = "RCIPortEdit", .Kind = K::Spin, .Caption = "Listen for incoming connections on port ", .Section = "RCI", .Key = "Port", .Min = 1, .Max = 65535, .EnabledBy = "RCIChk", .EnabledMask = 2});
    add({.Page = 18, .Name = "RCIMaxConnEdit", .Kind = K::Spin, .Caption = "Maximum simultaneous connections", .Section = "RCI", .Key = "MaxClients", .Min = 1, .Max = 128, .EnabledBy = "RCIChk", .EnabledMask = 2});
    add({.Page = 18, .Name = "RCITimeoutEdit", .Kind = K::Spin, .Caption = "Timeout (sec)", .Section = "RCI", .Key = "Timeout", .Min = 1, .Max = 36000, .EnabledBy = "RCIChk", .EnabledMask = 2});
    // These four differ only in name, key and caption, so the loop keeps their section and
    // enabling rule identical.
    for (auto [name, key, cap] :
         {std::tuple{"rciAcceptedChk", "LogAccepted", "Record info about accepted connections"},
          {"rciRejectedChk", "LogRejected", "Record info about rejected connections"},
          {"rciExecutedChk", "LogSuccess", "Record info about accepted/executed commands"},
          {"rciFailedChk", "LogError", "Record info about rejected/failed commands"}})
        add({.Page = 18, .Name = name, .Kind = K::Check, .Caption = cap, .Section = "RCI", .Key = key, .EnabledBy = "RCIChk", .EnabledMask = 2});
    // 19 Scheduler (which boxes a row shows is code)
    for (int n = 1; n <= 5; ++n) {
        // Schedules count from 1 in names and keys alike. For n = 2 the controls are sch2Combo,
        // SchedInterval2, SchedTime2, Sched2Day and SchedActions2; the number sits inside the name
        // for the first and fourth.
        const std::string s = std::to_string(n);
        add({.Page = 19, .Name = "sch" + s + "Combo", .Kind = K::List, .Caption = "Schedule " + s, .Section = "Scheduler", .Key = "Mode" + s, .Items = "none|regular|daily|weekly|monthly|quarterly"});
        add({.Page = 19, .Name = "SchedInterval" + s, .Kind = K::Spin, .Caption = "every (min)", .Section = "Scheduler", .Key = "Interval" + s, .Min = 1, .Max = 1440, .Step = 5});
        // The field is a time, not text, so it goes through TimeToHourMinute on the way in and
        // HourMinuteToTime on the way out.
        add({.Page = 19, .Name = "SchedTime" + s, .Kind = K::TimeEdit, .Caption = "at", .Section = "Scheduler", .Key = "Time" + s});
        // The stored day counts from 1 and the list index from 0, which EntryPlus1 bridges: day 5
        // selects entry 4, and entry 4 is saved as 5. Items is left empty, so RowItems yields no
        // entries for this list.
        add({.Page = 19, .Name = "Sched" + s + "Day", .Kind = K::List, .Caption = "day", .Section = "Scheduler", .Key = "Day" + s, .Conv = C::EntryPlus1});
        add({.Page = 19, .Name = "SchedActions" + s, .Kind = K::ActionProfile, .Caption = "Execute action profile", .Section = "Scheduler", .Key = "SchedAlerts" + s});
    }
    // 20 Miscellaneous, its controls on the six sub-pages of its list
    add({.Page = 20, .Name = "FixedDateChk", .Kind = K::Check, .Caption = "Use fixed date&&time formats:", .Section = "FixedFormats", .Key = "UseFixedFormats", .SubPage = 0});
    // SubPage is an index into MiscSubPages, and the rows of page 20 from here on depend on the
    // order of the names there. The items are only suggestions in an editable box; what is saved
    // is the trimmed text.
    add({.Page = 20, .Name = "DateFormatCombo", .Kind = K::EditCombo, .Caption = "Date format", .Section = "FixedFormats", .Key = "FixedDateFormat", .Conv = C::Trim, .Items = "M/d/yyyy|M/d/yy|MM/dd/yy|MM/dd/yyyy|yy/MM/dd|yyyy-MM-dd", .EnabledBy = "FixedDateChk", .EnabledMask = 2, .SubPage = 0});
    add({.Page = 20, .Name = "TimeFormatCombo", .Kind = K::EditCombo, .Caption = "Time format", .Section = "FixedFormats", .Key = "FixedTimeFormat", .Conv = C::Trim, .Items = "h:mm:ss AMPM|hh:mm:ss AMPM|H:mm:ss|HH:mm:ss", .EnabledBy = "FixedDateChk", .EnabledMask = 2, .SubPage = 0});
    // The caption says "do not check" while the setting says "check", so the value is flipped both
    // ways: a stored true shows an empty box, and ticking the box stores false.
    add({.Page = 20, .Name = "DontCheckInetChk", .Kind = K::Check, .Caption = "Do not check Internet connection (at start and before URL request)", .Section = "Norvan", .Key = "CheckInternetConnection", .Conv = C::Inverted, .SubPage = 1});
    // The literals break in the middle of an entry: "Mozilla/4.0 " is continued by "(compatible;
    // MSIE 5.01)". The space at the end of the first piece is part of that agent name.
    add({.Page = 20, .Name = "DefAgentNameCombo", .Kind = K::EditCombo, .Caption = "Agent name", .Section = "Misc", .Key = "DefAgentName", .Items = "YQNorvane:/1.0|Mozilla/3.01 (compatible;)|Mozilla/4.0 (compatible; MSIE 4.01)|Mozilla/4.0 "
                  "(compatible; MSIE 5.01)|Mozilla/4.0 (compatible; MSIE 6.0)|Mozilla/5.0 Netscape6/6.01|"
                  "MSProxy/2.0|FlashGet|Opera/5.12|Teleport Pro/1.29", .SubPage = 1});
    add({.Page = 20, .Name = "IgnoreCN_Chk", .Kind = K::Check, .Caption = "Accept SSL/PCT certificates with invalid host name", .Section = "Misc", .Key = "IGNORE_CERT_CN_INVALID", .SubPage = 1});
    add({.Page = 20, .Name = "IgnoreDate_Chk", .Kind = K::Check, .Caption = "Accept SSL/PCT certificates with invalid dates", .Section = "Misc", .Key = "IGNORE_CERT_DATE_INVALID", .SubPage = 1});
    add({.Page = 20, .Name = "UNCModeRadio", .Kind = K::Radio, .Caption = " UNC test mode ", .Section = "Misc", .Key = "UNCMode", .Items = "Normal  - Norvane can start many tests simultaneously |OnePerServer - only 1 test for each "
                  "server at one time|OneByOne - only 1 test at one time", .SubPage = 2});
    add({.Page = 20, .Name = "uncRetriesEdit", .Kind = K::Spin, .Caption = "UNC test retries", .Section = "Misc", .Key = "UNCRetries", .Min = 1, .Max = 128, .SubPage = 2});
    add({.Page = 20, .Name = "uncShowErrorsChk", .Kind = K::Check, .Caption = "Show errors description in \"Reply\" field when cannot access resource", .Section = "Misc", .Key = "UNCShowErrors", .SubPage = 2});
    add({.Page = 20, .Name = "ntlogShowDescrChk", .Kind = K::Check, .Caption = "Show events description in \"Reply\" field for \"check NT Event Log\" test", .Section = "Misc", .Key = "ShowNTEventDescr", .SubPage = 3});
    add({.Page = 20, .Name = "snmpAutoSIChk", .Kind = K::Check, .Caption = "Automatically append the single instance sub-identifier (\".0\").", .Section = "Misc", .Key = "snmpAutoSingleInstance", .SubPage = 4});
    add({.Page = 20, .Name = "FetchAbsoluteChk", .Kind = K::Check, .Caption = "Do not use SqlFetchAbsolute command", .Section = "Misc", .Key = "DoNotUse_SqlFetchAbsolute", .SubPage = 5});
    // ItemOneTrue needs no arithmetic, as the conversion switches leave it to their default case:
    // false is item 0, "User DSN", and true is item 1, "System DSN".
    add({.Page = 20, .Name = "OdbcDsnRadio", .Kind = K::Radio, .Caption = " DSN ", .Section = "Misc", .Key = "ODBC_UseSystemDSN", .Conv = C::ItemOneTrue, .Items = "User DSN|System DSN", .SubPage = 5});
    return r;
}

// Keys whose loading and saving are their own code in the settings table; the dialog reaches their fields
// here.
TFieldRef CustomField(const std::string& section, const std::string& key, TSettings& s) {
    // Starts with no pointer set and returns it that way for an unknown key. RowField takes such a
    // result as failure and throws, so a key added to the dialog as a special case needs a branch
    // here.
    TFieldRef f;
    // Section and key must both match. Each branch sets one pointer of the right type, since the
    // callers decide how to convert by looking at which pointer is set.
    if (section == "Environ" && key == "StartStopMode") f.Int = &s.Environ.StartStopMode;
    else if (section == "Environ" && key == "ErrorHandlerMode") f.Int = &s.Environ.ErrorHandlerMode;
    else if (section == "Logging" && key == "odbcParam1") f.Text = &s.Logging.odbcLogPswd;
    else if (section == "Norvan" && key == "ProxyParam2") f.Text = &s.Norvan.ProxyPswd;
    else if (section == "SMTP" && key == "smtpPrm11") f.Text = &s.SMTP.Account[0].Password;
    else if (section == "SMTP" && key == "smtpPrm12") f.Text = &s.SMTP.Account[1].Password;
    else if (section == "Service" && key == "Pswd") f.Text = &s.Service.Pswd;
    return f;
}

// Reads an integer or a bool field as a number, with true as 1 and false as 0. A reference that
// holds neither gives 0; ToControl has dealt with text and time fields before it gets here.
int IntOf(const TFieldRef& f) { return f.Int ? *f.Int : f.Bool ? (*f.Bool ? 1 : 0) : 0; }

// The writing counterpart of IntOf. For a bool field any nonzero number becomes true, so 5 is
// stored as true and would read back as 1. If neither pointer is set, nothing is written.
void SetInt(const TFieldRef& f, int v) {
    if (f.Int) *f.Int = v;
    else if (f.Bool) *f.Bool = v != 0;
}

}  // namespace

// The position of a name is the SubPage number used by the rows of page 20, from 0 for the global
// settings to 5 for ODBC. A name inserted in the middle would shift the rows after it to the wrong
// sub-page.
const std::vector<std::string>& MiscSubPages() {
    static const std::vector<std::string> names = {"Global settings",
                                                   "Settings for URL tests",
                                                   "Settings for UNC tests",
                                                   "Settings for NT Events Log tests",
                                                   "Settings for SNMP test",
                                                   "Settings for ODBC test"};
    return names;
}

// Builds the table on the first call and hands out the same one afterwards. References and
// pointers to rows stay valid until the program ends, because the vector is constant and never
// grows again.
const std::vector<TOptionRow>& OptionRows() {
    static const std::vector<TOptionRow> rows = BuildRows();
    return rows;
}

// Splits Items at the bars, keeping order and empty parts, so the result has one entry more than
// there are bars. "User DSN|System DSN" gives two entries. There is no escape, so an item cannot
// contain a bar itself.
std::vector<std::string> RowItems(const TOptionRow& row) {
    std::vector<std::string> out;
    // Without this check an empty string would pass through the loop once and come back as a
    // single empty entry instead of an empty list.
    if (row.Items.empty()) return out;
    size_t start = 0;
    for (;;) {
        const size_t bar = row.Items.find('|', start);
        // The last part has no bar after it, so it takes the rest of the string. If the text ends
        // with a bar, start equals the length, which substr accepts, and the last entry is empty.
        out.push_back(row.Items.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return out;
}

// Looks the key up by section and key together, because a key alone is ambiguous: "Timeout" exists
// in both Ping_Trace and RCI. The returned pointer leads into the settings table and is not the
// caller's to delete.
const TKeyDef* FindSettingsKey(const std::string& section, const std::string& key) {
    // A plain search from the front; if a pair were listed twice, the first definition would win.
    for (const TKeyDef& d : SettingsKeys())
        if (d.Section == section && d.Key == key) return &d;
    // A null result is not an error at this point: RowField goes on to try the special cases.
    return nullptr;
}

// Finds the field in s that a row edits. On return exactly one of the four pointers is set, and it
// points into s, so the result must not outlive that object.
TFieldRef RowField(const TOptionRow& row, TSettings& s) {
    TFieldRef f;
    // The accessors of a key definition are tried in a fixed order and the first one present
    // decides the type. They are called with s and return a reference, whose address is kept.
    if (const TKeyDef* d = FindSettingsKey(row.Section, row.Key)) {
        if (d->IntField) f.Int = &d->IntField(s);
        else if (d->BoolField) f.Bool = &d->BoolField(s);
        else if (d->TextField) f.Text = &d->TextField(s);
        else if (d->TimeField) f.Time = &d->TimeField(s);
    }
    // Reached when the key is not in the table, and also when it is there without an accessor
    // because its loading and saving are code of their own.
    if (!f.Int && !f.Bool && !f.Text && !f.Time) f = CustomField(row.Section, row.Key, s);
    // A row that leads nowhere is a mistake in the table, not in user input, so it raises a
    // logic_error naming the section and key instead of leaving a control without effect.
    if (!f.Int && !f.Bool && !f.Text && !f.Time)
        throw std::logic_error("no settings field for [" + row.Section + "] " + row.Key);
    return f;
}

// Fills a control value from the settings. Nothing in s is changed; the parameter is not const
// because RowField hands out pointers that can also be written through. It throws if the row has
// no field.
TCtlValue ToControl(const TOptionRow& row, TSettings& s) {
    const TFieldRef f = RowField(row, s);
    TCtlValue v;
    // Text is passed on as stored. The row's Conv is not looked at, since Trim and FontName only
    // matter when saving.
    if (f.Text) {
        v.Text = *f.Text;
        return v;
    }
    // Only the time of day reaches the control; a date part in the stored value is not shown.
    if (f.Time) {
        v.Text = TimeToHourMinute(*f.Time);
        return v;
    }
    int n = IntOf(f);
    // Inverted and ItemZeroTrue share the same arithmetic: a true setting gives 0, an unchecked
    // box or the first radio item. Conversions that need nothing on loading, such as ItemOneTrue
    // and AtLeast1, fall to the default.
    switch (row.Conv) {
    case TConversion::Inverted: n = n ? 0 : 1; break;
    case TConversion::ItemZeroTrue: n = n ? 0 : 1; break;
    case TConversion::EntryPlus1: n = n - 1; break;
    default: break;
    }
    v.Number = n;
    // A number box is free text, so it needs the digits as a string as well. This comes after the
    // switch so that text and number agree.
    if (row.Kind == TCtlKind::NumberEdit) v.Text = std::to_string(n);
    return v;
}

// Writes one control's value back, reversing ToControl. Which member of v counts depends on the
// field: Text for text, time and number boxes, Number for the rest. Min and Max are not applied
// here.
void FromControl(const TOptionRow& row, const TCtlValue& v, TSettings& s) {
    const TFieldRef f = RowField(row, s);
    if (f.Text) {
        // Leaves before the assignment, so an empty font box keeps the stored name.
        if (row.Conv == TConversion::FontName && v.Text.empty()) return;
        *f.Text = row.Conv == TConversion::Trim ? Trim(v.Text) : v.Text;
        return;
    }
    // The whole value is replaced by a fraction of a day, so any date part the field held before
    // is gone after saving.
    if (f.Time) {
        *f.Time = HourMinuteToTime(v.Text);
        return;
    }
    int n = v.Number;
    // std::stoi throws if the text has no leading number or the number does not fit an int, so the
    // call depends on that earlier check. The text is used rather than v.Number, which this branch
    // overwrites.
    if (row.Kind == TCtlKind::NumberEdit) n = std::stoi(Trim(v.Text));  // the dialog checked it first
    // The inverse of the switch in ToControl. Swapping 0 and 1 undoes itself, so those two cases
    // look the same in both places, while EntryPlus1 changes sign: entry 0 is saved as 1.
    switch (row.Conv) {
    case TConversion::Inverted:
    case TConversion::ItemZeroTrue: n = n ? 0 : 1; break;
    case TConversion::EntryPlus1: n = n + 1; break;
    case TConversion::AtLeast1: n = n < 1 ? 1 : n; break;
    default: break;
    }
    SetInt(f, n);
}

// Turns hh:mm into a fraction of a day. The digits are read at fixed positions, 0 and 1 for hours,
// 3 and 4 for minutes, which is the form TimeToHourMinute prints. Empty text gives 0, midnight.
TDateTime HourMinuteToTime(const std::string& text) {
    // Reads at most two characters from the given position. The bound on the text length makes
    // short input harmless to read, and characters that are not digits are skipped.
    auto number = [&](size_t at) {
        int v = 0;
        for (size_t i = at; i < at + 2 && i < text.size(); ++i)
            if (text[i] >= '0' && text[i] <= '9') v = v * 10 + (text[i] - '0');
        return v;
    };
    const int h = number(0), m = number(3);
    // A day has 1440 minutes, so "07:30" becomes 450 / 1440 = 0.3125. Dividing by a floating-point
    // number matters: an integer division would give 0 for every time of day.
    return (h * 60 + m) / 1440.0;
}

// Prints the time of day with two digits each for hours and minutes; 0.3125 comes out as "07:30".
std::string TimeToHourMinute(TDateTime t) {
    // Subtracting the floor drops the date and leaves a value from 0 up to 1, for negative times
    // as well, where cutting toward zero would leave a negative fraction.
    const double frac = t - std::floor(t);
    // Rounding is needed because a fraction such as 1/1440 is not exact in binary and cutting it
    // off could lose a minute. A time just before midnight may round up to 1440, which the
    // remainder turns into 0, so it prints "00:00" and not "24:00".
    int minutes = static_cast<int>(std::lround(frac * 1440.0)) % 1440;
    char buf[8];
    // With minutes from 0 to 1439 the text is five characters plus the closing zero, which fits
    // the buffer of eight.
    std::snprintf(buf, sizeof buf, "%02d:%02d", minutes / 60, minutes % 60);
    return buf;
}

// Repairs text towards a valid hh:mm: it fills up short input, replaces stray characters in the
// digit places and limits hours and minutes. "12" becomes "12:00", empty text becomes "00:00", and
// "25:7x" becomes "23:59".
std::string ClampHourMinute(const std::string& text) {
    std::string t = text;
    while (t.size() < 5) t += t.size() == 2 ? ':' : '0';
    // Reads two digits as a number. It does no checking, so it may be used only after the padding
    // and the digit loop. It refers to t itself and therefore sees the replacements made below.
    auto two = [&](size_t at) { return (t[at] - '0') * 10 + (t[at + 1] - '0'); };
    // The four digit places of hh:mm; index 2 is the colon. In "25:7x" the x turns into 0, giving
    // "25:70" for the range checks that follow.
    for (size_t i : {0u, 1u, 3u, 4u})
        if (t[i] < '0' || t[i] > '9') t[i] = '0';
    // Two characters are replaced by two, so the minutes stay at index 3 for the next check. Hours
    // and minutes are limited separately: "25:10" becomes "23:10", not "23:59".
    if (two(0) > 23) t.replace(0, 2, "23");
    if (two(3) >= 60) t.replace(3, 2, "59");
    return t;
}

}  // namespace nv
