#pragma once
// What the check benchmarks share: process and wall clocks, a test list of one test and a monitor's
// services that do nothing, so a check is measured through the real frame and nothing else.
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "core/model/custom_test.h"
#include "engine/cycle/alert_sink.h"
#include "engine/cycle/monitor_lists.h"
#include "engine/cycle/test_thread.h"

namespace nvbench {

// CPU seconds of RUSAGE_SELF or RUSAGE_CHILDREN, user and system together.
inline double CpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

inline double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

template <class TTest>
class OneTestList : public nv::TMonitoredTests {
public:
    std::unique_ptr<TTest> Test;
    int Count() const override { return 1; }
    nv::TCustomTest& GetTest(int) const override { return *Test; }
    nv::TCustomTest* FindById(int32_t id) const override { return id == Test->TestId ? Test.get() : nullptr; }
    int IndexOfName(const std::string&, int) const override { return -1; }
};

class NoServices : public nv::TAlertSink, public nv::TMonitorServices {
public:
    void ExecuteTestActions(nv::TCustomTest&) override {}
    void ExecuteScheduledActions(int32_t, int32_t) override {}
    bool IsScheduleActive(int32_t) const override { return true; }
    bool FindAgent(int32_t, nv::TAgentRecord&) const override { return false; }
    void ReloadAgentsIfChanged() override {}
    void GenerateFolderReports(int32_t, int) override {}
    void SaveSettings() override {}
};

}  // namespace nvbench
