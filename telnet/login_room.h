#pragma once
// Which connection not yet logged in gives way when a new one comes. Such connections cost a thread and
// a socket each, so they are bounded per peer address, per /24 network and in all; past a bound one of
// them must go, or the newcomer waits for a place.
//
// A person at a telnet client answers each prompt within a second or two; a connection that has not
// answered its prompt within that is overdue (an idle connection, or one that typed a name and stopped),
// and one that has is on time. Only overdue connections give way to a newcomer from a source like their
// own, the one that has waited longest first: it has had its chance, while the newest may be an operator
// who is still typing. When none is overdue the newcomer waits, unaccepted, with the others that wait, and
// is offered a place in turn as places fall due. So a program that renews each closed connection at once
// cannot churn the places as fast as the network carries its renewals, pushing out whoever came before
// it: its renewals queue behind the operator, and every place it holds falls due within a person's
// answer. Connections that have sent their password as well never give way: they log in at once.
//
// Between sources where a connection comes from still counts first. A connection never gives way to a
// newcomer from an address, or a /24 network, that then holds more places than its own: a flood from a few
// networks cannot push out, overdue or not, an operator elsewhere who takes a while to type. An address penalised for
// connections that ran out of login time or gave a wrong password (source_penalties.h) gives way first,
// the most penalised first, on time or not, and so does an address holding more places than the
// newcomer's would; then, among those overdue, the address and the network holding the most. Newcomers
// that wait are offered places from the quietest address first, so a flood from a few addresses cannot keep
// an operator elsewhere waiting behind it, and an address keeps only a few waiting, so that an operator
// sharing a computer's address with a program does not wait behind all of the program's connections.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace nv {

// Connections not logged in at once, from one peer address, from one /24 network and in all.
inline constexpr int kTelnetMaxPendingPerPeer = 4;
inline constexpr int kTelnetMaxPendingPerNetwork = 8;
inline constexpr int kTelnetMaxPending = 32;
// Newcomers waiting for a place at once (a socket each, no thread), from one address and in all; past them
// one is told the server is busy.
inline constexpr int kTelnetMaxNewcomersWaitingPerPeer = 4;
inline constexpr int kTelnetMaxNewcomersWaiting = 256;
// No person answers a prompt sooner: a name that comes sooner after "User name: " was sent by a program,
// which sends its password as soon.
inline constexpr std::chrono::milliseconds kTelnetQuickestTypedName{100};
// A person answers "User name: " within this. It is also the time a place lasts under a flood of idle
// connections: the room turns over at kTelnetMaxPending places in this time, so a flood slower than that
// (20 a second) leaves every newcomer this long to type its name.
inline constexpr std::chrono::milliseconds kTelnetNameAnswer{1600};
// A person who typed a name answers "Password: " within this.
inline constexpr std::chrono::milliseconds kTelnetTypedAnswer{2000};

// A connection not logged in, as the choice sees it.
struct TWaitingConnection {
    uint32_t Address = 0;  // IPv4, host byte order
    uint64_t Order = 0;    // the server's count when it came: lower came earlier
    bool Named = false;    // has given its user name (its line has come)
    std::chrono::milliseconds SinceNamed{0};  // how long ago, when named
    bool LoggingIn = false;  // its password has come too: it logs in at once and never gives way
    std::chrono::milliseconds NameTook{0};  // when named, how long after it was asked for the name
    int Penalty = 0;  // its address's penalty level (TSourcePenalties::Level); 0 for none
    // How long ago "User name: " was sent; negative while it has not been yet (the session is starting).
    std::chrono::milliseconds SinceAsked{-1};
};

// Whether a person could still be answering the connection's prompt.
bool OnTime(const TWaitingConnection& w);

struct TRoomChoice {
    bool Admit = true;  // false: no place can be had now; the newcomer waits for one
    int GiveWay = -1;   // index into the waiting connections of the one to end; -1 for none
};

// What a new connection from address does, given the connections waiting now.
TRoomChoice ChooseLoginRoom(const std::vector<TWaitingConnection>& waiting, uint32_t address);

// The order in which newcomers waiting for a place (their addresses, earliest first) are offered one:
// by the places their address holds and the newcomers of their address that came before them, fewest
// first, then the earliest; so each address is offered places in turn. Only the address counts:
// attackers holding places in the operator's own network must not put the operator last.
// Indexes into newcomers.
std::vector<std::size_t> NewcomerOrder(const std::vector<TWaitingConnection>& waiting,
                                       const std::vector<uint32_t>& newcomers);

// Which newcomer is turned away now that the last of newcomers has come: the earliest of its address when
// more than kTelnetMaxNewcomersWaitingPerPeer of it wait, else, when more than kTelnetMaxNewcomersWaiting
// wait, the earliest of the address holding the most places and newcomers; -1 for none. Index into
// newcomers.
int NewcomerTurnedAway(const std::vector<TWaitingConnection>& waiting, const std::vector<uint32_t>& newcomers);

}  // namespace nv
