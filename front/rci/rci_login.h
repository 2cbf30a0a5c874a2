#pragma once
// The operator check of a remote-control login message: the frame, the operator's name, the address
// the connection comes from, the password digest and the session key.
#include <string>

#include "core/lists/user_list.h"
#include "engine/net/rci_client.h"  // kRciReplyBadUserOrPassword

namespace nv {

inline constexpr const char* kRciReplyUnacceptableAddress = "602\nUnacceptable IP address";

// Whether the operator accepts a login from peerAddress (dotted IPv4 text): some address line whose
// mark is '1' equals it after trimming. An operator without marks accepts no address.
bool AcceptsAddress(const TUserRec& user, const std::string& peerAddress);

// Checks a complete login frame (length prefix included) from peerAddress against users. Success:
// replyText "200\n", op the operator's record, sessionKey the deciphered session key. Failure:
// replyText is the frame's own refusal, "602\nInvalid user name or password" (unknown name, wrong
// password, disabled operator: one reply for all three) or "602\nUnacceptable IP address"; op holds the
// operator's record when the name was found (empty otherwise) and sessionKey is empty.
bool CheckOperatorLogin(const TUsersList& users, const std::string& peerAddress, const std::string& message,
                        TUserRec& op, std::string& replyText, std::string& sessionKey);

}  // namespace nv
