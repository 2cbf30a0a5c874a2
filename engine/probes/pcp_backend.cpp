// The performance-counter reader's backend on libpcp: host contexts only (libpcp refuses local contexts to
// threaded programs), every request bounded by PMCD_REQUEST_TIMEOUT so a silent collector cannot hold a
// reader, and with it a reload, forever.
#include <pcp/pmapi.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/probes/perf_counters.h"
#include "engine/probes/perf_counter_path.h"

namespace nv {

namespace {

// Seconds for a connection and for each request to the collector, unless the environment says otherwise.
constexpr char kConnectTimeout[] = "5";
constexpr char kRequestTimeout[] = "10";

// Owns one libpcp context and destroys it on every way out. A copy would destroy the same handle
// twice, so it is passed by reference.
struct TContext {
    int handle = -1;
    ~TContext() {
        if (handle >= 0) pmDestroyContext(handle);
    }
};

// The metric of a path looked up in an open context: its id, description and the instance to read.
// The "no instance" mark (the library's PM_IN_NULL is an unsigned constant; instances are ints).
constexpr int kNoInstance = -1;

struct TMetric {
    pmID id = PM_ID_NULL;
    pmDesc desc{};
    int instance = kNoInstance;
};

// Returns 0, a negative libpcp code, or kPerfMultipleInstances. The context also becomes the
// calling thread's current one, which the libpcp calls here and the profile calls in AddCounter
// rely on.
int Lookup(int context, const TCounterPath& path, TMetric& m) {
    pmUseContext(context);
    const char* name = path.Metric.c_str();
    int r = pmLookupName(1, &name, &m.id);
    if (r < 0) return r;
    if ((r = pmLookupDesc(m.id, &m.desc)) < 0) return r;
    // A metric without an instance domain has a single value. Naming an instance for it is an
    // error, and m.instance otherwise stays kNoInstance.
    if (m.desc.indom == PM_INDOM_NULL) {
        if (!path.Instance.empty()) return PM_ERR_INST;
        return 0;
    }
    if (!path.Instance.empty()) {
        r = pmLookupInDom(m.desc.indom, path.Instance.c_str());
        if (r < 0) return r;
        m.instance = r;
        return 0;
    }
    int* ids = nullptr;
    char** names = nullptr;
    r = pmGetInDom(m.desc.indom, &ids, &names);
    if (r < 0) return r;
    const int count = r;
    // Without a name the choice is clear only if the domain has exactly one instance. With sda
    // alone its id is taken; with sda and sdb the caller gets kPerfMultipleInstances.
    if (count == 1) m.instance = ids[0];
    std::free(ids);
    // The name strings lie in the same allocation as the pointer array, so they are not freed one
    // by one.
    std::free(names);
    if (count != 1) return kPerfMultipleInstances;
    return 0;
}

int OpenContext(const TCounterPath& path, TContext& context) {
    const std::string host = path.Host.empty() ? std::string("localhost") : path.Host;
    const int r = pmNewContext(PM_CONTEXT_HOST, host.c_str());
    if (r < 0) return r;
    context.handle = r;
    return 0;
}

// One metric read over its own context. The calls must come in the order Open, AddCounter,
// Collect, FormattedValue, and a counter metric needs two Collect calls before it has a value.
class TPcpQuery final : public TPerfQuery {
public:
    explicit TPcpQuery(TCounterPath path) : path_(std::move(path)) {}
    // The stored results are released here, before the context_ member is destroyed.
    ~TPcpQuery() override {
        for (pmResult* r : results_)
            if (r) pmFreeResult(r);
    }

    int Open() { return OpenContext(path_, context_); }

    // The argument is ignored; the path given to the constructor is the one looked up.
    int AddCounter(const std::string&) override {
        const int r = Lookup(context_.handle, path_, metric_);
        if (r != 0) return r;
        if (metric_.instance != kNoInstance) {
            // A new context asks for all instances. Dropping them and adding back the one wanted
            // keeps other instances out of each fetch.
            pmDelProfile(metric_.desc.indom, 0, nullptr);
            pmAddProfile(metric_.desc.indom, 1, &metric_.instance);
        }
        added_ = true;
        return 0;
    }

    int Collect() override {
        if (!added_) return PM_ERR_NOTCONN;
        // The current context belongs to the thread and not to this object, so it is selected
        // again before each fetch.
        pmUseContext(context_.handle);
        pmResult* result = nullptr;
        const int r = pmFetch(1, &metric_.id, &result);
        if (r < 0) return r;
        // results_ keeps the last two samples, the newer in slot 1. After the first call slot 0 is
        // null; after the second it holds the first sample, and a third call frees that one. A
        // failed fetch returns earlier and leaves both as they were.
        if (results_[0]) pmFreeResult(results_[0]);
        results_[0] = results_[1];
        results_[1] = result;
        return 0;
    }

    int FormattedValue(double& value) override {
        double now = 0, before = 0;
        int r = Extract(results_[1], now);
        if (r != 0) return r;
        // Metrics that are not counters are reported as they stand, so the newest sample is enough
        // for them.
        if (metric_.desc.sem != PM_SEM_COUNTER) {
            value = now;
            return 0;
        }
        if ((r = Extract(results_[0], before)) != 0) return r;
        const double seconds = Seconds(results_[1]) - Seconds(results_[0]);
        // Two samples with the same time, or with the clock set back, give no usable rate; this
        // also prevents a division by zero.
        if (seconds <= 0) return PM_ERR_VALUE;
        // A counter that goes from 1000 to 1500 between samples 2 seconds apart gives 250 per
        // second.
        value = (now - before) / seconds;
        return 0;
    }

private:
    static double Seconds(const pmResult* r) {
        return static_cast<double>(r->timestamp.tv_sec) + static_cast<double>(r->timestamp.tv_usec) / 1e6;
    }

    // Reads the chosen instance from a sample as a double, whatever the metric's native type. A
    // null sample, as slot 0 is after a single Collect, gives PM_ERR_VALUE.
    int Extract(const pmResult* result, double& value) const {
        if (!result || result->numpmid < 1) return PM_ERR_VALUE;
        const pmValueSet* set = result->vset[0];
        // A negative count is libpcp's error code for this metric and is passed on as the status.
        if (set->numval < 0) return set->numval;
        for (int i = 0; i < set->numval; ++i) {
            const pmValue& v = set->vlist[i];
            // With kNoInstance the first value is taken, which is the only one of a metric without
            // instances.
            if (metric_.instance != kNoInstance && v.inst != metric_.instance) continue;
            pmAtomValue atom;
            const int r = pmExtractValue(set->valfmt, &v, metric_.desc.type, &atom, PM_TYPE_DOUBLE);
            if (r < 0) return r;
            value = atom.d;
            return 0;
        }
        return PM_ERR_VALUE;
    }

    TCounterPath path_;
    TContext context_;
    TMetric metric_;
    bool added_ = false;
    pmResult* results_[2] = {nullptr, nullptr};
};

// Called back by the name-space traversal for each metric; closure is the vector that ListMetrics
// passed in, and the name is copied into it.
void AddName(const char* name, void* closure) { static_cast<std::vector<std::string>*>(closure)->emplace_back(name); }

class TPcpBackend final : public TPerfBackend {
public:
    bool Load() override {
        // libpcp reads these once, on its first request; a value the operator set stays.
        static std::once_flag once;
        std::call_once(once, [] {
            setenv("PMCD_CONNECT_TIMEOUT", kConnectTimeout, 0);
            setenv("PMCD_REQUEST_TIMEOUT", kRequestTimeout, 0);
        });
        return true;
    }

    // Contexts live only as long as one read, so a reload leaves nothing behind to drop: the next reads
    // open new ones.
    void Unload() override {}

    // Does the full lookup over a temporary context, so an unreachable host and an unknown metric
    // or instance fail here too, not just a malformed path.
    int ValidatePath(const std::string& text) override {
        TCounterPath path;
        if (!ParseCounterPath(text, path)) return PM_ERR_NAME;
        TContext context;
        int r = OpenContext(path, context);
        if (r != 0) return r;
        TMetric metric;
        return Lookup(context.handle, path, metric);
    }

    int OpenQuery(const std::string& text, std::unique_ptr<TPerfQuery>& query) override {
        TCounterPath path;
        if (!ParseCounterPath(text, path)) return PM_ERR_NAME;
        auto q = std::make_unique<TPcpQuery>(path);
        const int r = q->Open();
        if (r != 0) return r;
        // The caller's pointer is set only on success; on failure the unfinished query is
        // destroyed here together with its context.
        query = std::move(q);
        return 0;
    }

    int ListMetrics(const std::string& host, std::vector<std::string>& metrics) override {
        metrics.clear();
        TCounterPath path;
        path.Host = host;
        TContext context;
        int r = OpenContext(path, context);
        if (r != 0) return r;
        pmUseContext(context.handle);
        // The empty prefix starts at the root of the name space, so the metrics of the whole host
        // are collected.
        r = pmTraversePMNS_r("", &AddName, &metrics);
        if (r < 0) {
            // Names gathered before the failure are dropped, so the caller never sees a partial
            // list.
            metrics.clear();
            return r;
        }
        std::sort(metrics.begin(), metrics.end());
        return 0;
    }

    int ListInstances(const std::string& host, const std::string& metric,
                      std::vector<std::string>& instances) override {
        instances.clear();
        TCounterPath path;
        path.Host = host;
        path.Metric = metric;
        TContext context;
        int r = OpenContext(path, context);
        if (r != 0) return r;
        pmUseContext(context.handle);
        const char* name = metric.c_str();
        pmID id = PM_ID_NULL;
        if ((r = pmLookupName(1, &name, &id)) < 0) return r;
        pmDesc desc{};
        if ((r = pmLookupDesc(id, &desc)) < 0) return r;
        // A metric without an instance domain is a success with an empty list.
        if (desc.indom == PM_INDOM_NULL) return 0;
        int* ids = nullptr;
        char** names = nullptr;
        r = pmGetInDom(desc.indom, &ids, &names);
        if (r < 0) return r;
        for (int i = 0; i < r; ++i) instances.emplace_back(names[i]);
        std::free(ids);
        std::free(names);
        return 0;
    }

    std::string StatusText(int status) override {
        char buf[PM_MAXERRMSGLEN];
        // The text is copied into the returned string before buf goes out of scope.
        return pmErrStr_r(status, buf, sizeof buf);
    }
};

}  // namespace

std::shared_ptr<TPerfBackend> PcpPerfBackend() { return std::make_shared<TPcpBackend>(); }

}  // namespace nv
