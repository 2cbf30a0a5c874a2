/*
 * Checks a mail server by passing the clone's record to SmtpProbe and taking the probe's result as
 * the status. A user name that would break the VRFY command ends the run before the probe starts.
 */
#include "engine/checks/smtp_test_thread.h"

#include "core/base/exceptions.h"
#include "core/model/test_classes.h"
#include "engine/checks/elapsed.h"
#include "engine/checks/line_fields.h"
#include "engine/probes/smtp.h"

namespace nv {

namespace {

const TSMTPRec& RecordOf(TCustomTest& clone) {
    auto* test = dynamic_cast<TSMTPTest*>(&clone);
    if (!test) throw Exception("Not an SMTP test");
    return test->Rec;
}

}  // namespace

TSMTPTestThread::TSMTPTestThread(TCustomTest& test) : TCustomTestThread(test), rec_(RecordOf(*Clone)) {}

void TSMTPTestThread::DoLocalTest() {
    const TElapsed elapsed;
    Status = 3;
    Reply.clear();
    // The address goes after "VRFY " as it is.
    if (rec_.VRFY && HoldsLineBreak(rec_.Username)) {
        // SMTP commands end at a line break, so one inside the address would start a second
        // command. Status stays 3.
        Reply = InvalidCharacterText("Username");
        return;
    }
    TSmtpProbeParams params;
    params.Host = rec_.Server;
    params.Port = rec_.Port;
    params.Timeout = rec_.Timeout;
    params.Vrfy = rec_.VRFY;
    params.VrfyAddress = rec_.Username;
    Status = SmtpProbe(params, false);
    // The time covers the whole probe; with any other result Reply stays empty.
    if (Status == kSmtpHostAlive || Status == kSmtpOk || Status == kSmtpBad) Reply = elapsed.MsText();
}

std::unique_ptr<TCustomTestThread> CreateSMTPTestThread(TCustomTest& test) {
    return std::make_unique<TSMTPTestThread>(test);
}

}  // namespace nv
