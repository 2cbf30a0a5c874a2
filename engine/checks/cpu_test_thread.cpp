/*
 * Measures a processor load and judges it against the largest one allowed. Locally a NetWare
 * server has its own probe, while other computers go through Measure, which may run twice. Through
 * an agent the load comes out of the reply text. Either way a negative load means that nothing was
 * measured and leaves the status at 3, and other values go to Judge.
 */
#include "engine/checks/cpu_test_thread.h"

#include <cmath>

#include "core/base/exceptions.h"
#include "core/model/test_classes.h"
#include "engine/agent/agent_counter_requests.h"
#include "engine/agent/agent_protocol.h"
#include "engine/probes/cpu_usage.h"

namespace nv {

namespace {

// A failed measurement is tried once more after this pause, without the credentials.
constexpr int kRetryDelayMs = 1200;

// The reference points into the clone's own record, so it must not outlive the clone. A test of
// another class throws here, while the thread object is being constructed.
const TCPURec& RecordOf(TCustomTest& clone) {
    auto* test = dynamic_cast<TCPUTest*>(&clone);
    if (!test) throw Exception("Not a CPU test");
    return test->Rec;
}

// "\\name" as the computer names were written for the original platform, and "name" alike.
std::string MachineName(const std::string& computer) {
    // Drops however many backslashes lead the name: "\\SRV1" and "SRV1" both give "SRV1". A name
    // of backslashes alone, or an empty one, gives an empty string.
    const auto b = computer.find_first_not_of('\\');
    return b == std::string::npos ? std::string() : computer.substr(b);
}

}  // namespace

TCPUTestThread::TCPUTestThread(TCustomTest& test) : TCustomTestThread(test), rec_(RecordOf(*Clone)) {}

double TCPUTestThread::Measure(bool withUser) {
    const bool user = withUser && rec_.UseUser;
    return CpuUsage(MachineName(rec_.Computer), -1, user ? rec_.Username : std::string(),
                    user ? rec_.Password : std::string(), [this](int ms) { return WaitTerminated(ms); });
}

void TCPUTestThread::Judge(double load) {
    // The rounded value is both shown and judged, so the two cannot disagree: with a limit of 90,
    // 90.4 becomes 90 and passes, 90.5 becomes 91 and gives 8.
    const long long rounded = std::llround(load);
    Reply = std::to_string(rounded) + " %";
    Status = rounded > rec_.MaxCPUUsage ? 8 : 7;
}

void TCPUTestThread::DoLocalTest() {
    Reply.clear();
    Status = 3;
    try {
        double load = -1;
        if (rec_.OS == kCpuOsNetWare) {
            load = NetWareServerUtilization(MachineName(rec_.Computer));
        } else {
            load = Measure(true);
            if (load < 0) {
                // True means that the program is stopping: the test ends with status 3 and an
                // empty reply, without a second attempt.
                if (WaitTerminated(kRetryDelayMs)) return;
                load = Measure(false);
            }
        }
        if (load >= 0) Judge(load);
    } catch (const std::exception&) {
        Status = 3;
        Reply.clear();
    }
}

void TCPUTestThread::DoAgentTest() {
    const std::string request =
        AgentCpuRequest(rec_.Computer, rec_.OS == kCpuOsNetWare, rec_.UseUser, rec_.Username, rec_.Password);
    std::string reply, error;
    if (!AgentRequest(request, reply, error)) return;
    try {
        const double load = AgentTextFloat(AgentReplyLine(reply, 2, true));
        // Set before the load is looked at, so that a negative number from the agent ends as
        // status 3 with no text.
        Reply.clear();
        Status = 3;
        if (load >= 0) Judge(load);
    } catch (const EConvertError& e) {
        Status = 3;
        Reply = e.what();
    }
}

std::unique_ptr<TCustomTestThread> CreateCPUTestThread(TCustomTest& test) {
    return std::make_unique<TCPUTestThread>(test);
}

}  // namespace nv
