#pragma once
// The agent settings editor (`TCfgForm`) without its window: the settings of one remote agent read with
// "GetSettings", the checks of Apply, the "SetSettings" request and its delivery to the agents ticked
// under "Apply to:", and the editing of the accepted-addresses list.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "agenttools/manager/agent_manager.h"

namespace nv::mgr {

// What the editor's controls hold.
struct TAgentSettings {
    int Port = 1055;
    int TimeoutSec = 1;  // the spin: 1-300 seconds; the agent keeps milliseconds
    std::string Password;
    bool SomeIP = false;  // "Accept connections from following addresses"
    std::vector<std::pair<std::string, bool>> IPList;  // addresses, checked = accepted
    std::string Comment;
    bool LogOk = false;
    std::string LogOkFile;
    bool LogBad = false;
    std::string LogBadFile;
    bool Update = false;
    std::string UpdateAddr;
    bool Manage = false;
    std::string ManageAddr;
    std::vector<std::pair<std::string, bool>> Tests;  // the agent's test kinds, checked = enabled
};

// Fills s from a "GetSettings" reply in the editor's order; a value that does not convert stops there
// with the text "Incorrect data received from the agent\r\n<reason>" (what was filled keeps its value).
// Empty when everything was read.
std::string ReadAgentSettingsReply(const std::string& reply, TAgentSettings& s);

// The control an Apply check failed on.
enum class TSettingsControl { None, Password, IPList, ManageAddr, UpdateAddr };
struct TSettingsCheck {
    TSettingsControl Control = TSettingsControl::None;
    std::string Message;
};
TSettingsCheck CheckAgentSettings(const TAgentSettings& s);

// The "SetSettings" request text; only IPFilterAddr is escaped.
std::string SetSettingsRequest(const TAgentSettings& s);

// The accepted-addresses list's input boxes: a new address ("Add item"), or a changed one ("Change item");
// asked again while the answer is not an address. False when nothing is to change.
bool AskNewAddress(std::string& address);
bool AskChangedAddress(const std::string& current, std::string& address);

class TAgentSettingsEditor {
public:
    explicit TAgentSettingsEditor(TAgentManager& manager) : manager_(manager) {}

    // Reads the settings of the first of the selected agents (in the order given: the window's rows);
    // false (after the message) when the agent did not give them. ApplyTo then lists the selected agents
    // (ticked), then the others, each group in list order.
    bool Execute(const std::vector<int32_t>& selected);

    std::string Caption;  // "Agent: <name>"
    TAgentSettings Settings;
    std::vector<std::pair<int32_t, bool>> ApplyTo;

    // "Apply": the checks (false with the failing control), then the request to every ticked agent.
    TSettingsCheck Apply();

private:
    TAgentManager& manager_;
};

}  // namespace nv::mgr
