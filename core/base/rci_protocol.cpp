/*
 * Builds and reads the frames and reply texts of the RCI protocol. A frame is a 4-byte
 * little-endian length followed by that many bytes. Received bytes go into TRciFrameSplitter
 * through Append, and Take is called until it returns false; the size limit is a separate
 * question, FrameOversized, which the caller has to ask. BuildRCILogin writes the login frame in
 * the field order that ParseLoginPacket reads.
 */
#include "core/base/rci_protocol.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

#include "core/base/cipher.h"
#include "core/base/strings.h"

namespace nv {

namespace {

// Inserted text is not searched again. The searched text must not be empty, or the position would
// never advance.
std::string ReplaceEach(const std::string& text, const std::string& find, const std::string& with) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    for (std::size_t hit; (hit = text.find(find, pos)) != std::string::npos; pos = hit + find.size())
        out.append(text, pos, hit - pos).append(with);
    out.append(text, pos, std::string::npos);
    return out;
}

// The u16 length field at offset of a frame already known to be long enough.
std::size_t U16At(const std::string& frame, std::size_t offset) {
    return static_cast<std::size_t>(ReadLittleEndian(frame.substr(offset, 2), 2));
}

constexpr std::array<std::pair<int, const char*>, 12> kCodeTexts{{
    {301, "Test Error"},
    {302, "Operation already in progress"},
    {303, "Session closed: user inactivity timeout"},
    {400, "Warning"},
    {500, "Wrong Command"},
    {501, "Wrong Parameter"},
    {502, "Wrong Request"},
    {600, "No Rights"},
    {601, "Command is not allowed"},
    {602, "Authorization failed"},
    {700, "Operation initiated by another operator"},
    {701, "Another operator disconnected you"},
}};

}  // namespace

int ReplyCode(const std::string& reply) {
    const std::string head = reply.substr(0, 3);
    int value = 0;
    const auto [end, ec] = std::from_chars(head.data(), head.data() + head.size(), value);
    // The first three characters must be digits throughout: "200\n" gives 200, while "2x0" and an
    // empty reply give 0, which ReplyCodeText turns into "Error".
    if (ec != std::errc() || end != head.data() + head.size()) return 0;
    return value;
}

std::string ReplyCodeText(const std::string& reply) {
    const int code = ReplyCode(reply);
    if (code >= 200 && code <= 299) return "Ok";
    for (const auto& [c, text] : kCodeTexts)
        if (c == code) return text;
    return "Error";
}

int CountLineFeeds(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

std::string ParamLine(const std::string& text, int index) { return Trim(GetField(text, index, '\n')); }

// Only the pair CR LF is coded; a lone CR or LF passes through unchanged.
std::string EncodeCrLf(const std::string& text) { return ReplaceEach(text, "\r\n", "%0D%0A"); }

std::string DecodeCrLf(const std::string& text) { return ReplaceEach(text, "%0D%0A", "\r\n"); }

std::string BoolDigit(bool flag) { return flag ? "1" : "0"; }

std::string PlainFrame(const std::string& payload) { return LengthPrefix(payload, 4) + payload; }

bool ParseLoginPacket(const std::string& frame, std::string& name, std::string& digest, std::string& replyText,
                      std::string& encryptedSessionKey) {
    name.clear();
    digest.clear();
    encryptedSessionKey.clear();
    // Set in advance, so each early return on a bad length already carries this reply.
    replyText = kRciReplyInvalidInitPacket;

    const std::size_t size = frame.size();
    // 13 is the frame with three empty fields: 4 bytes of length, 3 of marker and three 2-byte
    // field lengths. Each check below adds the field just measured, which guarantees that the next
    // length can be read. With n1 = 5 and n2 = 16 the second length is at 14, the third at 32 and
    // the key at 34.
    if (size < 13 || ReadLittleEndian(frame, 4) + 4 != static_cast<std::int64_t>(size)) return false;
    const std::size_t n1 = U16At(frame, 7);
    if (size < 13 + n1) return false;
    const std::size_t n2 = U16At(frame, 9 + n1);
    if (size < 13 + n1 + n2) return false;
    const std::size_t n3 = U16At(frame, 11 + n1 + n2);
    if (size < 13 + n1 + n2 + n3) return false;

    replyText.clear();
    if (frame.compare(4, 3, kRciLoginMarker, 3) != 0) {
        replyText = kRciReplyInvalidAuthMethod;
        return false;
    }
    name = frame.substr(9, n1);
    digest = frame.substr(11 + n1, n2);
    encryptedSessionKey = frame.substr(13 + n1 + n2, n3);
    replyText = "200\n";
    return true;
}

bool PacketComplete(const std::string& buffer) {
    if (buffer.size() <= 3) return false;
    return static_cast<std::int64_t>(buffer.size()) >= 4 + ReadLittleEndian(buffer, 4);
}

bool PacketOversized(const std::string& buffer, std::int64_t limit) {
    // False here means that the length is not known yet, so the question has to be repeated when
    // more bytes arrive. The limit applies to the payload without its 4 length bytes.
    if (buffer.size() < 4) return false;
    const std::int64_t length = ReadLittleEndian(buffer, 4);
    return length < 0 || length > limit;
}

void TRciFrameSplitter::Append(const char* data, std::size_t size) {
    // What was taken is dropped only now and then, so that many small frames cost no copy each.
    if (start_ > 0 && start_ >= bytes_.size() / 2) {
        bytes_.erase(0, start_);
        start_ = 0;
    }
    bytes_.append(data, size);
}

// Needs at least 4 bytes from start_ on; FrameComplete checks that first.
std::int64_t TRciFrameSplitter::NextLength() const { return ReadLittleEndian(bytes_.substr(start_, 4), 4); }

bool TRciFrameSplitter::FrameComplete() const {
    if (HeldSize() < 4) return false;
    const std::int64_t length = NextLength();
    // The test for a negative length also protects Take, which converts the length to an unsigned
    // size.
    return length >= 0 && static_cast<std::int64_t>(HeldSize()) >= 4 + length;
}

bool TRciFrameSplitter::FrameOversized(std::int64_t limit) const {
    // Passes on just the length field, so the buffer is not copied for the check.
    return PacketOversized(bytes_.substr(start_, 4), limit);
}

bool TRciFrameSplitter::Take(std::string& frame) {
    frame.clear();
    if (!FrameComplete()) return false;
    const std::size_t size = 4 + static_cast<std::size_t>(NextLength());
    // The frame keeps its 4 length bytes, which ParseLoginPacket expects. When nothing is left,
    // the buffer is emptied at once and the next Append has nothing to move.
    frame.assign(bytes_, start_, size);
    start_ += size;
    if (start_ == bytes_.size()) Clear();
    return true;
}

void TRciFrameSplitter::Clear() {
    bytes_.clear();
    start_ = 0;
}

void BuildRCILogin(const std::string& name, const std::string& password, std::string& sessionKey,
                   std::string& packet) {
    // Returned to the caller as well, since the packet carries the key only encrypted with the
    // password. The password itself is not a field; its digest is.
    sessionKey = MakeSessionKey();
    const std::string digest = Md5Digest(password);
    std::string body(kRciLoginMarker, sizeof kRciLoginMarker);
    body += LengthPrefix(name, 2) + name;
    body += LengthPrefix(digest, 2) + digest;
    body += EncryptFramed(sessionKey, password, 2);
    packet = LengthPrefix(body, 4) + body;
}

}  // namespace nv
