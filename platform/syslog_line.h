#pragma once
// The BSD syslog line (RFC 3164) and sending it as one datagram, over UDP to another computer or to
// the local syslog socket. Every writer of syslog lines builds them here.
#include <cstdint>
#include <string>

#include "core/base/datetime.h"
#include "core/base/exceptions.h"

namespace nv {

// A line that could not be handed to its receiver; the message is the system's reason.
class ESyslogError : public Exception {
public:
    using Exception::Exception;
};

// The receiver could not be reached at all (its name does not resolve, no socket could be made), before
// any line was offered to it.
class ESyslogOpenError : public ESyslogError {
public:
    using ESyslogError::ESyslogError;
};

// "Mmm dd hh:nn:ss" in local time, the day's leading zero written as a blank ("Jan  5 09:03:07").
std::string SyslogTimestamp(TDateTime time);

// "<facility*8+severity>" timestamp " " host " " tag ": " message, without a line end. A host left
// empty is left out (the local socket's form, where the receiver adds the host itself).
std::string SyslogLine(int facility, int severity, TDateTime time, const std::string& host, const std::string& tag,
                       const std::string& message);

// Sends the line as one UDP datagram to host:port (name or address, IPv4 or IPv6).
void SendSyslogUdp(const std::string& host, uint16_t port, const std::string& line);

// Sends the line as one datagram to the local syslog socket (normally /dev/log).
void SendSyslogLocal(const std::string& socketPath, const std::string& line);

}  // namespace nv
