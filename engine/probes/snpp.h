#pragma once
// A Simple Network Paging Protocol client (RFC 1861, level 1 with LOGI and DATA): one page to one pager
// over the blocking socket.
#include <cstdint>
#include <string>

#include "core/base/exceptions.h"

namespace nv {

// A refused command or a broken connection; the message is the server's reply or the socket's reason.
class ESnppError : public Exception {
public:
    using Exception::Exception;
};

// Takes one complete reply line off the front of buffer: true with its three-digit code (0 when the line
// does not start with one) and its text (after the code and one blank, without the line end), the line
// removed from buffer; false while no line end has arrived.
bool TakeSnppReply(std::string& buffer, int& code, std::string& text);

struct TSnppPage {
    std::string Server;
    uint16_t Port = 444;
    std::string Login;     // empty: no LOGI
    std::string Password;  // sent with LOGI only
    std::string PagerId;
    std::string Message;  // a message of several lines goes with DATA, one line with MESS
    int TimeoutMs = 30000;
};

// Connects, sends LOGI (with a login), PAGE, the message, SEND and QUIT. Throws ESnppError.
void SendSnppPage(const TSnppPage& page);

}  // namespace nv
