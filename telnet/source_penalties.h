#pragma once
// Which peer addresses have had connections end without a login through their own doing, and for how
// long that counts against them: a connection whose login time ran out, or that gave a wrong password.
// A program that holds the places of connections not logged in and renews each one can be made to type
// like a person, but not to log in: every connection of its that runs out of time lengthens the while
// its address gives way first, and every wrong password does the same. The while grows with each such
// end, up to a bound, and runs out with time, so an address that stops is forgiven; a login from the
// address clears it, as a person logs in and a program that holds places does not. A connection that
// gave way to others counts nothing against its address: that was the others' doing, and the address
// may be an operator's. A newcomer is never turned away for its address: others at that address may be
// operators.
//
// velmora listens on IPv4 only, so a source is one IPv4 address. The table is bounded: past its size the
// address closed longest ago leaves it.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace nv {

// Each close before a login adds this much to the while its address gives way first...
inline constexpr std::chrono::seconds kTelnetPenaltyStep{10};
// ...which never reaches further ahead than this.
inline constexpr std::chrono::seconds kTelnetPenaltyLongest{600};
// Addresses remembered at once.
inline constexpr std::size_t kTelnetMaxPenalisedSources = 1024;

class TSourcePenalties {
public:
    using Clock = std::chrono::steady_clock;

    // A connection from address (IPv4, host byte order) ended without a login through its own doing: its
    // login time ran out, or it gave a wrong password.
    void ClosedBeforeLogin(uint32_t address, Clock::time_point now);
    // A connection from address has logged in: the address is cleared.
    void LoggedIn(uint32_t address);
    // How much the address is penalised as of now, in steps: 0 for not at all; each step is
    // kTelnetPenaltyStep of the while left, a part of one counted whole. The higher gives way first.
    int Level(uint32_t address, Clock::time_point now) const;
    // Addresses remembered now (those whose while has run out included until they are swept).
    std::size_t Size() const;

private:
    struct TEntry {
        Clock::time_point Until;      // when the while runs out
        Clock::time_point LastClose;  // the latest close before a login
    };
    // Under lock_: drops the addresses whose while has run out, then, when the table is still full, the
    // one closed longest ago.
    void MakeRoom(Clock::time_point now);

    mutable std::mutex lock_;
    std::unordered_map<uint32_t, TEntry> table_;
};

}  // namespace nv
