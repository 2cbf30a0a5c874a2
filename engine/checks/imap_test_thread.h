#pragma once
// The IMAP test (method 25): log in and, when asked, open a mailbox read-only and check its message count
// and total size, on this computer only.
#include <memory>
#include <vector>

#include "engine/cycle/test_thread.h"

namespace nv {

struct TImapRec;
struct TImapMailboxInfo;
struct TImapMessage;

// Status and reply of an opened mailbox. messages: the fetched flags and sizes (used by the size check).
void ImapVerdict(const TImapRec& rec, const TImapMailboxInfo& info, const std::vector<TImapMessage>& messages,
                 const std::string& responseTime, uint8_t& status, std::string& reply);

class TIMAPTestThread : public TCustomTestThread {
public:
    explicit TIMAPTestThread(TCustomTest& test);

protected:
    void DoLocalTest() override;

private:
    const TImapRec& rec_;
};

std::unique_ptr<TCustomTestThread> CreateIMAPTestThread(TCustomTest& test);

}  // namespace nv
