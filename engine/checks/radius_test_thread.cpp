#include "engine/checks/radius_test_thread.h"

#include <algorithm>

#include "core/base/exceptions.h"
#include "core/model/test_classes.h"
#include "engine/checks/elapsed.h"
#include "engine/probes/radius.h"

namespace nv {

namespace {

// Seconds, as the dialog and the probe count them; 0 (the dialog allows it) would not wait at all.
constexpr int kDefaultTimeoutSec = 5;
constexpr int kAccessAccept = 2;

const TRadiusRec& RecordOf(TCustomTest& clone) {
    auto* test = dynamic_cast<TRadiusTest*>(&clone);
    if (!test) throw Exception("Not a RADIUS test");
    return test->Rec;
}

}  // namespace

TRadiusTestThread::TRadiusTestThread(TCustomTest& test) : TCustomTestThread(test), rec_(RecordOf(*Clone)) {}

void TRadiusTestThread::DoLocalTest() {
    const TElapsed elapsed;
    Status = 3;
    Reply.clear();
    const int timeout = rec_.Timeout > 0 ? rec_.Timeout : kDefaultTimeoutSec;
    std::string error;
    int r = 0;
    // Each try is a fresh request (new identifier and authenticator), as often as the retries say.
    for (int tries = std::max(1, rec_.Retries); tries > 0 && !Terminated(); --tries) {
        r = RadiusCheck(rec_.Server, rec_.Port, timeout, error, rec_.Secret, rec_.Password, rec_.Username);
        if (r != 0) break;
    }
    if (r > 0) {
        Status = 1;
        Reply = elapsed.MsText();
        if (rec_.RejectIsBad) Status = r == kAccessAccept ? 7 : 8;
        return;
    }
    switch (r) {
        case 0: Status = 2; break;
        case -201: Status = 8; break;
        case -2: Status = 4; break;
        default: Status = 3;
    }
}

std::unique_ptr<TCustomTestThread> CreateRadiusTestThread(TCustomTest& test) {
    return std::make_unique<TRadiusTestThread>(test);
}

}  // namespace nv
