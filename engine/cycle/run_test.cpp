// Starting a test: the masters, the dependency expression, and the thread of the test's method.
#include <algorithm>
#include <set>
#include <vector>

#include "core/model/custom_test.h"
#include "core/base/product_basics.h"
#include "core/text/expressions.h"
#include "core/settings/settings.h"
#include "core/base/strings.h"
#include "engine/cycle/monitor.h"
#include "engine/cycle/monitor_lists.h"

namespace nv {

namespace {

// Decides whether a test may run now and, if so, starts its thread. RunTest takes one of two gates
// by DependsOn: 0 walks the master list, 1 evaluates the dependency expression, and other values
// go straight to the start. A gate either lets the test through, gives it a status instead of a
// run, or returns with its status untouched because a master is being checked or its result is too
// old. Old masters are flagged through RefreshNow and reported to due_, and started grows only
// when a thread is made.
bool ConditionHolds(uint8_t condition, uint8_t masterStatus) {
    if (IsStatusGood(masterStatus)) return condition == mcAlive || condition == mcAliveOrUnknown;
    if (IsStatusBad(masterStatus)) return condition == mcDead || condition == mcDeadOrUnknown;
    if (IsStatusUnknown(masterStatus)) return condition == mcAliveOrUnknown || condition == mcDeadOrUnknown;
    return false;
}

class TTestMacros final : public TExpressionMacros {
public:
    TTestMacros(std::function<std::string(const std::string&)> f) : f_(std::move(f)) {}
    std::string Expand(const std::string& text) const override { return f_(text); }

private:
    std::function<std::string(const std::string&)> f_;
};

}  // namespace

// Whether the master waits, through its own master list, for the test: two such tests would hold each
// other back for ever, so such an entry neither holds nor blocks.
bool TMonitor::MasterWaitsFor(const TCustomTest& master, const TCustomTest& test) const {
    std::vector<const TCustomTest*> pending{&master};
    std::set<const TCustomTest*> seen{&master};
    while (!pending.empty()) {
        const TCustomTest* t = pending.back();
        pending.pop_back();
        // Masters of a test in another mode are not followed, just as RunTest reads the list only
        // when DependsOn is 0.
        if (t->DependsOn != 0) continue;
        for (int k = 0; k < std::min(t->MasterCount, kMaxMasters); ++k) {
            const TCustomTest* m = p_.Tests->FindById(t->Masters[static_cast<size_t>(k)].MasterId);
            if (!m) continue;
            if (m == &test) return true;
            // A loop among other tests that does not pass through this one would keep the walk
            // going for ever without the seen set.
            if (seen.insert(m).second) pending.push_back(m);
        }
    }
    return false;
}

void TMonitor::RunTest(TCustomTest& test, int& started) {
    // The setting is in seconds and TDateTime counts days, so 43200 becomes 0.5.
    const TDateTime lifetime = Settings()->Norvan.MastersLifetime / kSecsPerDay;
    if (test.DependsOn == 0 && test.MasterCount > 0) {
        for (int k = 0; k < std::min(test.MasterCount, kMaxMasters); ++k) {
            const TMasterRec& entry = test.Masters[static_cast<size_t>(k)];
            TCustomTest* m = p_.Tests->FindById(entry.MasterId);
            if (!m || m == &test || MasterWaitsFor(*m, test)) continue;
            const uint8_t ms = m->GetStatus();
            // These two statuses block whatever the entry's condition says, and they come before
            // the age test, so such a master is not asked to refresh here.
            if (ms == 9 || ms == 12) {
                test.SetStatus(11, std::string(), ms);
                return;
            }
            if (IsStatusChecking(ms)) return;
            // The first stale master ends the call, so a list with several stale ones has them
            // refreshed one per call.
            if (m->AwaitsFirstRun() || Now() >= m->LastRunTime + lifetime) {
                m->RefreshNow.SetWithoutNotice(true);
                due_.Update(*m);
                return;
            }
            if (ConditionHolds(entry.Condition, ms)) continue;
            // With SyncAlerts the test takes over the master's own status; otherwise it gets 11
            // and the master's status goes along as the third argument.
            if (test.SyncAlerts) test.SetStatus(ms, std::string(), 0);
            else test.SetStatus(11, std::string(), ms);
            return;
        }
    }
    if (test.DependsOn == 1 && !test.DpExpression.empty()) {
        // Both -1 and a positive count hold the test back.
        if (DependencyRefsPending(test.DpExpression) != 0) return;
        std::string error;
        const TTestMacros macros([&](const std::string& text) { return Expand(text, test); });
        if (!EvaluateExpression(test.DpExpression, macros, error)) {
            const std::string wanted = LowerAscii(Expand(test.DpOStatus, test));
            // Stays 11 when DpOStatus matches no status name; the match ignores case.
            uint8_t status = 11;
            for (size_t i = 0; i < StatusNames.size(); ++i) {
                if (LowerAscii(StatusNames[i]) == wanted) {
                    status = static_cast<uint8_t>(i);
                    break;
                }
            }
            if (status == 5 || status == 6 || status == 9) status = 11;
            if (test.SyncAlerts) test.SetStatus(status, std::string(), 0);
            else test.SetStatus(11, std::string(), status);
            return;
        }
    }
    std::unique_ptr<TCustomTestThread> thread = factory_(test);
    ++started;
    TCustomTestThread::Start(std::move(thread), env_);
}

// Returns -1 as soon as a referenced test has status 5, else how many references were asked to
// refresh. A test named twice may count twice, which is harmless as the caller only compares with
// 0.
int TMonitor::DependencyRefsPending(const std::string& expression) {
    const TDateTime lifetime = Settings()->Norvan.MastersLifetime / kSecsPerDay;
    int count = 0;
    std::string rest = expression;
    for (;;) {
        const auto open = rest.find("%::");
        if (open == std::string::npos) break;
        rest.erase(0, open);
        // The search starts past the opening "%::", whose own percent sign would match otherwise.
        // For "%::Web::Status%" close is 14, ref is "Web::Status" and the name looked up is "Web".
        const auto close = rest.find('%', 3);
        if (close == std::string::npos) break;
        const std::string ref = rest.substr(3, close - 3);
        rest.erase(0, close + 1);
        const auto sep = ref.find("::");
        if (sep == std::string::npos) continue;
        const int index = p_.Tests->IndexOfName(ref.substr(0, sep), 0);
        if (index < 0) continue;
        TCustomTest& t = p_.Tests->GetTest(index);
        const uint8_t st = t.GetStatus();
        if (st == 5) return -1;
        if (st == 9 || st == 12) continue;
        if (t.AwaitsFirstRun() || t.LastRunTime + lifetime < Now()) {
            t.RefreshNow.SetWithoutNotice(true);
            due_.Update(t);
            ++count;
        }
    }
    return count;
}

}  // namespace nv
