#pragma once
// FakeAgent: a stand-in for the remote monitoring agent, for tests only. It listens on 127.0.0.1 on a
// free port, opens each request with the agent protocol module (engine/agent/agent_protocol.h), keeps what it
// received and answers one reply per connection. The real agent is a separate program that cannot run
// here; this fake answers "GetInfo" and the TCP and UDP tests for real (it runs the probe itself), the
// ping test with a canned success, and anything else with "500".
//
// What the agent manager asks of an agent works as the agent does it, on the fake's own oxa.ini in a
// temporary folder (tests/support/fake_agent_settings.h): "GetSettings", "SetSettings" (a new password
// applies to the next connection; a new port makes it listen there instead), "ReloadCfg" (the file read
// again), "ReloadApp", "QUIT" (later connections are closed unanswered) and "UpgradeCode" (accepted, then
// exactly the announced number of raw bytes and the 16-byte MD5 digest under the session key are read, and
// "200" or "301" answers). These answer "601" when remote management (updates for "UpgradeCode") is off
// or the peer is not in its address list. Unlike a fresh agent, the fake allows both from 127.0.0.1.
//
// A request whose password digest does not match the agent's password is answered "602" under the
// session key as the agent can open it: with the empty text when no digest came (readable for the
// client), else with the agent's own password (noise for a client that sent a wrong password).
//
// Knobs make it misbehave: wait before replying, send the reply in several segments, cut it short,
// send garbage, or answer a chosen text.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/fake_agent_settings.h"
#include "tests/support/loopback_servers.h"

namespace nvtest {

struct FakeAgentRequest {
    std::string Packet;      // the bytes as received
    bool WellFormed = false; // the lengths in the packet add up
    std::string Digest;      // the password digest field (empty for an empty password)
    bool PasswordAccepted = false;
    std::string SessionKey;  // opened with the agent's password (the empty text when no digest came)
    std::string Text;        // the request text opened with that key
    std::string Command;     // the first line
    std::vector<std::string> Params;  // the following lines, as sent (escaped)
};

struct FakeAgentBehaviour {
    int DelayMs = 0;                          // wait before the reply
    std::vector<std::size_t> SplitAt;         // reply bytes sent in segments ending at these offsets
    int SegmentPauseMs = 50;                  // pause between segments
    std::optional<std::size_t> CutAfter;      // send only this many bytes of the reply
    bool HoldAfterCut = false;                // after the cut, stay silent until the client hangs up
    std::optional<std::string> RawReply;      // these bytes instead of the reply packet
    std::optional<std::string> ReplyText;     // this text as the reply to every request
    std::string Trailing;                     // bytes sent after the reply packet
};

// One program upgrade as the fake received it.
struct FakeAgentUpgrade {
    long long Announced = 0;  // the size in the request
    std::string Stamp;        // the file time in the request (DDMMYYYYHHNNSS)
    std::string Bytes;        // the raw bytes read after the first reply
    std::string Digest;       // the 16 digest bytes, decrypted
    bool Ok = false;          // all bytes came and the digest is theirs
};

// One length-prefixed packet from fd (the four length bytes and what they announce, up to 1 MiB), fewer
// bytes when the peer hangs up or stays silent for 3 seconds.
std::string ReadFramedPacket(int fd);

class FakeAgent {
public:
    explicit FakeAgent(std::string password = "");
    ~FakeAgent();
    FakeAgent(const FakeAgent&) = delete;
    FakeAgent& operator=(const FakeAgent&) = delete;

    int Port() const { return server_->Port(); }
    // The folder of its oxa.ini (removed with the fake) and the file itself.
    const std::string& Folder() const { return folder_; }
    std::string IniPath() const { return folder_ + "/oxa.ini"; }
    // The settings in force; a change is written to oxa.ini (a port change takes effect only through
    // "SetSettings").
    FakeAgentSettings Settings();
    void ChangeSettings(const FakeAgentSettings& settings);
    std::vector<FakeAgentUpgrade> Upgrades();
    bool Ended() const { return quit_; }

    void SetBehaviour(const FakeAgentBehaviour& behaviour);
    // The reply text for one command, instead of the built-in answer.
    void SetReply(const std::string& command, const std::string& replyText);

    std::vector<FakeAgentRequest> Requests();
    // The reply packets sent so far, whole (before any cut) and in order.
    std::vector<std::string> ReplyPackets();

    // The packet opened with password: fields, digest check, key and text.
    static FakeAgentRequest OpenRequest(const std::string& packet, const std::string& password);

private:
    void Serve(int fd);
    std::string Answer(const FakeAgentRequest& request, uint32_t peer);
    std::string AnswerSetSettings(const FakeAgentRequest& request);
    std::string ReceiveUpgrade(int fd, const FakeAgentRequest& request);

    std::string folder_;
    FakeAgentSettings settings_;
    int newPort_ = 0;  // set by "SetSettings", applied after its reply (server thread only)
    std::atomic<bool> quit_{false};
    std::vector<FakeAgentUpgrade> upgrades_;
    std::mutex mutex_;
    FakeAgentBehaviour behaviour_;
    std::map<std::string, std::string> replies_;
    std::vector<FakeAgentRequest> requests_;
    std::vector<std::string> replyPackets_;
    std::optional<FakeTcpServer> server_;
};

}  // namespace nvtest
