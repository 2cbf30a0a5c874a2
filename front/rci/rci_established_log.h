#pragma once
// How the system log names the remote control's successful logins, each with its operator, without a flood of
// them filling it.
//
// An operator's login from an address is written on a line of its own ("RCI connection established. Operator:
// <name>") when no such line named that operator from that address in the last second. The logins of the same
// operator from the same address within that second are counted and written, once the second has passed, in
// one line that names them ("RCI: <n> more connection(s) established. Operator: <name> from <address>"). Only a
// line of its own starts a second, so logins less than a second apart are named one a second however long
// they go on, and one operator at one address grows the log by two lines a second at most.
//
// The operators come from the operators list, the addresses from outside: at most kMaxPairs pairs (operator,
// address) are followed at a time. A login of another pair while they are all taken is counted with its
// operator's other logins from addresses not followed ("RCI: <n> more connection(s) established. Operator:
// <name> from other addresses"), for at most kMaxOperators operators at a time; past those, in one count of
// them all, which names each of their operators with its own number ("RCI: <n> more connection(s)
// established. Operators: <name> (<k>), <name> (<k>)"). Those counts are written once a second has passed
// since their first login. So successful logins grow the log by at most 2 * kMaxPairs + kMaxOperators + 1
// lines a second, every operator is named at least in a count, and what is held is kMaxPairs pairs,
// kMaxOperators operators and the operators of the last count, who are among the operators list's (a login
// that succeeded names an operator of the list).
//
// Every count is written at the next look after its second (Due) or at once at a stop (All).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "front/rci/rci_login_pacing.h"

namespace nv {

class TRciEstablishedLog {
public:
    static constexpr std::size_t kMaxPairs = 8;
    static constexpr std::size_t kMaxOperators = 8;

    // A successful login of op from address at now: the lines to write now (the counts due first).
    std::vector<std::string> Login(const std::string& op, const std::string& address, TRciClock::time_point now);
    // The counts whose second has passed at now.
    std::vector<std::string> Due(TRciClock::time_point now);
    // Every count not yet written, whatever its time: at a stop. The seconds of the lines written stay, so a
    // stop and a start again name no faster.
    std::vector<std::string> All();
    // Whether a count waits to be written.
    bool Counting() const;

private:
    struct TPair {
        TRciClock::time_point NamedAt;  // its last line of its own
        uint64_t Count = 0;             // its logins since, not yet written
    };
    struct TCount {
        TRciClock::time_point Since;  // its first login
        uint64_t Count = 0;
    };
    // Writes the counts due at now (all when all is true) to lines and drops the pairs whose second has passed.
    void Take(TRciClock::time_point now, bool all, std::vector<std::string>& lines);

    std::map<std::pair<std::string, std::string>, TPair> pairs_;  // (operator, address)
    std::map<std::string, TCount> byOperator_;                   // logins from addresses not followed
    TCount rest_;                                                // logins of operators past those
    std::vector<std::pair<std::string, uint64_t>> restNames_;    // their operators and counts, in turn
};

}  // namespace nv
