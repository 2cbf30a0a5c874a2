#include "front/rci/rci_login_pacing.h"

#include <algorithm>
#include <unordered_map>

namespace nv {

namespace {

using L = TRciLoginLimits;

bool HadItsGrace(const TLoginCandidate& c, TRciClock::time_point now) {
    return now - c.ConnectedAt >= std::chrono::milliseconds(L::kLoginGraceMs);
}

}  // namespace

// Those that give way: to a newcomer from *peer, or with none (peer null) to bring the others back within
// the bound in all.
std::vector<std::size_t> GiveWay(const std::vector<TLoginCandidate>& candidates, const std::string* peer,
                                 TRciClock::time_point now) {
    // Only connections still without a login count against the bounds and may give way.
    std::unordered_map<std::string, int> held;
    int waiting = 0;
    for (const TLoginCandidate& c : candidates)
        if (!c.LoginCame) {
            ++held[c.Peer];
            ++waiting;
        }
    std::vector<std::size_t> victims;
    const auto first = [&](const auto& eligible) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < candidates.size(); ++i)
            if (!candidates[i].LoginCame && HadItsGrace(candidates[i], now) && eligible(candidates[i]) &&
                std::find(victims.begin(), victims.end(), i) == victims.end())
                return i;
        return std::nullopt;
    };
    const auto take = [&](std::size_t i) {
        victims.push_back(i);
        --held[candidates[i].Peer];
        --waiting;
    };
    if (peer && held[*peer] >= L::kMaxPendingPerPeer)
        if (const auto i = first([&](const TLoginCandidate& c) { return c.Peer == *peer; })) take(*i);
    // A burst accepted while those before it were young may have gone past the bound in all: once they have
    // had their grace, as many give way as bring it back.
    const int room = peer ? 1 : 0;
    // While an address holds more than its share only its connections give way, young or not: another
    // address's connection is never pushed out by a flood that is still within its grace.
    while (waiting + room > L::kMaxPending) {
        const bool overShare =
            std::any_of(held.begin(), held.end(), [](const auto& h) { return h.second > L::kMaxPendingPerPeer; });
        const auto i = overShare ? first([&](const TLoginCandidate& c) { return held[c.Peer] > L::kMaxPendingPerPeer; })
                                 : first([](const TLoginCandidate&) { return true; });
        if (!i) break;
        take(*i);
    }
    return victims;
}

std::vector<std::size_t> LoginVictims(const std::vector<TLoginCandidate>& candidates, const std::string& peer,
                                      TRciClock::time_point now) {
    return GiveWay(candidates, &peer, now);
}

std::vector<std::size_t> LoginsPastTheBound(const std::vector<TLoginCandidate>& candidates, TRciClock::time_point now) {
    return GiveWay(candidates, nullptr, now);
}

std::optional<TRciClock::time_point> NextGraceEnd(const std::vector<TLoginCandidate>& candidates,
                                                  TRciClock::time_point now) {
    const auto waiting = std::count_if(candidates.begin(), candidates.end(), [](const TLoginCandidate& c) { return !c.LoginCame; });
    if (waiting < L::kMaxPending) return std::nullopt;
    std::optional<TRciClock::time_point> next;
    for (const TLoginCandidate& c : candidates)
        if (!c.LoginCame && !HadItsGrace(c, now) && (!next || c.ConnectedAt < *next)) next = c.ConnectedAt;
    if (!next) return std::nullopt;
    return *next + std::chrono::milliseconds(L::kLoginGraceMs);
}

std::optional<TRciClock::time_point> AcceptWaitsUntil(const std::vector<TLoginCandidate>& candidates,
                                                      TRciClock::time_point now) {
    // A newcomer from an address holding none would find nobody to give way.
    const std::string nobody;
    if (!GiveWay(candidates, &nobody, now).empty()) return std::nullopt;
    return NextGraceEnd(candidates, now);
}

bool TRciLoginPlaces::MayRead() const { return PlaceFree() && waiting_.empty(); }

void TRciLoginPlaces::Hold(TClientThread* session, const std::string& peer, TRciClock::time_point due) {
    places_.push_back({due, peer, session});
}

std::vector<TClientThread*> TRciLoginPlaces::TakeDue(TRciClock::time_point now) {
    std::vector<TClientThread*> due;
    while (!places_.empty() && places_.front().Due <= now) {
        due.push_back(places_.front().Session);
        places_.erase(places_.begin());
    }
    return due;
}

std::size_t TRciLoginPlaces::NextIndex(const std::vector<std::string>& peers) const {
    std::unordered_map<std::string, int> held;
    for (const TPlace& place : places_) ++held[place.Peer];
    std::size_t next = 0;
    for (std::size_t i = 1; i < peers.size(); ++i)
        if (held[peers[i]] < held[peers[next]]) next = i;
    return next;
}

void TRciLoginPlaces::Forget(TClientThread* session) {
    for (TPlace& place : places_)
        if (place.Session == session) place.Session = nullptr;
    std::erase(waiting_, session);
}

std::optional<TRciClock::time_point> TRciLoginPlaces::NextDue() const {
    if (places_.empty()) return std::nullopt;
    return places_.front().Due;
}

}  // namespace nv
