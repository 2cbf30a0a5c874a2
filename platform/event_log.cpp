/*
 * Delivers each event to one destination, picked from its computer name and from what runs on this
 * host. An event for another computer leaves as a UDP syslog line and is not logged here as well.
 * A local one is offered to the journal first and falls back to the syslog socket, and failures of
 * the syslog routes reach the caller as event-log exceptions. A process-wide pointer lets another
 * log replace the default one.
 */
#include "platform/event_log.h"

#include <syslog.h>
#include <systemd/sd-journal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>

#include "core/base/datetime.h"
#include "core/base/strings.h"
#include "core/base/system_helpers.h"
#include "platform/syslog_line.h"

namespace nv {

namespace {

std::string Lower(std::string s) {
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // bytes above 127 would be as plain char.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// "\\SERVER" and "SERVER" name the same computer.
std::string BareComputerName(const std::string& computer) {
    size_t start = computer.find_first_not_of('\\');
    return start == std::string::npos ? std::string() : computer.substr(start);
}

std::string ThisHostName() {
    // The zeroed buffer and the length one short of it keep the name terminated even if
    // gethostname truncates it.
    char buf[256] = {};
    if (::gethostname(buf, sizeof buf - 1) != 0) return "localhost";
    return buf;
}

std::string ProgramName() {
    const char* name = program_invocation_short_name;
    return name && *name ? name : "norvan";
}

std::string Tag(const std::string& identifier) { return identifier + "[" + std::to_string(::getpid()) + "]"; }

}  // namespace

int EventPriority(uint16_t type) {
    switch (type) {
        case EVENTLOG_ERROR_TYPE: return LOG_ERR;
        case EVENTLOG_WARNING_TYPE: return LOG_WARNING;
        case EVENTLOG_AUDIT_FAILURE: return LOG_NOTICE;
        default: return LOG_INFO;
    }
}

bool IsThisComputer(const std::string& computer) {
    const std::string name = Lower(BareComputerName(computer));
    if (name.empty() || name == "." || name == "localhost") return true;
    const std::string host = Lower(ThisHostName());
    // Short and full names match in either direction: "\\WEB1" is compared as "web1" and fits the
    // host "web1.example.org", and "web1.example.org" fits the host "web1". Two full names with
    // different domains do not match.
    return name == host || name == host.substr(0, host.find('.')) ||
           (name.find('.') != std::string::npos && name.substr(0, name.find('.')) == host);
}

SystemEventLog::SystemEventLog(SystemEventLogOptions options) : options_(std::move(options)) {
    if (options_.identifier.empty()) options_.identifier = ProgramName();
}

void SystemEventLog::Write(const EventRecord& record) {
    const int priority = EventPriority(record.type);
    const std::string& identifier = record.identifier.empty() ? options_.identifier : record.identifier;
    if (!IsThisComputer(record.computer)) {
        // The other computer stamps the line with its own receipt details; ours names where it came from.
        const std::string line =
            SyslogLine(LOG_USER >> 3, priority, Now(), ThisHostName(), Tag(identifier), record.text);
        try {
            SendSyslogUdp(BareComputerName(record.computer), options_.remotePort, line);
        } catch (const ESyslogOpenError& e) {
            // Opening failures keep a type of their own, so a caller can tell them from a failed
            // send.
            throw EEventLogOpenError(e.what());
        } catch (const ESyslogError& e) {
            throw EEventLogError(e.what());
        }
        return;
    }
    // Read on a terminal (journalctl, a syslog file): the texts' CR line breaks become LF.
    const std::string text = PlainLineBreaks(record.text);
    // sd_journal_send reports success when no journal runs at all, so the socket is looked for first.
    if (options_.useJournal && ::access("/run/systemd/journal/socket", F_OK) == 0) {
        // The text is passed as an argument to %s, so percent signs in it are not read as formats.
        // The journal wants the bare facility number, hence the shift: LOG_USER is 8, and 8 >> 3
        // gives 1. The nullptr ends the argument list.
        const int rc = sd_journal_send("MESSAGE=%s", text.c_str(), "PRIORITY=%d", priority,
                                       "SYSLOG_FACILITY=%d", LOG_USER >> 3, "SYSLOG_IDENTIFIER=%s",
                                       identifier.c_str(), "EVENT_ID=%u", unsigned(record.eventId),
                                       "EVENT_TYPE=%u", unsigned(record.type), "EVENT_CATEGORY=%u",
                                       unsigned(record.category), "EVENT_SOURCE=%s", record.source.c_str(), nullptr);
        if (rc >= 0) return;
        // No journal on this computer: the syslog below takes the event.
    }
    // Reached when the journal is switched off, has no socket or refused the event. The host name
    // is left empty for the local socket.
    try {
        SendSyslogLocal(options_.syslogSocket,
                        SyslogLine(LOG_USER >> 3, priority, Now(), "", Tag(identifier), text));
    } catch (const ESyslogOpenError& e) {
        throw EEventLogOpenError(e.what());
    } catch (const ESyslogError& e) {
        throw EEventLogError(e.what());
    }
}

namespace {
// Not owned: whoever installs a log must keep it alive as long as any thread may still use a
// reference from CurrentEventLog.
std::atomic<EventLog*> gEventLog{nullptr};
std::atomic<bool> gStandardErrorNoticeGiven{false};
}  // namespace

void WriteEventToStandardError(const EventRecord& record, const std::string& reason) {
    std::string out;
    // exchange returns the former value, so among threads arriving together exactly one sees false
    // and adds the notice. Notice and event are built as one string and written with one call.
    if (!gStandardErrorNoticeGiven.exchange(true))
        out = "No system log is reachable (" + reason + "): events are printed here.\n";
    out += (record.source.empty() ? std::string("event") : record.source) + ": " + PlainLineBreaks(record.text) + "\n";
    std::fputs(out.c_str(), stderr);
    std::fflush(stderr);
}

EventLog& CurrentEventLog() {
    static SystemEventLog systemLog;
    // Acquire pairs with the release in SetEventLog: a thread that sees the new pointer also sees
    // the object it points to fully constructed.
    EventLog* log = gEventLog.load(std::memory_order_acquire);
    return log ? *log : systemLog;
}

void SetEventLog(EventLog* log) { gEventLog.store(log, std::memory_order_release); }

}  // namespace nv
