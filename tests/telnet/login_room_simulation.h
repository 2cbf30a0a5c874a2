#pragma once
// The relay's room for connections not logged in, on a simulated clock: the server's rules (login_room.h:
// who gives way, who waits, who is turned away) decide each millisecond, while an operator and attackers
// come and type as the scenario says. What it leaves out: threads, the network, the remote control; a
// closed connection is renewed a millisecond later.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "telnet/login_room.h"
#include "telnet/source_penalties.h"

namespace nvtest {

constexpr uint32_t SimIp(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return a << 24 | b << 16 | c << 8 | d; }

// One /24 after another across 127.0.0.0/8 (the operator's 127.0.0.0/24 left out), a fresh address each time.
class FreshAddresses {
public:
    uint32_t operator()() {
        ++next_;
        if ((next_ & 0xFFFF) == 0) ++next_;  // 127.0.0.x is the operator's network
        return SimIp(127, 0, 0, 2) + (next_ << 8);
    }

private:
    uint32_t next_ = 0;
};

// A fresh address for each renewal, whatever the slot.
inline std::function<uint32_t(int)> FreshForEachRenewal() {
    return [fresh = FreshAddresses()](int) mutable { return fresh(); };
}

// Slot i always from the i-th address of a list.
inline std::function<uint32_t(int)> OneAddressPerSlot(std::vector<uint32_t> list) {
    return [list = std::move(list)](int slot) { return list[static_cast<size_t>(slot) % list.size()]; };
}

// Addresses from a list, in turn.
class AddressesInTurn {
public:
    explicit AddressesInTurn(std::vector<uint32_t> list) : list_(std::move(list)) {}
    uint32_t operator()() { return list_[next_++ % list_.size()]; }

private:
    std::vector<uint32_t> list_;
    size_t next_ = 0;
};

struct SimAttack {
    // Idle connections that never name, perSecond of them (0: none), each from the next address.
    double idlePerSecond = 0;
    std::function<uint32_t()> idleFrom;
    // Connections that type a name typeMin..typeMax ms after their prompt and stop; each one closed is
    // renewed a millisecond later, from typersFrom(its slot).
    int typers = 0;
    std::function<uint32_t(int)> typersFrom;
    int typeMin = 100;
    int typeMax = 300;
};

struct SimOperator {
    uint32_t address = SimIp(127, 0, 0, 1);
    int answerMs = 400;   // after each prompt; 0: name and password at once
    int attempts = 15;
    int startAtMs = 3000;  // the attack has settled
};

struct SimResult {
    int logins = 0;
    int attempts = 0;
    // Of the first attempt: how long its connection waited for a place, and how long it kept the place
    // (to its login, or to giving way); -1 when it never had one.
    long firstWaitMs = -1;
    long firstKeptMs = -1;
    // The longest any attempt's connection waited for its place.
    long longestWaitMs = 0;
};

// Runs the attack and the operator's attempts, one after another; ends after limitMs simulated.
inline SimResult SimulateRoom(const SimAttack& attack, const SimOperator& op, long limitMs = 600000) {
    using std::chrono::milliseconds;
    struct Conn {
        uint32_t address;
        uint64_t order;
        long placedAt;
        long nameAt;      // -1: never
        long passwordAt;  // -1: never
        int typer;        // which typer slot, -1 for none
        bool isOperator;
    };
    struct Newcomer {
        uint32_t address;
        int typer;
        bool isOperator;
        long came;
    };
    const std::chrono::steady_clock::time_point t0{std::chrono::hours(1)};
    nv::TSourcePenalties penalties;
    std::vector<Conn> room;
    std::vector<Newcomer> newcomers;
    std::vector<std::pair<long, int>> renewals;  // when, which typer
    uint64_t order = 1;
    uint32_t draw = 12345;
    auto typing = [&] {
        draw = draw * 1103515245u + 12345u;
        return attack.typeMin + static_cast<int>((draw >> 16) % static_cast<uint32_t>(attack.typeMax - attack.typeMin + 1));
    };
    for (int i = 0; i < attack.typers; ++i) renewals.push_back({0, i});
    SimResult result;
    long operatorAt = op.startAtMs;
    long operatorCame = -1;
    double idleDue = 0;
    bool operatorOut = false;  // an attempt is under way
    auto attemptEnded = [&](long t, bool loggedIn, long placedAt) {
        result.longestWaitMs = std::max(result.longestWaitMs, (placedAt < 0 ? t : placedAt) - operatorCame);
        if (result.attempts == 0) {
            result.firstWaitMs = placedAt < 0 ? -1 : placedAt - operatorCame;
            result.firstKeptMs = placedAt < 0 ? -1 : t - placedAt;
        }
        ++result.attempts;
        result.logins += loggedIn;
        operatorOut = false;
        operatorAt = t + 50;
    };
    auto view = [&](long t) {
        std::vector<nv::TWaitingConnection> w;
        const auto now = t0 + milliseconds(t);
        for (const Conn& c : room) {
            nv::TWaitingConnection v;
            v.Address = c.address;
            v.Order = c.order;
            v.Named = c.nameAt >= 0 && t >= c.nameAt;
            v.SinceNamed = milliseconds(v.Named ? t - c.nameAt : 0);
            v.LoggingIn = c.passwordAt >= 0 && t >= c.passwordAt;
            v.NameTook = milliseconds(v.Named ? c.nameAt - c.placedAt : 0);
            v.Penalty = penalties.Level(c.address, now);
            v.SinceAsked = milliseconds(t - c.placedAt);
            w.push_back(v);
        }
        return w;
    };
    auto closed = [&](long t, bool typerRenews, int typer) {
        if (typer >= 0 && typerRenews) renewals.push_back({t + 1, typer});
    };
    for (long t = 0; t < limitMs && result.attempts < op.attempts; ++t) {
        const auto now = t0 + milliseconds(t);
        // Login time-outs, and the operator's login once its password has come.
        for (size_t i = 0; i < room.size();) {
            Conn& c = room[i];
            if (c.isOperator && c.passwordAt >= 0 && t > c.passwordAt) {
                penalties.LoggedIn(c.address);
                attemptEnded(t, true, c.placedAt);
                room.erase(room.begin() + static_cast<std::ptrdiff_t>(i));
            } else if (t - c.placedAt >= 20000) {
                penalties.ClosedBeforeLogin(c.address, now);
                if (c.isOperator) attemptEnded(t, false, c.placedAt);
                closed(t, true, c.typer);
                room.erase(room.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
        // Arrivals.
        const size_t before = newcomers.size();
        for (auto it = renewals.begin(); it != renewals.end();) {
            if (it->first <= t) {
                newcomers.push_back({attack.typersFrom(it->second), it->second, false, t});
                it = renewals.erase(it);
            } else {
                ++it;
            }
        }
        if (attack.idlePerSecond > 0) {
            idleDue += attack.idlePerSecond / 1000.0;
            while (idleDue >= 1) {
                idleDue -= 1;
                newcomers.push_back({attack.idleFrom(), -1, false, t});
            }
        }
        if (!operatorOut && t >= operatorAt) {
            operatorOut = true;
            operatorCame = t;
            newcomers.push_back({op.address, -1, true, t});
        }
        // Past the newcomers that may wait, the one the rules choose is told the server is busy.
        for (size_t came = before; came < newcomers.size();) {
            std::vector<uint32_t> addresses;
            for (size_t i = 0; i <= came; ++i) addresses.push_back(newcomers[i].address);
            const int turned = nv::NewcomerTurnedAway(view(t), addresses);
            if (turned < 0) {
                ++came;
                continue;
            }
            const size_t away = static_cast<size_t>(turned);
            if (newcomers[away].isOperator) {
                attemptEnded(t, false, -1);
            }
            closed(t, true, newcomers[away].typer);
            newcomers.erase(newcomers.begin() + static_cast<std::ptrdiff_t>(away));
        }
        // Places offered in turn, as the server does on each arrival and every 10 ms.
        if (!newcomers.empty() && (newcomers.size() != before || t % 10 == 0)) {
            std::vector<uint32_t> addresses;
            for (const Newcomer& n : newcomers) addresses.push_back(n.address);
            std::vector<bool> placed(newcomers.size(), false);
            std::vector<nv::TWaitingConnection> current = view(t);
            for (const size_t i : nv::NewcomerOrder(current, addresses)) {
                const Newcomer& n = newcomers[i];
                const nv::TRoomChoice choice = nv::ChooseLoginRoom(current, n.address);
                if (!choice.Admit) continue;
                if (choice.GiveWay >= 0) {
                    const Conn gone = room[static_cast<size_t>(choice.GiveWay)];
                    room.erase(room.begin() + choice.GiveWay);
                    if (gone.isOperator) attemptEnded(t, false, gone.placedAt);
                    closed(t, true, gone.typer);
                }
                Conn c{n.address, order++, t, -1, -1, n.typer, n.isOperator};
                if (n.isOperator) {
                    c.nameAt = t + op.answerMs;
                    c.passwordAt = t + 2 * op.answerMs;
                } else if (n.typer >= 0) {
                    c.nameAt = t + typing();
                }
                room.push_back(c);
                placed[i] = true;
                current = view(t);
            }
            size_t k = 0;
            std::erase_if(newcomers, [&](const Newcomer&) { return placed[k++]; });
        }
    }
    return result;
}

}  // namespace nvtest
