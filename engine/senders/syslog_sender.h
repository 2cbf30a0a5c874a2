#pragma once
// The syslog sender of the syslog action: one BSD-syslog datagram per message over UDP, from the main
// thread. Its outcome goes to the system log (success lines with [Logging] LogSuccessActions, failure
// lines with LogFailedActions).
#include <array>
#include <cstdint>
#include <string>

namespace nv {

// The severities 0..7 as the editors and the action descriptions show them.
inline constexpr std::array<const char*, 8> SyslogSeverityNames{"Emergency", "Alert",  "Critical", "Error",
                                                                "Warning",   "Notice", "Info",     "Debug"};

class TSyslogSend {
public:
    TSyslogSend();  // the tag: the program's file name, "[", its process id, "]"
    std::string Host = "localhost";
    std::string Port = "514";
    uint8_t Facility = 16;
    uint8_t Severity = 7;
    std::string Tag;
    std::string Message;

    // "<facility*8+severity>" the time stamp of now, this computer's address, the tag, ": " and the
    // message; no line end.
    std::string Line() const;
    // Sends the line as one datagram; false with the reason in error when it could not be sent.
    bool Send(std::string& error) const;
};

// Sends one message and logs "Syslog: Data to <host> (UDP port <port>) has been sent" or "Error: Cannot
// send syslog data to <host> (UDP port <port>). <reason>"; true when it was sent.
bool SendSyslog(const std::string& host, uint16_t port, uint8_t facility, const std::string& message,
                uint8_t severity);

}  // namespace nv
