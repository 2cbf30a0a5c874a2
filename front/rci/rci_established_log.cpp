/*
 * Login, Due and All share one sweep, Take, which turns finished counts into text and frees their
 * places. After that sweep, Login files the newcomer in the first tier that has room: the pair
 * map, then the per-operator counts, then the common remainder. No clock is read and no timer is
 * set here, so a waiting count comes out only when a caller passes in a later time or asks for
 * all.
 */
#include "front/rci/rci_established_log.h"

#include <algorithm>

namespace nv {

namespace {

constexpr auto kSecond = std::chrono::seconds(1);

std::string CountLine(uint64_t count, const std::string& whose) {
    return "RCI: " + std::to_string(count) + " more connection(s) established. " + whose;
}

}  // namespace

std::vector<std::string> TRciEstablishedLog::Login(const std::string& op, const std::string& address,
                                                   TRciClock::time_point now) {
    std::vector<std::string> lines;
    // The pairs whose second has passed give their places before this login looks for one.
    Take(now, false, lines);
    const auto key = std::make_pair(op, address);
    if (const auto it = pairs_.find(key); it != pairs_.end()) {
        ++it->second.Count;  // within its second: a pair past it was dropped above
        return lines;
    }
    if (pairs_.size() < kMaxPairs) {
        // Starts at 0 because this login gets its own line; the counts below start at 1 because
        // theirs is still unwritten.
        pairs_.emplace(key, TPair{now, 0});
        lines.push_back("RCI connection established. Operator: " + op);
        return lines;
    }
    if (const auto it = byOperator_.find(op); it != byOperator_.end()) {
        ++it->second.Count;
    } else if (byOperator_.size() < kMaxOperators) {
        byOperator_.emplace(op, TCount{now, 1});
    } else {
        // Set by the first login only, so later ones cannot keep pushing the line back.
        if (rest_.Count == 0) rest_.Since = now;
        ++rest_.Count;
        const auto named = std::find_if(restNames_.begin(), restNames_.end(), [&](const auto& n) { return n.first == op; });
        if (named != restNames_.end()) ++named->second;
        else restNames_.emplace_back(op, 1);
    }
    return lines;
}

std::vector<std::string> TRciEstablishedLog::Due(TRciClock::time_point now) {
    std::vector<std::string> lines;
    Take(now, false, lines);
    return lines;
}

std::vector<std::string> TRciEstablishedLog::All() {
    std::vector<std::string> lines;
    // The time is a dummy: with all set, Take never lets it decide anything.
    Take(TRciClock::time_point{}, true, lines);
    return lines;
}

bool TRciEstablishedLog::Counting() const {
    if (!byOperator_.empty() || rest_.Count > 0) return true;
    // A pair with a zero count only holds its place and has nothing to write.
    for (const auto& [key, pair] : pairs_)
        if (pair.Count > 0) return true;
    return false;
}

void TRciEstablishedLog::Take(TRciClock::time_point now, bool all, std::vector<std::string>& lines) {
    for (auto it = pairs_.begin(); it != pairs_.end();) {
        // Named at 0.0 s with logins at 0.3 and 0.6, a pair yields "2 more" at 1.0 and is erased.
        // All at 0.7 writes the same 2 but keeps the pair until 1.0.
        const bool passed = !all && now - it->second.NamedAt >= kSecond;
        if ((all || passed) && it->second.Count > 0) {
            lines.push_back(CountLine(it->second.Count, "Operator: " + it->first.first + " from " + it->first.second));
            // Needed when the pair stays, or the next sweep would write these logins again.
            it->second.Count = 0;
        }
        it = passed ? pairs_.erase(it) : std::next(it);
    }
    for (auto it = byOperator_.begin(); it != byOperator_.end();) {
        if (all || now - it->second.Since >= kSecond) {
            lines.push_back(CountLine(it->second.Count, "Operator: " + it->first + " from other addresses"));
            it = byOperator_.erase(it);
        } else {
            ++it;
        }
    }
    if (rest_.Count > 0 && (all || now - rest_.Since >= kSecond)) {
        std::string names;
        for (const auto& [name, count] : restNames_)
            names += (names.empty() ? "" : ", ") + name + " (" + std::to_string(count) + ")";
        lines.push_back(CountLine(rest_.Count, "Operators: " + names));
        // Total and names are cleared together, so the numbers in brackets keep adding up to the
        // total.
        rest_ = TCount{};
        restNames_.clear();
    }
}

}  // namespace nv
