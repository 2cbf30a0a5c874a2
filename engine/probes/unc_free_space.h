#pragma once
// The free space of a network share, with the per-server locking and retries of [Misc] UNCMode,
// UNCRetries and UNCDelay.
#include <cstdint>
#include <string>

namespace nv {

// Mode 2: "const" (one lock for every share); otherwise the server part of the path: leading
// separators removed, cut before the next one ("\\server\share\dir" gives "server").
std::string ShareLockName(const std::string& path, int uncMode);
std::string ShareLockName(const std::string& path);

struct TUncRetryPolicy {
    int Mode = 0;      // 0 no lock, 1 one per server, 2 one for all
    int Retries = 2;   // attempts; none at all when 0 or less
    int DelayMs = 900; // between attempts, taken while holding the lock
};
TUncRetryPolicy UncRetryPolicyFromSettings();

// Total, total free and free-to-the-caller bytes of the share. With a user name the credentials are given
// to ConnectNetResource first. False when the last attempt failed (or none was made); errno then holds
// the reason.
bool UncFreeSpace(const std::string& path, uint64_t& total, uint64_t& totalFree, uint64_t& callerFree,
                  const std::string& user, const std::string& password, const TUncRetryPolicy& policy);
bool UncFreeSpace(const std::string& path, uint64_t& total, uint64_t& totalFree, uint64_t& callerFree,
                  const std::string& user, const std::string& password);

}  // namespace nv
