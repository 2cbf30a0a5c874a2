#pragma once
// The messages between the configurator and the agent of its folder over the message bus: the message
// registered for the folder, whose body is a number (wParam) and the sender's receiver name (the
// "window" to answer; empty: none), and the status record the agent hands over as copy data.
#include <cstdint>
#include <string>

namespace nv::cfg {

// wParam values.
constexpr uint32_t kAgentQuit = 3;           // configurator: the agent application shall end
constexpr uint32_t kAgentHello = 4;          // configurator: send status records to the sender
constexpr uint32_t kAgentReload = 5;         // configurator: oxa.ini changed, read it again
constexpr uint32_t kAgentRemoteChange = 260; // agent: the settings were changed by a remote user
constexpr uint32_t kAgentWhoIsThere = 272;   // agent: configurators, answer with kAgentHello
constexpr uint32_t kAgentEnded = 273;        // agent: the application has ended

// dwData of a status record.
constexpr uint32_t kStatusEverything = 257;
constexpr uint32_t kStatusApplication = 258;

// The message id shared by the configurator and the agent of folder (ending in '/'); only programs of
// the same folder use it.
uint32_t RegisterAgentMessage(const std::string& folder);

struct TAgentMessage {
    uint32_t WParam = 0;
    std::string Sender;  // receiver name; empty for none
};
std::string EncodeAgentMessage(const TAgentMessage& message);
// False for a body shorter than its number.
bool DecodeAgentMessage(const std::string& body, TAgentMessage& message);

// The 360-byte status record.
constexpr size_t kStatusRecordSize = 360;
struct TAgentStatus {
    std::string Name, Platform, Version, Developer;  // up to 80 characters each
    bool AsService = false;
    bool Running = false;
    int32_t ActiveConnections = 0;
    int32_t Performed = 0;
    int32_t Rejected = 0;
};
std::string EncodeStatusRecord(const TAgentStatus& status);
// False unless data is exactly 360 bytes with the signature; a length byte above 80 reads as 80, so a
// text never runs into the next field.
bool DecodeStatusRecord(const std::string& data, TAgentStatus& status);

// The receiver names: the configurator's and the agent's of this process.
std::string ConfiguratorReceiverName();
std::string AgentReceiverName();

}  // namespace nv::cfg
