/*
 * Keeps one unowned host pointer for the process; both log routines test it before they read
 * Settings(), so without a host a line is dropped.
 */
#include "engine/actions/action_host.h"

#include "core/settings/settings.h"

namespace nv {

namespace {
TActionHost* g_host = nullptr;
}  // namespace

bool EditedByAction = false;

TActionHost* CurrentActionHost() { return g_host; }
void SetActionHost(TActionHost* host) { g_host = host; }

void LogActionSuccess(const std::string& text) {
    if (g_host && Settings()->Logging.LogSuccessActions) g_host->WriteLog(text);
}

void LogActionFailure(const std::string& text) {
    if (g_host && Settings()->Logging.LogFailedActions) g_host->WriteLog(text);
}

}  // namespace nv
