#include "engine/agent/agent_browse_lists.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>

#include "core/base/file_crc.h"
#include "core/base/prompt.h"
#include "core/base/strings.h"
#include "engine/agent/agent_counter_requests.h"
#include "engine/agent/agent_protocol.h"
#include "engine/agent/agent_request.h"
#include "engine/agent/disk_test_requests.h"
#include "engine/probes/drive_space.h"
#include "engine/probes/perf_counters.h"
#include "engine/probes/process_list.h"
#include "engine/probes/service_query.h"
#include "engine/probes/share_access.h"
#include "platform/event_log_lists.h"

namespace nv {

namespace {

void Tell(const std::string& text) { CurrentPrompt().ShowMessage(text); }
// To the caller's list when it gave one, else shown.
void Tell(std::vector<std::string>* messages, const std::string& text) {
    if (messages) messages->push_back(text);
    else Tell(text);
}

std::vector<std::string> ReplyLines(const std::string& line2) { return AgentListReplyItems(line2); }

std::string TabsToBlanks(const std::string& text) { return ReplaceAll("\t", "  ", text, true); }

// Blank text and "<local computer>" both mean this machine. The event-log pickers use this to
// decide whether a fallback to the local list would be a different read at all.
bool LocalComputer(const std::string& computerField) {
    const std::string t = Trim(computerField);
    return t.empty() || t == "<local computer>";
}

}  // namespace

std::vector<std::string> AgentListReplyItems(const std::string& line2) {
    std::vector<std::string> out;
    const std::string text = AgentUnescapeCrLf(line2);
    // Traced for "a\r\n\r\nb": "a" is taken and the CR LF skipped as one line end, so start is 3;
    // there end equals start and nothing is added; start becomes 5 and "b" is taken. The next
    // start is past the size, which ends the loop. An empty text makes one pass and gives no
    // entries.
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        if (end > start) out.push_back(text.substr(start, end - start));
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
        start = end + 1;
    }
    return out;
}

// Trimming serves only the comparison: another name is returned exactly as typed, blanks included.
std::string AgentComputerParam(const std::string& computerField) {
    return Trim(computerField) == "<local computer>" ? std::string() : computerField;
}

bool AgentBrowseExchange(const TOXARec& agent, const std::string& request, std::string& line2, std::string& error,
                         const std::function<bool()>& stopped) {
    OxaResult r;
    try {
        r = OxaRequest(agent.Address, agent.Port, agent.Timeout, agent.Password, request, stopped);
    } catch (const std::exception& e) {
        // An exception is turned into the same ErrorText a failed exchange reports, so both take
        // the one failure path below.
        r.ErrorText = e.what();
    }
    if (r.ErrorText.empty()) {
        const int code = AgentReplyCode(r.ReplyText);
        // Reached only without a transport error. A reply with code 200 or 299 succeeds and sets
        // line2; one with 300 falls through, and the whole reply becomes the error text. line2 is
        // not written on failure, nor error on success.
        if (code >= 200 && code <= 299) {
            line2 = AgentReplyLine(r.ReplyText, 2, true);
            return true;
        }
    }
    error = "Error: " + (r.ErrorText.empty() ? r.ReplyText : r.ErrorText);
    return false;
}

// Each value has its own line, and an empty one still keeps its line, so the positions do not
// shift. With all three empty the text is "GetProcessesList\n\n\n\n\r". The values are inserted as
// they are, so a line end inside one would move those after it.
std::string AgentProcessListRequest(const std::string& computer, const std::string& user, const std::string& password) {
    return "GetProcessesList\n" + computer + "\n" + user + "\n" + password + "\n\r";
}
std::string AgentServiceListRequest(const std::string& computer, const std::string& user, const std::string& password) {
    return "GetServicesList\n" + computer + "\n" + user + "\n" + password + "\n\r";
}
std::string AgentEventLogsRequest(const std::string& computer, const std::string& user, const std::string& password) {
    return "GetEventLogFiles\n" + computer + "\n" + user + "\n" + password + "\n\r";
}
// The log name stands between the computer and the user, unlike in the other list requests, which
// have no such line.
std::string AgentEventSourcesRequest(const std::string& computer, const std::string& log, const std::string& user,
                                     const std::string& password) {
    return "GetEventLogSources\n" + computer + "\n" + log + "\n" + user + "\n" + password + "\n\r";
}
std::string AgentDriveListRequest() { return "GetDriveList\n1\n0\n1\n\r"; }

bool FillProcessList(const TBrowseSource& from, const std::string& computerField, std::vector<std::string>& items,
                     std::vector<std::string>* messages, const std::function<bool()>& stopped) {
    if (from.Agent) {
        std::string line2, error;
        if (!AgentBrowseExchange(*from.Agent,
                                 AgentProcessListRequest(AgentComputerParam(computerField), from.UserParam(),
                                                         from.PasswordParam()),
                                 line2, error, stopped)) {
            Tell(messages, error);
            return false;
        }
        items = ReplyLines(line2);
        return true;
    }
    // Built before the read because both failure paths use it: alone when GetProcessList returns
    // false, with the reason on a second line when it throws.
    const std::string warning = "Warning: Cannot retrieve process list from " + computerField;
    try {
        // A separate list receives the names, so a read that fails or throws halfway cannot leave
        // items partly filled.
        std::vector<std::string> names;
        if (!GetProcessList(AgentComputerParam(computerField), &names, from.UserParam(), from.PasswordParam())) {
            Tell(messages, warning);
            return false;
        }
        items = std::move(names);
        return true;
    } catch (const std::exception& e) {
        Tell(messages, warning + "\r\n" + e.what());
        return false;
    }
}

int ReadServiceNames(const TBrowseSource& from, const std::string& computer, std::vector<std::string>& names) {
    // The connection has to exist before EnumServices asks the computer. An exception from either
    // call passes to the caller; FillServiceList turns it into a warning.
    if (from.UseUser && !from.User.empty() && !computer.empty()) ConnectNetResource(computer, from.User, from.Password);
    return EnumServices(computer, &names, 1);
}

bool FillServiceList(const TBrowseSource& from, const std::string& computerField, std::vector<std::string>& items,
                     std::vector<std::string>* messages, const std::function<bool()>& stopped) {
    // Tested before the route is chosen, so a failure here ends a read through an agent as well.
    if (!LoadServiceApi()) {
        Tell(messages, "Error: Cannot load advapi32.dll");
        return false;
    }
    if (from.Agent) {
        std::string line2, error;
        if (!AgentBrowseExchange(*from.Agent,
                                 AgentServiceListRequest(AgentComputerParam(computerField), from.UserParam(),
                                                         from.PasswordParam()),
                                 line2, error, stopped)) {
            Tell(messages, error);
            return false;
        }
        items = ReplyLines(line2);
        return true;
    }
    const std::string computer = computerField == "<local computer>" ? std::string() : computerField;
    try {
        std::vector<std::string> lines;
        if (ReadServiceNames(from, computer, lines) != 0) {
            Tell(messages, "Warning: cannot retrieve service list from " + computerField);
            return false;
        }
        items = std::move(lines);
        return true;
    } catch (const std::exception& e) {
        Tell(messages, "Warning: cannot retrieve service list from " + computerField + "\r\n" + e.what());
        return false;
    }
}

bool TEventLogBrowse::DropLogs(const TBrowseSource& from, const std::string& computerField,
                               std::vector<std::string>& items, std::vector<std::string>* messages,
                               const std::function<bool()>& stopped) {
    if (KnowsLogsOf(computerField)) return false;
    // Stored before the read, so a failed read counts too: the next drop-down for the same
    // computer returns false at once, without a second wait or message.
    RememberedComputer = computerField;
    if (from.Agent) {
        std::string line2, error;
        if (AgentBrowseExchange(*from.Agent,
                                AgentEventLogsRequest(AgentComputerParam(computerField), from.UserParam(),
                                                      from.PasswordParam()),
                                line2, error, stopped)) {
            items = ReplyLines(line2);
            return true;
        }
        // The agent's own error text is not shown; the fixed message replaces it. The result is
        // still true, because items were read again, though from this computer.
        Tell(messages, "Cannot retrieve list of Event Logs.\r\nWill be used local system list");
        ListEventLogs("", items);
        return true;
    }
    if (ListEventLogs(computerField, items)) return true;
    // When the failed read was already of this computer, the fallback would repeat it, so there is
    // no second try and no message. The return value is true even then: it tells that a read was
    // made, not that it succeeded.
    if (!LocalComputer(computerField)) {
        Tell(messages,
             "Cannot retrieve list of Event Logs from " + computerField + "\r\nWill be used local system list");
        ListEventLogs("", items);
    }
    return true;
}

bool TEventLogBrowse::DropSources(const TBrowseSource& from, const std::string& computerField,
                                  const std::string& logField, std::vector<std::string>& items,
                                  std::vector<std::string>* messages, const std::function<bool()>& stopped) {
    if (KnowsSourcesOf(computerField, logField)) return false;
    // Log and computer are stored together before the read, so a failed read is not repeated until
    // one of the two names changes. The comparison is exact, so a change of case alone causes a
    // new read.
    RememberedLog = logField;
    RememberedComputer = computerField;
    if (from.Agent) {
        std::string line2, error;
        if (AgentBrowseExchange(*from.Agent,
                                AgentEventSourcesRequest(AgentComputerParam(computerField), logField,
                                                         from.UserParam(), from.PasswordParam()),
                                line2, error, stopped)) {
            items = ReplyLines(line2);
            return true;
        }
        Tell(messages, "Cannot retrieve list of Event Log sources.\r\nWill be used local system list");
        // The fallback changes only the computer; the sources are still those of the log that was
        // asked for.
        ListEventLogSources("", logField, items);
        return true;
    }
    if (ListEventLogSources(computerField, logField, items)) return true;
    if (!LocalComputer(computerField)) {
        Tell(messages, "Cannot retrieve list of Event Log sources from " + computerField + " (" + logField +
             ")\r\nWill be used local system list");
        ListEventLogSources("", logField, items);
    }
    return true;
}

// "D:\" gives "D" and "d:\" gives "d": the case is kept, and SelectDriveLetter evens it out when
// it compares.
std::string DriveLetterOf(const std::string& driveText) {
    return driveText.empty() ? std::string(1, DefaultDriveLetter()) : driveText.substr(0, 1);
}

int SelectDriveLetter(std::vector<std::string>& items, const std::string& letter) {
    // The casts to unsigned char matter, since toupper is undefined for negative char values. With
    // items "C:\" and "D:\", letter "d" gives 1, while "x" matches nothing, so "x:\" is appended
    // and 2 returned. Empty items are passed over before their first character is read.
    const char want = static_cast<char>(std::toupper(static_cast<unsigned char>(letter.empty() ? 'A' : letter[0])));
    for (size_t i = 0; i < items.size(); ++i)
        if (!items[i].empty() && std::toupper(static_cast<unsigned char>(items[i][0])) == want) return static_cast<int>(i);
    items.push_back(letter.substr(0, 1) + ":\\");
    return static_cast<int>(items.size()) - 1;
}

bool RefreshDriveList(const TOXARec* agent, const std::string& currentText, std::vector<std::string>& items,
                      int& selected, std::vector<std::string>* messages, const std::function<bool()>& stopped) {
    // Set first, so a failed exchange leaves no selection behind.
    selected = -1;
    const std::string letter = DriveLetterOf(currentText);
    std::vector<std::string> lines;
    if (agent) {
        std::string line2, error;
        if (!AgentBrowseExchange(*agent, AgentDriveListRequest(), line2, error, stopped)) {
            Tell(messages, error);
            return false;
        }
        lines = ReplyLines(line2);
    } else {
        // ReplyLines decodes escaped line ends, so the local text is escaped first and then goes
        // through the same split as an agent's reply.
        lines = ReplyLines(AgentEscapeCrLf(DrivesInfoText(true, false, true)));
    }
    // Tabs are replaced before sorting, so the order is that of the texts finally shown. The later
    // searches go by the first character of each.
    for (auto& line : lines) line = TabsToBlanks(line);
    std::sort(lines.begin(), lines.end());
    items = std::move(lines);
    if (Trim(currentText).empty()) {
        // A new test: a drive the list offers, never one added for it.
        const char want = agent ? 'C' : DefaultDriveLetter();
        // The first item is the fallback: with "A:\" and "D:\" and 'C' wanted, index 0 stays. An
        // empty list gives -1, and the call still succeeds.
        selected = items.empty() ? -1 : 0;
        for (size_t i = 0; i < items.size(); ++i)
            if (!items[i].empty() && std::toupper(static_cast<unsigned char>(items[i][0])) == want) selected = static_cast<int>(i);
        return true;
    }
    selected = SelectDriveLetter(items, letter);
    // The combo sorts: an added "X:\" takes its sorted place.
    if (selected == static_cast<int>(items.size()) - 1) {
        // The index changes with sorting, so the item is found again by its text. With "C:\" and
        // "E:\" and letter "D", "D:\" is appended at 2 and ends at 1. The test also holds when the
        // last item simply matched; sorting the already sorted list then changes nothing.
        const std::string added = items.back();
        std::sort(items.begin(), items.end());
        selected = static_cast<int>(std::find(items.begin(), items.end(), added) - items.begin());
    }
    return true;
}

bool GetFileCrcValue(const TOXARec* agent, std::string& fileField, std::string& crcField,
                     const std::function<void(int64_t, int64_t)>& progress, std::vector<std::string>* messages,
                     const std::function<bool()>& stopped) {
    // The length test keeps a lone quote from counting as a pair. One pair is removed, and the
    // caller's field keeps the shortened text even when the read fails afterwards.
    if (fileField.size() >= 2 && fileField.front() == '"' && fileField.back() == '"')
        fileField = fileField.substr(1, fileField.size() - 2);
    if (agent) {
        std::string line2, error;
        if (!AgentBrowseExchange(*agent, AgentFileCrcRequest(fileField), line2, error, stopped)) {
            Tell(messages, error);
            return false;
        }
        crcField = line2;
        return true;
    }
    try {
        // The field is assigned only once FileCrc32 has returned, so an exception leaves the old
        // value. Here stopped goes to the local read too.
        crcField = std::to_string(FileCrc32(fileField, progress, stopped));
        return true;
    } catch (const std::exception& e) {
        Tell(messages, e.what());
        return false;
    }
}

bool GetPerfCounterValue(const TBrowseSource& from, const std::string& counter, std::string& valueField,
                         std::vector<std::string>* messages, const std::function<bool()>& stopped) {
    char buf[64];
    if (from.Agent) {
        std::string line2, error;
        if (!AgentBrowseExchange(*from.Agent,
                                 AgentPerfCounterRequest(counter, from.UseUser, from.User, from.Password), line2,
                                 error, stopped)) {
            Tell(messages, error);
            return false;
        }
        try {
            // The agent's text is parsed and printed again, so both routes show a number in the
            // same form, with up to 15 significant digits: 0.1 gives "0.1". If the parse throws,
            // valueField is untouched, as it is assigned only afterwards.
            std::snprintf(buf, sizeof buf, "%.15g", AgentTextFloat(line2));
        } catch (const std::exception& e) {
            Tell(messages, e.what());
            return false;
        }
        valueField = buf;
        return true;
    }
    double value = 0;
    std::string error;
    const int rc = ReadPerfCounter(counter, from.UseUser, from.User, from.Password, value, error, true);
    if (rc == 0) {
        std::snprintf(buf, sizeof buf, "%.15g", value);
        valueField = buf;
    }
    // Independent of rc: a text that comes along with a successful read is told too, and the
    // result is still true with valueField set.
    if (!error.empty()) Tell(messages, error);
    return rc == 0;
}

}  // namespace nv
