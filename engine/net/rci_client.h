#pragma once
// The client side of one remote-control exchange: send a request frame, read one reply frame. The
// telnet relay logs in and relays every command through it.
#include <string>

#include "engine/net/blocking_socket.h"

namespace nv {

// The remote control's refusal of an unknown name, a wrong password or a disabled operator (one reply
// for all three); velmora gives the same when it refuses a login itself.
inline constexpr const char* kRciReplyBadUserOrPassword = "602\nInvalid user name or password";
inline constexpr const char* kRciErrorWrongReplyPacket = "Wrong reply packet received";
inline constexpr const char* kRciErrorRequestTimedOut = "Request timed out";
inline constexpr const char* kRciErrorIncompleteReply = "Not complete reply received";

// Sends data (nothing when it is empty) on the connected socket and reads one reply frame within
// timeoutMs; the frame may arrive in any number of segments, its length field included. reply is the
// frame's payload, decrypted under sessionKey when one is given (the login exchange passes none: its
// reply is plain). error is empty on success; otherwise "Wrong reply packet received" (the connection
// ended, or the time ran out, before the 4 length bytes were whole), "Request timed out" (reply keeps the
// raw bytes), "Not complete reply received" (no CR in the result), or the socket error's message.
// Never raises for a socket failure.
void RCIRequest(TSyncSocket& socket, int timeoutMs, const std::string& data, std::string& reply, std::string& error,
                const std::string& sessionKey);

}  // namespace nv
