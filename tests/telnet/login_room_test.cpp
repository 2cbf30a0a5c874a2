// Which connection not logged in gives way to a new one: the bounds per address, per /24 network and in
// all, the few protected places of connections whose name a person has just typed, and the busiest network
// paying for a full server.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "telnet/login_room.h"
#include "telnet/source_penalties.h"

using namespace nv;
using std::chrono::milliseconds;

namespace {

constexpr uint32_t Ip(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return a << 24 | b << 16 | c << 8 | d; }

constexpr milliseconds kUnnamed{-1};
constexpr milliseconds kJustNamed{100};
constexpr milliseconds kStalled = kTelnetNamedProtection;  // named as long ago as protection lasts
constexpr milliseconds kTyped{400};                         // a person's time to type a name
constexpr milliseconds kAtOnce{2};                          // a program's

// count connections from address, orders from first on; sinceNamed kUnnamed for none named; nameTook how
// long the name took after its prompt.
void Add(std::vector<TWaitingConnection>& w, uint32_t address, int count, uint64_t& order,
         milliseconds sinceNamed = kUnnamed, milliseconds nameTook = kTyped) {
    for (int i = 0; i < count; ++i)
        w.push_back({address, order++, sinceNamed >= milliseconds(0), sinceNamed, false, nameTook});
}

TEST(LoginRoom, ChoosesWhoGivesWay) {
    struct Row {
        std::string what;
        std::vector<TWaitingConnection> waiting;
        uint32_t newcomer;
        TRoomChoice expected;
    };
    std::vector<Row> rows;
    uint64_t order = 1;
    {
        Row r{"room left: nobody gives way", {}, Ip(10, 0, 0, 1), {true, -1}};
        Add(r.waiting, Ip(10, 0, 0, 1), 3, order);
        rows.push_back(r);
    }
    {
        Row r{"one address past its share: its own newest", {}, Ip(10, 0, 0, 1), {true, 4}};
        Add(r.waiting, Ip(10, 0, 0, 2), 1, order);
        Add(r.waiting, Ip(10, 0, 0, 1), 4, order);
        rows.push_back(r);
    }
    {
        Row r{"one address past its share, its oldest just named: its newest without a name", {}, Ip(10, 0, 0, 1),
              {true, 4}};
        Add(r.waiting, Ip(10, 0, 0, 1), 1, order, kJustNamed);
        Add(r.waiting, Ip(10, 0, 0, 9), 1, order);
        Add(r.waiting, Ip(10, 0, 0, 1), 3, order);
        rows.push_back(r);
    }
    {
        Row r{"a name given too long ago protects no more, and goes before the unnamed", {}, Ip(10, 0, 0, 1), {true, 2}};
        Add(r.waiting, Ip(10, 0, 0, 1), 2, order);
        Add(r.waiting, Ip(10, 0, 0, 1), 1, order, kStalled);
        Add(r.waiting, Ip(10, 0, 0, 1), 1, order);
        rows.push_back(r);
    }
    {
        // Four on one address whose names were typed and that stopped. The two named first keep
        // their places; of the other two the one silent longer makes room.
        Row r{"one address, all four just named: two are protected", {}, Ip(10, 0, 0, 1), {true, 3}};
        Add(r.waiting, Ip(10, 0, 0, 1), 1, order, milliseconds(3000));
        Add(r.waiting, Ip(10, 0, 0, 1), 1, order, milliseconds(4000));
        Add(r.waiting, Ip(10, 0, 0, 1), 1, order, milliseconds(1000));
        Add(r.waiting, Ip(10, 0, 0, 1), 1, order, milliseconds(1500));
        rows.push_back(r);
    }
    {
        Row r{"one address: an unprotected name goes before an older connection without one", {}, Ip(10, 0, 0, 1),
              {true, 3}};
        Add(r.waiting, Ip(10, 0, 0, 1), 1, order);
        Add(r.waiting, Ip(10, 0, 0, 1), 2, order, milliseconds(2000));
        Add(r.waiting, Ip(10, 0, 0, 1), 1, order, milliseconds(1000));
        rows.push_back(r);
    }
    {
        // An operator ([2]) has sent the name just now, past the two protected places; another name came
        // before it. The one silent longer gives way, not the operator.
        Row r{"one address, two without protection: the one silent longer gives way", {}, Ip(10, 0, 0, 1), {true, 3}};
        Add(r.waiting, Ip(10, 0, 0, 1), 2, order, milliseconds(3000));
        Add(r.waiting, Ip(10, 0, 0, 1), 1, order, milliseconds(0));
        Add(r.waiting, Ip(10, 0, 0, 1), 1, order, milliseconds(200));
        rows.push_back(r);
    }
    {
        // The operator ([2]) has just sent the name; a connection that came after it but named itself
        // earlier holds the second protected place. One whose protection ran out goes first, not the
        // operator, although the operator's connection is newer.
        Row r{"one address: a run-out name before one past the protected places", {}, Ip(10, 0, 0, 1), {true, 0}};
        Add(r.waiting, Ip(10, 0, 0, 1), 1, order, kStalled);
        Add(r.waiting, Ip(10, 0, 0, 1), 1, order, milliseconds(3000));
        Add(r.waiting, Ip(10, 0, 0, 1), 1, order, milliseconds(0));
        Add(r.waiting, Ip(10, 0, 0, 1), 1, order, milliseconds(200));
        rows.push_back(r);
    }
    {
        // The computer's load made two of a program's names look typed: they hold the address's
        // protected places. The operator ([2]) typed its name after them; the program's renewed
        // connection gives way, named or not, while the operator may be typing its password, and the
        // operator only once it has been silent longer than a person takes.
        Row r{"one address, places held by delayed names: the renewed connection, not the operator", {},
              Ip(10, 0, 0, 1), {true, 3}};
        Add(r.waiting, Ip(10, 0, 0, 1), 1, order, milliseconds(3000));
        Add(r.waiting, Ip(10, 0, 0, 1), 1, order, milliseconds(2000));
        Add(r.waiting, Ip(10, 0, 0, 1), 1, order, milliseconds(200));
        Add(r.waiting, Ip(10, 0, 0, 1), 1, order);
        rows.push_back(r);
        Row named = r;
        named.what = "one address, places held by delayed names: the renewed connection named at once";
        named.waiting.back().Named = true;
        named.waiting.back().SinceNamed = milliseconds(1);
        named.waiting.back().NameTook = kAtOnce;
        rows.push_back(named);
        Row stalled = r;
        stalled.what = "one address, places held by delayed names: a typed name silent past a person's answer";
        stalled.waiting[2].SinceNamed = kTelnetTypedAnswer;
        stalled.expected = {true, 2};
        rows.push_back(stalled);
    }
    {
        // A program on one address sends names at once and stops; an operator's name, typed after
        // them, holds a protected place and the program's silent longest makes room.
        Row r{"one address, names sent at once protect nothing", {}, Ip(10, 0, 0, 1), {true, 0}};
        Add(r.waiting, Ip(10, 0, 0, 1), 1, order, milliseconds(3000), kAtOnce);
        Add(r.waiting, Ip(10, 0, 0, 1), 1, order, milliseconds(2000), kAtOnce);
        Add(r.waiting, Ip(10, 0, 0, 1), 1, order, milliseconds(1000), kAtOnce);
        Add(r.waiting, Ip(10, 0, 0, 1), 1, order, milliseconds(200));
        rows.push_back(r);
    }
    {
        // The operator ([1]) is typing its name; the program's connections that came after it have not
        // yet sent theirs, or have and stopped.
        Row r{"one address, an operator typing its name: a name sent at once, then the newest without one", {},
              Ip(10, 0, 0, 1), {true, 3}};
        Add(r.waiting, Ip(10, 0, 0, 1), 1, order, milliseconds(3000));
        Add(r.waiting, Ip(10, 0, 0, 1), 2, order);
        Add(r.waiting, Ip(10, 0, 0, 1), 1, order, milliseconds(1), kAtOnce);
        rows.push_back(r);
        Row unnamed = r;
        unnamed.what = "one address, an operator typing its name: the newest without one";
        unnamed.waiting.back().Named = false;
        rows.push_back(unnamed);
    }
    {
        // A program on one address sends its name at once and its password a moment later; its own
        // renewed connections, named at once after it, give way before it, the newest first.
        Row r{"one address, all named a moment ago: the newest", {}, Ip(10, 0, 0, 1), {true, 3}};
        Add(r.waiting, Ip(10, 0, 0, 1), 1, order, milliseconds(5), kAtOnce);
        Add(r.waiting, Ip(10, 0, 0, 1), 3, order, milliseconds(1), kAtOnce);
        rows.push_back(r);
    }
    {
        Row r{"one network past its share: its newest, not another network's", {}, Ip(10, 0, 0, 5), {true, 8}};
        Add(r.waiting, Ip(10, 0, 1, 1), 1, order);
        for (uint32_t host = 1; host <= 4; ++host) Add(r.waiting, Ip(10, 0, 0, host), 2, order);
        rows.push_back(r);
    }
    {
        // Eight of the newcomer's /24 that typed a name: the network protects four, the first named; of
        // the others the first, all silent as long.
        Row r{"one network, all eight just named: four are protected", {}, Ip(10, 0, 0, 9), {true, 4}};
        for (uint32_t host = 1; host <= 4; ++host) Add(r.waiting, Ip(10, 0, 0, host), 1, order, milliseconds(4000));
        for (uint32_t host = 1; host <= 4; ++host) Add(r.waiting, Ip(10, 0, 0, host), 1, order, kJustNamed);
        rows.push_back(r);
    }
    {
        // 31 connections of 16 networks and one operator's, who came first: a newcomer of a 17th network
        // takes the place of the newest of a network holding two, never the operator's.
        Row r{"full: the busiest network gives way, not the oldest connection", {}, Ip(192, 168, 9, 1), {true, 30}};
        Add(r.waiting, Ip(172, 16, 0, 1), 1, order);
        for (uint32_t net = 1; net <= 16; ++net) Add(r.waiting, Ip(10, 0, net, 1), net == 16 ? 1 : 2, order);
        rows.push_back(r);
    }
    {
        Row r{"full: the newcomer's network counted with it", {}, Ip(10, 0, 1, 2), {true, 1}};
        Add(r.waiting, Ip(10, 0, 2, 1), 1, order);
        Add(r.waiting, Ip(10, 0, 1, 1), 1, order);
        for (uint32_t net = 3; net <= 32; ++net) Add(r.waiting, Ip(10, 0, net, 1), 1, order);
        rows.push_back(r);
    }
    {
        Row r{"full of one connection per network: the newest", {}, Ip(10, 1, 0, 1), {true, 31}};
        for (uint32_t net = 1; net <= 32; ++net) Add(r.waiting, Ip(10, 0, net, 1), 1, order);
        rows.push_back(r);
    }
    {
        // 32 that typed a name, 8 from each of four /24s: each network protects four, and the network
        // holding the most gives up an unprotected one, the first of those silent as long.
        Row r{"full, four networks all just named: a busiest network's unprotected", {}, Ip(10, 1, 0, 1), {true, 4}};
        for (uint32_t net = 1; net <= 4; ++net)
            for (uint32_t host = 1; host <= 8; ++host)
                Add(r.waiting, Ip(10, 0, net, host), 1, order, milliseconds(host <= 4 ? 3000 : 1000));
        rows.push_back(r);
    }
    {
        // 32 that typed a name from 32 networks: the server as a whole protects 16, the first named.
        Row r{"full, 32 networks all just named: the first unprotected", {}, Ip(10, 1, 0, 1), {true, 16}};
        for (uint32_t net = 1; net <= 32; ++net)
            Add(r.waiting, Ip(10, 0, net, 1), 1, order, milliseconds(net <= 16 ? 3000 : 1000));
        rows.push_back(r);
    }
    {
        Row r{"full, the busiest network's all protected: the next busiest", {}, Ip(10, 1, 0, 1), {true, 31}};
        for (uint32_t host = 1; host <= 4; ++host) Add(r.waiting, Ip(10, 0, 0, host), 1, order, kJustNamed);
        for (uint32_t net = 1; net <= 14; ++net) Add(r.waiting, Ip(10, 0, net, 1), 2, order);
        rows.push_back(r);
    }
    // Where a connection comes from ranks first, between addresses.
    {
        // The newcomer's address will hold four; the stalled name from an address holding one, which the
        // rules of typing alone would pick, stays, and the newest of an address holding four goes.
        Row r{"never one from an address that would hold fewer places than the newcomer's", {}, Ip(10, 0, 0, 2),
              {true, 7}};
        Add(r.waiting, Ip(10, 0, 0, 1), 1, order, milliseconds(2000), kAtOnce);
        Add(r.waiting, Ip(10, 0, 0, 2), 3, order);
        Add(r.waiting, Ip(10, 0, 0, 3), 4, order);
        rows.push_back(r);
    }
    {
        // The newcomer's address will hold three: a penalised address holding one does not give way to it.
        Row r{"never one from an address that would hold fewer, however penalised", {}, Ip(10, 0, 0, 1), {true, 5}};
        Add(r.waiting, Ip(10, 0, 0, 1), 2, order);
        Add(r.waiting, Ip(10, 0, 0, 2), 1, order);
        Add(r.waiting, Ip(10, 0, 0, 3), 3, order);
        Add(r.waiting, Ip(10, 0, 0, 4), 2, order, milliseconds(3000));
        r.waiting[2].Penalty = kTelnetPenaltyLongest / kTelnetPenaltyStep;
        rows.push_back(r);
    }
    {
        // The oldest connection ([0]) comes from an address penalised for its connections closed before
        // they logged in.
        Row r{"one network past its share, nobody penalised: the address holding the most", {}, Ip(10, 0, 0, 7),
              {true, 4}};
        Add(r.waiting, Ip(10, 0, 0, 3), 1, order);
        Add(r.waiting, Ip(10, 0, 0, 1), 1, order);
        Add(r.waiting, Ip(10, 0, 0, 2), 3, order);
        for (uint32_t host = 4; host <= 6; ++host) Add(r.waiting, Ip(10, 0, 0, host), 1, order);
        rows.push_back(r);
        Row penalised = r;
        penalised.what = "one network past its share: a penalised address first, though it came first";
        penalised.waiting[0].Penalty = 1;
        penalised.expected = {true, 0};
        rows.push_back(penalised);
    }
    {
        // 32 from 32 networks that named themselves at once and stalled; the rules of typing alone would
        // pick the first. Two addresses are penalised, one more than the other.
        Row r{"full: the most penalised address first", {}, Ip(10, 1, 0, 1), {true, 9}};
        for (uint32_t net = 1; net <= 32; ++net) Add(r.waiting, Ip(10, 0, net, 1), 1, order, milliseconds(2000), kAtOnce);
        r.waiting[5].Penalty = 1;
        r.waiting[9].Penalty = 3;
        r.waiting[9].SinceNamed = milliseconds(50);
        rows.push_back(r);
    }
    {
        // Past its own share an address makes room from its own, though another is penalised.
        Row r{"one address past its share: its own newest, another's penalty aside", {}, Ip(10, 0, 0, 1), {true, 3}};
        Add(r.waiting, Ip(10, 0, 0, 1), 4, order);
        Add(r.waiting, Ip(10, 0, 0, 2), 1, order);
        for (auto& w : r.waiting) w.Penalty = w.Address == Ip(10, 0, 0, 1) ? 1 : 60;
        rows.push_back(r);
    }
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const TRoomChoice got = ChooseLoginRoom(r.waiting, r.newcomer);
        EXPECT_EQ(got.Admit, r.expected.Admit);
        EXPECT_EQ(got.GiveWay, r.expected.GiveWay);
    }
}

// The order of events that closed an operator from its own /24 before it could log in: eight there typed
// a name and stopped, each renewed at once when closed. The operator's arrival makes one of them give way;
// the operator's name and password come in one piece, and before its thread has read them the renewal
// of the one that gave way comes. The operator was then the newest name past the four places the network
// protects, and gave way.
TEST(LoginRoom, AnOperatorWhosePasswordHasComeNeverGivesWay) {
    std::vector<TWaitingConnection> room;
    uint64_t order = 1;
    const uint32_t operatorAddress = Ip(10, 0, 0, 1);
    for (uint32_t host = 2; host <= 9; ++host) room.push_back({Ip(10, 0, 0, host), order++, true, milliseconds(1000)});
    // A newcomer comes: the one that gives way leaves (its address returned), the newcomer joins.
    auto arrive = [&](uint32_t address, bool named) {
        const TRoomChoice choice = ChooseLoginRoom(room, address);
        EXPECT_TRUE(choice.Admit);
        uint32_t gone = 0;
        if (choice.GiveWay >= 0) {
            gone = room[static_cast<size_t>(choice.GiveWay)].Address;
            room.erase(room.begin() + choice.GiveWay);
        }
        room.push_back({address, order++, named, milliseconds(0)});
        return gone;
    };
    auto operatorAt = [&] {
        return static_cast<int>(
            std::find_if(room.begin(), room.end(), [&](const auto& w) { return w.Address == operatorAddress; }) -
            room.begin());
    };
    uint32_t renewing = arrive(operatorAddress, false);
    ASSERT_NE(renewing, 0u);
    // Both of the operator's lines wait in its socket: its name counts, and so does its password.
    TWaitingConnection& op = room[static_cast<size_t>(operatorAt())];
    op.Named = true;
    op.LoggingIn = true;
    {
        // Counted by its name alone, the operator would give way once silent longest.
        std::vector<TWaitingConnection> nameOnly = room;
        nameOnly[static_cast<size_t>(operatorAt())].LoggingIn = false;
        nameOnly[static_cast<size_t>(operatorAt())].SinceNamed = milliseconds(2000);
        EXPECT_EQ(ChooseLoginRoom(nameOnly, renewing).GiveWay, operatorAt()) << "counted by its name alone";
    }
    // The renewal, and every one after it, makes an attacker give way.
    for (int i = 0; i < 2 * kTelnetMaxPendingPerNetwork; ++i) {
        renewing = arrive(renewing, true);
        ASSERT_NE(renewing, operatorAddress) << "renewal " << i;
        ASSERT_NE(renewing, 0u) << "renewal " << i;
    }
    EXPECT_LT(operatorAt(), static_cast<int>(room.size()));
}

// Whatever connections that typed a name and stopped hold, in whatever mix of addresses and networks,
// a newcomer is never turned away: each bound holds more places than may be protected under it.
TEST(LoginRoom, StalledNamesNeverTurnANewcomerAway) {
    const std::vector<uint32_t> newcomers = {Ip(10, 0, 0, 1), Ip(10, 0, 0, 200), Ip(10, 0, 7, 1), Ip(192, 168, 0, 1)};
    for (const int addressesPerNetwork : {1, 2, 4, 8}) {
        for (const int networks : {1, 4, 8, 32}) {
            std::vector<TWaitingConnection> waiting;
            uint64_t order = 1;
            // Up to each bound, every connection named in the last moments, the earliest first.
            for (int n = 0; n < networks && static_cast<int>(waiting.size()) < kTelnetMaxPending; ++n)
                for (int a = 0; a < addressesPerNetwork; ++a)
                    for (int c = 0; c < kTelnetMaxPendingPerPeer; ++c) {
                        if (static_cast<int>(waiting.size()) >= kTelnetMaxPending) break;
                        int ofNetwork = 0;
                        for (const auto& w : waiting) ofNetwork += (w.Address >> 8) == (Ip(10, 0, n, 0) >> 8);
                        if (ofNetwork >= kTelnetMaxPendingPerNetwork) break;
                        const auto since = milliseconds(4000 - static_cast<int>(order) * 10);
                        waiting.push_back({Ip(10, 0, static_cast<uint32_t>(n), static_cast<uint32_t>(a + 1)), order++,
                                           true, since, false, kTyped});
                    }
            for (const uint32_t newcomer : newcomers) {
                SCOPED_TRACE(std::to_string(networks) + " networks of " + std::to_string(addressesPerNetwork) +
                             " addresses, " + std::to_string(waiting.size()) + " waiting, newcomer " +
                             std::to_string(newcomer));
                const TRoomChoice got = ChooseLoginRoom(waiting, newcomer);
                EXPECT_TRUE(got.Admit);
                if (got.GiveWay >= 0) {
                    EXPECT_FALSE(ProtectedConnections(waiting)[static_cast<size_t>(got.GiveWay)]);
                }
            }
        }
    }
}

}  // namespace

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::seconds;

TEST(SourcePenalties, GrowWithEachCloseBeforeALoginAndRunOutWithTime) {
    const Clock::time_point t0{std::chrono::hours(1)};
    const uint32_t a = Ip(10, 0, 0, 1);
    const uint32_t b = Ip(10, 0, 0, 2);
    TSourcePenalties p;
    EXPECT_EQ(p.Level(a, t0), 0);

    p.ClosedBeforeLogin(a, t0);
    EXPECT_EQ(p.Level(a, t0), 1);
    EXPECT_EQ(p.Level(a, t0 + kTelnetPenaltyStep - milliseconds(1)), 1);
    EXPECT_EQ(p.Level(a, t0 + kTelnetPenaltyStep), 0) << "one close counts for one step";
    EXPECT_EQ(p.Level(b, t0), 0) << "only the address closed";

    // Each close lengthens the while: three closes, three steps.
    p.ClosedBeforeLogin(a, t0);
    p.ClosedBeforeLogin(a, t0);
    EXPECT_EQ(p.Level(a, t0), 3);
    EXPECT_EQ(p.Level(a, t0 + kTelnetPenaltyStep), 2);
    EXPECT_EQ(p.Level(a, t0 + 3 * kTelnetPenaltyStep), 0);

    // A while that has run out starts again from the next close.
    const Clock::time_point later = t0 + seconds(1000);
    p.ClosedBeforeLogin(a, later);
    EXPECT_EQ(p.Level(a, later), 1);

    // However often it is closed, its while reaches no further than the longest.
    for (int i = 0; i < 1000; ++i) p.ClosedBeforeLogin(b, t0);
    EXPECT_EQ(p.Level(b, t0), kTelnetPenaltyLongest / kTelnetPenaltyStep);
    EXPECT_EQ(p.Level(b, t0 + kTelnetPenaltyLongest), 0);

    // A login from the address clears it at once; the other keeps its own.
    for (int i = 0; i < 5; ++i) p.ClosedBeforeLogin(b, later);
    p.LoggedIn(b);
    EXPECT_EQ(p.Level(b, later), 0);
    EXPECT_EQ(p.Level(a, later), 1);
}

TEST(SourcePenalties, TheTableIsBoundedAndTheAddressClosedLongestAgoLeavesFirst) {
    const Clock::time_point t0{std::chrono::hours(1)};
    TSourcePenalties p;
    const auto address = [](std::size_t i) { return Ip(10, static_cast<uint32_t>(i >> 16), (i >> 8) & 255, i & 255); };
    // The first address is closed first and again last: it was closed the latest of all.
    for (std::size_t i = 0; i < kTelnetMaxPenalisedSources; ++i) p.ClosedBeforeLogin(address(i), t0 + milliseconds(i));
    p.ClosedBeforeLogin(address(0), t0 + seconds(2));
    for (std::size_t i = kTelnetMaxPenalisedSources; i < kTelnetMaxPenalisedSources + 10; ++i)
        p.ClosedBeforeLogin(address(i), t0 + seconds(3));
    EXPECT_EQ(p.Size(), kTelnetMaxPenalisedSources);
    const Clock::time_point now = t0 + seconds(3);
    EXPECT_EQ(p.Level(address(0), now), 2);
    for (std::size_t i = 1; i <= 10; ++i) EXPECT_EQ(p.Level(address(i), now), 0) << i;
    EXPECT_EQ(p.Level(address(11), now), 1);
    EXPECT_EQ(p.Level(address(kTelnetMaxPenalisedSources + 9), now), 1);

    // Addresses whose while has run out make room before any other leaves.
    p.ClosedBeforeLogin(Ip(192, 168, 0, 1), t0 + kTelnetPenaltyLongest);
    EXPECT_EQ(p.Size(), 1u);
}

// The attack that took an operator's place: eight addresses of the operator's /24 each keep one connection
// that types its name 100 to 300 ms after its prompt, as a person would, and stops; each closed connection
// is renewed a millisecond later. The operator comes from its own address, answers each prompt after
// 400 ms and logs in; then the next comes. Each millisecond, in order: connections whose login time ran
// out are closed, renewals and the operator come. Returns the operator's logins of attempts.
int OperatorLoginsBesideTypedNames(bool penalties, int attempts) {
    struct Conn {
        uint32_t address;
        uint64_t order;
        int64_t came;
        int64_t nameAt;
        bool isOperator;
    };
    const uint32_t operatorAddress = Ip(10, 0, 0, 1);
    const Clock::time_point t0{std::chrono::hours(1)};
    TSourcePenalties table;
    std::vector<Conn> room;
    std::vector<std::pair<int64_t, uint32_t>> renewals;  // when, from where
    uint64_t order = 1;
    uint32_t draw = 12345;
    auto typing = [&] { return 100 + static_cast<int64_t>((draw = draw * 1103515245u + 12345u) >> 16) % 201; };
    for (uint32_t host = 2; host <= 9; ++host) renewals.push_back({0, Ip(10, 0, 0, host)});
    int logins = 0;
    int64_t operatorAt = 3000;  // the attack has settled
    int done = 0;
    for (int64_t t = 0; done < attempts && t < 600000; ++t) {
        const Clock::time_point now = t0 + milliseconds(t);
        auto waiting = [&] {
            std::vector<TWaitingConnection> w;
            for (const Conn& c : room) {
                const bool named = t >= c.nameAt;
                w.push_back({c.address, c.order, named, milliseconds(named ? t - c.nameAt : 0),
                             c.isOperator && t >= c.nameAt + 400, milliseconds(named ? c.nameAt - c.came : 0),
                             penalties ? table.Level(c.address, now) : 0});
            }
            return w;
        };
        auto close = [&](std::size_t i) {
            if (penalties) table.ClosedBeforeLogin(room[i].address, now);
            if (room[i].isOperator) {
                ++done;
                operatorAt = t + 50;
            } else {
                renewals.push_back({t + 1, room[i].address});
            }
            room.erase(room.begin() + static_cast<std::ptrdiff_t>(i));
        };
        for (std::size_t i = 0; i < room.size();)
            if (t - room[i].came >= 20000) close(i); else ++i;
        // The operator whose password came a moment ago has logged in.
        for (std::size_t i = 0; i < room.size(); ++i)
            if (room[i].isOperator && t >= room[i].nameAt + 401) {
                if (penalties) table.LoggedIn(room[i].address);
                room.erase(room.begin() + static_cast<std::ptrdiff_t>(i));
                ++logins;
                ++done;
                operatorAt = t + 50;
                break;
            }
        std::vector<std::pair<uint32_t, bool>> arriving;
        for (auto it = renewals.begin(); it != renewals.end();)
            if (it->first <= t) {
                arriving.push_back({it->second, false});
                it = renewals.erase(it);
            } else {
                ++it;
            }
        if (t == operatorAt) arriving.push_back({operatorAddress, true});
        for (const auto& [address, isOperator] : arriving) {
            const TRoomChoice choice = ChooseLoginRoom(waiting(), address);
            if (choice.GiveWay >= 0) close(static_cast<std::size_t>(choice.GiveWay));
            if (!choice.Admit) {
                if (isOperator) {
                    ++done;
                    operatorAt = t + 50;
                } else {
                    renewals.push_back({t + 1, address});
                }
                continue;
            }
            room.push_back({address, order++, t, t + (isOperator ? 400 : typing()), isOperator});
        }
    }
    return logins;
}

TEST(LoginRoom, AnOperatorGetsInBesideNamesTypedFromItsNetworkThatStop) {
    EXPECT_EQ(OperatorLoginsBesideTypedNames(true, 20), 20);
    EXPECT_LT(OperatorLoginsBesideTypedNames(false, 20), 20) << "without penalties the attack takes the place";
}

}  // namespace
