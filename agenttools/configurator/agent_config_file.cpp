/*
 * Moves the agent's settings between its ini file and a TAgentConfig. Loading fills gaps with
 * defaults and fits the time-out to the range the window shows; saving writes the values back in a
 * fixed key order. AgentTestKinds ties the two directions together: a test's position in that
 * table is its position in Settings.Tests, so the order must survive the trip through the window.
 * An oversized file is handled in two ways: loading settings falls back to the defaults, while
 * saving and reading the agent's identity raise an error.
 */
#include "agenttools/configurator/agent_config_file.h"

#include <sys/stat.h>

#include <algorithm>

#include "core/base/exceptions.h"
#include "core/base/ini_file.h"
#include "core/settings/program_ini.h"
#include "core/base/product_basics.h"
#include "core/base/strings.h"
#include "engine/agent/agent_protocol.h"

namespace nv::cfg {

namespace {

// The agent must read Data2 with the same key, so it cannot be a setting.
constexpr char kPasswordKey[] = "m8zzgojvgz0qkyznngqb2";

// The order the agent writes [EnabledTests] in.
constexpr const char* kWriteOrder[] = {"UNC",      "FreeSpace",   "FolderSize", "CountFiles", "FileExists",
                                       "FileCRC",  "CompareFiles", "Process",   "Service",    "EventLog",
                                       "CPUUsage", "PerfCounter", "SNMP",       "Script",     "External",
                                       "Ping",     "TCP",         "UDP",        "ODBC",       "TextLog"};

// Splits at CR LF pairs and drops empty lines, so "a\r\n\r\nb" gives "a" and "b", and an empty
// text gives no lines at all. The last line needs no terminator: the end is then taken as the
// text's size, and start moves past it, which ends the loop.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty()) out.push_back(line);
        start = end + 2;
    }
    return out;
}

// The size of a regular file over the limit; 0 for any other.
off_t OversizedSettingsSize(const std::string& iniPath) {
    struct stat st {};
    // stat follows symbolic links, so a link is judged by its target. A file of exactly 1048576
    // bytes passes and 1048577 is the first size reported, so a reported size cannot be confused
    // with the 0 that means "no objection".
    if (::stat(iniPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= kMaxAgentSettingsSize) return 0;
    return st.st_size;
}

}  // namespace

void RefuseOversizedSettings(const std::string& iniPath) {
    const off_t size = OversizedSettingsSize(iniPath);
    // A missing file also gives 0, so the first save into a new folder is not refused here.
    if (size == 0) return;
    throw EInOutError("The settings file " + iniPath + " is " + std::to_string(size) +
                      " bytes long; a settings file larger than 1 MB is not read");
}

std::string WithoutBlanks(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    return s;
}

// The order here is the order of Settings.Tests, which carries only the item text and its state. A
// new kind also needs its Key in kWriteOrder, or SaveAgentSettings never writes it. SNMP has no
// row because its flag travels in TAgentConfig::Snmp.
const std::vector<TAgentTestKind>& AgentTestKinds() {
    static const std::vector<TAgentTestKind> kinds = {
        {"Ping", "Ping", false},
        {"TCP", "TCP", false},
        {"UDP", "UDP", false},
        {"UNC", "UNC", true},
        {"Drive Free Space", "FreeSpace", true},
        {"Folder/File Size", "FolderSize", true},
        {"Count Files", "CountFiles", true},
        {"File/Folder Availability", "FileExists", true},
        {"File Integrity", "FileCRC", true},
        {"Text Log", "TextLog", false},
        {"Compare Files", "CompareFiles", true},
        {"Process", "Process", true},
        {"Service", "Service", true},
        {"NT Event Log", "EventLog", true},
        {"CPU Usage", "CPUUsage", true},
        {"Performance Counter", "PerfCounter", true},
        {"Script", "Script", false},
        {"External", "External", false},
        {"ODBC", "ODBC", false},
    };
    return kinds;
}

// Whole seconds, rounded down and then clamped: 45999 gives 45, 10 gives 0 and so 1, and 900000
// gives 900 and so 300.
int TimeoutSeconds(int timeoutMs) { return std::clamp(timeoutMs / 1000, 1, 300); }

TAgentConfig LoadAgentSettings(const std::string& iniPath) {
    // An oversized file gives the defaults, as a file that cannot be read does.
    const TIniFile ini = OversizedSettingsSize(iniPath) != 0 ? TIniFile::FromText(iniPath, "") : ReadProgramIni(iniPath);
    TAgentConfig c;
    mgr::TAgentSettings& s = c.Settings;
    s.Port = ini.ReadInteger("Basic", "Port", 1055);
    // The raw value is kept in TimeoutMs, but saving uses TimeoutSec, so a stored 45999 is written
    // back as 45000.
    c.TimeoutMs = ini.ReadInteger("Basic", "Timeout", 10);
    s.TimeoutSec = TimeoutSeconds(c.TimeoutMs);
    s.Comment = ini.ReadString("Basic", "Comment", "");
    const std::string data2 = ini.ReadString("Basic", "Data2", "");
    try {
        // Takes the steps of SaveAgentSettings in reverse: the hex scrambling comes off first,
        // then the encryption.
        s.Password = data2.empty() ? std::string() : AgentDecrypt(UnscrambleFromHex(data2), kPasswordKey);
    } catch (const EConvertError&) {
        s.Password.clear();  // a damaged Data2 reads as no password; Apply asks for one
    }
    s.SomeIP = ini.ReadBool("IncomeFilter", "FilterActive", false);
    // The list is stored on one ini line, with the text %0D%0A standing for each line break, so it
    // is turned back into real breaks before splitting.
    const auto addresses =
        SplitLines(ReplaceAll("%0D%0A", "\r\n", ini.ReadString("IncomeFilter", "FilterList", "127.0.0.1"), true));
    const std::string marks = ini.ReadString("IncomeFilter", "FilterMarks", "1");
    // Marks are matched to addresses by position, and an address without a mark is unchecked: two
    // addresses with the marks "1" load as checked and unchecked.
    for (size_t i = 0; i < addresses.size(); ++i) s.IPList.emplace_back(addresses[i], i < marks.size() && marks[i] == '1');
    s.LogOk = ini.ReadBool("Logging", "LogSuccess", false);
    s.LogBad = ini.ReadBool("Logging", "LogFails", true);
    s.LogOkFile = ini.ReadString("Logging", "OkLogFile", "log.txt");
    s.LogBadFile = ini.ReadString("Logging", "BadLogFile", "log.txt");
    s.Update = ini.ReadBool("RemoteManagment", "AllowUpdates", false);
    s.Manage = ini.ReadBool("RemoteManagment", "AllowManage", false);
    s.UpdateAddr = ini.ReadString("RemoteManagment", "UpdateAddr", "127.0.0.1");
    s.ManageAddr = ini.ReadString("RemoteManagment", "ManageAddr", "127.0.0.1");
    for (const auto& kind : AgentTestKinds())
        s.Tests.emplace_back(kind.Item, ini.ReadBool("EnabledTests", kind.Key, kind.Default));
    c.Snmp = ini.ReadBool("EnabledTests", "SNMP", true);
    return c;
}

// The size check comes before the file is opened, so a refused file stays untouched. The values
// are then set one by one, and UpdateFile at the end is the step that stores them, after the mode
// has been set.
void SaveAgentSettings(const std::string& iniPath, const TAgentConfig& c) {
    const mgr::TAgentSettings& s = c.Settings;
    RefuseOversizedSettings(iniPath);
    TIniFile ini(iniPath);
    ini.SetFileMode(0600);
    ini.WriteInteger("Basic", "Port", s.Port);
    ini.WriteInteger("Basic", "Timeout", s.TimeoutSec * 1000);
    // Two random digits for each byte of the password. LoadAgentSettings does not read this key;
    // the password comes back from Data2 alone.
    ini.WriteString("Basic", "Data1", RandomDigitString(2 * static_cast<int>(s.Password.size())));
    ini.WriteString("Basic", "Data2", ScrambleToHex(AgentEncrypt(s.Password, kPasswordKey, 0)));
    ini.WriteString("Basic", "Comment", s.Comment);
    ini.WriteBool("IncomeFilter", "FilterActive", s.SomeIP);
    std::string list, marks;
    for (const auto& [address, checked] : s.IPList) {
        if (!list.empty()) list += "%0D%0A";
        list += address;
        marks += checked ? '1' : '0';
    }
    ini.WriteString("IncomeFilter", "FilterList", list);
    ini.WriteString("IncomeFilter", "FilterMarks", marks);
    ini.WriteBool("Logging", "LogSuccess", s.LogOk);
    ini.WriteBool("Logging", "LogFails", s.LogBad);
    ini.WriteString("Logging", "OkLogFile", s.LogOkFile);
    ini.WriteString("Logging", "BadLogFile", s.LogBadFile);
    ini.WriteBool("RemoteManagment", "AllowUpdates", s.Update);
    ini.WriteBool("RemoteManagment", "AllowManage", s.Manage);
    ini.WriteString("RemoteManagment", "UpdateAddr", WithoutBlanks(s.UpdateAddr));
    ini.WriteString("RemoteManagment", "ManageAddr", WithoutBlanks(s.ManageAddr));
    const auto& kinds = AgentTestKinds();
    // Walks the agent's key order rather than the table's, and looks up each key's position in the
    // table to find its state in Settings.Tests.
    for (const char* key : kWriteOrder) {
        if (std::string(key) == "SNMP") {
            ini.WriteBool("EnabledTests", key, c.Snmp);
            continue;
        }
        // When Tests is shorter than the table, as in a TAgentConfig that was not loaded, the
        // kind's default is written instead of reading past the end.
        for (size_t i = 0; i < kinds.size(); ++i)
            if (std::string(kinds[i].Key) == key)
                ini.WriteBool("EnabledTests", key, i < s.Tests.size() ? s.Tests[i].second : kinds[i].Default);
    }
    ini.UpdateFile();
}

// Unlike LoadAgentSettings, this reports an oversized file instead of hiding it behind empty
// values; ReadAgentInfo shows the error to the user.
TAgentInfo LoadAgentInfo(const std::string& iniPath) {
    RefuseOversizedSettings(iniPath);
    const TIniFile ini = ReadProgramIni(iniPath);
    return {ini.ReadString("AgentInfo", "Name", ""), ini.ReadString("AgentInfo", "Platform", ""),
            ini.ReadString("AgentInfo", "Version", ""), ini.ReadString("AgentInfo", "Developer", "")};
}

}  // namespace nv::cfg
