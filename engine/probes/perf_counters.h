#pragma once
// Performance counters: one metric of a Performance Co-Pilot collector daemon (pmcd) read by its counter
// path "\\host\metric(instance)" (host and instance optional; no host: this computer, on the port of
// PMCD_PORT). A counter is read as a rate per second over [Misc] PerfCountersInterval ms, any other
// metric as its value. [Misc] PerfWorkMode chooses how readers share the collector library: 0 parallel,
// 1 one reader at a time, 2 parallel with a reload of the library (that waits for the active readers)
// when a query cannot be opened.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nv {

// The reader's status for a path that names several instances and none of them.
constexpr int kPerfMultipleInstances = 288;

// One query with one counter in it; closed when destroyed.
class TPerfQuery {
public:
    virtual ~TPerfQuery() = default;
    virtual int AddCounter(const std::string& path) = 0;
    virtual int Collect() = 0;
    virtual int FormattedValue(double& value) = 0;
};

// The collector library as the reader uses it; statuses are 0 for success.
class TPerfBackend {
public:
    virtual ~TPerfBackend() = default;
    virtual bool Load() = 0;
    virtual void Unload() = 0;
    virtual int ValidatePath(const std::string& path) = 0;
    virtual int OpenQuery(const std::string& path, std::unique_ptr<TPerfQuery>& query) = 0;
    virtual std::string StatusText(int status) = 0;
    // The metric names a host offers (empty host: this computer), and the instance names of one metric
    // (none for a metric without instances). A backend that cannot list offers nothing.
    virtual int ListMetrics(const std::string& host, std::vector<std::string>& metrics) {
        (void)host, metrics.clear();
        return 0;
    }
    virtual int ListInstances(const std::string& host, const std::string& metric, std::vector<std::string>& instances) {
        (void)host, (void)metric, instances.clear();
        return 0;
    }
};

// The real one, on libpcp.
std::shared_ptr<TPerfBackend> PcpPerfBackend();
// Test seam: the backend the reader uses; empty puts the real one back.
void SetPerfBackend(std::shared_ptr<TPerfBackend> backend);

// Binds the collector library once (state 0 not tried, 1 failed, 2 bound); true when it is bound.
bool LoadPdh(bool wide);
void UnloadPdh();

// "\\srv" of "\\srv\metric(...)"; empty for a path without a host.
std::string CounterPathHost(const std::string& path);

// Reads the counter: 0 and the value on success; else the backend's status (kPerfMultipleInstances for
// several instances and none named), -1 after an exception, -2 when the library cannot be bound, with the
// error text. The credentials have no effect on a collector daemon. Never raises.
int ReadPerfCounter(const std::string& path, bool connect, const std::string& user, const std::string& password,
                    double& value, std::string& error, bool pumpMessages);

// What a counter chooser is given to fill its lists; each call asks the collector of the host named.
struct TPerfCatalog {
    std::function<int(const std::string& host, std::vector<std::string>& metrics)> Metrics;
    std::function<int(const std::string& host, const std::string& metric, std::vector<std::string>& instances)>
        Instances;
    std::function<std::string(int status)> StatusText;
};

// The chooser's answer when the user cancelled.
constexpr int kPerfBrowseCancelled = -100;

// Lets the user pick one counter: 0 with the chosen path, kPerfBrowseCancelled, or a failure status.
using TPerfChooser = std::function<int(const std::string& caption, const std::string& initialPath,
                                       const TPerfCatalog& catalog, std::string& chosen)>;

// Offers the collector's counters through the chooser (the window lives in the front end). The path
// starts as the initial path and changes only when a counter was chosen; a cancel changes nothing and
// leaves the error text empty; a failure leaves its text. Shares the readers' work-mode gate; in mode 1
// the library is released afterwards. Never raises.
void BrowsePerfCounter(const std::string& caption, const std::string& initialPath, std::string& error,
                       bool pumpMessages, std::string& path, const TPerfChooser& choose);

}  // namespace nv
