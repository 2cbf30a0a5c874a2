#pragma once
// Which connection not yet logged in gives way when a new one comes. Such connections cost a thread and
// a socket each, so they are bounded per peer address, per /24 network and in all; past a bound one of
// them must go. The oldest is not simply the one: a flood of idle connections from many addresses would
// then push out an operator who is still typing. So a connection whose user name a person has just typed
// is protected for a few seconds, its password being on the way. That protection must not become a way
// to hold the places: an address, a network and the server as a whole hold few protected places (the
// earliest named keep them), fewer than their bounds, so a newcomer always finds one that can give way
// and an operator who types name and password at once always gets in. A name that comes sooner after
// its prompt than a person can type one protects nothing: a program that logs in sends its password as
// soon, and one that does not has stalled. Of the rest, a named connection that has stalled gives way
// first, the one silent longest first: it stopped in the middle of its login. Then the newest first, a
// connection named a moment ago before one without a name: the newest came to push others out, while one
// asked earlier, such as an operator typing, is the nearer to its answer. A name a person typed a moment
// ago that found the protected places taken gives way last: a program's name that the computer's load
// delayed may hold its place, and the program's renewed connections must not push the person out. A
// connection whose password has come as well never gives way: it is logging in at once and holds its
// place no longer than its thread takes to read the two lines, while it would otherwise be the newest
// name of all.
//
// A program can be made to type like a person, so between addresses who gives way is chosen first by
// where it comes from. A connection never gives way to a newcomer from an address that then holds more
// places than its own. Of the rest, an address penalised for connections closed before they logged in
// gives way first, the most penalised first (source_penalties.h); then the address holding the most
// places, and past the bound in all the network holding the most; only then the rules above. Within one
// address, as when it is past its own bound, the rules above alone choose.
#include <chrono>
#include <cstdint>
#include <vector>

namespace nv {

// Connections not logged in at once, from one peer address, from one /24 network and in all.
inline constexpr int kTelnetMaxPendingPerPeer = 4;
inline constexpr int kTelnetMaxPendingPerNetwork = 8;
inline constexpr int kTelnetMaxPending = 32;
// Of those, the protected ones: named no longer ago than kTelnetNamedProtection.
inline constexpr int kTelnetMaxProtectedPerPeer = 2;
inline constexpr int kTelnetMaxProtectedPerNetwork = 4;
inline constexpr int kTelnetMaxProtected = 16;
inline constexpr std::chrono::milliseconds kTelnetNamedProtection{5000};
// No person answers a prompt sooner: a name that comes sooner after "User name: " protects nothing, and a
// named connection without protection that has been silent longer has stalled.
inline constexpr std::chrono::milliseconds kTelnetQuickestTypedName{100};
// A person who typed a name answers the password prompt within this; silent longer, the connection has
// stalled, whether or not it holds a protected place.
inline constexpr std::chrono::milliseconds kTelnetTypedAnswer{1000};

// A connection not logged in, as the choice sees it.
struct TWaitingConnection {
    uint32_t Address = 0;  // IPv4, host byte order
    uint64_t Order = 0;    // the server's count when it came: lower came earlier
    bool Named = false;    // has given its user name (its line has come)
    std::chrono::milliseconds SinceNamed{0};  // how long ago, when named
    bool LoggingIn = false;  // its password has come too: it logs in at once and never gives way
    std::chrono::milliseconds NameTook{0};  // when named, how long after it was asked for the name
    int Penalty = 0;  // its address's penalty level (TSourcePenalties::Level); 0 for none
};

struct TRoomChoice {
    bool Admit = true;  // false: nothing can give way, the new connection is turned away
    int GiveWay = -1;   // index into the waiting connections of the one to end; -1 for none
};

// Which of the waiting connections are protected (same order as waiting).
std::vector<bool> ProtectedConnections(const std::vector<TWaitingConnection>& waiting);

// What a new connection from address does, given the connections waiting now.
TRoomChoice ChooseLoginRoom(const std::vector<TWaitingConnection>& waiting, uint32_t address);

}  // namespace nv
