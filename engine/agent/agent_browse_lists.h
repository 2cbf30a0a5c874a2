#pragma once
// The lists and values the test editors fetch from the computer that will run a test: processes,
// services, event logs and their sources, drives, a file's CRC and a performance counter's value. With an
// agent they come from it over the agent protocol; without one the monitor reads them itself. Every
// failure is told through the current prompt (core/base/prompt.h) and leaves the caller's list or field
// as it was, except the event-log lists, which fall back to this computer's. No widgets here: the editors
// pass their controls' texts and item lists in and take them back. Where a call takes messages, a given
// list receives the messages in order instead of their being shown (a read on a thread beside the window,
// whose caller shows them in the main thread). Where a call takes stopped (any thread may make it true:
// the read was dropped, the program is stopping), an exchange with an agent ends within about a tenth of
// a second of it, failed; what this computer reads itself does not look at it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/lists/agent_list.h"

namespace nv {

// The computer field's text as a request parameter: "<local computer>" (after trimming) is sent empty.
std::string AgentComputerParam(const std::string& computerField);

// One exchange with agent: true and the reply's line 2 (trimmed) when the reply came with a code in
// 200..299; else false and "Error: " + the exchange's error text, or + the whole reply when there was none.
bool AgentBrowseExchange(const TOXARec& agent, const std::string& request, std::string& line2, std::string& error,
                         const std::function<bool()>& stopped = {});

// The entries of a list reply's line 2: its escaped line ends decoded, one entry per non-empty line.
std::vector<std::string> AgentListReplyItems(const std::string& line2);

// The request texts, as the agent expects them.
std::string AgentProcessListRequest(const std::string& computer, const std::string& user, const std::string& password);
std::string AgentServiceListRequest(const std::string& computer, const std::string& user, const std::string& password);
std::string AgentEventLogsRequest(const std::string& computer, const std::string& user, const std::string& password);
std::string AgentEventSourcesRequest(const std::string& computer, const std::string& log, const std::string& user,
                                     const std::string& password);
std::string AgentDriveListRequest();
// (The file CRC and counter value requests are those of the tests: engine/agent/disk_test_requests.h and
// engine/agent/agent_counter_requests.h.)

// Who asks: the agent (null: this computer) and the page's connect-as fields (user and password are
// used only when useUser is set).
struct TBrowseSource {
    const TOXARec* Agent = nullptr;
    bool UseUser = false;
    std::string User;
    std::string Password;
    std::string UserParam() const { return UseUser ? User : std::string(); }
    std::string PasswordParam() const { return UseUser ? Password : std::string(); }
};

// The process names of the computer field's machine into items; false (items kept) after a message.
bool FillProcessList(const TBrowseSource& from, const std::string& computerField, std::vector<std::string>& items,
                     std::vector<std::string>* messages = nullptr, const std::function<bool()>& stopped = {});
// The service names of computer ("": this one) into names, replaced by what the manager gave: when
// the connect-as fields are on and both a user and a computer are given, a network connection to the
// computer is made first as that user. 0 or the manager's error number; throws where the manager's
// client does. No message: each editor words its own.
int ReadServiceNames(const TBrowseSource& from, const std::string& computer, std::vector<std::string>& names);
// The services of the computer field's machine into items; false (items kept) after a message.
bool FillServiceList(const TBrowseSource& from, const std::string& computerField, std::vector<std::string>& items,
                     std::vector<std::string>* messages = nullptr, const std::function<bool()>& stopped = {});

// The event-log pickers of one editor. Both lists remember the computer they last read (one value for
// both) and the source list the log as well, so dropping a list again for the same names reads nothing.
class TEventLogBrowse {
public:
    // Refills items when the computer differs from the remembered one; true when it read.
    bool DropLogs(const TBrowseSource& from, const std::string& computerField, std::vector<std::string>& items,
                  std::vector<std::string>* messages = nullptr, const std::function<bool()>& stopped = {});
    // Refills items when the log or the computer differs from the remembered ones; true when it read.
    bool DropSources(const TBrowseSource& from, const std::string& computerField, const std::string& logField,
                     std::vector<std::string>& items, std::vector<std::string>* messages = nullptr,
                     const std::function<bool()>& stopped = {});

    // Whether a drop-down for these names would read nothing.
    bool KnowsLogsOf(const std::string& computerField) const { return computerField == RememberedComputer; }
    bool KnowsSourcesOf(const std::string& computerField, const std::string& logField) const {
        return logField == RememberedLog && computerField == RememberedComputer;
    }

    std::string RememberedComputer = "impossible computer name. to read list when user drop down 1st time";
    std::string RememberedLog;
};

// The first character of the drive text; when it is empty, this computer's default drive
// (DefaultDriveLetter).
std::string DriveLetterOf(const std::string& driveText);
// The index of the first item beginning with letter (case-insensitive); when none does, "<letter>:\"
// is appended and its index given.
int SelectDriveLetter(std::vector<std::string>& items, const std::string& letter);
// Refills the drive items from the agent or from this computer (tabs as two blanks, sorted) and gives
// the index to select: the drive of currentText again. An empty currentText (a new test) selects the
// default drive when the list has it, else the first item, and adds nothing. False (items kept, -1) after
// a message.
bool RefreshDriveList(const TOXARec* agent, const std::string& currentText, std::vector<std::string>& items,
                      int& selected, std::vector<std::string>* messages = nullptr,
                      const std::function<bool()>& stopped = {});

// The CRC of the file into crcField (signed decimal). Double quotes around fileField are removed from
// it first. progress is called while this computer reads the file. False (crcField kept) after a message.
bool GetFileCrcValue(const TOXARec* agent, std::string& fileField, std::string& crcField,
                     const std::function<void(int64_t, int64_t)>& progress = {},
                     std::vector<std::string>* messages = nullptr, const std::function<bool()>& stopped = {});

// The counter's current value into valueField. False (valueField kept) after a message.
bool GetPerfCounterValue(const TBrowseSource& from, const std::string& counter, std::string& valueField,
                         std::vector<std::string>* messages = nullptr, const std::function<bool()>& stopped = {});

}  // namespace nv
