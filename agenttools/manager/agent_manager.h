#pragma once
// The agent manager's operations on the agents list (agents.lst, shared with the monitor), without a
// window: new, edit and remove agents, refresh their information, the bulk commands, the program upgrade
// and the CSV export and import. Questions and messages go through the prompt interface
// (core/base/prompt.h), progress through the operation log, and the window follows the rows through
// TAgentsView. Agents are held by id and looked up again after every request.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/lists/agent_list.h"
#include "engine/agent/agent_request.h"

namespace nv::mgr {

class TOperationLog;

// What the window draws of the list; every call is optional.
class TAgentsView {
public:
    virtual ~TAgentsView() = default;
    virtual void ListReloaded() {}              // rows refilled from the list, the first selected
    virtual void RowChanged(int32_t /*id*/) {}  // the agent's row rewritten (added when missing)
    virtual void RowRemoved(int32_t /*id*/) {}
    virtual void ProcessMessages() {}           // between agents: repaint, timers
    virtual void Busy(bool /*on*/) {}           // the hourglass
};

// One request to one agent: the exchange with its address, port, time-out and password.
using TAgentRequester = std::function<OxaResult(const TOXARec& agent, const std::string& request)>;
// The request on this thread (OxaRequest).
OxaResult DirectAgentRequest(const TOXARec& agent, const std::string& request);

// Counts of one upgrade run, for the caller that wants to see the work done.
struct TUpgradeStats {
    int FileReads = 0;       // passes over the file (one per agent that accepted)
    int DigestsComputed = 0;
};

class TAgentManager {
public:
    TAgentManager(TOxaList& list, std::string fileName);

    TOxaList& List() { return list_; }
    const std::string& FileName() const { return fileName_; }

    TAgentsView* View = nullptr;
    TOperationLog* Log = nullptr;
    TAgentRequester Request = DirectAgentRequest;
    // Edits one record (the connection parameters dialog); false when cancelled.
    std::function<bool(TOXARec&)> EditAgent;

    // Empties the list and loads agents.lst when it exists; a damaged file shows the reader's message and
    // keeps what was read.
    void LoadAgentList();
    // Writes the list; a failure shows the file layer's message. True when written.
    bool Save();

    // New, Edit (the name checked against the other agents, ignoring case) and Remove (asked first).
    // The id of the agent added or edited, else 0.
    int32_t NewAgent();
    int32_t EditAgentParams(int32_t id);
    void RemoveAgents(const std::vector<int32_t>& ids);

    // "GetInfo" to each agent; asks first for more than nine.
    void RefreshInfo(const std::vector<int32_t>& ids);
    // One request to every agent: with one agent a message with the result, with several the log.
    // question is asked first when not empty.
    void SendCommandToSelected(const std::vector<int32_t>& ids, const std::string& title,
                               const std::string& question, const std::string& request);
    void ReloadSettings(const std::vector<int32_t>& ids);
    void ReloadAgents(const std::vector<int32_t>& ids);
    void TerminateAgents(const std::vector<int32_t>& ids);

    // Upgrade: asks for the program file and confirmation, then Upgrade.
    void UpgradeSelected(const std::vector<int32_t>& ids);
    TUpgradeStats Upgrade(const std::vector<int32_t>& ids, const std::string& fileName);

    // "&Export..." and "&Import...": the file asked for, then the work below.
    void ExportCsv();
    void ImportCsv();
    bool ExportCsvTo(const std::string& fileName);
    void ImportCsvFrom(const std::string& fileName);

    // The ids in list order, those no longer in the list left out.
    std::vector<int32_t> InListOrder(const std::vector<int32_t>& ids) const;

private:
    void Changed(int32_t id);
    void Idle();

    TOxaList& list_;
    std::string fileName_;
};

}  // namespace nv::mgr
