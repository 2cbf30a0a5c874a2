#include "engine/checks/http_test_thread.h"

#include "core/base/exceptions.h"
#include "core/model/test_classes.h"
#include "engine/checks/elapsed.h"
#include "engine/net/http_transfer.h"
#include "engine/probes/http_check.h"

namespace nv {

namespace {

THTTPRec& RecordOf(TCustomTest& clone) {
    auto* test = dynamic_cast<THTTPTest*>(&clone);
    if (!test) throw Exception("Not an HTTP test");
    return test->Rec;
}

}  // namespace

THttpTestThread::THttpTestThread(TCustomTest& test) : TCustomTestThread(test), rec_(RecordOf(*Clone)) {
    BeforeStatus = [this](TCustomTest& t) { StoreCheckState(t); };
    if (rec_.ProxyId >= 0 && ProxiesList) {
        if (const TProxyRec* p = ProxiesList->FindByID(rec_.ProxyId)) proxy_ = *p;
    }
}

void THttpTestThread::StoreCheckState(TCustomTest& test) {
    auto* listed = dynamic_cast<THTTPTest*>(&test);
    if (!listed || !listed->Rec.ResetCRC) return;
    listed->Rec.CRC = rec_.CRC;
}

void THttpTestThread::DoLocalTest() {
    const TElapsed elapsed;
    Status = 3;
    Reply.clear();
    try {
        // The check works on its own copy; the CRC it may rewrite goes back into the clone afterwards.
        THTTPRec rec = rec_;
        std::string error;
        int errorCode = 0;
        // The program's stop ends a transfer that is still running.
        const THttpSessionScope session([this] { return Terminated(); });
        Status = HttpCheckPage(rec, &FetchUrlRoutine, proxy_ ? &*proxy_ : nullptr, nullptr, error, &errorCode);
        // A page, or its frames and images, over the bound of bytes says so. A failed request gives its
        // error number alone (a time-out: "Error #1006"), so the reply holds no other number.
        if (errorCode == kHttpErrTooLarge) Reply = error;
        else if (Status == 1 || Status == 7 || Status == 8 || Status == 10) Reply = elapsed.MsText();
        else if (errorCode != 0) Reply = "Error #" + std::to_string(errorCode);
        rec_ = rec;
    } catch (...) {
        // The status and reply reached so far stand.
    }
}

std::unique_ptr<TCustomTestThread> CreateHttpTestThread(TCustomTest& test) {
    return std::make_unique<THttpTestThread>(test);
}

}  // namespace nv
