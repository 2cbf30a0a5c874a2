/*
 * Asks a share session for the sizes of a network share and repeats the query until it answers or
 * the policy's attempts run out. The shorter overloads read the current settings and hand them to
 * the full ones. With a mode other than 0, each attempt runs under a named lock derived from the
 * path, so queries with the same lock name take turns.
 */
#include "engine/probes/unc_free_space.h"

#include <cerrno>
#include <chrono>
#include <thread>

#include "core/base/named_locks.h"
#include "core/settings/settings.h"
#include "engine/probes/share_access.h"

namespace nv {

std::string ShareLockName(const std::string& path, int uncMode) {
    if (uncMode == 2) return "const";
    const size_t start = path.find_first_not_of("\\/");
    // An empty path, or one of separators only, gives an empty name.
    if (start == std::string::npos) return {};
    const size_t end = path.find_first_of("\\/", start);
    return path.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string ShareLockName(const std::string& path) { return ShareLockName(path, Settings()->Misc.UNCMode); }

TUncRetryPolicy UncRetryPolicyFromSettings() {
    const auto s = Settings();
    return TUncRetryPolicy{s->Misc.UNCMode, s->Misc.UNCRetries, s->Misc.UNCDelay};
}

bool UncFreeSpace(const std::string& path, uint64_t& total, uint64_t& totalFree, uint64_t& callerFree,
                  const std::string& user, const std::string& password, const TUncRetryPolicy& policy) {
    total = totalFree = callerFree = 0;
    std::string share = path;
    if (share.size() > 2 && (share.back() == '\\' || share.back() == '/')) share.pop_back();
    if (!user.empty()) ConnectNetResource(share, user, password);
    bool ok = false;
    // Remains the reason when Retries is 0 or less and the loop never runs.
    int err = EINVAL;
    TShareSession session;
    for (int attempt = 0; attempt < policy.Retries; ++attempt) {
        const std::string lock = policy.Mode != 0 ? ShareLockName(path, policy.Mode) : std::string();
        if (policy.Mode != 0) CriticalSectionsList().Enter(lock);
        if (attempt > 0 && policy.DelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(policy.DelayMs));
        ok = session.FreeSpace(share, total, totalFree, callerFree);
        // A failure that left errno at 0 becomes EIO, so the reason stored for a failure is never
        // 0.
        err = ok ? 0 : (errno ? errno : EIO);
        if (policy.Mode != 0) CriticalSectionsList().Leave(lock);
        if (ok) break;
    }
    // Written again after the loop, because leaving the lock may have changed errno since the
    // failed query.
    if (!ok) errno = err;
    return ok;
}

bool UncFreeSpace(const std::string& path, uint64_t& total, uint64_t& totalFree, uint64_t& callerFree,
                  const std::string& user, const std::string& password) {
    return UncFreeSpace(path, total, totalFree, callerFree, user, password, UncRetryPolicyFromSettings());
}

}  // namespace nv
