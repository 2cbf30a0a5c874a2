#pragma once
// The event-log test (method 19): new entries of a computer's event log (here the journal) since the
// bookmark the previous run left, checked against the test's lists, here or through the test's agent.
// The bookmark lives in the listed test between runs: the thread starts from a copy and writes it back
// just before the status; a request to run again at once (more matches wait) is merged back after it.
#include <memory>

#include "core/model/test_classes.h"
#include "engine/cycle/test_thread.h"
#include "platform/event_log_reader.h"

namespace nv {

class TNtLogTestThread : public TCustomTestThread {
public:
    explicit TNtLogTestThread(TCustomTest& test);

    // Whether an entry passes the test's source, computer, id, description and type checks. The
    // computer and id lists are searched as whole lines, the first and the last included. An entry
    // whose type is none of 1, 2, 4, 8 and 16 never passes a type check.
    static bool EventMatches(const TNTLogRec& rec, const EventLogEntry& entry);
    static TDateTime EntryTime(const EventLogEntry& entry);

protected:
    void DoLocalTest() override;
    void DoAgentTest() override;

private:
    void StoreMatchedEvent(const EventLogEntry& entry);
    void StoreEventBookmark(TCustomTest& listed);
    void MergeTestAgain(TCustomTest& listed);
    void WalkNewEntries(EventLogReader& log);

    TNTLogTest& clone_;
};

std::unique_ptr<TCustomTestThread> CreateNtLogTestThread(TCustomTest& test);

}  // namespace nv
