/*
 * Moves the agent's settings between a FakeAgentSettings struct and an ini file, one key per
 * field, so that what the save function writes the load function can read back. Two values change
 * form on the way: the password is encrypted and then scrambled to hex, and line breaks in the
 * filter list are escaped. The table of test kinds ties both directions together, since its order
 * gives each flag in Enabled its meaning. No state is kept between calls apart from that constant
 * table.
 */
#include "tests/support/fake_agent_settings.h"

#include "core/base/ini_file.h"
#include "core/base/product_basics.h"
#include "core/base/strings.h"
#include "engine/agent/agent_protocol.h"

namespace nvtest {

namespace {

// Saving and loading must use the same key, or a stored password no longer reads back.
constexpr char kPasswordKey[] = "m8zzgojvgz0qkyznngqb2";

std::string EscapeLines(const std::string& text) { return nv::ReplaceAll("\r\n", "%0D%0A", text, true); }
std::string UnescapeLines(const std::string& text) { return nv::ReplaceAll("%0D%0A", "\r\n", text, true); }

}  // namespace

// Enabled is matched to this list by position (0 is Ping, 3 is UNC), so inserting or moving a row
// shifts the flags of callers that index it.
const std::vector<FakeAgentTestKind>& FakeAgentTestKinds() {
    static const std::vector<FakeAgentTestKind> kinds = {
        {"Ping", "Ping", false},           {"TCP", "TCP", false},
        {"UDP", "UDP", false},             {"UNC", "UNC", true},
        {"Drive Free Space", "FreeSpace", true},
        {"Folder/File Size", "FolderSize", true},
        {"Count Files", "CountFiles", true},
        {"File/Folder Availability", "FileExists", true},
        {"File Integrity", "FileCRC", true},
        {"Text Log", "TextLog", false},    {"Compare Files", "CompareFiles", true},
        {"Process", "Process", true},      {"Service", "Service", true},
        {"NT Event Log", "EventLog", true}, {"CPU Usage", "CPUUsage", true},
        {"Performance Counter", "PerfCounter", true},
        {"Script", "Script", false},       {"External", "External", false},
        {"ODBC", "ODBC", false},
    };
    return kinds;
}

FakeAgentSettings LoadFakeAgentSettings(const std::string& iniPath) {
    const nv::TIniFile ini(iniPath);
    FakeAgentSettings s;
    // The struct's own defaults serve as fallbacks: without a Port key the result is 1055.
    s.Port = ini.ReadInteger("Basic", "Port", s.Port);
    s.Timeout = ini.ReadInteger("Basic", "Timeout", s.Timeout);
    s.Comment = ini.ReadString("Basic", "Comment", "");
    const std::string data2 = ini.ReadString("Basic", "Data2", "");
    // Undoes the save steps in reverse order; an empty or absent Data2 means no password and skips
    // decryption.
    s.Password = data2.empty() ? std::string() : nv::AgentDecrypt(nv::UnscrambleFromHex(data2), kPasswordKey);
    s.FilterActive = ini.ReadBool("IncomeFilter", "FilterActive", s.FilterActive);
    s.FilterList = UnescapeLines(ini.ReadString("IncomeFilter", "FilterList", s.FilterList));
    s.FilterMarks = ini.ReadString("IncomeFilter", "FilterMarks", s.FilterMarks);
    s.LogSuccess = ini.ReadBool("Logging", "LogSuccess", s.LogSuccess);
    s.LogFails = ini.ReadBool("Logging", "LogFails", s.LogFails);
    s.OkLogFile = ini.ReadString("Logging", "OkLogFile", s.OkLogFile);
    s.BadLogFile = ini.ReadString("Logging", "BadLogFile", s.BadLogFile);
    s.AllowUpdates = ini.ReadBool("RemoteManagment", "AllowUpdates", s.AllowUpdates);
    s.AllowManage = ini.ReadBool("RemoteManagment", "AllowManage", s.AllowManage);
    s.UpdateAddr = ini.ReadString("RemoteManagment", "UpdateAddr", s.UpdateAddr);
    s.ManageAddr = ini.ReadString("RemoteManagment", "ManageAddr", s.ManageAddr);
    // Enabled starts empty, so it ends with exactly one flag per kind, in table order.
    for (const auto& kind : FakeAgentTestKinds()) s.Enabled.push_back(ini.ReadBool("EnabledTests", kind.Key, kind.Default));
    return s;
}

void SaveFakeAgentSettings(const std::string& iniPath, const FakeAgentSettings& s) {
    nv::TIniFile ini(iniPath);
    ini.SetFileMode(0600);  // the password is only scrambled
    ini.WriteInteger("Basic", "Port", s.Port);
    ini.WriteInteger("Basic", "Timeout", s.Timeout);
    // Two digits per password byte, so 6 bytes give 12 digits; loading ignores this key.
    ini.WriteString("Basic", "Data1", nv::RandomDigitString(2 * static_cast<int>(s.Password.size())));
    ini.WriteString("Basic", "Data2",
                    s.Password.empty() ? std::string() : nv::ScrambleToHex(nv::AgentEncrypt(s.Password, kPasswordKey, 0)));
    ini.WriteString("Basic", "Comment", s.Comment);
    ini.WriteBool("IncomeFilter", "FilterActive", s.FilterActive);
    ini.WriteString("IncomeFilter", "FilterList", EscapeLines(s.FilterList));
    ini.WriteString("IncomeFilter", "FilterMarks", s.FilterMarks);
    ini.WriteBool("Logging", "LogSuccess", s.LogSuccess);
    ini.WriteBool("Logging", "LogFails", s.LogFails);
    ini.WriteString("Logging", "OkLogFile", s.OkLogFile);
    ini.WriteString("Logging", "BadLogFile", s.BadLogFile);
    ini.WriteBool("RemoteManagment", "AllowUpdates", s.AllowUpdates);
    ini.WriteBool("RemoteManagment", "AllowManage", s.AllowManage);
    ini.WriteString("RemoteManagment", "UpdateAddr", s.UpdateAddr);
    ini.WriteString("RemoteManagment", "ManageAddr", s.ManageAddr);
    const auto& kinds = FakeAgentTestKinds();
    // A short Enabled is filled up from the table: with 3 entries, UNC at index 3 is written as
    // true. Surplus entries are ignored.
    for (size_t i = 0; i < kinds.size(); ++i)
        ini.WriteBool("EnabledTests", kinds[i].Key, i < s.Enabled.size() ? s.Enabled[i] : kinds[i].Default);
    ini.UpdateFile();
}

}  // namespace nvtest
