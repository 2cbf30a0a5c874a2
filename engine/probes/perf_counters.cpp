/*
 * Reads one performance counter through a replaceable backend and lets a chooser pick one.
 * ReadPerfCounter and BrowsePerfCounter both enter a TGate, bind the library with LoadPdh and then
 * work on the shared backend. Attempt makes one reading from two samples, and in mode 2 it may
 * call Reload when the query does not open. Locks, the library state and the reader count live in
 * one process-wide TPerfState.
 */
#include "engine/probes/perf_counters.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "core/settings/settings.h"

namespace nv {

namespace {

constexpr char kCannotLoad[] =
    "Cannot load pdh.dll\r\nPlease note: This test works on Windows NT/2000/XP only";
constexpr char kMultipleInstances[] =
    "Error: Wrong counter or multiple instances of the counter specified.\r\n"
    "Please note: each test can monitor only single instance of the counter. Do not use \"All instances\" "
    "option";

// backendLock guards the pointer and libraryLock the bind state. No function here takes one while
// holding the other, so the two cannot deadlock against each other.
struct TPerfState {
    std::mutex libraryLock;  // binding and unbinding
    int libraryState = 0;    // 0 not tried, 1 failed, 2 bound
    std::mutex backendLock;
    std::shared_ptr<TPerfBackend> backend;
    std::mutex serialLock;   // mode 1: every call; mode 2: the reload
    std::atomic<bool> block{false};
    std::atomic<int> active{0};
    std::atomic<unsigned> reloads{0};  // readers that failed together reload once
};

// The state is built on first use, which makes it available even to code that runs during static
// initialisation.
TPerfState& State() {
    static TPerfState state;
    return state;
}

// Returns a shared pointer, so a caller can finish with its backend even if SetPerfBackend
// replaces it meanwhile.
std::shared_ptr<TPerfBackend> Backend() {
    TPerfState& s = State();
    std::lock_guard<std::mutex> guard(s.backendLock);
    if (!s.backend) s.backend = PcpPerfBackend();
    return s.backend;
}

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Entry and exit of a read: mode 1 holds the serialising lock throughout; a reload in progress (mode 2)
// keeps new readers out until it is done; the active readers are counted so the reload can wait for them.
class TGate {
public:
    explicit TGate(int mode) : mode_(mode) {
        TPerfState& s = State();
        // serial_ is a member, so the lock lasts until the gate is destroyed, and it is released
        // only after the destructor has lowered the active count.
        if (mode_ == 1) serial_ = std::unique_lock<std::mutex>(s.serialLock);
        while (s.block) Sleep(500);
        ++s.active;
    }
    ~TGate() {
        // inside_ is false between Leave and Enter; without it, an exception in a reload would
        // make the count drop twice for one reader.
        if (inside_) --State().active;
    }
    void Leave() {
        --State().active;
        inside_ = false;
    }
    void Enter() {
        ++State().active;
        inside_ = true;
    }

private:
    int mode_;
    bool inside_ = true;
    std::unique_lock<std::mutex> serial_;
};

// Mode 2: a query that cannot be opened reloads the library once no other reader is inside.
void Reload(TGate& gate, TPerfBackend& backend) {
    TPerfState& s = State();
    // The count is noted before waiting for the lock. If two readers fail together and both note
    // 4, the first reloads and makes it 5; the second then sees 5 and goes on without another
    // reload.
    const unsigned seen = s.reloads;
    // The caller is itself counted as active, so it must step out or the wait below would never
    // reach zero. Others queued for serialLock have stepped out in the same way.
    gate.Leave();
    std::lock_guard<std::mutex> serial(s.serialLock);
    if (s.reloads != seen) {  // another reader reloaded meanwhile
        gate.Enter();
        return;
    }
    s.block = true;
    Sleep(200);
    while (s.active > 0) Sleep(500);
    UnloadPdh();
    Sleep(300);
    LoadPdh(false);
    (void)backend;
    ++s.reloads;
    // The caller counts itself in again before new readers are let through.
    gate.Enter();
    s.block = false;
}

// Makes one complete reading and returns the first status that is not 0; value is written only on
// success. The query is closed on every return.
int Attempt(TPerfBackend& backend, const std::string& path, int mode, TGate& gate, int interval, double& value) {
    int status = backend.ValidatePath(path);
    if (status != 0) return status;
    std::unique_ptr<TPerfQuery> query;
    status = backend.OpenQuery(path, query);
    if (status != 0) {
        if (mode == 2) {
            Reload(gate, backend);
        } else {
            // Outside mode 2 the second try follows a pause of 600 ms, with no reload.
            Sleep(300);
            Sleep(300);
        }
        status = backend.OpenQuery(path, query);
        if (status != 0) return status;
    }
    status = query->AddCounter(path);
    if (status != 0) return status;
    status = query->Collect();
    if (status != 0) return status;
    // The pause between the two samples is the span over which a counter's rate is measured.
    Sleep(interval);
    status = query->Collect();
    if (status != 0) return status;
    double v = 0;
    status = query->FormattedValue(v);
    if (status == 0) value = v;
    return status;
}

}  // namespace

void SetPerfBackend(std::shared_ptr<TPerfBackend> backend) {
    TPerfState& s = State();
    {
        std::lock_guard<std::mutex> guard(s.backendLock);
        s.backend = std::move(backend);
    }
    std::lock_guard<std::mutex> guard(s.libraryLock);
    // A new backend has not been loaded yet, so the next LoadPdh must try again, even after an
    // earlier failure.
    s.libraryState = 0;
}

// The argument has no effect. A failure is remembered as state 1 and later calls return false
// without a new try, until SetPerfBackend resets the state.
bool LoadPdh(bool) {
    TPerfState& s = State();
    auto backend = Backend();
    std::lock_guard<std::mutex> guard(s.libraryLock);
    if (s.libraryState == 0) {
        try {
            s.libraryState = backend->Load() ? 2 : 1;
        } catch (...) {
            // An exception from the backend counts as a failed load and does not reach the caller.
            s.libraryState = 1;
        }
    }
    return s.libraryState == 2;
}

void UnloadPdh() {
    TPerfState& s = State();
    auto backend = Backend();
    std::lock_guard<std::mutex> guard(s.libraryLock);
    // Only a bound library is released; a remembered failure stays.
    if (s.libraryState == 2) {
        backend->Unload();
        s.libraryState = 0;
    }
}

// Unlike the Host that ParseCounterPath fills in, the result keeps its leading backslashes. If no
// backslash follows the host, the whole text is returned.
std::string CounterPathHost(const std::string& path) {
    if (path.size() <= 2 || path.compare(0, 2, "\\\\") != 0) return std::string();
    const auto slash = path.find('\\', 2);
    return path.substr(0, slash);
}

int ReadPerfCounter(const std::string& path, bool connect, const std::string& user, const std::string& password,
                    double& value, std::string& error, bool pumpMessages) {
    (void)connect, (void)user, (void)password, (void)pumpMessages;  // a collector daemon takes no logon
    error.clear();
    const auto settings = Settings();
    const int mode = settings->Misc.PerfWorkMode;
    try {
        TGate gate(mode);
        if (!LoadPdh(false)) {
            error = kCannotLoad;
            return -2;
        }
        auto backend = Backend();
        // Only mode 0 repeats the whole reading: a setting of 3 gives up to three attempts with
        // 500 ms between them, and 0 or less still gives one.
        const int attempts = mode == 0 ? std::max(1, settings->Misc.PerfCountersRetries) : 1;
        int status = 0;
        for (int i = 0; i < attempts; ++i) {
            if (i > 0) Sleep(500);
            status = Attempt(*backend, path, mode, gate, settings->Misc.PerfCountersInterval, value);
            if (status == 0) break;
        }
        // This status is the reader's own and not a libpcp code, so it gets its text here and not
        // from the backend.
        if (status == kPerfMultipleInstances) error = kMultipleInstances;
        else if (status != 0) error = "Error: " + backend->StatusText(status);
        return status;
    } catch (const std::exception& e) {
        error = e.what();
        return -1;
    }
}

void BrowsePerfCounter(const std::string& caption, const std::string& initialPath, std::string& error,
                       bool pumpMessages, std::string& path, const TPerfChooser& choose) {
    (void)pumpMessages;
    error.clear();
    path = initialPath;
    const int mode = Settings()->Misc.PerfWorkMode;
    try {
        TGate gate(mode);
        if (!LoadPdh(false)) {
            error = kCannotLoad;
            return;
        }
        auto backend = Backend();
        TPerfCatalog catalog;
        // The functions capture the backend by value, so it stays alive for as long as the catalog
        // or a copy of it exists.
        catalog.Metrics = [backend](const std::string& host, std::vector<std::string>& metrics) {
            return backend->ListMetrics(host, metrics);
        };
        catalog.Instances = [backend](const std::string& host, const std::string& metric,
                                      std::vector<std::string>& instances) {
            return backend->ListInstances(host, metric, instances);
        };
        catalog.StatusText = [backend](int status) { return backend->StatusText(status); };
        std::string chosen;
        try {
            // The chooser runs inside the gate: while it is open, other readers in mode 1 wait,
            // and so does a reload in mode 2. An empty chooser counts as a cancel.
            const int status = choose ? choose(caption, initialPath, catalog, chosen) : kPerfBrowseCancelled;
            if (status == 0) path = chosen;
            else if (status != kPerfBrowseCancelled) error = backend->StatusText(status);
        } catch (const std::exception& e) {
            // Caught here and not by the outer handler, so that the release in mode 1 below still
            // takes place.
            error = e.what();
        }
        if (mode == 1) UnloadPdh();
    } catch (const std::exception& e) {
        error = e.what();
    }
}

}  // namespace nv
