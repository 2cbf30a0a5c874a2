#pragma once
// Socket failures are reported with the classic WinSock numbers (100xx, 110xx) because operators,
// logs and the agent protocol know the fixed English texts that go with them. One table maps the
// Linux errno values onto those numbers and holds the texts.
#include <string>

namespace nv {

// The WinSock code for an errno value; 0 for 0, and the errno itself when the table has no entry.
int WinSockCodeFromErrno(int err);

// The resolver failures of getaddrinfo/getnameinfo (EAI_*) as the 11001..11004 codes.
int WinSockCodeFromResolver(int eaiError);

// The fixed English text of a WinSock code; "Not a Winsock error" for any other code.
std::string WinSockErrorText(int code);

// The operating system's own message for an errno value (what the operator sees beside a result).
std::string SocketErrorText(int err);

}  // namespace nv
