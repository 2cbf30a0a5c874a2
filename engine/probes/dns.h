#pragma once
// The program's own DNS client for the DNS test: one standard query (RFC 1035) to a chosen name server
// over UDP or TCP, and the matching resource records of the answer as text lines.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/exceptions.h"

namespace nv {

// The most of an answer that is kept.
constexpr size_t kDnsAnswerSize = 4096;
// A time-out of 0 seconds stands for the test editor's default.
constexpr int kDnsDefaultTimeout = 60;

// A query name that cannot be encoded, an answer that does not hold together, or a record type that has
// no rendering.
class EDnsError : public Exception {
public:
    using Exception::Exception;
};

// The name shown for a record type: "A" .. "TXT" for 1..16, "<invalid>" for 0, the number above 16.
std::string DnsTypeName(int type);

// The query name as labels, a zero byte at the end. One final dot is dropped; an empty name is the root.
// Raises EDnsError for an empty label or a label of more than 63 bytes, or a name of more than 255 bytes.
std::string EncodeDnsName(const std::string& name);

// The dotted name at position of answer and the bytes it takes there (compression pointers count 2).
// Raises EDnsError("Malformed DNS answer") for a name that runs past the answer, a pointer loop, a name
// over 255 bytes or a reserved label type.
std::string DecodeDnsName(std::string_view answer, size_t position, size_t& used);

// Sends one question to the server and waits for its answer: the answer's length (> 0), 0 for a time-out
// ("Timeout"), -1 bad query name, -2 server name not resolved, -3 no socket, -4 connect or send failed,
// -5 receive failed (errorText says which). Only an answer with the query's ID, the QR bit and the same
// question is taken; anything else that arrives is dropped while the time-out runs. Never raises.
int DnsQuery(const std::string& name, const std::string& server, int port, int type, bool useTcp, uint8_t flags,
             int timeoutSec, std::string& answer, std::string& errorText);

// The records of type in answer owned by the query name (or by the name it is an alias of; any owner when
// name is empty) as lines; the number of such records. Raises EDnsError for a malformed answer and for a
// record type without a rendering. Nothing past answer's end is read.
int DnsParseAnswer(std::string_view answer, int type, const std::string& name, std::vector<std::string>& lines);

}  // namespace nv
