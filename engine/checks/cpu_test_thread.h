#pragma once
// The CPU usage test (method 20): the processor load of a computer (here from /proc, elsewhere over SNMP,
// or through the test's agent) judged against the largest load allowed.
#include <memory>

#include "engine/cycle/test_thread.h"

namespace nv {

struct TCPURec;

// The CPU test's OS value that names a NetWare server.
constexpr int kCpuOsNetWare = 2;

class TCPUTestThread : public TCustomTestThread {
public:
    explicit TCPUTestThread(TCustomTest& test);

protected:
    void DoLocalTest() override;
    void DoAgentTest() override;

private:
    double Measure(bool withUser);
    // Reply (the load rounded + " %") and status 8 when that exceeds the limit, else 7.
    void Judge(double load);

    const TCPURec& rec_;
};

std::unique_ptr<TCustomTestThread> CreateCPUTestThread(TCustomTest& test);

}  // namespace nv
