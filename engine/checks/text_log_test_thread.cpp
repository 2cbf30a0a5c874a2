/*
 * Searches a text log for a line, from the position where the last run stopped, either directly or
 * through an agent. The constructor copies that position from the listed test into the clone, and
 * the run moves it forward there. Afterwards the BeforeStatus hook copies it back, and the
 * OnTerminate hook passes on the wish for another run at once. A match gives 8, no match 7, and a
 * log that cannot be read 3 with the error text.
 */
#include "engine/checks/text_log_test_thread.h"

#include <algorithm>

#include "core/base/datetime.h"
#include "core/base/exceptions.h"
#include "core/base/strings.h"
#include "core/lists/user_variables_list.h"
#include "engine/agent/agent_protocol.h"
#include "engine/agent/log_test_requests.h"
#include "engine/probes/file_name_macros.h"
#include "engine/probes/text_log_search.h"

namespace nv {

namespace {

TTextLogTest& TextLogTestOf(TCustomTest& test) {
    auto* t = dynamic_cast<TTextLogTest*>(&test);
    if (!t) throw Exception("Not a text log test");
    return *t;
}

}  // namespace

std::string TextLogLineReply(const std::string& line, int filter, int range1, int range2) {
    switch (filter) {
        case 1: return GetWord(line, range1);
        // Counts from the end: in a line of five words, a range1 of 1 gives word 5 and a range1 of
        // 2 gives word 4.
        case 2: return GetWord(line, CountWords(line) - range1 + 1);
        case 3: {
            std::string out;
            // A space follows each word, the last one too: words 2 to 3 of "a b c" give "b c ".
            for (int i = range1; i <= range2; ++i) out += GetWord(line, i) + " ";
            return out;
        }
        case 4: {
            // Here range1 is a start counted from 1 and range2 a length: "abcdef" with 3 and 2
            // gives "cd". The test against the line's size is needed because substr throws when
            // the start lies past the end.
            const int64_t start = std::max<int64_t>(range1, 1) - 1;
            if (range2 <= 0 || start >= static_cast<int64_t>(line.size())) return std::string();
            return line.substr(static_cast<size_t>(start), static_cast<size_t>(range2));
        }
        default: return line;
    }
}

TTextLogTestThread::TTextLogTestThread(TCustomTest& test)
    : TCustomTestThread(test), clone_(TextLogTestOf(*Clone)) {
    // The clone carries no run-time state: the read position comes from the listed test.
    static_cast<TTextLogPosition&>(clone_.RunTime) = TextLogTestOf(test).RunTime;
    // Cleared so that only what this run finds decides whether the test starts again at once.
    clone_.RefreshNow.SetWithoutNotice(false);
    BeforeStatus = [this](TCustomTest& listed) { StoreLogPosition(listed); };
    OnTerminate = [this](TCustomTest& listed) { MergeTestAgain(listed); };
}

std::string TTextLogTestThread::FileName() const {
    // Macros are resolved with the current time at each call, so the name can differ from run to
    // run.
    return clone_.Rec.FileMacros ? FileNameMacros(clone_.Rec.File, 0, Now()) : clone_.Rec.File;
}

std::string TTextLogTestThread::LookFor() const {
    return clone_.Rec.UseMacros ? UDVList.ExpandVariables(clone_.Rec.LookFor) : clone_.Rec.LookFor;
}

void TTextLogTestThread::SetMatchReply(int64_t offset, const std::string& line, int64_t fileSize) {
    Status = 8;
    const TTextLogRec& r = clone_.Rec;
    switch (r.ReplyMode) {
        case 1: Reply = std::to_string(offset); break;
        case 2: Reply = std::to_string(fileSize); break;
        default: Reply = TextLogLineReply(line, r.ReplyFilter, r.ReplyRange1, r.ReplyRange2);
    }
}

void TTextLogTestThread::DoLocalTest() {
    Status = 3;
    Reply.clear();
    const TTextLogRec& r = clone_.Rec;
    const std::string file = FileName();
    const std::string lookFor = LookFor();
    const bool expression = r.LookMode == 1;
    const bool findAll = r.AlertMode == 1;
    // This is a reference, so the search moves the clone's own position, which StoreLogPosition
    // later copies to the listed test.
    TTextLogPosition& state = clone_.RunTime;
    std::string line, error;
    int64_t sizeAtMatch = 0;
    // The program's stop ends a long scan between blocks.
    const auto stopped = [this] { return Terminated(); };
    const int64_t found = TextLogSearch(file, lookFor, state, expression, findAll, r.MatchCase, r.WholeWord, line,
                                        error, sizeAtMatch, stopped);
    // A negative result is an error, 0 means no match, and a positive one is the offset that
    // SetMatchReply can show.
    if (found < 0) {
        Reply = error;
        return;
    }
    if (found == 0) {
        Status = 7;
        return;
    }
    SetMatchReply(found, line, sizeAtMatch);
    if (findAll) return;
    // One line per run: when another matching line waits, the position stays after this one and the
    // next run starts at once; otherwise this run has read the log to its end.
    TTextLogPosition next = state;
    std::string nextLine, nextError;
    int64_t nextSize = 0;
    const int64_t more = TextLogSearch(file, lookFor, next, expression, false, r.MatchCase, r.WholeWord, nextLine,
                                       nextError, nextSize, stopped);
    // The second search worked on a copy. With matches at 100 and 250, this run reports 100 and
    // leaves state before 250, so that the next run reports it. Without a further match, state
    // takes over the copy's position and the same part is not read again.
    if (more > 0) clone_.RefreshNow.SetWithoutNotice(true);
    else state = next;
}

void TTextLogTestThread::DoAgentTest() {
    const TTextLogRec& r = clone_.Rec;
    TTextLogPosition& state = clone_.RunTime;
    // The position travels to the agent with the request and comes back in the reply, so it is
    // kept on this side between runs.
    const std::string request = AgentTextLogRequest(FileName(), LookFor(), state.Position, state.Size, state.Stamp,
                                                    r.LookMode == 1, r.AlertMode == 1, r.MatchCase, r.WholeWord);
    std::string reply, error;
    if (!AgentRequest(request, reply, error)) return;
    try {
        const int64_t found = AgentTextInt64(AgentReplyLine(reply, 2, true));
        const std::string line = AgentUnescapeCrLf(AgentReplyLine(reply, 3, false));
        const bool more = AgentReplyLine(reply, 4, true) == "1";
        TTextLogPosition next = state;
        next.Position = AgentTextInt64(AgentReplyLine(reply, 5, true));
        next.Size = AgentTextInt64(AgentReplyLine(reply, 6, true));
        next.Stamp = AgentTextInt64(AgentReplyLine(reply, 7, true));
        const int64_t fileSize = r.ReplyMode == 2 ? AgentTextInt64(AgentReplyLine(reply, 8, true)) : 0;
        // Assigned only after all the numbers have been converted: a bad line throws before this
        // point, and the next run starts from the old position.
        state = next;
        if (found < 0) {
            // The agent could not read the log: its error text stands where a line would.
            Status = 3;
            Reply = Trim(line);
            return;
        }
        if (found == 0) {
            Status = 7;
            Reply.clear();
            return;
        }
        SetMatchReply(found, Trim(line), fileSize);
        // The agent's flag takes the place of the second search that a local run makes.
        clone_.RefreshNow.SetWithoutNotice(more && r.AlertMode == 0);
    } catch (const EConvertError& e) {
        Status = 3;
        Reply = e.what();
    }
}

void TTextLogTestThread::StoreLogPosition(TCustomTest& listed) {
    // The cast limits the copy to the position part, so whatever else RunTime holds in the listed
    // test is kept.
    if (auto* t = dynamic_cast<TTextLogTest*>(&listed)) static_cast<TTextLogPosition&>(t->RunTime) = clone_.RunTime;
}

void TTextLogTestThread::MergeTestAgain(TCustomTest& listed) {
    // The two flags are combined so that a refresh already requested on the listed test is not
    // lost when this run found no further line.
    if (dynamic_cast<TTextLogTest*>(&listed)) listed.RefreshNow = listed.RefreshNow || clone_.RefreshNow;
}

std::unique_ptr<TCustomTestThread> CreateTextLogTestThread(TCustomTest& test) {
    return std::make_unique<TTextLogTestThread>(test);
}

}  // namespace nv
