// How successful logins reach the system log: each named with its operator, a burst counted by operator and
// address, the lines bounded however many logins, operators and addresses come.
#include "front/rci/rci_established_log.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

using namespace nv;
using Log = TRciEstablishedLog;

namespace {

const TRciClock::time_point kStart = TRciClock::now();

TRciClock::time_point At(int ms) { return kStart + std::chrono::milliseconds(ms); }

std::string Named(const std::string& op) { return "RCI connection established. Operator: " + op; }
std::string Counted(int n, const std::string& whose) {
    return "RCI: " + std::to_string(n) + " more connection(s) established. " + whose;
}

// One step: a login (op from address), a tick (op empty) or a stop (op "-"), at ms; the lines it writes.
struct Step {
    std::string op, address;
    int ms;
    std::vector<std::string> lines;
};

std::vector<std::string> Apply(Log& log, const Step& s) {
    if (s.op == "-") return log.All();
    if (s.op.empty()) return log.Due(At(s.ms));
    return log.Login(s.op, s.address, At(s.ms));
}

// The logins a line accounts for: 1 for a line of its own, n for "RCI: n more connection(s) established...".
long Accounts(const std::string& line) {
    if (line.rfind("RCI connection established. Operator: ", 0) == 0) return 1;
    if (line.rfind("RCI: ", 0) == 0 && line.find(" more connection(s) established. ") != std::string::npos)
        return std::stol(line.substr(5));
    ADD_FAILURE() << "not a line of established logins: " << line;
    return 0;
}

}  // namespace

TEST(RciEstablishedLog, EachLoginIsNamedAndABurstCountedByOperatorAndAddress) {
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    std::vector<Case> cases = {
        {"two operators a tenth of a second apart are both named",
         {{"admin", "127.0.0.1", 0, {Named("admin")}},
          {"viewer", "127.0.0.1", 100, {Named("viewer")}},
          {"", "", 1100, {}}}},
        {"one operator from two addresses is named for each",
         {{"admin", "127.0.0.1", 0, {Named("admin")}}, {"admin", "10.0.0.7", 100, {Named("admin")}}}},
        {"a burst of one pair is counted, named, once its second has passed",
         {{"admin", "127.0.0.1", 0, {Named("admin")}},
          {"admin", "127.0.0.1", 10, {}},
          {"admin", "127.0.0.1", 500, {}},
          {"admin", "127.0.0.1", 999, {}},
          {"", "", 999, {}},
          {"", "", 1000, {Counted(3, "Operator: admin from 127.0.0.1")}},
          {"", "", 2500, {}}}},
        {"a count line starts no second: logins 0.6 s apart are named once a second",
         {{"admin", "127.0.0.1", 0, {Named("admin")}},
          {"admin", "127.0.0.1", 600, {}},
          {"admin", "127.0.0.1", 1200, {Counted(1, "Operator: admin from 127.0.0.1"), Named("admin")}},
          {"admin", "127.0.0.1", 1800, {}},
          {"admin", "127.0.0.1", 2400, {Counted(1, "Operator: admin from 127.0.0.1"), Named("admin")}}}},
        {"another pair's login writes the counts due before its own line",
         {{"admin", "127.0.0.1", 0, {Named("admin")}},
          {"admin", "127.0.0.1", 300, {}},
          {"viewer", "127.0.0.1", 1300, {Counted(1, "Operator: admin from 127.0.0.1"), Named("viewer")}}}},
        {"a stop writes every count at once, and the second of the named line stays",
         {{"admin", "127.0.0.1", 0, {Named("admin")}},
          {"admin", "127.0.0.1", 100, {}},
          {"-", "", 200, {Counted(1, "Operator: admin from 127.0.0.1")}},
          {"-", "", 250, {}},
          {"admin", "127.0.0.1", 300, {}},
          {"", "", 1000, {Counted(1, "Operator: admin from 127.0.0.1")}},
          {"admin", "127.0.0.1", 1001, {Named("admin")}}}},
    };
    {
        // Past kMaxPairs pairs followed, a login of another pair is counted by its operator, across addresses,
        // until the pairs' second has passed.
        Case c{"past the pairs followed, counted by operator", {}};
        for (size_t i = 0; i < Log::kMaxPairs; ++i)
            c.steps.push_back({"admin", "10.0.0." + std::to_string(i), static_cast<int>(i), {Named("admin")}});
        c.steps.push_back({"admin", "10.0.1.1", 100, {}});
        c.steps.push_back({"admin", "10.0.1.2", 200, {}});
        c.steps.push_back({"viewer", "10.0.0.0", 300, {}});
        c.steps.push_back({"admin", "10.0.0.3", 400, {}});  // a pair followed: its own count
        // The pairs' second has passed, not yet the operators' counts'.
        c.steps.push_back({"", "", 1050, {Counted(1, "Operator: admin from 10.0.0.3")}});
        // The pairs' places are free again.
        c.steps.push_back({"viewer", "10.0.0.0", 1100,
                           {Counted(2, "Operator: admin from other addresses"), Named("viewer")}});
        c.steps.push_back({"", "", 1300, {Counted(1, "Operator: viewer from other addresses")}});
        cases.push_back(c);
    }
    {
        // Past kMaxOperators operators counted so, one count of them all names each with its number.
        Case c{"past the operators counted, one count names each of the rest with its number", {}};
        for (size_t i = 0; i < Log::kMaxPairs; ++i)
            c.steps.push_back({"op" + std::to_string(i), "10.0.0.1", 0, {Named("op" + std::to_string(i))}});
        for (size_t i = 0; i < Log::kMaxOperators; ++i) c.steps.push_back({"by" + std::to_string(i), "10.0.0.2", 10, {}});
        const size_t rest = 12;
        std::string listed;
        for (size_t round = 0; round < 2; ++round)
            for (size_t i = 0; i < rest; ++i) c.steps.push_back({"r" + std::to_string(i), "10.0.0.3", 20, {}});
        c.steps.push_back({"r0", "10.0.0.4", 30, {}});
        for (size_t i = 0; i < rest; ++i) listed += (i ? ", r" : "r") + std::to_string(i) + (i ? " (2)" : " (3)");
        std::vector<std::string> due;
        for (size_t i = 0; i < Log::kMaxOperators; ++i)
            due.push_back(Counted(1, "Operator: by" + std::to_string(i) + " from other addresses"));
        due.push_back(Counted(static_cast<int>(2 * rest + 1), "Operators: " + listed));
        c.steps.push_back({"", "", 1020, due});
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Log log;
        for (size_t i = 0; i < c.steps.size(); ++i) EXPECT_EQ(Apply(log, c.steps[i]), c.steps[i].lines) << "step " << i;
        // Nothing counted is left unwritten at a stop.
        for (const std::string& line : log.All()) Accounts(line);
        EXPECT_FALSE(log.Counting());
    }
}

// Logins of many operators from many addresses, at random, for ten seconds, with a tick each second: every
// login is accounted for by the lines, and no second's lines pass the bound however the logins fall.
TEST(RciEstablishedLog, AFloodOfOperatorsAndAddressesIsAccountedForWithinTheBound) {
    struct Case {
        const char* what;
        int operators, addresses, logins;
    };
    const Case cases[] = {
        {"one operator, one address", 1, 1, 20000},
        {"two operators, one address", 2, 1, 20000},
        {"a few operators, many addresses", 3, 5000, 20000},
        {"many operators, many addresses", 200, 5000, 20000},
    };
    const long bound = 2 * Log::kMaxPairs + Log::kMaxOperators + 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::mt19937 random(7);
        Log log;
        long accounted = 0;
        std::map<int, long> perSecond;
        auto write = [&](int ms, const std::vector<std::string>& lines) {
            perSecond[ms / 1000] += static_cast<long>(lines.size());
            for (const std::string& line : lines) accounted += Accounts(line);
        };
        for (int i = 0; i < c.logins; ++i) {
            const int ms = static_cast<int>(10000LL * i / c.logins);
            if (i > 0 && ms / 1000 != static_cast<int>(10000LL * (i - 1) / c.logins) / 1000) write(ms, log.Due(At(ms)));
            const std::string op = "op" + std::to_string(random() % static_cast<unsigned>(c.operators));
            const std::string address = "10.0." + std::to_string(random() % static_cast<unsigned>(c.addresses));
            write(ms, log.Login(op, address, At(ms)));
        }
        write(10000, log.All());
        EXPECT_EQ(accounted, c.logins);
        for (const auto& [second, lines] : perSecond) EXPECT_LE(lines, bound) << "second " << second;
        if (c.operators == 1 && c.addresses == 1) {
            for (const auto& [second, lines] : perSecond) EXPECT_LE(lines, 2) << "second " << second;
        }
    }
}
