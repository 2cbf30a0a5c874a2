// Which connection not logged in gives way to a new one: the bounds per address, per /24 network and in
// all, a named connection never giving way, and the busiest network paying for a full server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "telnet/login_room.h"

using namespace nv;

namespace {

constexpr uint32_t Ip(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return a << 24 | b << 16 | c << 8 | d; }

// count connections from address, orders from first on, none named unless named says so.
void Add(std::vector<TWaitingConnection>& w, uint32_t address, int count, uint64_t& order, bool named = false) {
    for (int i = 0; i < count; ++i) w.push_back({address, order++, named});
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
        Row r{"one address past its share: its own oldest", {}, Ip(10, 0, 0, 1), {true, 1}};
        Add(r.waiting, Ip(10, 0, 0, 2), 1, order);
        Add(r.waiting, Ip(10, 0, 0, 1), 4, order);
        rows.push_back(r);
    }
    {
        Row r{"one address past its share, its oldest named: the next of its own", {}, Ip(10, 0, 0, 1), {true, 2}};
        Add(r.waiting, Ip(10, 0, 0, 1), 1, order, true);
        Add(r.waiting, Ip(10, 0, 0, 9), 1, order);
        Add(r.waiting, Ip(10, 0, 0, 1), 3, order);
        rows.push_back(r);
    }
    {
        Row r{"one address past its share, all named: turned away", {}, Ip(10, 0, 0, 1), {false, -1}};
        Add(r.waiting, Ip(10, 0, 0, 9), 1, order);
        Add(r.waiting, Ip(10, 0, 0, 1), 4, order, true);
        rows.push_back(r);
    }
    {
        Row r{"one network past its share: its oldest, not another network's", {}, Ip(10, 0, 0, 5), {true, 1}};
        Add(r.waiting, Ip(10, 0, 1, 1), 1, order);
        for (uint32_t host = 1; host <= 4; ++host) Add(r.waiting, Ip(10, 0, 0, host), 2, order);
        rows.push_back(r);
    }
    {
        Row r{"one network past its share, all named: turned away", {}, Ip(10, 0, 0, 5), {false, -1}};
        for (uint32_t host = 1; host <= 4; ++host) Add(r.waiting, Ip(10, 0, 0, host), 2, order, true);
        rows.push_back(r);
    }
    {
        // 31 connections of 16 networks and one operator's, who came first: a newcomer of a 17th network
        // takes the place of the oldest of a network holding two, never the operator's.
        Row r{"full: the busiest network gives way, not the oldest connection", {}, Ip(192, 168, 9, 1), {true, 1}};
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
        Row r{"full of one connection per network: the oldest", {}, Ip(10, 1, 0, 1), {true, 0}};
        for (uint32_t net = 1; net <= 32; ++net) Add(r.waiting, Ip(10, 0, net, 1), 1, order);
        rows.push_back(r);
    }
    {
        Row r{"full, the busiest network's all named: the next busiest", {}, Ip(10, 1, 0, 1), {true, 8}};
        for (uint32_t host = 1; host <= 8; ++host) Add(r.waiting, Ip(10, 0, 0, host), 1, order, true);
        for (uint32_t net = 1; net <= 12; ++net) Add(r.waiting, Ip(10, 0, net, 1), 2, order);
        rows.push_back(r);
    }
    {
        Row r{"full and all named: turned away", {}, Ip(10, 1, 0, 1), {false, -1}};
        for (uint32_t net = 1; net <= 8; ++net) Add(r.waiting, Ip(10, 0, net, 1), 4, order, true);
        rows.push_back(r);
    }
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const TRoomChoice got = ChooseLoginRoom(r.waiting, r.newcomer);
        EXPECT_EQ(got.Admit, r.expected.Admit);
        EXPECT_EQ(got.GiveWay, r.expected.GiveWay);
    }
}

}  // namespace
