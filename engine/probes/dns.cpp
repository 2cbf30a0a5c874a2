/*
 * Asks a DNS server one question over UDP or TCP and turns the reply into lines of text, in two
 * separate steps. DnsQuery encodes the name, sends the query and accepts only a reply that echoes
 * its ID and question; it returns the reply's size, or a kSock code with an error text.
 * DnsParseAnswer later takes those raw bytes, follows aliases and renders the records of the
 * wanted type. One deadline, fixed once the socket exists, bounds connecting, sending and
 * receiving. Parsing reports damage by throwing EDnsError, so its callers must be ready to catch.
 */
#include "engine/probes/dns.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <algorithm>
#include <cstring>

#include "core/base/strings.h"
#include "engine/net/blocking_socket.h"
#include "engine/net/socket_error_texts.h"

namespace nv {

namespace {

// The ID is at offset 0, two flag bytes at 2, then four 16-bit counts at 4, 6, 8 and 10; the
// question starts right after them.
constexpr size_t kHeaderSize = 12;
constexpr size_t kMaxNameBytes = 255;  // a name on the wire, length bytes and the final zero included
constexpr int kMaxPointers = 64;       // more jumps than a 255-byte name can need: a loop

// Indexed by the type number itself, so the order matters: entry 1 is A, entry 15 is MX, entry 16
// is TXT.
const char* const kTypeNames[] = {"<invalid>", "A",  "NS",   "MD",  "MF",    "CNAME", "SOA",   "MB", "MG",
                                  "MR",        "NULL", "WKS", "PTR", "HINFO", "MINFO", "MX",    "TXT"};

[[noreturn]] void Malformed() { throw EDnsError("Malformed DNS answer"); }

// Reads a big-endian number: bytes 0x01 0x2C give 300. The casts to uint8_t matter because char
// may be signed, and a byte such as 0x80 would otherwise widen to a negative value.
uint16_t Get16(std::string_view data, size_t pos) {
    if (pos + 2 > data.size()) Malformed();
    return static_cast<uint16_t>((static_cast<uint8_t>(data[pos]) << 8) | static_cast<uint8_t>(data[pos + 1]));
}

void Put16(std::string& data, uint16_t value) {
    data.push_back(static_cast<char>(value >> 8));
    data.push_back(static_cast<char>(value & 0xFF));
}

// DNS names compare without regard to ASCII case (RFC 4343); the query name's final dot is not part of it.
std::string NameKey(const std::string& name) {
    std::string key = LowerAscii(name);
    if (!key.empty() && key.back() == '.') key.pop_back();
    return key;
}

uint16_t NewQueryId() {
    uint16_t id = 0;
    // GRND_NONBLOCK makes the call fail instead of waiting when the kernel's pool is not ready
    // yet, which leads to the clock below.
    if (getrandom(&id, sizeof id, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof id)) {
        // Without the kernel's pool the clock still keeps the ID from being one known number.
        id = static_cast<uint16_t>(std::chrono::steady_clock::now().time_since_epoch().count() * 40503u);
    }
    return id;
}

// The caller's flags fill the first flag byte and the second stays zero. The single question lands
// at offset 12, where AnswersQuery compares it with the reply's, so the layout here and the
// offsets there must change together.
std::string BuildQuery(uint16_t id, const std::string& encodedName, int type, uint8_t flags) {
    std::string q;
    q.reserve(kHeaderSize + encodedName.size() + 4);
    Put16(q, id);
    q.push_back(static_cast<char>(flags));
    q.push_back('\0');
    Put16(q, 1);  // QDCOUNT
    Put16(q, 0);
    Put16(q, 0);
    Put16(q, 0);
    q += encodedName;
    Put16(q, static_cast<uint16_t>(type));
    Put16(q, 1);  // IN
    return q;
}

// Whether reply answers the query: same ID, the QR bit, and the same question (name in any letter case).
bool AnswersQuery(const std::string& reply, const std::string& query, const std::string& encodedName) {
    if (reply.size() < kHeaderSize || reply.compare(0, 2, query, 0, 2) != 0) return false;
    if (!(static_cast<uint8_t>(reply[2]) & 0x80)) return false;
    if (Get16(reply, 4) < 1) return false;
    const size_t end = kHeaderSize + encodedName.size() + 4;
    if (reply.size() < end) return false;
    // The question is echoed as sent (no compression can point before it), so the bytes compare directly:
    // the name in any letter case, type and class exactly.
    const size_t nameEnd = kHeaderSize + encodedName.size();
    // Lowering the length bytes along with the letters does no harm: a label length is at most 63
    // and 'A' is 65. For "a.b" the encoded name takes 5 bytes, so the name spans 12 to 16, type
    // and class 17 to 20, and a reply needs at least 21 bytes.
    return LowerAscii(reply.substr(kHeaderSize, encodedName.size())) ==
               LowerAscii(query.substr(kHeaderSize, encodedName.size())) &&
           reply.compare(nameEnd, 4, query, nameEnd, 4) == 0;
}

// A port of 0 means the caller chose none. The services entry holds its port in network byte
// order, hence the ntohs.
int DnsPort(int port, bool useTcp) {
    if (port != 0) return port;
    // "domain" is the service's name in the services file; without an entry, the well-known port.
    servent entry{};
    servent* found = nullptr;
    char buf[1024];
    if (getservbyname_r("domain", useTcp ? "tcp" : "udp", &entry, buf, sizeof buf, &found) == 0 && found)
        return ntohs(static_cast<uint16_t>(found->s_port));
    return 53;
}

// Clamped at 0 because poll takes a negative time-out as "wait for ever". With 0 it still checks
// once, so data that has already arrived is found even when the time is up.
int MsLeft(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits until fd has the events or the deadline passed: 1 ready, 0 time-out, -1 error (errno).
int WaitUntil(int fd, short events, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int r = poll(&p, 1, MsLeft(deadline));
        // A signal restarts the wait with the time left worked out afresh, so interruptions cannot
        // stretch the deadline.
        if (r < 0 && errno == EINTR) continue;
        return r > 0 ? 1 : r;
    }
}

// Owns the descriptor, so each return path of DnsQuery closes it. Copying is forbidden because a
// second owner would close the same number again, by then perhaps another file's.
class FdCloser {
public:
    explicit FdCloser(int fd) : fd_(fd) {}
    ~FdCloser() { close(fd_); }
    FdCloser(const FdCloser&) = delete;
    FdCloser& operator=(const FdCloser&) = delete;

private:
    int fd_;
};

// Returns 0 or an errno value. The socket stays non-blocking afterwards, and SendAll relies on
// that: a full send buffer then shows as EAGAIN and the wait stays within the deadline.
int ConnectWithin(int fd, const sockaddr_in& sa, std::chrono::steady_clock::time_point deadline) {
    const int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0) return 0;
    if (errno != EINPROGRESS) return errno;
    const int r = WaitUntil(fd, POLLOUT, deadline);
    if (r == 0) return ETIMEDOUT;
    if (r < 0) return errno;
    int err = 0;
    socklen_t len = sizeof err;
    // Writable only means that the attempt has ended, not that it succeeded. SO_ERROR holds the
    // outcome, for example ECONNREFUSED, or 0 once connected.
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return errno;
    return err;
}

bool SendAll(int fd, const std::string& data, std::chrono::steady_clock::time_point deadline) {
    size_t sent = 0;
    while (sent < data.size()) {
        // A stream send may take only part of the data, so the loop goes on from the count
        // accepted. MSG_NOSIGNAL turns a connection closed by the peer into an EPIPE error, where
        // the default SIGPIPE would end the program.
        const ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && (errno == EINTR)) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (WaitUntil(fd, POLLOUT, deadline) <= 0) {
                if (errno == 0) errno = ETIMEDOUT;
                return false;
            }
            continue;
        }
        return false;
    }
    return true;
}

// The UDP exchange on a connected socket; datagrams that do not answer the query are dropped.
int UdpExchange(int fd, const std::string& query, const std::string& encodedName,
                std::chrono::steady_clock::time_point deadline, std::string& answer, std::string& errorText) {
    // A datagram is sent whole or not at all, so a single send is enough and any other count is a
    // failure.
    if (send(fd, query.data(), query.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(query.size())) {
        errorText = SocketErrorText(errno);
        return kSockSendFailed;
    }
    std::string buf(kDnsAnswerSize, '\0');
    for (;;) {
        const int w = WaitUntil(fd, POLLIN, deadline);
        if (w == 0) break;
        if (w < 0) {
            errorText = SocketErrorText(errno);
            return kSockReadFailed;
        }
        // MSG_DONTWAIT is needed because poll can report a datagram that the kernel then drops for
        // a bad checksum; a blocking recv would wait past the deadline. The EAGAIN it gives
        // instead goes back to the wait.
        const ssize_t n = recv(fd, buf.data(), buf.size(), MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            if (errno == ETIMEDOUT) break;
            errorText = SocketErrorText(errno);
            return kSockReadFailed;
        }
        const std::string reply(buf.data(), static_cast<size_t>(n));
        // A late reply to an earlier query, or one with another ID, does not end the exchange: the
        // wait goes on under the same deadline.
        if (!AnswersQuery(reply, query, encodedName)) continue;
        answer = reply;
        errorText.clear();
        return static_cast<int>(answer.size());
    }
    errorText = "Timeout";
    return kSockTimeout;
}

// Reads exactly want bytes (or fewer at the end of the stream) before the deadline: the count read, -1 on a
// receive error (errno), -2 when the time ran out.
ssize_t ReadFull(int fd, char* to, size_t want, std::chrono::steady_clock::time_point deadline) {
    size_t got = 0;
    while (got < want) {
        const int w = WaitUntil(fd, POLLIN, deadline);
        if (w == 0) return -2;
        if (w < 0) return -1;
        const ssize_t n = recv(fd, to + got, want - got, MSG_DONTWAIT);
        // The peer closed the stream. The short count tells the caller, who must compare it with
        // the number of bytes asked for.
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            return -1;
        }
        got += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

// The TCP exchange: the query and the answer each preceded by their length (RFC 1035, 4.2.2). The answer is
// read until the length is met (at most the answer buffer) however the server splits it.
int TcpExchange(int fd, const sockaddr_in& sa, const std::string& query, const std::string& encodedName,
                std::chrono::steady_clock::time_point deadline, std::string& answer, std::string& errorText) {
    if (const int err = ConnectWithin(fd, sa, deadline)) {
        if (err == ETIMEDOUT) {
            errorText = "Timeout";
            return kSockTimeout;
        }
        errorText = SocketErrorText(err);
        return kSockSendFailed;
    }
    std::string message;
    // The length always fits in 16 bits: a query is at most 12 + 255 + 4 = 271 bytes. The 21-byte
    // query for "a.b" gets the prefix 0x00 0x15.
    Put16(message, static_cast<uint16_t>(query.size()));
    message += query;
    if (!SendAll(fd, message, deadline)) {
        errorText = SocketErrorText(errno);
        return kSockSendFailed;
    }
    char prefix[2];
    ssize_t n = ReadFull(fd, prefix, 2, deadline);
    std::string buf;
    if (n == 2) {
        const size_t length =
            static_cast<size_t>((static_cast<uint8_t>(prefix[0]) << 8) | static_cast<uint8_t>(prefix[1]));
        // The prefix is the server's claim, so it is capped at the answer buffer; bytes past the
        // cap stay unread and go when the socket closes. A claimed length of 0 gives an empty
        // buffer, which AnswersQuery then refuses as too short.
        buf.assign(std::min(length, kDnsAnswerSize), '\0');
        n = ReadFull(fd, buf.data(), buf.size(), deadline);
        if (n >= 0 && static_cast<size_t>(n) < buf.size()) {
            errorText = "Connection closed before the whole answer";
            return kSockReadFailed;
        }
    } else if (n >= 0) {
        // Here the stream ended within the prefix. No byte at all is reported with the time-out
        // code, a single byte as a failed read. Negative results of either ReadFull fall through
        // to the checks below.
        errorText = n == 0 ? "Connection closed without an answer" : "Connection closed before the whole answer";
        return n == 0 ? kSockTimeout : kSockReadFailed;
    }
    if (n == -2) {
        errorText = "Timeout";
        return kSockTimeout;
    }
    if (n < 0) {
        errorText = SocketErrorText(errno);
        return kSockReadFailed;
    }
    // Unlike the UDP exchange, a mismatch ends the attempt, since the connection was opened for
    // this one query and no other answer is awaited on it.
    if (!AnswersQuery(buf, query, encodedName)) {
        errorText = "The answer does not match the query";
        return kSockReadFailed;
    }
    answer = buf;
    errorText.clear();
    return static_cast<int>(answer.size());
}

// One resource record, with its data kept as an offset into the whole answer and not as a copy:
// names inside the data may be compressed by pointers to elsewhere in the message. DnsParseAnswer
// checks that rdata + rdlength stays within the answer before storing it.
struct Record {
    std::string owner;
    int type;
    size_t rdata;
    size_t rdlength;
};

// A name inside a record's data: it must start and (up to a pointer) end inside that data.
std::string RdataName(std::string_view answer, const Record& r, size_t offset) {
    size_t used = 0;
    if (offset >= r.rdlength) Malformed();
    std::string name = DecodeDnsName(answer, r.rdata + offset, used);
    // Only the bytes the name takes up here count, so a pointer must itself fit in the data while
    // its target may be anywhere in the answer.
    if (offset + used > r.rdlength) Malformed();
    return name;
}

// The character-string at offset of the record's data; offset moves past it.
std::string RdataString(std::string_view answer, const Record& r, size_t& offset) {
    if (offset >= r.rdlength) Malformed();
    const size_t len = static_cast<uint8_t>(answer[r.rdata + offset]);
    // One length byte comes before the text. With rdlength 6 and a first byte of 5 the string just
    // fits; a first byte of 6 would run past the record.
    if (offset + 1 + len > r.rdlength) Malformed();
    std::string text(answer.substr(r.rdata + offset + 1, len));
    offset += 1 + len;
    return text;
}

// Appends one line for most types and two for HINFO and MINFO. Each multi-part record is decoded
// in full before its first line is added, except MINFO, whose second name is decoded after the
// first was appended.
void RenderRecord(std::string_view answer, const Record& r, std::vector<std::string>& lines) {
    switch (r.type) {
        case 1: {
            if (r.rdlength != 4) Malformed();
            // Read as unsigned bytes, otherwise an octet such as 200 could print as a negative
            // number.
            const auto* b = reinterpret_cast<const uint8_t*>(answer.data() + r.rdata);
            lines.push_back(std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." +
                            std::to_string(b[3]));
            break;
        }
        case 2: case 3: case 4: case 5: case 7: case 8: case 9: case 12:
            lines.push_back(RdataName(answer, r, 0));
            break;
        case 13: {
            size_t offset = 0;
            const std::string cpu = RdataString(answer, r, offset);
            const std::string os = RdataString(answer, r, offset);
            lines.push_back("CPU: " + cpu);
            lines.push_back("OS: " + os);
            break;
        }
        // Two names lie back to back. The first is decoded directly because its used count gives
        // the offset of the second; if it fills the record there is no second name, and the answer
        // is malformed.
        case 14: {
            size_t used = 0;
            if (r.rdlength == 0) Malformed();
            const std::string first = DecodeDnsName(answer, r.rdata, used);
            if (used >= r.rdlength) Malformed();
            lines.push_back(first);
            lines.push_back(RdataName(answer, r, used));
            break;
        }
        case 15:
            // Two bytes of preference, which are not rendered, and at least one byte of name.
            if (r.rdlength < 3) Malformed();
            lines.push_back(RdataName(answer, r, 2));
            break;
        case 16: {
            size_t offset = 0;
            lines.push_back(RdataString(answer, r, offset));
            break;
        }
        default:
            throw EDnsError("Type " + DnsTypeName(r.type) + " not implemented yet.");
    }
}

}  // namespace

std::string DnsTypeName(int type) {
    // Types past the table are given as their number: 17 gives "17".
    if (type >= 0 && type <= 16) return kTypeNames[type];
    return std::to_string(type);
}

// Turns "a.bc" or "a.bc." into 1 'a' 2 'b' 'c' 0. Both "" and "." give the single zero byte of the
// root, while "a..b" and "a.." throw for an empty label.
std::string EncodeDnsName(const std::string& name) {
    std::string text = name;
    if (!text.empty() && text.back() == '.') text.pop_back();
    std::string out;
    if (!text.empty()) {
        size_t start = 0;
        for (;;) {
            const size_t dot = text.find('.', start);
            const size_t len = (dot == std::string::npos ? text.size() : dot) - start;
            if (len == 0) throw EDnsError("Invalid host name: empty label in \"" + name + "\"");
            // Six bits hold a label's length; the top two bits of that byte mark a compression
            // pointer, so 64 could not be told from something else.
            if (len > 63) throw EDnsError("Invalid host name: label longer than 63 characters in \"" + name + "\"");
            out.push_back(static_cast<char>(len));
            out.append(text, start, len);
            if (dot == std::string::npos) break;
            start = dot + 1;
        }
    }
    out.push_back('\0');
    if (out.size() > kMaxNameBytes) throw EDnsError("Invalid host name: longer than 255 characters");
    return out;
}

// Labels are joined with dots and the root gives an empty string. The used count covers only the
// bytes at position, up to the final zero or through the first pointer, because that is where the
// caller's next field starts: "www" followed by a pointer uses 1 + 3 + 2 = 6 bytes however long
// the full name is.
std::string DecodeDnsName(std::string_view answer, size_t position, size_t& used) {
    std::string name;
    size_t pos = position;
    size_t wire = 0;  // bytes of the name as it would be sent uncompressed
    int jumps = 0;
    bool jumped = false;
    used = 0;
    for (;;) {
        if (pos >= answer.size()) Malformed();
        const uint8_t len = static_cast<uint8_t>(answer[pos]);
        if (len == 0) {
            if (!jumped) used = pos + 1 - position;
            break;
        }
        if ((len & 0xC0) == 0xC0) {
            if (pos + 1 >= answer.size() || ++jumps > kMaxPointers) Malformed();
            if (!jumped) used = pos + 2 - position;
            jumped = true;
            // The low 14 bits are an offset from the start of the message: 0xC0 0x0C points to 12,
            // the first question's name. This is why the whole answer must be passed in, not a
            // slice of it.
            pos = static_cast<size_t>(((len & 0x3F) << 8) | static_cast<uint8_t>(answer[pos + 1]));
            continue;
        }
        if (len & 0xC0) Malformed();  // the reserved label types
        if (pos + 1 + len > answer.size()) Malformed();
        wire += 1 + len;
        // The extra 1 is the final zero byte. Counting the expanded labels stops a small answer
        // from unfolding into a huge name through its pointers.
        if (wire + 1 > kMaxNameBytes) Malformed();
        if (!name.empty()) name += '.';
        name.append(answer.substr(pos + 1, len));
        pos += 1 + len;
    }
    return name;
}

int DnsQuery(const std::string& name, const std::string& server, int port, int type, bool useTcp, uint8_t flags,
             int timeoutSec, std::string& answer, std::string& errorText) {
    answer.clear();
    std::string encoded;
    try {
        // The name is checked before any lookup or socket, so a bad one costs no network traffic
        // and comes back as a code, not as an exception.
        encoded = EncodeDnsName(name);
    } catch (const EDnsError& e) {
        errorText = e.what();
        return kSockInitFailed;
    }
    port = DnsPort(port, useTcp);
    uint32_t address = 0;
    if (!ResolveIPv4(server, address)) {
        errorText = "Cannot resolve DNS server name to IP address";
        return kSockResolveFailed;
    }
    const int fd = socket(AF_INET, (useTcp ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        errorText = SocketErrorText(errno);
        return kSockCreateFailed;
    }
    // Must follow the check above, so that it holds only a valid descriptor.
    const FdCloser closer(fd);
    // A time-out of 0 would give up before any server could answer; it is the editor's default instead.
    const int seconds = timeoutSec > 0 ? timeoutSec : kDnsDefaultTimeout;
    // Set after the server's name is resolved, so the time that lookup takes is not part of the
    // time-out.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr.s_addr = address;
    const std::string query = BuildQuery(NewQueryId(), encoded, type, flags);
    // TCP connects inside the exchange because the handshake must share the deadline; connecting a
    // UDP socket merely records the address.
    if (useTcp) return TcpExchange(fd, sa, query, encoded, deadline, answer, errorText);
    // Connected, so the kernel passes on only datagrams from the server's address and port.
    if (connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
        errorText = SocketErrorText(errno);
        return kSockSendFailed;
    }
    return UdpExchange(fd, query, encoded, deadline, answer, errorText);
}

// Returns the number of records rendered, which can be less than the lines added. A message
// without the response bit or without answer records gives 0. Lines appended before an exception
// stay in the vector.
int DnsParseAnswer(std::string_view answer, int type, const std::string& name, std::vector<std::string>& lines) {
    if (answer.size() < kHeaderSize) Malformed();
    if (!(static_cast<uint8_t>(answer[2]) & 0x80)) return 0;
    const size_t qdcount = Get16(answer, 4);
    const size_t ancount = Get16(answer, 6);
    // Authority and additional records are read too, so a matching record there is also rendered.
    // With counts 2, 1 and 1, four records are walked.
    const size_t total = ancount + Get16(answer, 8) + Get16(answer, 10);
    size_t pos = kHeaderSize;
    for (size_t i = 0; i < qdcount; ++i) {
        size_t used = 0;
        DecodeDnsName(answer, pos, used);
        // The 4 bytes after the name are the question's type and class.
        pos += used + 4;
        if (pos > answer.size()) Malformed();
    }
    if (ancount == 0) return 0;

    std::vector<Record> records;
    for (size_t i = 0; i < total; ++i) {
        size_t used = 0;
        Record r;
        r.owner = DecodeDnsName(answer, pos, used);
        pos += used;
        // Ten fixed bytes follow the owner: type, class, time to live and, at offset 8, the data
        // length. With an owner ending at 31, the data starts at 41, and 4 bytes of data put the
        // next record at 45.
        if (pos + 10 > answer.size()) Malformed();
        r.type = Get16(answer, pos);
        r.rdlength = Get16(answer, pos + 8);
        r.rdata = pos + 10;
        if (r.rdata + r.rdlength > answer.size()) Malformed();
        pos = r.rdata + r.rdlength;
        records.push_back(std::move(r));
    }

    // The names the query name stands for: itself and each alias down a CNAME chain, in any record order.
    std::vector<std::string> names{NameKey(name)};
    // Repeats until a pass adds nothing. For name a with the records b→c, a→b, the first pass adds
    // b, the second c, and the third ends the loop. A circle such as a→b, b→a ends as well, since
    // a known alias is not added again.
    for (bool grew = true; grew && !name.empty();) {
        grew = false;
        for (const Record& r : records) {
            if (r.type != 5) continue;
            const std::string owner = NameKey(r.owner);
            bool ownerKnown = false;
            for (const auto& n : names) ownerKnown = ownerKnown || n == owner;
            if (!ownerKnown) continue;
            const std::string alias = NameKey(RdataName(answer, r, 0));
            bool known = false;
            for (const auto& n : names) known = known || n == alias;
            if (!known) {
                names.push_back(alias);
                grew = true;
            }
        }
    }

    int count = 0;
    for (const Record& r : records) {
        if (r.type != type) continue;
        // An empty name turns the owner check off, so each record of the type is rendered whoever
        // owns it.
        if (!name.empty()) {
            const std::string owner = NameKey(r.owner);
            bool match = false;
            for (const auto& n : names) match = match || n == owner;
            if (!match) continue;
        }
        RenderRecord(answer, r, lines);
        ++count;
    }
    return count;
}

}  // namespace nv
