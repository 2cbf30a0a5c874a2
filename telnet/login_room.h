#pragma once
// Which connection not yet logged in gives way when a new one comes. Such connections cost a thread and
// a socket each, so they are bounded per peer address, per /24 network and in all; past a bound one of
// them must go. The oldest is not simply the one: a flood of idle connections from many addresses would
// then push out an operator who is still typing. So a connection that has given its user name never gives
// way, and past the bound in all the network holding the most places gives up one of its own.
#include <cstdint>
#include <vector>

namespace nv {

// Connections not logged in at once, from one peer address, from one /24 network and in all.
inline constexpr int kTelnetMaxPendingPerPeer = 4;
inline constexpr int kTelnetMaxPendingPerNetwork = 8;
inline constexpr int kTelnetMaxPending = 32;

// A connection not logged in, as the choice sees it.
struct TWaitingConnection {
    uint32_t Address = 0;  // IPv4, host byte order
    uint64_t Order = 0;    // the server's count when it came: lower came earlier
    bool Named = false;    // has given its user name
};

struct TRoomChoice {
    bool Admit = true;  // false: nothing can give way, the new connection is turned away
    int GiveWay = -1;   // index into the waiting connections of the one to end; -1 for none
};

// What a new connection from address does, given the connections waiting now.
TRoomChoice ChooseLoginRoom(const std::vector<TWaitingConnection>& waiting, uint32_t address);

}  // namespace nv
