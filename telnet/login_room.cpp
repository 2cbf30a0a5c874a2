#include "telnet/login_room.h"

#include <algorithm>
#include <functional>
#include <map>
#include <numeric>
#include <tuple>

namespace nv {

namespace {

uint32_t NetworkOf(uint32_t address) { return address & 0xFFFFFF00u; }

// Places held, and newcomers waiting, per address and per network.
struct TSourceCounts {
    std::map<uint32_t, int> OfPeer;
    std::map<uint32_t, int> OfNetwork;
    void Add(uint32_t address) {
        ++OfPeer[address];
        ++OfNetwork[NetworkOf(address)];
    }
    int Peer(uint32_t address) const {
        const auto it = OfPeer.find(address);
        return it == OfPeer.end() ? 0 : it->second;
    }
    int Network(uint32_t address) const {
        const auto it = OfNetwork.find(NetworkOf(address));
        return it == OfNetwork.end() ? 0 : it->second;
    }
};

}  // namespace

bool OnTime(const TWaitingConnection& w) {
    if (w.LoggingIn) return true;
    if (!w.Named) return w.SinceAsked < kTelnetNameAnswer;
    // A name sent at once is a program's, whose password follows as soon; a typed one a person's.
    return w.SinceNamed < (w.NameTook >= kTelnetQuickestTypedName ? kTelnetTypedAnswer : kTelnetQuickestTypedName);
}

TRoomChoice ChooseLoginRoom(const std::vector<TWaitingConnection>& waiting, uint32_t address) {
    const uint32_t network = NetworkOf(address);
    // The places each address and each network holds, the newcomer counted with its own.
    TSourceCounts counts;
    counts.Add(address);
    for (const TWaitingConnection& w : waiting) counts.Add(w.Address);
    // Past its own share an address, then a network, makes room out of its own connections only; past
    // the bound in all, any may give way.
    std::function<bool(const TWaitingConnection&)> chosen;
    if (counts.Peer(address) > kTelnetMaxPendingPerPeer)
        chosen = [&](const TWaitingConnection& w) { return w.Address == address; };
    else if (counts.Network(address) > kTelnetMaxPendingPerNetwork)
        chosen = [&](const TWaitingConnection& w) { return NetworkOf(w.Address) == network; };
    else if (static_cast<int>(waiting.size()) >= kTelnetMaxPending)
        chosen = [](const TWaitingConnection&) { return true; };
    else
        return {};

    const int newcomerHolds = counts.Peer(address);
    const int newcomerNetworkHolds = counts.Network(address);
    // Overdue first; then where it comes from: the most penalised address, the address and the network
    // holding the most; then the one that came first.
    auto rank = [&](const TWaitingConnection& w) {
        return std::make_tuple(OnTime(w) ? 1 : 0, -w.Penalty, -counts.Peer(w.Address), -counts.Network(w.Address),
                               w.Order);
    };
    int found = -1;
    for (int i = 0; i < static_cast<int>(waiting.size()); ++i) {
        const TWaitingConnection& w = waiting[static_cast<std::size_t>(i)];
        const int holds = counts.Peer(w.Address);
        if (w.LoggingIn || !chosen(w) || holds < newcomerHolds || counts.Network(w.Address) < newcomerNetworkHolds)
            continue;
        // One a person may still be answering gives way only for where it comes from: its address is
        // penalised, or holds more places than the newcomer's will.
        if (OnTime(w) && w.Penalty == 0 && holds <= newcomerHolds) continue;
        if (found < 0 || rank(w) < rank(waiting[static_cast<std::size_t>(found)])) found = i;
    }
    return found < 0 ? TRoomChoice{false, -1} : TRoomChoice{true, found};
}

std::vector<std::size_t> NewcomerOrder(const std::vector<TWaitingConnection>& waiting,
                                       const std::vector<uint32_t>& newcomers) {
    // Each newcomer ranks by the places its address holds and the newcomers of its address ahead of it, so
    // addresses take places in turn: one more connection from an address than from the others must not
    // put all of that address's newcomers, an operator among them, behind every other address's.
    TSourceCounts counts;
    for (const TWaitingConnection& w : waiting) counts.Add(w.Address);
    std::vector<int> rank(newcomers.size());
    for (std::size_t i = 0; i < newcomers.size(); ++i) {
        rank[i] = counts.Peer(newcomers[i]);
        counts.Add(newcomers[i]);
    }
    std::vector<std::size_t> order(newcomers.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return rank[a] < rank[b]; });
    return order;
}

int NewcomerTurnedAway(const std::vector<TWaitingConnection>& waiting, const std::vector<uint32_t>& newcomers) {
    if (newcomers.empty()) return -1;
    // Past its own share of waiting newcomers an address gives up its earliest: it has waited longest, and
    // the newest may be a person at a computer whose programs opened many connections.
    const uint32_t newest = newcomers.back();
    if (std::count(newcomers.begin(), newcomers.end(), newest) > kTelnetMaxNewcomersWaitingPerPeer)
        return static_cast<int>(std::find(newcomers.begin(), newcomers.end(), newest) - newcomers.begin());
    if (static_cast<int>(newcomers.size()) <= kTelnetMaxNewcomersWaiting) return -1;
    TSourceCounts counts;
    for (const TWaitingConnection& w : waiting) counts.Add(w.Address);
    for (const uint32_t a : newcomers) counts.Add(a);
    std::size_t chosen = 0;
    // Ties go to the earlier: the earliest of the busiest address, as above.
    for (std::size_t i = 1; i < newcomers.size(); ++i)
        if (counts.Peer(newcomers[i]) > counts.Peer(newcomers[chosen])) chosen = i;
    return static_cast<int>(chosen);
}

}  // namespace nv
