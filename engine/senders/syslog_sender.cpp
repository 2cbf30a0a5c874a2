/*
 * Formats one syslog message and sends it over UDP, turning every outcome into a log entry.
 * SendSyslog copies its arguments into a TSyslogSend, whose Send checks the port text, builds the
 * line and reports a failure as false with a reason. SendSyslog then words the success or failure
 * line from that result.
 */
#include "engine/senders/syslog_sender.h"

#include <unistd.h>

#include <cerrno>

#include "core/base/datetime.h"
#include "engine/actions/action_host.h"
#include "engine/net/ip_helpers.h"
#include "platform/syslog_line.h"

namespace nv {

TSyslogSend::TSyslogSend() {
    const char* name = program_invocation_short_name;
    Tag = std::string(name && *name ? name : "norvan") + "[" + std::to_string(::getpid()) + "]";
}

std::string TSyslogSend::Line() const {
    // This computer's first IPv4 address in dotted form (127.0.0.1 when it has none).
    return SyslogLine(Facility, Severity, Now(), AddrToStr(GetLocalAddress()), Tag, Message);
}

bool TSyslogSend::Send(std::string& error) const {
    int port = 0;
    try {
        port = std::stoi(Port);
    } catch (const std::exception&) {
        // Text without a leading number, or a number too large for int, becomes -1, so the range
        // test below rejects it with the same message as 0 or 65536.
        port = -1;
    }
    if (port <= 0 || port > 65535) {
        error = "Invalid port";
        return false;
    }
    try {
        // The range test keeps the cast from cutting the number. Line() runs here, so the time
        // stamp is that of the sending.
        SendSyslogUdp(Host, static_cast<uint16_t>(port), Line());
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

bool SendSyslog(const std::string& host, uint16_t port, uint8_t facility, const std::string& message,
                uint8_t severity) {
    TSyslogSend sender;
    sender.Host = host;
    sender.Port = std::to_string(port);
    sender.Facility = facility;
    sender.Severity = severity;
    sender.Message = message;
    std::string error;
    const std::string where = host + " (UDP port " + sender.Port + ")";
    if (!sender.Send(error)) {
        LogActionFailure("Error: Cannot send syslog data to " + where + ". " + error);
        return false;
    }
    LogActionSuccess("Syslog: Data to " + where + " has been sent");
    return true;
}

}  // namespace nv
