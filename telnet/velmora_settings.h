#pragma once
// velmora.ini in the program folder: where the monitor's remote control is and the telnet server's port
// and state. Missing keys and an unreadable file give the defaults; nothing about the file is reported.
#include <string>

#include "telnet/telnet_session.h"

namespace nv {

struct TVelmoraSettings {
    TRciTarget Rci;           // [RCI] Address, Port, Timeout
    int TelnetPort = 23;      // [Telnet] Port
    bool TelnetActive = true; // [Telnet] Active: the server runs in application mode
};

// The settings file: program folder + "velmora.ini".
std::string VelmoraIniPath();

TVelmoraSettings LoadServiceSettings(const std::string& path = VelmoraIniPath());
// Throws EInOutError when the file cannot be written.
void SaveServiceSettings(const TVelmoraSettings& settings, const std::string& path = VelmoraIniPath());

}  // namespace nv
