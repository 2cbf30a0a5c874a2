#pragma once
// How the remote control paces connections that have not logged in, so that neither connections that never
// log in nor a flood of guessed passwords can lock the operators out or swamp the monitor's one loop.
//
// Connections without a login. [RCI] MaxClients counts operators who have logged in; a connection whose
// login message has not come yet has kLoginTimeoutMs to send it, and at most kMaxPendingPerPeer of one
// address and kMaxPending in all wait so. A client program sends its login at once, so a connection has
// kLoginGraceMs to send it: only one older than that, with no login come, gives way to a newcomer, the
// oldest first; at its address's bound one of its address, at the bound in all one of an address holding
// more than its share while there is such an address (young or not, its connections shield no other
// address's), else any. One whose login is on its way (younger than the grace; a segment the kernel
// dropped under a flood comes again a moment later) or has come is never closed for a newcomer: while the
// bound in all is full of those, no connection is accepted until the oldest has had its grace, and
// newcomers wait in the listening socket's queue, where their logins come before they are taken. The
// listening socket hands over its whole queue at once, so a burst can go past the bound in all while it is
// young: as its connections have their grace, as many as bring it back within the bound give way.
//
// Logins. A login frame is small (a marker, the operator's name, a digest and a session key): a frame
// announcing more than kRciMaxLoginSize before the login is refused at its length, so a connection not
// logged in holds a few KB at most. A login that has come is checked in its turn and answered: a correct one
// at once, a refused one kRefusalDelayMs after it was checked, as login programs do, so a guesser waits for
// each answer. A refusal holds one of kMaxRefusedWaiting places for the whole delay, also when its client
// hangs up first (a login not answered at once is a wrong one, so hanging up must not buy a faster guess):
// at most kMaxRefusedWaiting logins are refused in any kRefusalDelayMs, however many connections guess. A
// login is checked only while a place is free; past that it waits unchecked for one, its address's turn coming
// before those of addresses holding more places, then in the order the logins came. A client that has closed
// its sending side may still read its answers, so its login is checked and answered like any other; but the
// logins of clients that still send take their turns first, and at the bound of logins waiting those of
// clients that have closed their side give way unchecked, so a flood of clients that send and go keeps
// nobody waiting. A correct login from such a client opens a session like any other, and the session holds
// its logged-in place only until everything the client sent is answered and the answers are written.
//
// Accepting. While kMaxLoginsWaiting logins wait for a place, or kMaxLoginsWaiting + kMaxPending connections
// are neither logged in, refused nor free to give way, or the bound in all is held by connections that may
// not give way yet, no connection is accepted: newcomers wait in the listening socket's queue, so the
// monitor's descriptors stay bounded. A listener that is closed is never paused nor resumed.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace nv {

class TClientThread;

struct TRciLoginLimits {
    static constexpr int kLoginTimeoutMs = 15000;
    static constexpr int kLoginGraceMs = 500;
    static constexpr int kMaxPendingPerPeer = 4;
    static constexpr int kMaxPending = 32;
    static constexpr int kRefusalDelayMs = 2000;
    static constexpr int kMaxRefusedWaiting = 64;
    static constexpr int kMaxLoginsWaiting = 256;
};

using TRciClock = std::chrono::steady_clock;

// A connection not logged in, neither refused nor waiting for a place, as the newcomer rule sees it.
struct TLoginCandidate {
    std::string Peer;
    TRciClock::time_point ConnectedAt;
    bool LoginCame = false;  // its whole login message has come, read or not: it is checked, never closed
};

// The connections (indexes into pending, which is in the order they came) that give way to a newcomer from
// peer at now: at its address's bound one, and at the bound in all as many as bring the others below it.
std::vector<std::size_t> LoginVictims(const std::vector<TLoginCandidate>& pending, const std::string& peer,
                                      TRciClock::time_point now);

// The connections that give way, once they have had their grace, to bring a burst accepted while it was
// young back within the bound in all.
std::vector<std::size_t> LoginsPastTheBound(const std::vector<TLoginCandidate>& candidates, TRciClock::time_point now);

// While the bound in all is reached: when the next connection without a login has had its grace (a newcomer
// may then be accepted, or a burst be brought back within the bound); nothing otherwise.
std::optional<TRciClock::time_point> NextGraceEnd(const std::vector<TLoginCandidate>& candidates,
                                                  TRciClock::time_point now);

// When the bound in all is full of connections that may not give way yet: the time the oldest of them has
// had its grace (accepting waits until then); nothing when a newcomer may be accepted now.
std::optional<TRciClock::time_point> AcceptWaitsUntil(const std::vector<TLoginCandidate>& pending,
                                                      TRciClock::time_point now);

// The places of refusals waiting for their replies and the logins waiting for a place.
class TRciLoginPlaces {
public:
    // Whether a login may be read now: a place is free and none waits before it.
    bool MayRead() const;
    // A login that has come while no place was free.
    void Wait(TClientThread* session) { waiting_.push_back(session); }
    // A refused login, answered at due.
    void Hold(TClientThread* session, const std::string& peer, TRciClock::time_point due);
    // Takes the refusals due at now, first refused first; those whose connection ended come as nullptr.
    std::vector<TClientThread*> TakeDue(TRciClock::time_point now);
    // The waiting login whose turn it is while a place is free (taken off the queue), or nullptr.
    // peerOf names a session's address; stays(session) tells whether its client still sends (has not closed
    // its side): those take their turns before the logins whose clients have.
    template <typename PeerOf, typename Stays>
    TClientThread* NextWaiting(const PeerOf& peerOf, const Stays& stays) {
        if (!PlaceFree() || waiting_.empty()) return nullptr;
        std::vector<std::size_t> turn;
        for (std::size_t i = 0; i < waiting_.size(); ++i)
            if (stays(waiting_[i])) turn.push_back(i);
        if (turn.empty())
            for (std::size_t i = 0; i < waiting_.size(); ++i) turn.push_back(i);
        std::vector<std::string> peers;
        peers.reserve(turn.size());
        for (const std::size_t i : turn) peers.push_back(peerOf(waiting_[i]));
        const std::size_t i = turn[NextIndex(peers)];
        TClientThread* session = waiting_[i];
        waiting_.erase(waiting_.begin() + static_cast<std::ptrdiff_t>(i));
        return session;
    }
    // Takes the waiting logins for which pred holds off the queue.
    template <typename Pred>
    std::vector<TClientThread*> TakeWaitingIf(const Pred& pred) {
        std::vector<TClientThread*> taken;
        std::erase_if(waiting_, [&](TClientThread* s) {
            if (!pred(s)) return false;
            taken.push_back(s);
            return true;
        });
        return taken;
    }
    // A session that ended: off the queue; a place it held stays until it is due.
    void Forget(TClientThread* session);
    std::optional<TRciClock::time_point> NextDue() const;
    std::size_t WaitingCount() const { return waiting_.size(); }

private:
    struct TPlace {
        TRciClock::time_point Due;
        std::string Peer;
        TClientThread* Session;
    };
    bool PlaceFree() const { return static_cast<int>(places_.size()) < TRciLoginLimits::kMaxRefusedWaiting; }
    // Of the waiting logins (their addresses in queue order), the one whose address holds the fewest
    // places, the first to come among equals.
    std::size_t NextIndex(const std::vector<std::string>& peers) const;

    std::vector<TPlace> places_;            // refused first first
    std::vector<TClientThread*> waiting_;  // in the order their logins came
};

}  // namespace nv
