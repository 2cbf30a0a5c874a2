#pragma once
// velmora.ini in the program folder: where the monitor's remote control is, the telnet server's port
// and state (and the address it listens on), and the bounds of its sessions. Missing keys and an unreadable file give the defaults; a
// value that is not a number in its range is named in Problems and gives the default, except the telnet
// port and address, which are never guessed: the server then does not start.
#include <string>
#include <vector>

#include "telnet/telnet_session.h"

namespace nv {

struct TVelmoraSettings {
    TRciTarget Rci;           // [RCI] Address, Port, Timeout
    int TelnetPort = 23;      // [Telnet] Port
    bool TelnetActive = true; // [Telnet] Active: the server runs in application mode
    // [Telnet] Address: the IPv4 address the server listens on; empty for every address of the computer.
    std::string TelnetAddress;
    TTelnetLimits Limits;     // [Telnet] MaxClients, LoginTimeout, IdleTimeout (not in the window)
    // False when [Telnet] Port holds no port number or Address no IPv4 address: the server does not
    // start (TelnetPort is then the default, for the window).
    bool TelnetListenValid = true;
    // One text per value of the file that could not be taken, saying what was wrong and what is used.
    std::vector<std::string> Problems;
};

// The settings file: program folder + "velmora.ini".
std::string VelmoraIniPath();

TVelmoraSettings LoadServiceSettings(const std::string& path = VelmoraIniPath());
// Writes the five settings of the window; the other keys of the file stay as they are. Throws
// EInOutError when the file cannot be written.
void SaveServiceSettings(const TVelmoraSettings& settings, const std::string& path = VelmoraIniPath());

}  // namespace nv
