/*
 * Turns the messages and status records exchanged with the agent into byte strings and back.
 * Numbers are laid out byte by byte, lowest first, so the form does not depend on the machine. The
 * decoders check size and signature before they touch the output, so a rejected input leaves the
 * caller's structure as it was.
 */
#include "agenttools/configurator/agent_messages.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/msgbus.h"

namespace nv::cfg {

namespace {

constexpr char kSignature[] = "\x0bYqNvRAStRec";  // length byte 11, then the 11 characters
constexpr size_t kTextField = 81;
// Fields of 81 bytes, one length byte and 80 of text, follow each other without gaps: 263 + 81 =
// 344, where the flags begin.
constexpr size_t kTextOffsets[] = {20, 101, 182, 263};

// The caller must make sure that four bytes exist at the offset. 260 is 0x104 and is stored as 04
// 01 00 00.
void PutU32(std::string& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
uint32_t GetU32(const std::string& in, size_t at) {
    uint32_t v = 0;
    // The step through uint8_t matters where char is signed: a byte of 0xC8 would otherwise widen
    // to 0xFFFFFFC8 and spoil the higher bytes.
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(in[at + i])) << (8 * i);
    return v;
}

void PutText(std::string& out, size_t at, const std::string& text) {
    // Longer text is cut to 80 bytes, which keeps it inside its field.
    const size_t n = std::min<size_t>(text.size(), kTextField - 1);
    out[at] = static_cast<char>(n);
    std::memcpy(&out[at + 1], text.data(), n);
}
std::string GetText(const std::string& in, size_t at) {
    const size_t n = std::min<size_t>(static_cast<uint8_t>(in[at]), kTextField - 1);
    return in.substr(at + 1, n);
}

}  // namespace

uint32_t RegisterAgentMessage(const std::string& folder) { return RegisterMessageName("OXAAgentMessage" + folder); }

std::string EncodeAgentMessage(const TAgentMessage& message) {
    std::string out(4, '\0');
    PutU32(out, 0, message.WParam);
    return out + message.Sender;
}

bool DecodeAgentMessage(const std::string& body, TAgentMessage& message) {
    // A body of exactly four bytes is valid and means that there is no sender to answer.
    if (body.size() < 4) return false;
    message.WParam = GetU32(body, 0);
    message.Sender = body.substr(4);
    return true;
}

std::string EncodeStatusRecord(const TAgentStatus& s) {
    // Starting from zeros gives the gaps and the unused tail of each text field a fixed content.
    std::string out(kStatusRecordSize, '\0');
    std::memcpy(out.data(), kSignature, 12);
    const std::string* texts[] = {&s.Name, &s.Platform, &s.Version, &s.Developer};
    for (int i = 0; i < 4; ++i) PutText(out, kTextOffsets[i], *texts[i]);
    out[344] = s.AsService ? 1 : 0;
    out[345] = s.Running ? 1 : 0;
    PutU32(out, 348, static_cast<uint32_t>(s.ActiveConnections));
    PutU32(out, 352, static_cast<uint32_t>(s.Performed));
    PutU32(out, 356, static_cast<uint32_t>(s.Rejected));
    return out;
}

bool DecodeStatusRecord(const std::string& data, TAgentStatus& s) {
    if (data.size() != kStatusRecordSize || data.compare(0, 12, kSignature, 12) != 0) return false;
    std::string* texts[] = {&s.Name, &s.Platform, &s.Version, &s.Developer};
    for (int i = 0; i < 4; ++i) *texts[i] = GetText(data, kTextOffsets[i]);
    s.AsService = data[344] != 0;
    s.Running = data[345] != 0;
    // The counters travel as unsigned bit patterns, and the cast restores the sign: -1 goes out as
    // 0xFFFFFFFF and comes back as -1.
    s.ActiveConnections = static_cast<int32_t>(GetU32(data, 348));
    s.Performed = static_cast<int32_t>(GetU32(data, 352));
    s.Rejected = static_cast<int32_t>(GetU32(data, 356));
    return true;
}

// The process id keeps the names of programs running side by side apart: process 4321 listens as
// "oxa_cfg-4321".
std::string ConfiguratorReceiverName() { return "oxa_cfg-" + std::to_string(::getpid()); }
std::string AgentReceiverName() { return "oxa-" + std::to_string(::getpid()); }

}  // namespace nv::cfg
