#include "engine/checks/url_test_thread.h"

#include "core/base/exceptions.h"
#include "core/model/test_classes.h"
#include "engine/checks/elapsed.h"
#include "engine/net/http_transfer.h"
#include "engine/probes/url_check.h"

namespace nv {

namespace {

const TURLRec& RecordOf(TCustomTest& clone) {
    auto* test = dynamic_cast<TURLTest*>(&clone);
    if (!test) throw Exception("Not a URL test");
    return test->Rec;
}

}  // namespace

TURLTestThread::TURLTestThread(TCustomTest& test) : TCustomTestThread(test), rec_(RecordOf(*Clone)) {}

void TURLTestThread::DoLocalTest() {
    const TElapsed elapsed;
    // The program's stop ends a transfer that is still running.
    const THttpSessionScope session([this] { return Terminated(); });
    Reply.clear();
    // The reply of a failure is empty, or the reason of a page or a walk over the bound of bytes.
    Status = UrlCheck(rec_, &Reply);
    if (Status != 1 && Status != 10) return;
    const int64_t ms = elapsed.Ms();
    // A flag without a time-out (0) is no time-out of its own, as in the check.
    if (rec_.UseTimeout && rec_.Timeout > 0 && ms > rec_.Timeout) {
        Status = 2;
        Reply.clear();
        return;
    }
    if (Reply.empty()) Reply = std::to_string(ms) + " ms";
}

std::unique_ptr<TCustomTestThread> CreateURLTestThread(TCustomTest& test) {
    return std::make_unique<TURLTestThread>(test);
}

}  // namespace nv
