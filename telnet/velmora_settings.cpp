/*
 * Loads velmora.ini over the defaults of TVelmoraSettings and writes the window's part of it back.
 * A table drives the integers that may fall back to their default, while the telnet port and
 * address are checked apart, since a bad one also clears TelnetListenValid. Rejected numbers and
 * addresses leave a text in Problems, so the caller can report them after the load has returned.
 */
#include "telnet/velmora_settings.h"

#include <arpa/inet.h>

#include <functional>

#include "core/base/ini_file.h"
#include "core/settings/program_ini.h"
#include "core/settings/setting_problems.h"
#include "core/settings/settings_helpers.h"

namespace nv {

namespace {

// An integer key and the values it may take; anything else gives the default.
struct TRangedKey {
    const char* Section;
    const char* Key;
    int Low;
    int High;
    // Gives a reference into the settings passed in, so one call yields both the default in force
    // and the place for the parsed value.
    std::function<int&(TVelmoraSettings&)> Field;
};

const TRangedKey kRangedKeys[] = {
    {"RCI", "Port", 1, 65535, [](TVelmoraSettings& s) -> int& { return s.Rci.Port; }},
    // The window offers 5 to 300 seconds.
    {"RCI", "Timeout", 5, 300, [](TVelmoraSettings& s) -> int& { return s.Rci.Timeout; }},
    {"Telnet", "MaxClients", 1, 1024, [](TVelmoraSettings& s) -> int& { return s.Limits.MaxClients; }},
    {"Telnet", "LoginTimeout", 1, 600, [](TVelmoraSettings& s) -> int& { return s.Limits.LoginTimeout; }},
    {"Telnet", "IdleTimeout", 1, 300, [](TVelmoraSettings& s) -> int& { return s.Limits.IdleTimeout; }},
};

bool IsIpv4Address(const std::string& text) {
    in_addr a{};
    return ::inet_pton(AF_INET, text.c_str(), &a) == 1;
}

}  // namespace

std::string VelmoraIniPath() { return ProgramFolder() + "velmora.ini"; }

TVelmoraSettings LoadServiceSettings(const std::string& path) {
    TVelmoraSettings s;
    try {
        const TIniFile ini = ReadProgramIni(path);
        s.Rci.Address = ini.ReadString("RCI", "Address", s.Rci.Address);
        for (const TRangedKey& k : kRangedKeys) {
            // A missing key keeps its default silently; a key that is present but empty still goes
            // to the parser.
            if (!ini.ValueExists(k.Section, k.Key)) continue;
            const std::string text = ini.ReadString(k.Section, k.Key, "");
            int& field = k.Field(s);
            if (ParseIntInRange(text, k.Low, k.High, field)) continue;
            // Built after the failed parse, so field holds the value that stays in use.
            // Timeout=400, for example, is above 300 and is reported with the bounds 5 and 300.
            s.Problems.push_back(OutOfRangeSettingText(path, k.Section, k.Key, text, k.Low, k.High, field));
        }
        // Another port or address than the one meant, open to every network, is worse than none.
        if (ini.ValueExists("Telnet", "Port")) {
            const std::string text = ini.ReadString("Telnet", "Port", "");
            if (!ParseIntInRange(text, 1, 65535, s.TelnetPort)) {
                s.TelnetListenValid = false;
                s.Problems.push_back(BadSettingText(path, "Telnet", "Port", text) +
                                     "a port number from 1 to 65535; the telnet server does not start.");
            }
        }
        s.TelnetAddress = ini.ReadString("Telnet", "Address", "");
        // Empty is accepted and means every address, so a missing key and an empty one act alike.
        if (!s.TelnetAddress.empty() && !IsIpv4Address(s.TelnetAddress)) {
            s.TelnetListenValid = false;
            s.Problems.push_back(BadSettingText(path, "Telnet", "Address", s.TelnetAddress) +
                                 "an IPv4 address of this computer; the telnet server does not start.");
        }
        s.TelnetActive = ini.ReadBool("Telnet", "Active", s.TelnetActive);
    } catch (const std::exception&) {
        // An unreadable file is a file without keys.
    }
    return s;
}

void SaveServiceSettings(const TVelmoraSettings& s, const std::string& path) {
    // Opened on the existing file so that keys not written below, such as MaxClients and the
    // telnet Address, survive the save.
    TIniFile ini(path);
    ini.WriteString("RCI", "Address", s.Rci.Address);
    ini.WriteInteger("RCI", "Port", s.Rci.Port);
    ini.WriteInteger("RCI", "Timeout", s.Rci.Timeout);
    ini.WriteInteger("Telnet", "Port", s.TelnetPort);
    ini.WriteBool("Telnet", "Active", s.TelnetActive);
    ini.UpdateFile();
}

}  // namespace nv
