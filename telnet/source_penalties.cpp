/*
 * Keeps for each address the time until which it is penalised, and turns the time left into a
 * level. A close pushes that time forward and a login erases the entry. Each public method holds
 * lock_ throughout, so calls from several threads cannot mix.
 */
#include "telnet/source_penalties.h"

#include <algorithm>
#include <iterator>

namespace nv {

void TSourcePenalties::ClosedBeforeLogin(uint32_t address, Clock::time_point now) {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = table_.find(address);
    if (it == table_.end()) {
        // Comes before the emplace, so the table never grows past its bound; an address already in
        // it needs no room.
        if (table_.size() >= kTelnetMaxPenalisedSources) MakeRoom(now);
        it = table_.emplace(address, TEntry{now, now}).first;
    }
    TEntry& e = it->second;
    // A while that has run out starts again from now, not from when it ran out.
    e.Until = std::min(std::max(e.Until, now) + kTelnetPenaltyStep, now + kTelnetPenaltyLongest);
    e.LastClose = now;
}

void TSourcePenalties::LoggedIn(uint32_t address) {
    std::lock_guard<std::mutex> guard(lock_);
    table_.erase(address);
}

int TSourcePenalties::Level(uint32_t address, Clock::time_point now) const {
    std::lock_guard<std::mutex> guard(lock_);
    const auto it = table_.find(address);
    if (it == table_.end() || it->second.Until <= now) return 0;
    const auto left = it->second.Until - now;
    // Rounds up by adding one tick less than a step before dividing: 10 s left gives 1, 10.5 s
    // gives 2, and the longest while, 600 s, gives 60.
    return static_cast<int>((left + kTelnetPenaltyStep - Clock::duration(1)) / kTelnetPenaltyStep);
}

std::size_t TSourcePenalties::Size() const {
    std::lock_guard<std::mutex> guard(lock_);
    return table_.size();
}

void TSourcePenalties::MakeRoom(Clock::time_point now) {
    for (auto it = table_.begin(); it != table_.end();) it = it->second.Until <= now ? table_.erase(it) : std::next(it);
    if (table_.size() < kTelnetMaxPenalisedSources) return;
    const auto oldest = std::min_element(table_.begin(), table_.end(), [](const auto& a, const auto& b) {
        return a.second.LastClose < b.second.LastClose;
    });
    table_.erase(oldest);
}

}  // namespace nv
