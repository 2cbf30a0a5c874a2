#include "telnet/login_room.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <tuple>

namespace nv {

namespace {

uint32_t NetworkOf(uint32_t address) { return address & 0xFFFFFF00u; }

// Which gives way first (the lowest), of those not protected: a named connection that has stalled, the
// one silent longest first: a name sent at once that no password followed as soon, or a name typed that
// no password followed within a person's answer (a name is all either can have said); then one named at
// once a moment ago, the newest first; then one without a name, the newest first; last a name a person
// typed a moment ago that found the protected places taken, silent longest first. The newest are the ones
// that came to push others out, while one that came earlier, such as an operator typing, is the nearer to
// its next line; and a person answering the prompts stays behind every connection that a program renews,
// however the computer's load makes one of those look slow now and then and take a protected place.
std::tuple<int, int64_t, uint64_t> GiveWayRank(const TWaitingConnection& w) {
    const int64_t silentLongest = -static_cast<int64_t>(w.SinceNamed.count());
    if (!w.Named) return {2, 0, UINT64_MAX - w.Order};
    if (w.NameTook >= kTelnetQuickestTypedName)
        return {w.SinceNamed >= kTelnetTypedAnswer ? 0 : 3, silentLongest, w.Order};
    if (w.SinceNamed >= kTelnetQuickestTypedName) return {0, silentLongest, w.Order};
    return {1, 0, UINT64_MAX - w.Order};
}

TRoomChoice GiveWayOrRefuse(int index) { return index < 0 ? TRoomChoice{false, -1} : TRoomChoice{true, index}; }

}  // namespace

std::vector<bool> ProtectedConnections(const std::vector<TWaitingConnection>& waiting) {
    std::vector<std::size_t> named;
    for (std::size_t i = 0; i < waiting.size(); ++i)
        if (waiting[i].Named && waiting[i].SinceNamed < kTelnetNamedProtection &&
            waiting[i].NameTook >= kTelnetQuickestTypedName)
            named.push_back(i);
    // The earliest named keep the places: a later name does not take one away from an operator typing.
    std::sort(named.begin(), named.end(), [&](std::size_t a, std::size_t b) {
        if (waiting[a].SinceNamed != waiting[b].SinceNamed) return waiting[a].SinceNamed > waiting[b].SinceNamed;
        return waiting[a].Order < waiting[b].Order;
    });
    std::vector<bool> result(waiting.size(), false);
    std::map<uint32_t, int> ofPeer;
    std::map<uint32_t, int> ofNetwork;
    int inAll = 0;
    for (const std::size_t i : named) {
        int& peer = ofPeer[waiting[i].Address];
        int& network = ofNetwork[NetworkOf(waiting[i].Address)];
        if (peer >= kTelnetMaxProtectedPerPeer || network >= kTelnetMaxProtectedPerNetwork || inAll >= kTelnetMaxProtected)
            continue;
        ++peer, ++network, ++inAll;
        result[i] = true;
    }
    return result;
}

TRoomChoice ChooseLoginRoom(const std::vector<TWaitingConnection>& waiting, uint32_t address) {
    const uint32_t network = NetworkOf(address);
    // The places each address and each network holds, the newcomer counted with its own.
    std::map<uint32_t, int> ofPeer{{address, 1}};
    std::map<uint32_t, int> ofNetwork{{network, 1}};
    for (const TWaitingConnection& w : waiting) {
        ++ofPeer[w.Address];
        ++ofNetwork[NetworkOf(w.Address)];
    }
    // Past its own share an address, then a network, makes room out of its own connections only; past
    // the bound in all, any may give way.
    std::function<bool(const TWaitingConnection&)> chosen;
    if (ofPeer[address] > kTelnetMaxPendingPerPeer)
        chosen = [&](const TWaitingConnection& w) { return w.Address == address; };
    else if (ofNetwork[network] > kTelnetMaxPendingPerNetwork)
        chosen = [&](const TWaitingConnection& w) { return NetworkOf(w.Address) == network; };
    else if (static_cast<int>(waiting.size()) >= kTelnetMaxPending)
        chosen = [](const TWaitingConnection&) { return true; };
    else
        return {};

    // Where it comes from first: never one from an address that would hold fewer places than the
    // newcomer's; the most penalised address first, then the address and the network holding the most;
    // then how it has typed. Within one address only the last differs.
    const int newcomerHolds = ofPeer[address];
    auto rank = [&](const TWaitingConnection& w) {
        return std::make_tuple(-w.Penalty, -ofPeer[w.Address], -ofNetwork[NetworkOf(w.Address)], GiveWayRank(w));
    };
    const std::vector<bool> protectedOnes = ProtectedConnections(waiting);
    int found = -1;
    for (int i = 0; i < static_cast<int>(waiting.size()); ++i) {
        const TWaitingConnection& w = waiting[static_cast<std::size_t>(i)];
        if (protectedOnes[static_cast<std::size_t>(i)] || w.LoggingIn || !chosen(w) || ofPeer[w.Address] < newcomerHolds)
            continue;
        if (found < 0 || rank(w) < rank(waiting[static_cast<std::size_t>(found)])) found = i;
    }
    return GiveWayOrRefuse(found);
}

}  // namespace nv
