#include "engine/logging/log_record.h"

#include "core/model/custom_test.h"
#include "core/base/product_basics.h"

namespace nv {

std::string LogStatusName(uint8_t status) { return status < StatusNames.size() ? StatusNames[status] : ""; }

TLogRecord TLogRecord::ForMessage(const std::string& message, TDateTime time) {
    TLogRecord r;
    r.System = true;
    r.Message = message;
    r.Time = time;
    return r;
}

TLogRecord TLogRecord::ForTest(TCustomTest& test, TDateTime time) {
    TLogRecord r;
    r.Test = &test;
    r.Time = time;
    const bool checking = test.IsChecking();
    r.Status = checking ? test.LastStatus : test.GetStatus();
    r.Reply = checking ? test.LastReply : test.Reply;
    r.TestName = test.Title;
    r.StatusName = LogStatusName(r.Status);
    r.MethodText = test.GetShortMethodText();
    return r;
}

}  // namespace nv
