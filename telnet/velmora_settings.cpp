#include "telnet/velmora_settings.h"

#include "core/base/ini_file.h"
#include "core/settings/program_ini.h"
#include "core/settings/settings_helpers.h"

namespace nv {

std::string VelmoraIniPath() { return ProgramFolder() + "velmora.ini"; }

TVelmoraSettings LoadServiceSettings(const std::string& path) {
    TVelmoraSettings s;
    try {
        const TIniFile ini = ReadProgramIni(path);
        s.Rci.Address = ini.ReadString("RCI", "Address", s.Rci.Address);
        s.Rci.Port = ini.ReadInteger("RCI", "Port", s.Rci.Port);
        s.Rci.Timeout = ini.ReadInteger("RCI", "Timeout", s.Rci.Timeout);
        s.TelnetPort = ini.ReadInteger("Telnet", "Port", s.TelnetPort);
        s.TelnetActive = ini.ReadBool("Telnet", "Active", s.TelnetActive);
    } catch (const std::exception&) {
        // An unreadable file is a file without keys.
    }
    return s;
}

void SaveServiceSettings(const TVelmoraSettings& s, const std::string& path) {
    TIniFile ini(path);
    ini.WriteString("RCI", "Address", s.Rci.Address);
    ini.WriteInteger("RCI", "Port", s.Rci.Port);
    ini.WriteInteger("RCI", "Timeout", s.Rci.Timeout);
    ini.WriteInteger("Telnet", "Port", s.TelnetPort);
    ini.WriteBool("Telnet", "Active", s.TelnetActive);
    ini.UpdateFile();
}

}  // namespace nv
