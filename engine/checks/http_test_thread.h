#pragma once
// The HTTP test (method 36): a HEAD, GET or POST request through the test's own proxy profile, judged by
// HttpCheckPage; with ResetCRC the listed test keeps the CRC of the latest page. It runs on this
// computer only.
#include <memory>
#include <optional>

#include "core/lists/proxy_list.h"
#include "engine/cycle/test_thread.h"

namespace nv {

struct THTTPRec;

class THttpTestThread : public TCustomTestThread {
public:
    // Main thread: the test's proxy profile is copied here, so the run never touches the profile list.
    explicit THttpTestThread(TCustomTest& test);

    // Main thread, before the result is stored: the listed test takes the CRC of this run's page.
    void StoreCheckState(TCustomTest& test);

protected:
    void DoLocalTest() override;

private:
    THTTPRec& rec_;
    std::optional<TProxyRec> proxy_;
};

std::unique_ptr<TCustomTestThread> CreateHttpTestThread(TCustomTest& test);

}  // namespace nv
