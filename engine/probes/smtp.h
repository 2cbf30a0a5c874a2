#pragma once
// SMTP probe: greeting, HELO and an optional VRFY of one address.
#include <cstdint>
#include <string>

namespace nv {

struct TSmtpProbeParams {
    std::string Host;
    int Port = 25;
    int Timeout = 0;  // seconds; 0 means 180
    bool Vrfy = false;
    std::string VrfyAddress;
};

// Test status bytes the probe answers with.
constexpr uint8_t kSmtpHostAlive = 1;
constexpr uint8_t kSmtpNoAnswer = 2;
constexpr uint8_t kSmtpUnknown = 3;
constexpr uint8_t kSmtpUnknownHost = 4;
constexpr uint8_t kSmtpOk = 7;
constexpr uint8_t kSmtpBad = 8;

// The number in the first three characters of a reply, 0 when they are not one.
int SmtpReplyCode(const std::string& line);

uint8_t SmtpProbe(const TSmtpProbeParams& params, bool startWinSock);

}  // namespace nv
