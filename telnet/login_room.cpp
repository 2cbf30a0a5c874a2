#include "telnet/login_room.h"

#include <cstddef>
#include <map>

namespace nv {

namespace {

uint32_t NetworkOf(uint32_t address) { return address & 0xFFFFFF00u; }

// The oldest connection that has not given its name among those chosen; -1 when none.
template <typename Chosen>
int OldestUnnamed(const std::vector<TWaitingConnection>& waiting, Chosen chosen) {
    int found = -1;
    for (int i = 0; i < static_cast<int>(waiting.size()); ++i) {
        const TWaitingConnection& w = waiting[static_cast<std::size_t>(i)];
        if (w.Named || !chosen(w)) continue;
        if (found < 0 || w.Order < waiting[static_cast<std::size_t>(found)].Order) found = i;
    }
    return found;
}

TRoomChoice GiveWayOrRefuse(int index) { return index < 0 ? TRoomChoice{false, -1} : TRoomChoice{true, index}; }

}  // namespace

TRoomChoice ChooseLoginRoom(const std::vector<TWaitingConnection>& waiting, uint32_t address) {
    const uint32_t network = NetworkOf(address);
    int ofPeer = 0;
    int ofNetwork = 0;
    for (const TWaitingConnection& w : waiting) {
        ofPeer += w.Address == address;
        ofNetwork += NetworkOf(w.Address) == network;
    }
    // Past its own share an address, then a network, makes room out of its own connections only.
    if (ofPeer >= kTelnetMaxPendingPerPeer)
        return GiveWayOrRefuse(OldestUnnamed(waiting, [&](const auto& w) { return w.Address == address; }));
    if (ofNetwork >= kTelnetMaxPendingPerNetwork)
        return GiveWayOrRefuse(OldestUnnamed(waiting, [&](const auto& w) { return NetworkOf(w.Address) == network; }));
    if (static_cast<int>(waiting.size()) < kTelnetMaxPending) return {};

    // All places taken: the network that holds the most of them (the newcomer counted with its own) gives
    // up its oldest unnamed connection; between networks holding as many, the one whose connection is older.
    std::map<uint32_t, int> held;
    for (const TWaitingConnection& w : waiting) ++held[NetworkOf(w.Address)];
    ++held[network];
    int best = -1;
    int bestHeld = 0;
    for (const auto& [net, count] : held) {
        const int candidate = OldestUnnamed(waiting, [net = net](const auto& w) { return NetworkOf(w.Address) == net; });
        if (candidate < 0) continue;
        if (best < 0 || count > bestHeld ||
            (count == bestHeld && waiting[static_cast<std::size_t>(candidate)].Order < waiting[static_cast<std::size_t>(best)].Order)) {
            best = candidate;
            bestHeld = count;
        }
    }
    return GiveWayOrRefuse(best);
}

}  // namespace nv
