/*
 * Looks through an event log for entries newer than the previous run's bookmark and sets status 8
 * when one passes the test's filters. The run-time state in the clone is the working store: the
 * constructor fills it from the listed test, the run moves the bookmark and the last event in it,
 * and StoreEventBookmark copies it back. The local run walks the log itself; the agent run sends
 * the filters and the bookmark and takes over the agent's answer. RefreshNow on the clone tells
 * that more matches wait.
 */
#include "engine/checks/nt_log_test_thread.h"

#include <vector>

#include "core/base/exceptions.h"
#include "core/base/strings.h"
#include "core/settings/settings.h"
#include "engine/agent/agent_protocol.h"
#include "engine/agent/log_test_requests.h"
#include "engine/checks/elapsed.h"

namespace nv {

namespace {

TNTLogTest& NtLogTestOf(TCustomTest& test) {
    auto* t = dynamic_cast<TNTLogTest*>(&test);
    if (!t) throw Exception("Not an event log test");
    return *t;
}

// The name is one whole line of the list (CR LF separated), ignoring case when asked.
bool ListHasLine(const std::string& list, const std::string& name, bool ignoreCase) {
    // Line ends are put around both texts so that only whole lines match: the id "10" is not found
    // in a list of "100" and "101". An empty name is found in an empty list.
    std::string hay = "\r\n" + list + "\r\n";
    std::string needle = "\r\n" + name + "\r\n";
    if (ignoreCase) {
        hay = LowerAscii(hay);
        needle = LowerAscii(needle);
    }
    return hay.find(needle) != std::string::npos;
}

// The lines of a CR LF separated list, empty ones left out.
std::vector<std::string> ListLines(const std::string& list) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (;;) {
        // The last line needs no CR LF after it. If the list ends with one, from equals the list's
        // length, where substr still returns an empty string, and that is left out.
        const size_t end = list.find("\r\n", from);
        std::string line = list.substr(from, end == std::string::npos ? std::string::npos : end - from);
        if (!line.empty()) lines.push_back(std::move(line));
        if (end == std::string::npos) return lines;
        from = end + 2;
    }
}

// Gives the bit of the type in TypeSet: type 4 has bit 2, so a TypeSet of 5 (bits 0 and 2) admits
// types 1 and 4.
int TypeIndex(uint32_t type) {
    switch (type) {
        case 1: return 0;
        case 2: return 1;
        case 4: return 2;
        case 8: return 3;
        case 16: return 4;
        default: return -1;
    }
}

TEventLogBookmark BookmarkOf(const EventLogEntry& e) {
    TEventLogBookmark b;
    b.Cursor = e.Cursor;
    b.SeqnumId = e.SeqnumId;
    b.Sequence = e.Sequence;
    b.RealtimeUsec = e.RealtimeUsec;
    b.Time = TNtLogTestThread::EntryTime(e);
    return b;
}

// The entry is the bookmarked one or older than it.
bool AlreadySeen(EventLogReader& log, const EventLogEntry& e, const TEventLogBookmark& bookmark) {
    if (log.IsAt(bookmark.Cursor)) return true;
    // Sequence numbers are compared only under the same SeqnumId, since numbers from different ids
    // have no common order. For a bookmark without a SeqnumId, only the cursor test above decides.
    return !bookmark.SeqnumId.empty() && e.SeqnumId == bookmark.SeqnumId && e.Sequence <= bookmark.Sequence;
}

}  // namespace

TNtLogTestThread::TNtLogTestThread(TCustomTest& test) : TCustomTestThread(test), clone_(NtLogTestOf(*Clone)) {
    // The clone carries no run-time state: the bookmark and the last event come from the listed test.
    static_cast<TNTLogRunTime&>(clone_.RunTime) = NtLogTestOf(test).RunTime;
    // Starting from false, the clone's flag shows after the run whether this run found more
    // matches waiting.
    clone_.RefreshNow.SetWithoutNotice(false);
    BeforeStatus = [this](TCustomTest& listed) { StoreEventBookmark(listed); };
    OnTerminate = [this](TCustomTest& listed) { MergeTestAgain(listed); };
}

TDateTime TNtLogTestThread::EntryTime(const EventLogEntry& entry) {
    const int64_t usec = entry.RealtimeUsec;
    int64_t seconds = usec / 1000000;
    int64_t micros = usec % 1000000;
    // Division rounds toward zero, so a time before 1970 leaves a negative rest: -1 microsecond
    // becomes second -1 plus 999999 microseconds.
    if (micros < 0) {
        micros += 1000000;
        --seconds;
    }
    return UnixToDateTime(seconds, static_cast<int32_t>(micros * 1000), true);
}

// An entry has to pass every check that is switched on. For computer and id, mode 1 wants the
// value in the list, mode 2 wants it absent, and other modes skip the check; an empty Source
// admits every source.
bool TNtLogTestThread::EventMatches(const TNTLogRec& rec, const EventLogEntry& entry) {
    if (!rec.Source.empty() && LowerAscii(rec.Source) != LowerAscii(entry.Source)) return false;
    if (rec.CheckComp == 1 && !ListHasLine(rec.CompList, entry.Computer, true)) return false;
    if (rec.CheckComp == 2 && ListHasLine(rec.CompList, entry.Computer, true)) return false;
    // Only the low 16 bits count, the same part that StoreMatchedEvent keeps: 0x40000007 is looked
    // up as "7".
    const std::string id = std::to_string(entry.EventId & 0xFFFFu);
    if (rec.CheckID == 1 && !ListHasLine(rec.IDList, id, true)) return false;
    if (rec.CheckID == 2 && ListHasLine(rec.IDList, id, true)) return false;
    if (rec.CheckDescr >= 1 && rec.CheckDescr <= 3) {
        // Mode 1 wants at least one of the texts in the description, mode 2 none and mode 3 all of
        // them. Unlike the other texts, these are compared with case. With an empty list mode 1
        // rejects every entry, while 2 and 3 let it pass.
        const std::vector<std::string> lines = ListLines(rec.DescrList);
        size_t found = 0;
        for (const auto& line : lines)
            if (entry.Description.find(line) != std::string::npos) ++found;
        if (rec.CheckDescr == 1 && found == 0) return false;
        if (rec.CheckDescr == 2 && found != 0) return false;
        if (rec.CheckDescr == 3 && found != lines.size()) return false;
    }
    if (rec.CheckType == 1) {
        const int index = TypeIndex(entry.Type);
        if (index < 0 || !((rec.TypeSet >> index) & 1)) return false;
    }
    return true;
}

void TNtLogTestThread::StoreMatchedEvent(const EventLogEntry& entry) {
    Status = 8;
    // With the setting off, the reply keeps the time DoLocalTest put there.
    if (Settings()->Misc.ShowNTEventDescr) Reply = entry.Description;
    TNTLogEventInfo& last = clone_.RunTime;
    last.Time = EntryTime(entry);
    last.Source = entry.Source;
    last.Computer = entry.Computer;
    last.Type = std::to_string(entry.Type);
    last.Id = static_cast<uint16_t>(entry.EventId & 0xFFFFu);
    last.Text = entry.Description;
    last.User = entry.User.empty() ? std::string("n/a") : entry.User;
}

void TNtLogTestThread::WalkNewEntries(EventLogReader& log) {
    // Without a newest entry the bookmark stays as it was, and so does the status 7 set by
    // DoLocalTest.
    if (!log.Newest()) return;
    TEventLogBookmark& bookmark = clone_.RunTime.Bookmark;
    // This has to be a copy: bookmark refers to the clone's own state and moves to the newest
    // entry just below, while the walk still needs the old place to know where to end. Moving it
    // before filtering also keeps entries that do not match from being read again next time.
    const TEventLogBookmark old = bookmark;
    EventLogEntry entry = log.Entry();
    bookmark = BookmarkOf(entry);
    if (old.Time <= 1) return;  // the first run only marks where the log ends

    // From the newest entry back to the bookmark; entries written in the bookmark's microsecond on
    // either side of it are told apart by their place in the journal.
    const bool lastEvent = clone_.Rec.ReportMode == 0;
    int matches = 0;
    EventLogEntry oldest;
    for (;;) {
        if (entry.RealtimeUsec < old.RealtimeUsec) break;
        if (entry.RealtimeUsec == old.RealtimeUsec && AlreadySeen(log, entry, old)) break;
        if (EventMatches(clone_.Rec, entry)) {
            // In this mode the newest match is the one reported, so the walk can end here and the
            // bookmark stays at the newest entry.
            if (lastEvent) {
                StoreMatchedEvent(entry);
                return;
            }
            ++matches;
            // The walk goes back in time, so the last match kept here is the oldest.
            oldest = entry;
        }
        if (Terminated() || !log.Older()) break;
        entry = log.Entry();
    }
    if (matches > 0) StoreMatchedEvent(oldest);
    // With new matches A, B and C, A the oldest, this run reports A and sets the bookmark on it.
    // The next run finds B and C and reports B; the one after finds only C, and the bookmark then
    // stays at the newest entry.
    if (matches > 1) {
        // The next run starts from this match and reports the one after it.
        bookmark = BookmarkOf(oldest);
        clone_.RefreshNow.SetWithoutNotice(true);
    }
}

void TNtLogTestThread::DoLocalTest() {
    Status = 7;
    Reply.clear();
    const TElapsed elapsed;
    std::unique_ptr<EventLogReader> log;
    try {
        // A connection to another computer's resources changes nothing for a journal: another
        // computer's entries are read from the collected journal files here.
        log = OpenEventLog(clone_.Rec.Computer, clone_.Rec.Log);
    } catch (const std::exception&) {
        Status = 3;
        Reply.clear();
        return;
    }
    // Measures the opening of the log only, not the walk.
    Reply = elapsed.MsText();
    try {
        WalkNewEntries(*log);
    } catch (const std::exception&) {
        Status = 3;
    }
}

void TNtLogTestThread::DoAgentTest() {
    const TNTLogRec& r = clone_.Rec;
    TAgentNtLogQuery q;
    q.Computer = r.Computer;
    q.Log = r.Log;
    q.Source = r.Source;
    q.UseUser = r.UseUser;
    q.Username = r.Username;
    q.Password = r.Password;
    q.LastEvent = r.ReportMode == 0;
    // The agent is given only the time and the low 32 bits of the sequence number, not the cursor
    // or SeqnumId.
    q.BookmarkTime = clone_.RunTime.Bookmark.Time;
    q.BookmarkIndex = static_cast<uint32_t>(clone_.RunTime.Bookmark.Sequence);
    q.CheckComp = r.CheckComp;
    q.CompList = r.CompList;
    q.CheckID = r.CheckID;
    q.IDList = r.IDList;
    q.CheckDescr = r.CheckDescr;
    q.DescrList = r.DescrList;
    q.CheckType = r.CheckType;
    q.TypeSet = r.TypeSet;
    const TElapsed elapsed;
    std::string reply, error;
    // After a failed request the bookmark is unchanged, so the next run asks from the same place.
    if (!AgentRequest(AgentNtLogRequest(q), reply, error)) return;
    const std::string responseTime = elapsed.MsText();
    try {
        const int matches = AgentTextInt(AgentReplyLine(reply, 2, true));
        TEventLogBookmark bookmark;
        bookmark.Sequence = static_cast<uint32_t>(AgentTextInt64(AgentReplyLine(reply, 3, true)));
        bookmark.Time = AgentTextDate(AgentReplyLine(reply, 4, true));
        // Stored before the count is looked at, so that a run without matches moves the bookmark
        // on too.
        clone_.RunTime.Bookmark = bookmark;
        if (matches <= 0) {
            Status = 7;
            Reply = responseTime;
            return;
        }
        // The event is gathered in a local variable and copied into the clone once all its lines
        // are converted; a malformed line therefore leaves the earlier event whole.
        TNTLogEventInfo last;
        last.Time = AgentTextDate(AgentReplyLine(reply, 5, true));
        last.Source = AgentReplyLine(reply, 6, true);
        last.Computer = AgentReplyLine(reply, 7, true);
        last.User = AgentReplyLine(reply, 8, true);
        last.Type = std::to_string(AgentTextInt64(AgentReplyLine(reply, 9, true)));
        last.Id = static_cast<uint16_t>(AgentTextInt64(AgentReplyLine(reply, 10, true)) & 0xFFFF);
        // The reply is read line by line, so line breaks within the description travel escaped and
        // are restored here.
        last.Text = AgentUnescapeCrLf(AgentReplyLine(reply, 11, true));
        static_cast<TNTLogEventInfo&>(clone_.RunTime) = last;
        Status = 8;
        Reply = Settings()->Misc.ShowNTEventDescr ? last.Text : responseTime;
        if (matches > 1) clone_.RefreshNow.SetWithoutNotice(true);
    } catch (const EConvertError& e) {
        Status = 3;
        Reply = e.what();
    }
}

void TNtLogTestThread::StoreEventBookmark(TCustomTest& listed) {
    // The whole run-time state is copied. After a run without a match it still holds the last
    // event the constructor took over, so that event is not lost.
    if (auto* t = dynamic_cast<TNTLogTest*>(&listed)) static_cast<TNTLogRunTime&>(t->RunTime) = clone_.RunTime;
}

void TNtLogTestThread::MergeTestAgain(TCustomTest& listed) {
    // Joined with "or", so a request already set on the listed test survives a run that found
    // nothing more.
    if (dynamic_cast<TNTLogTest*>(&listed)) listed.RefreshNow = listed.RefreshNow || clone_.RefreshNow;
}

std::unique_ptr<TCustomTestThread> CreateNtLogTestThread(TCustomTest& test) {
    return std::make_unique<TNtLogTestThread>(test);
}

}  // namespace nv
