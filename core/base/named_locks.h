#pragma once
// Named locks created on first use, with which the disk probes serialise their work per network
// server. Names are compared in lower case ("SERVER1" and "server1" share one lock). A lock is
// re-entrant for the thread that holds it and is left by that thread; sections live until the list
// is destroyed.
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace nv {

class TCriticalSectionsList {
public:
    TCriticalSectionsList() = default;
    TCriticalSectionsList(const TCriticalSectionsList&) = delete;
    TCriticalSectionsList& operator=(const TCriticalSectionsList&) = delete;

    // Blocks until the calling thread holds the named lock; the list's guard is never held meanwhile.
    void Enter(const std::string& name);
    // Leaves the named lock once. A name never entered, or one the calling thread does not hold, is
    // ignored.
    void Leave(const std::string& name);

private:
    // A re-entrant lock that knows its owner, so a Leave from a thread that does not hold it is harmless.
    struct Section {
        std::mutex m;
        std::condition_variable cv;
        std::thread::id owner;
        int depth = 0;
    };

    Section* Find(const std::string& lowerName, bool create);

    std::mutex guard_;
    std::map<std::string, std::unique_ptr<Section>> sections_;
};

// The process's one list of named locks.
TCriticalSectionsList& CriticalSectionsList();

}  // namespace nv
