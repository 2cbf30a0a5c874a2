#pragma once
// The POP3 test (method 24): log in to a mailbox and, when asked, check its message count and total size,
// on this computer only.
#include <memory>

#include "engine/cycle/test_thread.h"

namespace nv {

struct TPopRec;
struct TPop3Stat;

// Status and reply of a login that read the stat (at least one check is on).
void Pop3Verdict(const TPopRec& rec, const TPop3Stat& stat, uint8_t& status, std::string& reply);

class TPOP3TestThread : public TCustomTestThread {
public:
    explicit TPOP3TestThread(TCustomTest& test);

protected:
    void DoLocalTest() override;

private:
    const TPopRec& rec_;
};

std::unique_ptr<TCustomTestThread> CreatePOP3TestThread(TCustomTest& test);

}  // namespace nv
