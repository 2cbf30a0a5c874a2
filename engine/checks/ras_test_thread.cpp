/*
 * Dials a dial-up entry, retries after failures, and hangs up again once the outcome is known.
 * Status 5 with a progress text is shown between the steps, and the final status and reply replace
 * it. A connection gives 7 and the dialing time, a failure the error number and text.
 */
#include "engine/checks/ras_test_thread.h"

#include <algorithm>
#include <string>

#include "core/base/exceptions.h"
#include "core/model/test_classes.h"
#include "engine/checks/elapsed.h"
#include "engine/probes/dial_up.h"

namespace nv {

namespace {

const TRasRec& RecordOf(TCustomTest& clone) {
    auto* test = dynamic_cast<TRasTest*>(&clone);
    if (!test) throw Exception("Not a dial-up test");
    return test->Rec;
}

std::string DialingText(int attempt, int retries) {
    return "Dialing (" + std::to_string(attempt) + " of " + std::to_string(retries) + ") ...";
}

// At most 90 characters; a reply longer than 50 is shown on two lines of 45.
std::string FitReply(std::string reply) {
    if (reply.size() > 90) reply.resize(90);
    // The cut to 90 comes first, so two lines of 45 hold all that is left; 60 characters become 45
    // and 15.
    if (reply.size() > 50) reply = reply.substr(0, 45) + "\r\n" + reply.substr(45, 45);
    return reply;
}

}  // namespace

TRASTestThread::TRASTestThread(TCustomTest& test) : TCustomTestThread(test), rec_(RecordOf(*Clone)) {}

void TRASTestThread::DoLocalTest() {
    Status = 3;
    Reply.clear();
    TYQRas ras;
    ras.Stopped = [this] { return Terminated(); };
    try {
        if (!ras.HasEntries()) return;
        // No entry would "dial" nothing and report it connected.
        if (rec_.Connection.empty()) {
            Reply = "Please specify the service";
            return;
        }
        ras.SetService(rec_.Connection);
        ras.UserName = rec_.Username;
        ras.Password = rec_.Password;
        ras.RemovePassword = !rec_.SavePassword;
        ras.Synchronous = true;
        const int retries = std::max(1, rec_.Retries);
        Status = 5;
        Reply = DialingText(1, retries);
        ShowIntermediate(Status, Reply);
        TElapsed elapsed;
        int error = ras.Dial(true);
        // Stays true only while the errors say nothing about the service itself: dialing already
        // under way or the port unavailable. The final status is then 3.
        bool unknown = error == kRasAlreadyDialling || error == kRasPortUnavailable;
        // A refused login ends the retries, since the next attempt would send the same name and
        // password.
        for (int attempt = 2; error != 0 && error != kRasAuthFailed && attempt <= retries; ++attempt) {
            if (ras.Connected()) ras.HangUp(std::string(), false);
            Status = 5;
            Reply = "Waiting...";
            ShowIntermediate(Status, Reply);
            // Delay is in seconds, so 5 waits 5000 ms; a stop during the wait ends the run without
            // another attempt.
            if (WaitTerminated(std::max(0, rec_.Delay) * 1000)) return;
            // Restarted so that the reply times only the last attempt, without earlier ones or the
            // waits.
            elapsed = TElapsed();
            Reply = DialingText(attempt, retries);
            ShowIntermediate(Status, Reply);
            error = ras.Dial(true);
            // Once false, it stays false: an unavailable port followed by no answer gives 2, not
            // 3. An attempt that finds dialing under way leaves it as it was.
            if (error != kRasAlreadyDialling) unknown = unknown && error == kRasPortUnavailable;
        }
        if (error != 0) {
            Status = unknown ? 3 : (error == kRasNoAnswer ? 2 : 8);
            Reply = "#" + std::to_string(error) + ": " + RasErrorText(error);
        } else {
            Status = 7;
            Reply = elapsed.MsText();
        }
        if (ras.Connected()) ras.HangUp(std::string(), false);
    } catch (const std::exception& e) {
        // An exception skips the hang-up above, so it is repeated here.
        if (ras.Connected()) ras.HangUp(std::string(), false);
        Status = 3;
        Reply = e.what();
    }
    Reply = FitReply(Reply);
}

std::unique_ptr<TCustomTestThread> CreateRASTestThread(TCustomTest& test) {
    return std::make_unique<TRASTestThread>(test);
}

}  // namespace nv
