#pragma once
// POP3 mailbox statistics: log in, then the scan listing (LIST) for the number of messages and their
// total size, over libcurl.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace nv {

struct TPop3Stat {
    int64_t Count = 0;
    int64_t Size = 0;  // bytes
};

// The body of a LIST answer (the lines between "+OK" and the final "."): one "<number> <size>" line per
// message, more text after the size allowed. False for anything else (the stat is then left alone).
bool ParsePop3List(std::string_view body, TPop3Stat& stat);

struct TPop3Params {
    std::string Host;
    int Port = 110;
    std::string Username;
    std::string Password;
    int TimeoutSec = 60;
    bool ReadStat = false;  // LIST after the login; without it NOOP
    std::function<bool()> Cancelled;
};

// 1 logged in (and the stat read when asked); 4 host not found; 2 no answer; 8 login refused;
// 3 the listing failed or could not be read, or another failure. errorText says why it failed.
uint8_t Pop3MailboxCheck(const TPop3Params& params, TPop3Stat& stat, std::string& errorText);

}  // namespace nv
