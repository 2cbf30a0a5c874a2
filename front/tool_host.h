#pragma once
// The host the trace and telnet windows take from a test: the host or server of the network tests (for
// a URL test the host of its URL, for a DNS test its DNS server); empty for the other methods.
#include <string>

namespace nv {

class TCustomTest;

// Whether the test's method has such a host (ping, TCP, URL, SMTP, POP3, IMAP, DNS, LDAP, trace).
bool HasToolHost(const TCustomTest& test);
std::string ToolHostOfTest(TCustomTest& test);

}  // namespace nv
