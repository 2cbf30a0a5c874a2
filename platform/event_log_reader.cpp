/*
 * Opens a log through the installed opener, or through the journal when none is installed.
 */
#include "platform/event_log_reader.h"

#include <mutex>

namespace nv {

namespace {
std::mutex gOpenerMutex;
EventLogOpener gOpener;
}  // namespace

std::unique_ptr<EventLogReader> OpenEventLog(const std::string& computer, const std::string& log) {
    EventLogOpener opener;
    {
        // The opener is copied under the lock and called after it is released, so a slow opener
        // holds up no other thread and may itself call SetEventLogOpener.
        std::lock_guard<std::mutex> lock(gOpenerMutex);
        opener = gOpener;
    }
    return opener ? opener(computer, log) : OpenJournalLog(computer, log);
}

void SetEventLogOpener(EventLogOpener opener) {
    std::lock_guard<std::mutex> lock(gOpenerMutex);
    gOpener = std::move(opener);
}

}  // namespace nv
