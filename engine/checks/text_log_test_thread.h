#pragma once
// The text-log test (method 37): lines appended to a text file since the previous run that hold a text
// or satisfy an expression, here or through the test's agent. The read position lives in the listed
// test between runs: the thread starts from a copy and writes it back just before the status; a request
// to run again at once (more matching lines wait) is merged back after it.
#include <memory>
#include <string>

#include "core/model/test_classes.h"
#include "engine/cycle/test_thread.h"

namespace nv {

// The reply of a matched line by the test's reply filter: 0 the whole line, 1 word range1, 2 word range1
// counted from the end, 3 words range1 to range2 each followed by a blank (nothing when reversed),
// 4 range2 characters from position range1.
std::string TextLogLineReply(const std::string& line, int filter, int range1, int range2);

class TTextLogTestThread : public TCustomTestThread {
public:
    explicit TTextLogTestThread(TCustomTest& test);

protected:
    void DoLocalTest() override;
    void DoAgentTest() override;

private:
    void SetMatchReply(int64_t offset, const std::string& line, int64_t fileSize);
    void StoreLogPosition(TCustomTest& listed);
    void MergeTestAgain(TCustomTest& listed);
    std::string FileName() const;
    std::string LookFor() const;

    TTextLogTest& clone_;
};

std::unique_ptr<TCustomTestThread> CreateTextLogTestThread(TCustomTest& test);

}  // namespace nv
