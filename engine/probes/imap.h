#pragma once
// IMAP mailbox information over libcurl: log in, open a mailbox read-only (EXAMINE, so the \Recent
// flags stay for the user's own mail client) and fetch only the flags and sizes of its messages.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace nv {

// The counts of an EXAMINE answer (-1 when the server did not send one).
struct TImapMailboxInfo {
    int64_t Exists = -1;
    int64_t Recent = -1;
};

struct TImapMessage {
    int64_t Number = 0;
    std::string Flags;  // the flag list as sent, without the parentheses
    int64_t Size = -1;  // RFC822.SIZE, -1 when absent
};

// The untagged lines of an answer ("* 3 EXISTS", "* 1 RECENT"); other lines are ignored.
TImapMailboxInfo ParseImapMailboxInfo(std::string_view untagged);
// The untagged FETCH lines of an answer ("* 1 FETCH (FLAGS (\Seen) RFC822.SIZE 1234)"); other lines
// are ignored. False when a FETCH line cannot be read.
bool ParseImapFetch(std::string_view untagged, std::vector<TImapMessage>& messages);
// A mailbox name as an IMAP quoted string (backslash and double quote escaped).
std::string ImapQuoted(const std::string& text);
// A mailbox name typed as UTF-8 in the form IMAP names travel in (RFC 3501 5.1.3, modified UTF-7):
// printable ASCII stays, "&" becomes "&-", anything else goes as UTF-16 in base64 with "," for "/"
// between "&" and "-". Bytes that are not UTF-8 count as U+FFFD.
std::string ImapMailboxName(const std::string& utf8);

struct TImapParams {
    std::string Host;
    int Port = 143;
    std::string Username;
    std::string Password;
    int TimeoutSec = 60;
    std::function<bool()> Cancelled;
};

// One IMAP session; every call returns 0 on success or the test status of the failure (4 host not
// found, 2 no answer, 8 refused: login, NO, missing mailbox; 3 anything else).
class TImapClient {
public:
    explicit TImapClient(const TImapParams& params);
    ~TImapClient();
    TImapClient(const TImapClient&) = delete;
    TImapClient& operator=(const TImapClient&) = delete;

    uint8_t Login();
    uint8_t Examine(const std::string& mailbox, TImapMailboxInfo& info);
    // Flags and sizes of messages 1..count of the examined mailbox (nothing is asked for count 0).
    uint8_t FetchSizes(int64_t count, std::vector<TImapMessage>& messages);
    const std::string& ErrorText() const { return error_; }

private:
    uint8_t Run(const std::string& command, std::string& body);

    TImapParams params_;
    void* session_ = nullptr;
    std::string error_;
};

}  // namespace nv
