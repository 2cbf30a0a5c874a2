/*
 * Logs in to a POP3 mailbox and, when a limit is on, judges the message count or total size.
 * Without limits the reply is the elapsed time; with one, Pop3Verdict replaces the login's status
 * and writes the reply.
 */
#include "engine/checks/pop3_test_thread.h"

#include <cmath>

#include "core/base/exceptions.h"
#include "core/model/test_classes.h"
#include "engine/checks/elapsed.h"
#include "engine/checks/line_fields.h"
#include "engine/probes/pop3.h"

namespace nv {

namespace {

// A time-out of 0 (the dialog allows it) means the dialog's default.
constexpr int kDefaultTimeoutSec = 60;

const TPopRec& RecordOf(TCustomTest& clone) {
    auto* test = dynamic_cast<TPopTest*>(&clone);
    if (!test) throw Exception("Not a POP3 test");
    return test->Rec;
}

}  // namespace

void Pop3Verdict(const TPopRec& rec, const TPop3Stat& stat, uint8_t& status, std::string& reply) {
    status = 1;
    // Only a value above its limit is bad: 10 messages with a limit of 10 keep status 1. Exceeding
    // either limit is enough for 8.
    if (rec.UseMsgsLimit && stat.Count > rec.MsgsLimit) status = 8;
    if (rec.UseSizeLimit && stat.Size > rec.SizeLimit) status = 8;
    // With both limits on, the size is shown. It is rounded for display only: 1536 shows as 2 Kb,
    // while the check above uses the exact size.
    reply = rec.UseSizeLimit ? std::to_string(std::llround(static_cast<double>(stat.Size) / 1024.0)) + " Kb"
                             : std::to_string(stat.Count);
}

TPOP3TestThread::TPOP3TestThread(TCustomTest& test) : TCustomTestThread(test), rec_(RecordOf(*Clone)) {}

void TPOP3TestThread::DoLocalTest() {
    const TElapsed elapsed;
    Status = 3;
    Reply.clear();
    // POP3 commands end at a line break, so one inside a name or password would split the command.
    // Such values are refused before connecting.
    for (const auto& [name, value] : {std::pair{"Username", &rec_.Username}, std::pair{"Password", &rec_.Password}}) {
        if (HoldsLineBreak(*value)) {
            Reply = InvalidCharacterText(name);
            return;
        }
    }
    try {
        TPop3Params params;
        params.Host = rec_.Server;
        params.Port = rec_.Port;
        params.Username = rec_.Username;
        params.Password = rec_.Password;
        params.TimeoutSec = rec_.Timeout > 0 ? rec_.Timeout : kDefaultTimeoutSec;
        params.ReadStat = rec_.UseMsgsLimit || rec_.UseSizeLimit;
        params.Cancelled = [this] { return Terminated(); };
        TPop3Stat stat;
        std::string error;
        Status = Pop3MailboxCheck(params, stat, error);
        // A failed check keeps the status it returned, with an empty reply.
        if (Status != 1) return;
        if (!params.ReadStat) Reply = elapsed.MsText();
        else Pop3Verdict(rec_, stat, Status, Reply);
    } catch (const std::exception&) {
        Status = 3;
        Reply.clear();
    }
}

std::unique_ptr<TCustomTestThread> CreatePOP3TestThread(TCustomTest& test) {
    return std::make_unique<TPOP3TestThread>(test);
}

}  // namespace nv
