// Which connection without a login gives way to a newcomer, when accepting waits, and the order in which
// logins waiting for a place are checked.
#include "front/rci/rci_login_pacing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace nv;
using L = TRciLoginLimits;

namespace {

const TRciClock::time_point kNow = TRciClock::now();

// A connection of peer that connected ageMs ago.
TLoginCandidate Aged(const std::string& peer, int ageMs) { return {peer, kNow - std::chrono::milliseconds(ageMs)}; }

std::vector<TLoginCandidate> Many(int count, const std::string& peer, int ageMs) {
    return std::vector<TLoginCandidate>(static_cast<size_t>(count), Aged(peer, ageMs));
}

}  // namespace

// Only a connection that has had its half second and whose login has not come gives way, at its address's
// bound and at the bound in all alike: a login on its way or come is never closed, however many come after it.
TEST(RciLoginVictims, OnlyAConnectionPastItsGraceGivesWay) {
    const int grace = L::kLoginGraceMs;
    struct Case {
        const char* what;
        std::vector<TLoginCandidate> pending;
        std::string newcomer;
        std::vector<size_t> victims;
    };
    std::vector<Case> cases;
    cases.push_back({"room at both bounds", Many(3, "a", 5000), "a", {}});
    cases.push_back({"address full, all young", Many(L::kMaxPendingPerPeer, "a", grace - 1), "a", {}});
    {
        auto p = Many(L::kMaxPendingPerPeer, "a", grace - 1);
        p[2] = Aged("a", grace);
        cases.push_back({"address full, the one past its grace goes", p, "a", {2}});
    }
    cases.push_back({"address full, another address's newcomer closes none", Many(L::kMaxPendingPerPeer, "a", 5000),
                     "b", {}});
    {
        // The bound in all held by young connections of one address, the operator's among them: none goes.
        auto p = Many(L::kMaxPending, "a", 30);
        p[0] = Aged("a", grace - 1);  // the operator, 0.03 s to 0.5 s after its connect
        cases.push_back({"bound in all, all young", p, "a", {}});
        cases.push_back({"bound in all, all young, newcomer elsewhere", p, "b", {}});
    }
    {
        // Past the bound in all the oldest past its grace of an address over its share goes first.
        std::vector<TLoginCandidate> p = {Aged("b", 5000)};
        for (const auto& c : Many(L::kMaxPending - 1, "a", 5000)) p.push_back(c);
        cases.push_back({"bound in all, the flooding address gives way", p, "c", {1}});
        cases.push_back({"bound in all, the flooding address's own newcomer", p, "a", {1}});
    }
    {
        // Every address within its share: the oldest past its grace, whoever holds it.
        std::vector<TLoginCandidate> p;
        for (int i = 0; i < L::kMaxPending; ++i)
            p.push_back(Aged("10.0.0." + std::to_string(i / L::kMaxPendingPerPeer), i == 0 ? 100 : 5000));
        cases.push_back({"bound in all, shares kept, the young first one stays", p, "c", {1}});
    }
    {
        // The oldest connection's login has come, unread: it is checked, not closed, and does not count.
        auto p = Many(L::kMaxPending + 1, "a", 5000);
        p[0].LoginCame = true;
        cases.push_back({"a login that has come, at both bounds", p, "a", {1}});
        p.resize(L::kMaxPending);
        cases.push_back({"a login that has come leaves room in all", p, "b", {}});
        auto come = Many(L::kMaxPending + 8, "a", 5000);
        for (auto& c : come) c.LoginCame = true;
        cases.push_back({"only logins that have come", come, "a", {}});
    }
    {
        // A burst accepted while young, now past its grace: enough go to bring the rest below the bound.
        std::vector<TLoginCandidate> p = {Aged("b", 5000)};
        for (const auto& c : Many(L::kMaxPending + 8, "a", 5000)) p.push_back(c);
        std::vector<size_t> ten;
        for (size_t i = 1; i <= 10; ++i) ten.push_back(i);
        cases.push_back({"a burst past the bound in all, past its grace", p, "c", ten});
    }
    for (const Case& c : cases) EXPECT_EQ(LoginVictims(c.pending, c.newcomer, kNow), c.victims) << c.what;
}

TEST(RciLoginVictims, AcceptingWaitsOnlyWhileTheBoundInAllIsHeldByConnectionsInTheirGrace) {
    const int grace = L::kLoginGraceMs;
    EXPECT_FALSE(AcceptWaitsUntil(Many(L::kMaxPending - 1, "a", 0), kNow)) << "room left";
    EXPECT_FALSE(AcceptWaitsUntil({}, kNow));
    auto young = Many(L::kMaxPending, "a", 100);
    young[5] = Aged("b", 300);
    const auto until = AcceptWaitsUntil(young, kNow);
    ASSERT_TRUE(until);
    EXPECT_EQ(*until, kNow + std::chrono::milliseconds(grace - 300)) << "the oldest's grace ends first";
    young[7] = Aged("a", grace);
    EXPECT_FALSE(AcceptWaitsUntil(young, kNow)) << "one may give way";
    young[7].LoginCame = true;
    EXPECT_FALSE(AcceptWaitsUntil(young, kNow)) << "a login that has come leaves room";
    young.push_back(Aged("a", 0));
    EXPECT_TRUE(AcceptWaitsUntil(young, kNow)) << "and is not one that may give way";
}

// A burst accepted at once past the bound in all is brought back within it as its connections have their
// grace, the flooding address first; the pacing wakes when the next young one has had it.
TEST(RciLoginVictims, ABurstPastTheBoundGivesWayAsItGrowsOld) {
    const int grace = L::kLoginGraceMs;
    std::vector<TLoginCandidate> burst = {Aged("b", 5000)};
    for (const auto& c : Many(L::kMaxPending + 8, "a", 100)) burst.push_back(c);
    EXPECT_TRUE(LoginsPastTheBound(burst, kNow).empty()) << "all young but one within its share";
    EXPECT_EQ(NextGraceEnd(burst, kNow), kNow + std::chrono::milliseconds(grace - 100));
    for (size_t i = 1; i < burst.size(); ++i) burst[i].ConnectedAt -= std::chrono::milliseconds(grace);
    std::vector<size_t> nine;
    for (size_t i = 1; i <= 9; ++i) nine.push_back(i);
    EXPECT_EQ(LoginsPastTheBound(burst, kNow), nine) << "back to the bound, never the other address";
    EXPECT_FALSE(NextGraceEnd(burst, kNow)) << "none young left";
    burst.resize(L::kMaxPending);
    EXPECT_TRUE(LoginsPastTheBound(burst, kNow).empty()) << "at the bound, no newcomer";
    EXPECT_FALSE(NextGraceEnd(Many(L::kMaxPending - 1, "a", 0), kNow)) << "below the bound nothing waits";
}

TEST(RciLoginPlaces, RefusalsHoldTheirPlacesAndWaitingLoginsGetThemQuietestAddressFirst) {
    TRciLoginPlaces places;
    auto* const kGone = reinterpret_cast<TClientThread*>(0x10);
    const auto session = [](int n) { return reinterpret_cast<TClientThread*>(static_cast<uintptr_t>(0x100 + n)); };
    const auto peer = [&](const TClientThread* s) {
        return s == session(3) ? std::string("b") : std::string("a");
    };
    // The client of session 1 has closed its side; the others still send.
    const auto stays = [&](const TClientThread* s) { return s != session(1); };
    for (int i = 0; i < L::kMaxRefusedWaiting; ++i)
        places.Hold(i == 0 ? kGone : session(100 + i), "a", kNow + std::chrono::milliseconds(10 + i));
    EXPECT_FALSE(places.MayRead());
    places.Forget(kGone);  // hung up: its place stays until due
    places.Wait(session(1));
    places.Wait(session(2));
    places.Wait(session(3));
    EXPECT_EQ(places.NextWaiting(peer, stays), nullptr) << "no place free";
    const std::vector<TClientThread*> due = places.TakeDue(kNow + std::chrono::milliseconds(11));
    ASSERT_EQ(due.size(), 2u);
    EXPECT_EQ(due[0], nullptr) << "the place of a connection that ended falls due all the same";
    EXPECT_EQ(due[1], session(101));
    EXPECT_EQ(places.NextWaiting(peer, stays), session(3)) << "the address holding no place first";
    EXPECT_EQ(places.NextWaiting(peer, stays), session(2)) << "a client that still sends before one that closed its side";
    places.Hold(session(3), "b", kNow + std::chrono::seconds(2));
    places.Hold(session(2), "a", kNow + std::chrono::seconds(2));
    EXPECT_EQ(places.NextWaiting(peer, stays), nullptr) << "the places are taken again";
    EXPECT_EQ(places.TakeWaitingIf([&](const TClientThread* s) { return !stays(s); }),
              std::vector<TClientThread*>{session(1)});
    EXPECT_EQ(places.WaitingCount(), 0u);
    EXPECT_EQ(places.NextDue(), kNow + std::chrono::milliseconds(12));
}
