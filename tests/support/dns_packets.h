#pragma once
// DNS messages built by an independent encoder (python3-dnspython), for the parser and client tests.
#include <map>
#include <string>

namespace nvtest {

// Builds the named answers of kDnsAnswerScript; key -> wire bytes. Each answer's ID is 0x1234.
std::map<std::string, std::string> DnsAnswers();

// What dnspython reads in a query message: "id=<n> flags=<RD|...> qd=<n> an=<n> ns=<n> ar=<n>
// q=<name> <type> <class>".
std::string DecodeDnsQuery(const std::string& wire);

}  // namespace nvtest
