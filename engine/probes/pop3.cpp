/*
 * Checks a POP3 mailbox through one mail session and returns a status byte, with the reason in
 * errorText on failure. The host is resolved first, then NOOP brings the login, and LIST follows
 * on the same session only when the statistics are asked for. The listing is split into lines, and
 * the message sizes are added up into a count and a total.
 */
#include "engine/probes/pop3.h"

#include <arpa/inet.h>

#include <charconv>
#include <limits>

#include "core/base/exceptions.h"
#include "engine/net/blocking_socket.h"
#include "engine/probes/mail_session.h"

namespace nv {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A decimal number of at most 18 digits at the start of text (so sums of them cannot overflow).
bool TakeNumber(std::string_view& text, int64_t& value) {
    size_t n = 0;
    while (n < text.size() && text[n] >= '0' && text[n] <= '9') ++n;
    // A 19-digit number is refused, not cut: 18 nines stay below the int64_t limit of about
    // 9.2e18, so from_chars cannot fail here.
    if (n == 0 || n > 18) return false;
    std::from_chars(text.data(), text.data() + n, value);
    text.remove_prefix(n);
    return true;
}

}  // namespace

bool ParsePop3List(std::string_view body, TPop3Stat& stat) {
    // Gathered apart, so a bad line halfway leaves stat untouched. The lines "1 120" and "2 200"
    // give Count 2 and Size 320.
    TPop3Stat result;
    while (!body.empty()) {
        const size_t end = body.find('\n');
        std::string_view line = body.substr(0, end);
        body.remove_prefix(end == std::string_view::npos ? body.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        int64_t number = 0, size = 0;
        if (!TakeNumber(line, number) || line.empty() || !IsBlank(line.front())) return false;
        while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
        if (!TakeNumber(line, size) || (!line.empty() && !IsBlank(line.front()))) return false;
        // Checked by subtraction before the addition, since signed overflow is undefined.
        if (result.Size > std::numeric_limits<int64_t>::max() - size) return false;
        ++result.Count;
        result.Size += size;
    }
    stat = result;
    return true;
}

uint8_t Pop3MailboxCheck(const TPop3Params& params, TPop3Stat& stat, std::string& errorText) {
    errorText.clear();
    uint32_t address = 0;
    if (!ResolveIPv4(params.Host, address)) {
        errorText = "Host not found";
        return 4;
    }
    char dotted[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &address, dotted, sizeof dotted);
    try {
        TMailSession session("pop3", dotted, params.Port, params.Username, params.Password, params.TimeoutSec,
                             params.Cancelled);
        std::string body;
        // The login comes with the first command; a refused login is the server's "bad" answer.
        int rc = session.Run("NOOP", true, body);
        if (rc != 0) {
            errorText = session.ErrorText();
            return MailFailureStatus(rc);
        }
        if (!params.ReadStat) return 1;
        // The login has succeeded by now, so a failure from here on is 3 and does not go through
        // MailFailureStatus.
        rc = session.Run("LIST", false, body);
        if (rc != 0) {
            errorText = session.ErrorText();
            return 3;
        }
        if (!ParsePop3List(body, stat)) {
            errorText = "Unreadable message list";
            return 3;
        }
        return 1;
    } catch (const std::exception& e) {
        errorText = e.what();
        return 3;
    }
}

}  // namespace nv
