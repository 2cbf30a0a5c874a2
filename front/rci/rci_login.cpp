#include "front/rci/rci_login.h"

#include "core/base/cipher.h"
#include "core/base/rci_protocol.h"

namespace nv {

namespace {

// Equal length and bytes, in a time that does not depend on where they differ.
bool SameDigest(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace

bool AcceptsAddress(const TUserRec& user, const std::string& peerAddress) {
    for (size_t i = 0; i < user.AddressMarks.size(); ++i)
        if (user.AddressMarks[i] == '1' && ParamLine(user.Addresses, static_cast<int>(i) + 1) == peerAddress)
            return true;
    return false;
}

bool CheckOperatorLogin(const TUsersList& users, const std::string& peerAddress, const std::string& message,
                        TUserRec& op, std::string& replyText, std::string& sessionKey) {
    sessionKey.clear();
    op = TUserRec();
    std::string name, digest, encryptedKey;
    if (!ParseLoginPacket(message, name, digest, replyText, encryptedKey)) return false;
    const int index = users.IndexOfName(name);
    if (index < 0) {
        replyText = kRciReplyBadUserOrPassword;
        return false;
    }
    op = *users.Item(index);
    if (!AcceptsAddress(op, peerAddress)) {
        replyText = kRciReplyUnacceptableAddress;
        return false;
    }
    // A disabled operator gets the reply of a wrong password, so the reply tells nothing about the
    // account.
    if (!SameDigest(Md5Digest(op.Password), digest) || op.Status == usDisabled) {
        replyText = kRciReplyBadUserOrPassword;
        return false;
    }
    sessionKey = DecryptText(encryptedKey, op.Password);
    replyText = "200\n";
    return true;
}

}  // namespace nv
