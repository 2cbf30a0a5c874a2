/*
 * Logs in to an IMAP server and, if the test asks for it, examines a mailbox and judges its
 * message count and total size. DoLocalTest runs the client's steps in order, login, examine,
 * fetch, and stops at the first that fails. ImapVerdict then works only on the collected figures
 * and needs no connection.
 */
#include "engine/checks/imap_test_thread.h"

#include <cmath>

#include "core/base/exceptions.h"
#include "core/base/strings.h"
#include "core/model/test_classes.h"
#include "engine/checks/elapsed.h"
#include "engine/checks/line_fields.h"
#include "engine/probes/imap.h"

namespace nv {

namespace {

constexpr int kDefaultTimeoutSec = 60;

const TImapRec& RecordOf(TCustomTest& clone) {
    auto* test = dynamic_cast<TIMapTest*>(&clone);
    if (!test) throw Exception("Not an IMAP test");
    return test->Rec;
}

// A part match without regard to case is enough, so "\Recent" and "RECENT" both count.
bool IsRecent(const std::string& flags) { return LowerAscii(flags).find("recent") != std::string::npos; }

}  // namespace

void ImapVerdict(const TImapRec& rec, const TImapMailboxInfo& info, const std::vector<TImapMessage>& messages,
                 const std::string& responseTime, uint8_t& status, std::string& reply) {
    reply.clear();
    // The mailbox opened and nothing to count: it is there.
    status = 1;
    if (!rec.UseMsgsLimit && !rec.UseSizeLimit) {
        reply = responseTime;
        return;
    }
    if (rec.UseMsgsLimit) {
        const int64_t count = rec.RecentOnly ? info.Recent : info.Exists;
        reply = std::to_string(count);
        status = count > rec.MsgsLimit ? 8 : 1;
    }
    if (rec.UseSizeLimit) {
        int64_t total = 0;
        for (const auto& m : messages) {
            if (rec.RecentOnly && !IsRecent(m.Flags)) continue;
            // A size of zero or below adds nothing, so a negative one cannot lower the total.
            if (m.Size > 0) total += m.Size;
        }
        // With the count check too, the two figures would otherwise run together into one number.
        if (!reply.empty()) reply += ", ";
        // The reply is rounded to whole Kb but the limit is compared in bytes: 1536 bytes are
        // shown as "2 Kb" and exceed a SizeLimit of 1500. After a count of 12 the reply reads "12,
        // 2 Kb".
        reply += std::to_string(std::llround(static_cast<double>(total) / 1024.0)) + " Kb";
        status = total > rec.SizeLimit ? 8 : 1;
    }
}

TIMAPTestThread::TIMAPTestThread(TCustomTest& test) : TCustomTestThread(test), rec_(RecordOf(*Clone)) {}

void TIMAPTestThread::DoLocalTest() {
    const TElapsed elapsed;
    Status = 3;
    Reply.clear();
    // This comes before the client is created. MailBox is checked even when CheckMailBox is off,
    // and the reply names the first bad field.
    for (const auto& [name, value] : {std::pair{"Username", &rec_.Username}, std::pair{"Password", &rec_.Password},
                                      std::pair{"MailBox", &rec_.MailBox}}) {
        if (HoldsLineBreak(*value)) {
            Reply = InvalidCharacterText(name);
            return;
        }
    }
    try {
        TImapParams params;
        params.Host = rec_.Server;
        params.Port = rec_.Port;
        params.Username = rec_.Username;
        params.Password = rec_.Password;
        params.TimeoutSec = rec_.Timeout > 0 ? rec_.Timeout : kDefaultTimeoutSec;
        params.Cancelled = [this] { return Terminated(); };
        TImapClient client(params);
        uint8_t r = client.Login();
        // Without a mailbox check a successful login (0) is the whole test.
        if (r == 0 && !rec_.CheckMailBox) {
            Status = 1;
            Reply = elapsed.MsText();
            return;
        }
        TImapMailboxInfo info;
        // From here r holds the first failure: a step runs only while r is 0, and a nonzero value
        // becomes the status unchanged, with an empty reply.
        if (r == 0) r = client.Examine(rec_.MailBox, info);
        std::vector<TImapMessage> messages;
        // All messages are fetched: the recent ones need not be the first ones.
        if (r == 0 && rec_.UseSizeLimit) r = client.FetchSizes(info.Exists, messages);
        if (r != 0) {
            Status = r;
            return;
        }
        ImapVerdict(rec_, info, messages, elapsed.MsText(), Status, Reply);
    } catch (const std::exception&) {
        Status = 3;
        Reply.clear();
    }
}

std::unique_ptr<TCustomTestThread> CreateIMAPTestThread(TCustomTest& test) {
    return std::make_unique<TIMAPTestThread>(test);
}

}  // namespace nv
