/*
 * Plays the remote agent of the agent protocol: Serve handles each connection, reading one framed
 * packet, opening it with the current password, choosing an answer and sending it encrypted under
 * the request's session key. The behaviour a test has set can replace, cut, delay or split that
 * reply. After the reply to UpgradeCode the same connection goes on with the module's bytes and a
 * second reply. Settings, behaviour and the records of requests, replies and upgrades are shared
 * with the test's thread under mutex_, which is released before anything is sent or received.
 */
#include "tests/support/fake_agent.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <nettle/md5.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "core/base/cipher.h"
#include "engine/agent/agent_protocol.h"
#include "engine/agent/agent_test_requests.h"
#include "engine/net/address_ranges.h"
#include "engine/net/blocking_socket.h"

namespace nvtest {

namespace {

// Counts for each wait in ReadBytes, not for the whole read: a client that sends one byte every
// two seconds is still heard to the end.
constexpr int kReadTimeoutMs = 3000;
// Bounds what a length field can make ReadFramedPacket read. A longer packet stays incomplete, and
// OpenRequest then rejects it because its length does not match.
constexpr std::size_t kMaxRequest = 1 << 20;
constexpr int kHoldLimitMs = 10000;

// Up to n bytes, fewer when the client hangs up or stays silent.
std::string ReadBytes(int fd, std::size_t n) {
    std::string data;
    while (data.size() < n) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, kReadTimeoutMs) <= 0) break;
        char buf[4096];
        // Asking for no more than is missing leaves later bytes in the socket; ReceiveUpgrade
        // relies on this to read the digest right after the module.
        const ssize_t got = recv(fd, buf, std::min(sizeof buf, n - data.size()), 0);
        if (got <= 0) break;
        data.append(buf, static_cast<std::size_t>(got));
    }
    return data;
}

void Sleep(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Waits until the client closes its end (or a limit passes), reading and dropping whatever it sends.
void WaitForHangUp(int fd) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHoldLimitMs);
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        // Short waits let the loop look at its limit again while the client is silent.
        if (poll(&p, 1, 50) <= 0) continue;
        char c;
        if (recv(fd, &c, 1, 0) <= 0) return;
    }
}

// Takes n bytes off the front of rest; false when there are fewer.
bool Take(std::string& rest, std::size_t n, std::string& part) {
    // On failure neither rest nor part changes. Taking 0 bytes succeeds with an empty part, which
    // a request without a digest needs.
    if (rest.size() < n) return false;
    part = rest.substr(0, n);
    rest.erase(0, n);
    return true;
}

bool TakeLength(std::string& rest, int size, std::size_t& value) {
    std::string bytes;
    if (!Take(rest, static_cast<std::size_t>(size), bytes)) return false;
    // The step through 32 bits keeps a field of FF FF FF FF at 4294967295 instead of letting a
    // sign spread into the wider type; Take then refuses it as longer than the rest.
    value = static_cast<std::uint32_t>(nv::ReadLittleEndian(bytes, size));
    return true;
}

std::string Ok(const std::vector<std::string>& lines) { return nv::AgentRequestText("200 Ok", lines, false); }
std::string TestError(const std::string& message, int code) {
    return nv::AgentRequestText("301 Test Error", {message, std::to_string(code)}, false);
}

// A missing parameter reads as empty, so a short request gets an answer instead of an access past
// the end.
std::string Param(const std::vector<std::string>& params, std::size_t i) {
    return i < params.size() ? params[i] : std::string();
}

// Empty, non-numeric and too large text all give 0, which the callers raise to the least value
// they can use. Text after the digits is ignored: "12x" is 12.
int IntParam(const std::vector<std::string>& params, std::size_t i) {
    try {
        return std::stoi(Param(params, i));
    } catch (const std::exception&) {
        return 0;
    }
}

long long MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

// mode, host, time-out, size, count: every echo answered in 1 ms, unless the name does not resolve.
std::string AnswerPing(const std::vector<std::string>& p) {
    uint32_t addr;
    // Nothing is sent to the host; only the name is resolved. A count of 4 is answered with 4, 4,
    // 0, 0, 1, and a missing count is taken as 1.
    if (!nv::ResolveIPv4(Param(p, 1), addr)) return TestError("Unknown host", nv::kSockResolveFailed);
    const std::string count = std::to_string(std::max(1, IntParam(p, 4)));
    return Ok({count, count, "0", "0", "1"});
}

// host, port, time-out, data (escaped), receive limit: the real request.
std::string AnswerTcp(const std::vector<std::string>& p) {
    const auto start = std::chrono::steady_clock::now();
    const std::string data = nv::AgentUnescapeCrLf(Param(p, 3));
    const int limit = std::max(0, IntParam(p, 4));
    // The request writes straight into this buffer, so it has its full size beforehand and is cut
    // to the received length afterwards.
    std::string reply(static_cast<std::size_t>(limit), '\0');
    std::string error;
    const int r = nv::TcpRequest(Param(p, 0), IntParam(p, 1), IntParam(p, 2), error, limit,
                                 static_cast<int>(data.size()), reply.data(), data.data());
    // The result itself becomes the error code, on the line after the message.
    if (r <= 0) return TestError(error, r);
    // With a limit of 0 no reply was asked for, so a positive result means success but not a
    // number of bytes.
    reply.resize(limit > 0 ? static_cast<std::size_t>(r) : 0);
    return Ok({std::to_string(MsSince(start)), nv::AgentEscapeCrLf(reply)});
}

// server, port, time-out ms, retries, data (escaped), receive limit: the real request, retried on silence.
std::string AnswerUdp(const std::vector<std::string>& p) {
    const auto start = std::chrono::steady_clock::now();
    const std::string data = nv::AgentUnescapeCrLf(Param(p, 4));
    // At least one byte, unlike TCP: here success is a positive number of received bytes.
    const int limit = std::max(1, IntParam(p, 5));
    std::string reply(static_cast<std::size_t>(limit), '\0');
    std::string error;
    int r = 0;
    // Only 0 is tried again; a negative result is an error and ends the loop at once. The time-out
    // goes from milliseconds to whole seconds, at least one: 2500 becomes 2 and 400 becomes 1.
    for (int tries = std::max(1, IntParam(p, 3)); tries > 0; --tries) {
        r = nv::UdpRequest(Param(p, 0), IntParam(p, 1), std::max(1, IntParam(p, 2) / 1000), error, limit,
                           static_cast<int>(data.size()), reply.data(), data.data());
        if (r != 0) break;
    }
    if (r <= 0) return TestError(error, r);
    reply.resize(static_cast<std::size_t>(r));
    return Ok({std::to_string(MsSince(start)), nv::AgentEscapeCrLf(reply)});
}

std::string AnswerInfo() {
    // A value of several lines has its line breaks escaped as %0D%0A, so that it stays one line of
    // the reply. The digits of "Enabled tests" stand in the order of the names.
    return Ok({"AgentName=fake agent", "AgentPlatform=Linux", "AgentVersion=1.0", "AgentDeveloper=Norvane tests",
               "Comment=stand-in for tests", "Available tests=Ping%0D%0ATCP%0D%0AUDP", "Enabled tests=111"});
}

// Gives the 16 raw bytes, not hexadecimal text, because ReceiveUpgrade compares them with the
// decrypted digest.
std::string Md5(const std::string& bytes) {
    md5_ctx ctx;
    md5_init(&ctx);
    md5_update(&ctx, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
    std::string digest(MD5_DIGEST_SIZE, '\0');
    md5_digest(&ctx, MD5_DIGEST_SIZE, reinterpret_cast<uint8_t*>(digest.data()));
    return digest;
}

// The address stays in network byte order; 0 stands for a peer that could not be determined.
uint32_t PeerAddress(int fd) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return 0;
    return sa.sin_addr.s_addr;
}

bool Allowed(bool allow, const std::string& list, uint32_t peer) {
    std::string error;
    // The list is looked at only when the switch is on, and the error text is dropped because only
    // yes or no matters here.
    return allow && nv::IsAddressInList(peer, list, error);
}

// UpgradeCode is not among these: it has its own switch and address list, checked separately in
// Answer.
bool IsManagement(const std::string& command) {
    return command == "GetSettings" || command == "SetSettings" || command == "ReloadCfg" ||
           command == "ReloadApp" || command == "QUIT";
}

std::string Flag(bool on) { return on ? "1" : "0"; }

std::string AnswerGetSettings(const FakeAgentSettings& s) {
    std::string names, enabled;
    const auto& kinds = FakeAgentTestKinds();
    for (size_t i = 0; i < kinds.size(); ++i) {
        names += (i ? "\r\n" : "") + std::string(kinds[i].Item);
        // Each test adds one digit at the position of its name, so two tests with only the first
        // on give "10". Tests beyond the end of s.Enabled take their default.
        enabled += Flag(i < s.Enabled.size() ? s.Enabled[i] : kinds[i].Default);
    }
    // Apart from the two test lists, the keys are those AnswerSetSettings understands, so a client
    // can send changed lines back. There each test is set by its own name instead.
    return Ok({"LogOkConn=" + Flag(s.LogSuccess), "LogBadConn=" + Flag(s.LogFails), "OkLogFile=" + s.OkLogFile,
               "BadLogFile=" + s.BadLogFile, "IPFiltering=" + Flag(s.FilterActive),
               "IPFilterAddr=" + nv::AgentEscapeCrLf(s.FilterList), "IPFilterMarks=" + s.FilterMarks,
               "AllowUpdates=" + Flag(s.AllowUpdates), "AllowRManage=" + Flag(s.AllowManage),
               "UpdateAddr=" + s.UpdateAddr, "ManageAddr=" + s.ManageAddr,
               "Available tests=" + nv::AgentEscapeCrLf(names), "Enabled tests=" + enabled,
               "Port=" + std::to_string(s.Port), "Timeout=" + std::to_string(s.Timeout), "Password=" + s.Password,
               "Comment=" + s.Comment});
}

}  // namespace

FakeAgent::FakeAgent(std::string password) {
    char folder[] = "/tmp/nv_fake_agent_XXXXXX";
    if (!mkdtemp(folder)) throw std::runtime_error("mkdtemp failed");
    folder_ = folder;
    // The settings are filled before the server starts, since Serve needs the password as soon as
    // a client connects. The port is known only once the server listens, so the file is written
    // last.
    settings_.Password = std::move(password);
    settings_.AllowManage = settings_.AllowUpdates = true;
    server_.emplace([this](int fd) { Serve(fd); });
    settings_.Port = server_->Port();
    SaveFakeAgentSettings(IniPath(), settings_);
}

FakeAgent::~FakeAgent() {
    // The server goes first because its handler uses this object and its files. The clean-up
    // reports failure through ec, so it does not throw out of the destructor.
    server_.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

FakeAgentSettings FakeAgent::Settings() {
    std::lock_guard<std::mutex> lock(mutex_);
    return settings_;
}

void FakeAgent::ChangeSettings(const FakeAgentSettings& settings) {
    std::lock_guard<std::mutex> lock(mutex_);
    settings_ = settings;
    // A port in the given settings is ignored: this call does not move the server, so the real
    // port is put back.
    settings_.Port = server_->Port();
    SaveFakeAgentSettings(IniPath(), settings_);
}

std::vector<FakeAgentUpgrade> FakeAgent::Upgrades() {
    std::lock_guard<std::mutex> lock(mutex_);
    return upgrades_;
}

std::string FakeAgent::AnswerSetSettings(const FakeAgentRequest& request) {
    // The lines are applied to a copy, so a bad number leaves everything as it was: after
    // "Comment=x" and "Port=abc" the answer is 501 and the old comment stays.
    FakeAgentSettings s;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        s = settings_;
    }
    const auto& kinds = FakeAgentTestKinds();
    s.Enabled.resize(kinds.size());
    for (const std::string& line : request.Params) {
        const size_t eq = line.find('=');
        // Lines without '=' are skipped. Only the first '=' separates, so the value of
        // "Password=a=b" is "a=b".
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        const bool on = value == "1";
        try {
            // A key that is none of the fixed names is compared with the test names, and one that
            // matches nothing is ignored without an error.
            if (key == "Port") s.Port = std::stoi(value);
            else if (key == "Timeout") s.Timeout = std::stoi(value);
            else if (key == "Comment") s.Comment = value;
            else if (key == "LogOkConn") s.LogSuccess = on;
            else if (key == "LogBadConn") s.LogFails = on;
            else if (key == "OkLogFile") s.OkLogFile = value;
            else if (key == "BadLogFile") s.BadLogFile = value;
            else if (key == "Password") s.Password = value;
            else if (key == "IPFiltering") s.FilterActive = on;
            else if (key == "IPFilterAddr") s.FilterList = nv::AgentUnescapeCrLf(value);
            else if (key == "IPFilterMarks") s.FilterMarks = value;
            else if (key == "AllowUpdates") s.AllowUpdates = on;
            else if (key == "AllowRManage") s.AllowManage = on;
            else if (key == "UpdateAddr") s.UpdateAddr = value;
            else if (key == "ManageAddr") s.ManageAddr = value;
            else
                for (size_t i = 0; i < kinds.size(); ++i)
                    if (key == kinds[i].Item) s.Enabled[i] = on;
        } catch (const std::exception&) {
            return "501 Wrong Parameter\n";
        }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // The new port is only noted here; Serve moves the server once the answer is ready.
    if (s.Port != settings_.Port) newPort_ = s.Port;
    settings_ = s;
    SaveFakeAgentSettings(IniPath(), settings_);
    return "200 Ok\n";
}

std::string FakeAgent::ReceiveUpgrade(int fd, const FakeAgentRequest& request) {
    FakeAgentUpgrade upgrade;
    upgrade.Stamp = request.Params.size() > 1 ? request.Params[1] : std::string();
    try {
        upgrade.Announced = std::stoll(request.Params.at(0));
    } catch (const std::exception&) {
        return "501 Wrong Parameter\n";
    }
    // A negative announcement reads no module bytes and then fails the size comparison below, as 0
    // bytes are not -5.
    upgrade.Bytes = ReadBytes(fd, static_cast<std::size_t>(std::max(0LL, upgrade.Announced)));
    const std::string digest = ReadBytes(fd, MD5_DIGEST_SIZE);
    upgrade.Digest = nv::AgentDecrypt(digest, request.SessionKey);
    // The upgrade counts only if length, digest size and digest all agree. A failed transfer is
    // recorded too, so a test can look at what arrived; only an unreadable length is not.
    upgrade.Ok = static_cast<long long>(upgrade.Bytes.size()) == upgrade.Announced &&
                 digest.size() == MD5_DIGEST_SIZE && upgrade.Digest == Md5(upgrade.Bytes);
    // Kept apart because upgrade is moved into the list before the reply is chosen.
    const bool ok = upgrade.Ok;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        upgrades_.push_back(std::move(upgrade));
    }
    return ok ? "200 Ok\nModule replaced\n" : "301 Test Error\nTransfer incomplete or damaged\n";
}

void FakeAgent::SetBehaviour(const FakeAgentBehaviour& behaviour) {
    std::lock_guard<std::mutex> lock(mutex_);
    behaviour_ = behaviour;
}

void FakeAgent::SetReply(const std::string& command, const std::string& replyText) {
    std::lock_guard<std::mutex> lock(mutex_);
    replies_[command] = replyText;
}

std::vector<FakeAgentRequest> FakeAgent::Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

std::vector<std::string> FakeAgent::ReplyPackets() {
    std::lock_guard<std::mutex> lock(mutex_);
    return replyPackets_;
}

FakeAgentRequest FakeAgent::OpenRequest(const std::string& packet, const std::string& password) {
    FakeAgentRequest request;
    request.Packet = packet;
    std::string rest = packet, kind, encryptedKey, encryptedText;
    std::size_t outer = 0, digestLength = 0, keyLength = 0, textLength = 0;
    // The fields must come in this order, since each length is needed to take the next part, and
    // nothing may be left over. The outer length does not count its own 4 bytes: with a digest of
    // 16, a key of 8 and a text of 20 bytes it is 2+2+16+2+8+4+20 = 54, in a packet of 58.
    if (!TakeLength(rest, 4, outer) || outer != rest.size() || !Take(rest, 2, kind) ||
        kind != std::string(nv::kAgentPacketKind, 2) || !TakeLength(rest, 2, digestLength) ||
        !Take(rest, digestLength, request.Digest) || !TakeLength(rest, 2, keyLength) ||
        !Take(rest, keyLength, encryptedKey) || !TakeLength(rest, 4, textLength) ||
        !Take(rest, textLength, encryptedText) || !rest.empty())
        return request;
    request.WellFormed = true;
    request.PasswordAccepted = request.Digest == nv::AgentMd5(password);
    // Without a digest the client used no password, so its key is under the empty text.
    request.SessionKey = nv::AgentDecrypt(encryptedKey, request.Digest.empty() ? std::string() : password);
    request.Text = nv::AgentDecrypt(encryptedText, request.SessionKey);
    request.Command = nv::AgentReplyLine(request.Text, 1, false);
    for (int i = 2; i <= nv::AgentLineCount(request.Text); ++i)
        request.Params.push_back(nv::AgentReplyLine(request.Text, i, false));
    return request;
}

std::string FakeAgent::Answer(const FakeAgentRequest& request, uint32_t peer) {
    // The order decides: a wrong password beats even a reply set by the test, while a set reply
    // beats the checks of rights and addresses.
    if (!request.PasswordAccepted) return "602\n";
    FakeAgentSettings s;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (behaviour_.ReplyText) return *behaviour_.ReplyText;
        if (const auto it = replies_.find(request.Command); it != replies_.end()) return it->second;
        // Working on a copy lets the lock go before the slow network tests, and before
        // AnswerSetSettings, which takes the same non-recursive mutex.
        s = settings_;
    }
    if (IsManagement(request.Command) && !Allowed(s.AllowManage, s.ManageAddr, peer)) return "601\n";
    if (request.Command == "UpgradeCode")
        return Allowed(s.AllowUpdates, s.UpdateAddr, peer) ? "200 Ok\nReady\n" : "601\n";
    if (request.Command == "GetSettings") return AnswerGetSettings(s);
    if (request.Command == "SetSettings") return AnswerSetSettings(request);
    if (request.Command == "ReloadCfg") {
        std::lock_guard<std::mutex> lock(mutex_);
        const int port = settings_.Port;
        settings_ = LoadFakeAgentSettings(IniPath());
        // The server goes on listening where it is, so the port in the file is not taken over.
        settings_.Port = port;
        return "200 Ok\n";
    }
    if (request.Command == "ReloadApp") return "200 Ok\n";
    // Only the answer is given here; Serve sets quit_ when it sees this success.
    if (request.Command == "QUIT") return "200 Ok\n";
    if (request.Command == "GetInfo") return AnswerInfo();
    if (request.Command == nv::kAgentPingCommand) return AnswerPing(request.Params);
    if (request.Command == nv::kAgentTcpCommand) return AnswerTcp(request.Params);
    if (request.Command == nv::kAgentUdpCommand) return AnswerUdp(request.Params);
    return "500 Wrong Command\n";
}

// The length in front counts the bytes after it. A client that sends fewer than 4 bytes gets them
// back as the packet, which OpenRequest then finds malformed.
std::string ReadFramedPacket(int fd) {
    std::string packet = ReadBytes(fd, 4);
    if (packet.size() == 4) {
        const std::size_t length = static_cast<std::uint32_t>(nv::ReadLittleEndian(packet, 4));
        packet += ReadBytes(fd, std::min(length, kMaxRequest));
    }
    return packet;
}

void FakeAgent::Serve(int fd) {
    if (quit_) return;  // an agent that was told to end answers nobody
    const std::string packet = ReadFramedPacket(fd);
    FakeAgentBehaviour behaviour;
    std::string password;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Taken before the request is handled, since SetSettings may change the password while the
        // reply still belongs to the old one.
        password = settings_.Password;
    }
    const FakeAgentRequest request = OpenRequest(packet, password);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Recorded before the check of its form, so a test also sees packets that get no answer.
        requests_.push_back(request);
        behaviour = behaviour_;
    }
    if (!request.WellFormed) return;

    const std::string answer = Answer(request, PeerAddress(fd));
    const int code = nv::AgentReplyCode(answer);
    const bool success = code >= 200 && code <= 299;
    const std::string reply = nv::AgentEncrypt(answer, request.SessionKey, 4);
    // What the reply announces is in force before the client reads it: a test may go on at once.
    if (success && request.Command == "QUIT") quit_ = true;
    int port = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Reading and clearing in one step under the lock lets just one connection act on a noted
        // port.
        std::swap(port, newPort_);
    }
    if (port != 0) {
        try {
            server_->Rebind(port);
        } catch (const std::exception&) {
            // The port is taken: the agent goes on listening where it was.
            std::lock_guard<std::mutex> lock(mutex_);
            settings_.Port = server_->Port();
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // This is the encrypted reply before RawReply, Trailing or a cut changes what is sent.
        replyPackets_.push_back(reply);
    }
    std::string out = (behaviour.RawReply ? *behaviour.RawReply : reply) + behaviour.Trailing;
    // The cut counts the trailing bytes too: a reply of 40 with 5 behind it and a cut after 42
    // sends 42 bytes. A cut at or past the end changes nothing.
    if (behaviour.CutAfter && *behaviour.CutAfter < out.size()) out.resize(*behaviour.CutAfter);

    Sleep(behaviour.DelayMs);
    std::size_t sent = 0;
    // The values are positions in the whole output and must rise; others are skipped. For 10
    // bytes, positions 3, 3, 7 and 12 give pieces of 3, 4 and 3 bytes.
    for (std::size_t end : behaviour.SplitAt) {
        if (end <= sent || end >= out.size()) continue;
        SendAll(fd, out.substr(sent, end - sent));
        sent = end;
        Sleep(behaviour.SegmentPauseMs);
    }
    SendAll(fd, out.substr(sent));
    // With the connection held open the client sees silence instead of an end, so its own time-out
    // is put to the test.
    if (behaviour.CutAfter && behaviour.HoldAfterCut) WaitForHangUp(fd);

    if (success && request.Command == "UpgradeCode")
        SendAll(fd, nv::AgentEncrypt(ReceiveUpgrade(fd, request), request.SessionKey, 4));
}

}  // namespace nvtest
