// Which connection not logged in gives way to a new one, and when the newcomer waits instead: the bounds
// per address, per /24 network and in all, the connections a person may still be answering, and where
// each comes from; the order in which waiting newcomers are offered places; and, on a simulated clock, an
// operator at a person's pace beside each attack.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "telnet/login_room.h"
#include "telnet/source_penalties.h"
#include "tests/telnet/login_room_simulation.h"

using namespace nv;
using std::chrono::milliseconds;

namespace {

constexpr uint32_t Ip(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return a << 24 | b << 16 | c << 8 | d; }

constexpr milliseconds kUnnamed{-1};
constexpr milliseconds kTyped{400};   // a person's time to type a name
constexpr milliseconds kAtOnce{2};    // a program's
// How long ago "User name: " was sent to a connection without a name: within or past a person's answer.
constexpr milliseconds kAsking{200};
constexpr milliseconds kIdle = kTelnetNameAnswer;

// count connections from address, orders from first on; sinceNamed kUnnamed for none named (then asked
// sinceAsked ago); nameTook how long the name took after its prompt.
void Add(std::vector<TWaitingConnection>& w, uint32_t address, int count, uint64_t& order,
         milliseconds sinceNamed = kUnnamed, milliseconds nameTook = kTyped, milliseconds sinceAsked = kIdle) {
    for (int i = 0; i < count; ++i) {
        TWaitingConnection c;
        c.Address = address;
        c.Order = order++;
        c.Named = sinceNamed >= milliseconds(0);
        c.SinceNamed = c.Named ? sinceNamed : milliseconds(0);
        c.NameTook = c.Named ? nameTook : milliseconds(0);
        c.SinceAsked = c.Named ? sinceNamed + nameTook : sinceAsked;
        w.push_back(c);
    }
}

TEST(LoginRoom, APersonMayStillBeAnsweringWithinTheseTimes) {
    const struct {
        const char* what;
        milliseconds sinceNamed, nameTook, sinceAsked;
        bool loggingIn;
        bool onTime;
    } rows[] = {
        {"not asked yet (its session is starting)", kUnnamed, {}, milliseconds(-1), false, true},
        {"asked a moment ago", kUnnamed, {}, kAsking, false, true},
        {"asked just under a person's answer ago", kUnnamed, {}, kTelnetNameAnswer - milliseconds(1), false, true},
        {"asked a person's answer ago, no name", kUnnamed, {}, kTelnetNameAnswer, false, false},
        {"a typed name, the password not yet due", milliseconds(1500), kTyped, {}, false, true},
        {"a typed name silent past a person's answer", kTelnetTypedAnswer, kTyped, {}, false, false},
        {"a name sent at once, a moment ago", milliseconds(50), kAtOnce, {}, false, true},
        {"a name sent at once and no password as soon", kTelnetQuickestTypedName, kAtOnce, {}, false, false},
        {"name and password come", milliseconds(60000), kAtOnce, {}, true, true},
    };
    for (const auto& r : rows) {
        TWaitingConnection w;
        w.Named = r.sinceNamed >= milliseconds(0);
        w.SinceNamed = w.Named ? r.sinceNamed : milliseconds(0);
        w.NameTook = r.nameTook;
        w.SinceAsked = r.sinceAsked;
        w.LoggingIn = r.loggingIn;
        EXPECT_EQ(OnTime(w), r.onTime) << r.what;
    }
}

TEST(LoginRoom, ChoosesWhoGivesWayOrWhetherTheNewcomerWaits) {
    struct Row {
        std::string what;
        std::vector<TWaitingConnection> waiting;
        uint32_t newcomer;
        TRoomChoice expected;
    };
    constexpr TRoomChoice kWaits{false, -1};
    std::vector<Row> rows;
    uint64_t order = 1;
    {
        Row r{"room left: nobody gives way", {}, Ip(10, 0, 0, 1), {true, -1}};
        Add(r.waiting, Ip(10, 0, 0, 1), 3, order);
        rows.push_back(r);
    }
    {
        Row r{"one address past its share, all overdue: its own that came first", {}, Ip(10, 0, 0, 1), {true, 1}};
        Add(r.waiting, Ip(10, 0, 0, 2), 1, order);
        Add(r.waiting, Ip(10, 0, 0, 1), 4, order);
        rows.push_back(r);
        Row onTime{"one address past its share, all asked a moment ago: the newcomer waits", {}, Ip(10, 0, 0, 1), kWaits};
        Add(onTime.waiting, Ip(10, 0, 0, 2), 1, order);
        Add(onTime.waiting, Ip(10, 0, 0, 1), 4, order, kUnnamed, kTyped, kAsking);
        rows.push_back(onTime);
    }
    {
        // An operator ([1]) is typing its name; a connection that came after it has been silent past a
        // person's answer.
        Row r{"one address: the overdue one, though it came after one on time", {}, Ip(10, 0, 0, 1), {true, 2}};
        Add(r.waiting, Ip(10, 0, 0, 1), 1, order, milliseconds(300));
        Add(r.waiting, Ip(10, 0, 0, 1), 1, order, kUnnamed, kTyped, kAsking);
        Add(r.waiting, Ip(10, 0, 0, 1), 1, order);
        Add(r.waiting, Ip(10, 0, 0, 1), 1, order, kUnnamed, kTyped, milliseconds(900));
        rows.push_back(r);
    }
    {
        // Names typed 1.0, 2.5, 3.0 and 0.5 seconds ago: the two past a person's answer are overdue.
        Row r{"one address, typed names: of those silent past a person's answer the first", {}, Ip(10, 0, 0, 1),
              {true, 1}};
        Add(r.waiting, Ip(10, 0, 0, 1), 1, order, milliseconds(1000));
        Add(r.waiting, Ip(10, 0, 0, 1), 1, order, milliseconds(2500));
        Add(r.waiting, Ip(10, 0, 0, 1), 1, order, milliseconds(3000));
        Add(r.waiting, Ip(10, 0, 0, 1), 1, order, milliseconds(500));
        rows.push_back(r);
    }
    {
        Row r{"one address: a name sent at once with no password as soon goes, not one asked a moment ago", {},
              Ip(10, 0, 0, 1), {true, 2}};
        Add(r.waiting, Ip(10, 0, 0, 1), 2, order, kUnnamed, kTyped, kAsking);
        Add(r.waiting, Ip(10, 0, 0, 1), 1, order, milliseconds(200), kAtOnce);
        Add(r.waiting, Ip(10, 0, 0, 1), 1, order, kUnnamed, kTyped, kAsking);
        rows.push_back(r);
    }
    {
        Row r{"one address, three on time and one logging in: the newcomer waits", {}, Ip(10, 0, 0, 1), kWaits};
        Add(r.waiting, Ip(10, 0, 0, 1), 1, order, milliseconds(60000), kAtOnce);
        r.waiting.back().LoggingIn = true;
        Add(r.waiting, Ip(10, 0, 0, 1), 3, order, kUnnamed, kTyped, kAsking);
        rows.push_back(r);
    }
    {
        Row r{"one network past its share: its own first, not another network's", {}, Ip(10, 0, 0, 5), {true, 1}};
        Add(r.waiting, Ip(10, 0, 1, 1), 1, order);
        for (uint32_t host = 1; host <= 4; ++host) Add(r.waiting, Ip(10, 0, 0, host), 2, order);
        rows.push_back(r);
    }
    {
        Row r{"full of one connection per network, all overdue: the first", {}, Ip(10, 1, 0, 1), {true, 0}};
        for (uint32_t net = 1; net <= 32; ++net) Add(r.waiting, Ip(10, 0, net, 1), 1, order);
        rows.push_back(r);
        Row onTime{"full of one per network, all on time: the newcomer waits", {}, Ip(10, 1, 0, 1), kWaits};
        for (uint32_t net = 1; net <= 32; ++net) Add(onTime.waiting, Ip(10, 0, net, 1), 1, order, kUnnamed, kTyped, kAsking);
        rows.push_back(onTime);
    }
    {
        // 31 connections of 16 networks and one operator's, which came first.
        Row r{"full: an address holding two gives way, not the first connection", {}, Ip(192, 168, 9, 1), {true, 1}};
        Add(r.waiting, Ip(172, 16, 0, 1), 1, order);
        for (uint32_t net = 1; net <= 16; ++net) Add(r.waiting, Ip(10, 0, net, 1), net == 16 ? 1 : 2, order);
        rows.push_back(r);
    }
    {
        Row r{"full, all on time: an address holding more than the newcomer's will gives way", {}, Ip(10, 1, 0, 1),
              {true, 0}};
        for (uint32_t net = 1; net <= 16; ++net) Add(r.waiting, Ip(10, 0, net, 1), 2, order, kUnnamed, kTyped, kAsking);
        rows.push_back(r);
        Row same = r;
        same.what = "full, all on time: none from an address holding no more than the newcomer's will";
        same.newcomer = Ip(10, 0, 1, 1);
        same.expected = kWaits;
        rows.push_back(same);
    }
    // Where a connection comes from ranks before when it came, between addresses.
    {
        // The newcomer's address will hold four; the overdue name from an address holding one stays.
        Row r{"never one from an address that would hold fewer places than the newcomer's", {}, Ip(10, 0, 0, 2),
              {true, 1}};
        Add(r.waiting, Ip(10, 0, 0, 1), 1, order, milliseconds(2000), kAtOnce);
        Add(r.waiting, Ip(10, 0, 0, 2), 3, order);
        Add(r.waiting, Ip(10, 0, 0, 3), 4, order);
        rows.push_back(r);
    }
    {
        // An operator ([0]) who takes seconds to type, overdue, beside 31 from four busy /24s that sent
        // their names at once a moment ago; a renewal from one of those comes.
        Row r{"never one from a network that would hold fewer places than the newcomer's", {}, Ip(10, 0, 4, 9), kWaits};
        Add(r.waiting, Ip(127, 0, 0, 1), 1, order);
        for (uint32_t net = 1; net <= 4; ++net)
            for (uint32_t host = 1; host <= (net == 4 ? 7u : 8u); ++host)
                Add(r.waiting, Ip(10, 0, net, host), 1, order, milliseconds(20), kAtOnce);
        rows.push_back(r);
        Row overdue = r;
        overdue.what = "of a busier network the overdue one gives way, not the operator elsewhere";
        overdue.waiting[5].SinceNamed = milliseconds(500);
        overdue.expected = {true, 5};
        rows.push_back(overdue);
    }
    {
        // The newcomer's address will hold three: a penalised address holding one does not give way to it.
        Row r{"never one from an address that would hold fewer, however penalised", {}, Ip(10, 0, 0, 1), {true, 0}};
        Add(r.waiting, Ip(10, 0, 0, 1), 2, order);
        Add(r.waiting, Ip(10, 0, 0, 2), 1, order);
        Add(r.waiting, Ip(10, 0, 0, 3), 3, order);
        Add(r.waiting, Ip(10, 0, 0, 4), 2, order, milliseconds(3000));
        r.waiting[2].Penalty = kTelnetPenaltyLongest / kTelnetPenaltyStep;
        rows.push_back(r);
    }
    {
        // All asked a moment ago; the one that came first ([0]) is from an address penalised for a login
        // time that ran out or a wrong password.
        Row r{"one network past its share, all on time, nobody penalised: the address holding the most", {},
              Ip(10, 0, 0, 7), {true, 2}};
        Add(r.waiting, Ip(10, 0, 0, 3), 1, order, kUnnamed, kTyped, kAsking);
        Add(r.waiting, Ip(10, 0, 0, 1), 1, order, kUnnamed, kTyped, kAsking);
        Add(r.waiting, Ip(10, 0, 0, 2), 3, order, kUnnamed, kTyped, kAsking);
        for (uint32_t host = 4; host <= 6; ++host) Add(r.waiting, Ip(10, 0, 0, host), 1, order, kUnnamed, kTyped, kAsking);
        rows.push_back(r);
        Row penalised = r;
        penalised.what = "one network past its share, all on time: a penalised address first, though it came first";
        penalised.waiting[0].Penalty = 1;
        penalised.expected = {true, 0};
        rows.push_back(penalised);
    }
    {
        // 32 from 32 networks that named themselves at once and stalled. Two addresses are penalised.
        Row r{"full: the most penalised address first", {}, Ip(10, 1, 0, 1), {true, 9}};
        for (uint32_t net = 1; net <= 32; ++net) Add(r.waiting, Ip(10, 0, net, 1), 1, order, milliseconds(2000), kAtOnce);
        r.waiting[5].Penalty = 1;
        r.waiting[9].Penalty = 3;
        rows.push_back(r);
    }
    {
        // Past its own share an address makes room from its own, though another is penalised.
        Row r{"one address past its share: its own first, another's penalty aside", {}, Ip(10, 0, 0, 1), {true, 0}};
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

TEST(LoginRoom, WaitingNewcomersAreOfferedPlacesQuietestAddressFirstAndFewWaitPerAddress) {
    std::vector<TWaitingConnection> room;
    uint64_t order = 1;
    Add(room, Ip(10, 0, 0, 5), 2, order);
    Add(room, Ip(10, 0, 0, 6), 1, order);
    // Waiting, earliest first: 10.0.0.5 (holding two places), 10.0.0.1, 10.0.0.6 (holding one), 10.0.0.1
    // again, 10.0.0.2, 10.0.0.9.
    const std::vector<uint32_t> newcomers = {Ip(10, 0, 0, 5), Ip(10, 0, 0, 1), Ip(10, 0, 0, 6),
                                             Ip(10, 0, 0, 1), Ip(10, 0, 0, 2), Ip(10, 0, 0, 9)};
    // Addresses in turn: first the first newcomer of each address holding no place (10.0.0.1, 10.0.0.2,
    // 10.0.0.9, as they came); then those with one place or newcomer ahead of them (10.0.0.6, 10.0.0.1
    // again); last 10.0.0.5, which holds two.
    EXPECT_EQ(NewcomerOrder(room, newcomers), (std::vector<std::size_t>{1, 4, 5, 2, 3, 0}));
    // One newcomer more from an address does not put its first one last.
    const uint32_t busy = Ip(10, 0, 0, 7), quiet = Ip(10, 0, 0, 8);
    EXPECT_EQ(NewcomerOrder({}, {busy, quiet, busy, busy, quiet}), (std::vector<std::size_t>{0, 1, 2, 4, 3}));
    EXPECT_EQ(NewcomerTurnedAway(room, newcomers), -1);

    // A fifth newcomer of one address: its earliest goes.
    const uint32_t a = Ip(10, 0, 0, 1), b = Ip(10, 0, 0, 2);
    EXPECT_EQ(NewcomerTurnedAway({}, {b, a, a, b, a, a}), -1);
    EXPECT_EQ(NewcomerTurnedAway({}, {b, a, a, b, a, a, a}), 1);

    // Past the bound in all: the earliest of the address holding the most places and newcomers, or, all
    // alike, the earliest.
    std::vector<uint32_t> many;
    for (uint32_t i = 0; i < static_cast<uint32_t>(kTelnetMaxNewcomersWaiting); ++i) many.push_back(Ip(10, 1, i >> 8, i & 255));
    std::vector<uint32_t> withBusy = many;
    withBusy.insert(withBusy.begin() + 7, Ip(10, 0, 0, 5));
    withBusy.push_back(Ip(10, 0, 0, 5));
    EXPECT_EQ(NewcomerTurnedAway(room, withBusy), 7);
    many.push_back(Ip(10, 2, 0, 1));
    EXPECT_EQ(NewcomerTurnedAway({}, many), 0);
}

// The order of events that closed an operator from its own /24 before it could log in: eight there typed
// a name and stopped, each renewed at once when closed. The operator's arrival makes one of them give way;
// the operator's name and password come in one piece, and before its thread has read them the renewal
// of the one that gave way comes.
TEST(LoginRoom, AnOperatorWhosePasswordHasComeNeverGivesWay) {
    std::vector<TWaitingConnection> room;
    uint64_t order = 1;
    const uint32_t operatorAddress = Ip(10, 0, 0, 1);
    for (uint32_t host = 2; host <= 9; ++host) Add(room, Ip(10, 0, 0, host), 1, order, milliseconds(3000));
    // A newcomer comes: the one that gives way leaves (its address returned), the newcomer joins, named a
    // moment ago and silent since as a program that sends its name at once.
    auto arrive = [&](uint32_t address, bool named) {
        const TRoomChoice choice = ChooseLoginRoom(room, address);
        EXPECT_TRUE(choice.Admit);
        uint32_t gone = 0;
        if (choice.GiveWay >= 0) {
            gone = room[static_cast<size_t>(choice.GiveWay)].Address;
            room.erase(room.begin() + choice.GiveWay);
        }
        Add(room, address, 1, order, named ? milliseconds(200) : kUnnamed, kAtOnce);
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
    op.SinceNamed = milliseconds(2000);
    op.NameTook = kAtOnce;
    op.LoggingIn = true;
    {
        // Counted by its name alone, the operator, the first of those overdue, would give way.
        std::vector<TWaitingConnection> nameOnly = room;
        nameOnly[static_cast<size_t>(operatorAt())].LoggingIn = false;
        nameOnly[static_cast<size_t>(operatorAt())].Order = 0;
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

// Whatever connections that typed a name and stopped hold, in whatever mix of addresses and networks, a
// newcomer is never kept waiting once their names have gone unanswered past a person's answer, and what
// gives way is one of those.
TEST(LoginRoom, StalledNamesNeverKeepANewcomerWaiting) {
    const std::vector<uint32_t> newcomers = {Ip(10, 0, 0, 1), Ip(10, 0, 0, 200), Ip(10, 0, 7, 1), Ip(192, 168, 0, 1)};
    for (const int addressesPerNetwork : {1, 2, 4, 8}) {
        for (const int networks : {1, 4, 8, 32}) {
            std::vector<TWaitingConnection> waiting;
            uint64_t order = 1;
            // Up to each bound, every connection named a while ago, the earliest first.
            for (int n = 0; n < networks && static_cast<int>(waiting.size()) < kTelnetMaxPending; ++n)
                for (int a = 0; a < addressesPerNetwork; ++a)
                    for (int c = 0; c < kTelnetMaxPendingPerPeer; ++c) {
                        if (static_cast<int>(waiting.size()) >= kTelnetMaxPending) break;
                        int ofNetwork = 0;
                        for (const auto& w : waiting) ofNetwork += (w.Address >> 8) == (Ip(10, 0, n, 0) >> 8);
                        if (ofNetwork >= kTelnetMaxPendingPerNetwork) break;
                        const auto since = kTelnetTypedAnswer + milliseconds(2000 - static_cast<int>(order) * 10);
                        Add(waiting, Ip(10, 0, static_cast<uint32_t>(n), static_cast<uint32_t>(a + 1)), 1, order, since);
                    }
            for (const uint32_t newcomer : newcomers) {
                SCOPED_TRACE(std::to_string(networks) + " networks of " + std::to_string(addressesPerNetwork) +
                             " addresses, " + std::to_string(waiting.size()) + " waiting, newcomer " +
                             std::to_string(newcomer));
                const TRoomChoice got = ChooseLoginRoom(waiting, newcomer);
                EXPECT_TRUE(got.Admit);
                if (got.GiveWay >= 0) {
                    EXPECT_FALSE(OnTime(waiting[static_cast<size_t>(got.GiveWay)]));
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

}  // namespace

namespace {

using nvtest::SimIp;

std::vector<uint32_t> Hosts(uint32_t a, uint32_t b, uint32_t c, uint32_t first, uint32_t last) {
    std::vector<uint32_t> out;
    for (uint32_t d = first; d <= last; ++d) out.push_back(SimIp(a, b, c, d));
    return out;
}

// The attacks that took an operator's place, on the simulated clock: an operator at 127.0.0.1 answering
// each prompt after 0.4 s or 1.2 s (or typing both lines at once) logs in every time. Renewals come a
// millisecond after a close, quicker than any network carries them.
TEST(LoginRoom, AnOperatorAtAPersonsPaceGetsInBesideEachAttack) {
    std::vector<uint32_t> otherNetworks, flood;
    for (uint32_t net = 1; net <= 32; ++net) otherNetworks.push_back(SimIp(127, 0, net, 1));
    for (uint32_t net = 101; net <= 116; ++net)
        for (const uint32_t a : Hosts(127, 0, net, 1, 4)) flood.push_back(a);
    std::vector<uint32_t> ownAndOthers = Hosts(127, 0, 0, 2, 9);
    ownAndOthers.insert(ownAndOthers.end(), otherNetworks.begin(), otherNetworks.end());
    struct Row {
        const char* what;
        nvtest::SimAttack attack;
    };
    std::vector<Row> rows;
    auto idle = [](double perSecond, std::function<uint32_t()> from) {
        nvtest::SimAttack a;
        a.idlePerSecond = perSecond;
        a.idleFrom = std::move(from);
        return a;
    };
    auto typers = [](int count, std::function<uint32_t(int)> from) {
        nvtest::SimAttack a;
        a.typers = count;
        a.typersFrom = std::move(from);
        return a;
    };
    rows.push_back({"idle, 17 a second, each from a fresh /24", idle(17, nvtest::FreshAddresses())});
    rows.push_back({"48 names typed and stopped, each renewal from a fresh /24", typers(48, nvtest::FreshForEachRenewal())});
    rows.push_back({"eight from the operator's /24 typing a name and stopping",
                    typers(8, nvtest::OneAddressPerSlot(Hosts(127, 0, 0, 2, 9)))});
    rows.push_back({"32 from other /24s typing a name and stopping", typers(32, nvtest::OneAddressPerSlot(otherNetworks))});
    rows.push_back({"idle, 50 a second from 64 addresses of 16 /24s", idle(50, nvtest::AddressesInTurn(flood))});
    {
        nvtest::SimAttack all = typers(40, nvtest::OneAddressPerSlot(ownAndOthers));
        all.idlePerSecond = 50;
        all.idleFrom = nvtest::AddressesInTurn(flood);
        rows.push_back({"the last three at once", all});
    }
    rows.push_back({"four from the operator's own address typing a name and stopping",
                    typers(4, nvtest::OneAddressPerSlot({SimIp(127, 0, 0, 1)}))});
    {
        // A program's names, sent at once, fall due at once: the renewals churn among themselves, never
        // reaching an operator elsewhere, however slowly it types.
        std::vector<uint32_t> fourNetworks;
        for (uint32_t net = 1; net <= 4; ++net)
            for (const uint32_t a : Hosts(127, 0, net, 1, 8)) fourNetworks.push_back(a);
        nvtest::SimAttack atOnce = typers(32, nvtest::OneAddressPerSlot(fourNetworks));
        atOnce.typeMin = atOnce.typeMax = 0;
        nvtest::SimOperator slow;
        slow.answerMs = 2000;
        slow.attempts = 3;
        const nvtest::SimResult r = nvtest::SimulateRoom(atOnce, slow);
        EXPECT_EQ(r.logins, slow.attempts) << "32 from four /24s sending names at once, the operator taking 2 s";
    }
    for (const Row& row : rows)
        for (const int answerMs : {0, 400, 1200}) {
            SCOPED_TRACE(std::string(row.what) + ", the operator answering after " + std::to_string(answerMs) + " ms");
            nvtest::SimOperator op;
            op.answerMs = answerMs;
            op.attempts = 5;
            const nvtest::SimResult r = nvtest::SimulateRoom(row.attack, op);
            EXPECT_EQ(r.attempts, op.attempts);
            EXPECT_EQ(r.logins, op.attempts);
        }
}

// Under a flood of idle connections from fresh addresses the room turns over its places no faster than
// each falls due: a newcomer that never types keeps its place for a person's answer to the name prompt at
// least, and, under a flood slow enough, as long as the flood takes to fill the room. Past the rate at
// which places fall due, newcomers wait, and under a flood far quicker than that, they are turned away.
TEST(LoginRoom, UnderAnIdleFloodANewcomerKeepsItsPlaceForAPersonsAnswerAtLeast) {
    for (const double rate : {5.0, 17.0, 50.0, 1000.0}) {
        SCOPED_TRACE(std::to_string(rate) + " a second");
        nvtest::SimAttack attack;
        attack.idlePerSecond = rate;
        attack.idleFrom = nvtest::FreshAddresses();
        nvtest::SimOperator op;
        op.answerMs = 1000000;
        op.attempts = 1;
        op.startAtMs = 5000;
        const nvtest::SimResult r = nvtest::SimulateRoom(attack, op, 60000);
        if (rate >= 1000) {
            EXPECT_EQ(r.firstKeptMs, -1) << "a flood quicker than the places fall due fills the waiting newcomers";
            continue;
        }
        const long roomOverRate = static_cast<long>(kTelnetMaxPending * 1000 / rate);
        EXPECT_GE(r.firstKeptMs, std::max<long>(kTelnetNameAnswer.count() - 1, std::min<long>(roomOverRate - 1, 60000)));
        if (rate * kTelnetNameAnswer.count() < kTelnetMaxPending * 1000.0) {
            EXPECT_EQ(r.firstWaitMs, 0);
        } else {
            EXPECT_GT(r.firstWaitMs, 0);
        }
    }
}

}  // namespace
