// The test model's view of the process-wide settings snapshot.
#include "core/model/test_settings.h"

#include "core/settings/settings.h"

namespace nv {

TTestModelSettings TestModelSettings() {
    // Holding the pointer keeps this snapshot alive and makes all four values come from the same
    // one, even if another is published meanwhile.
    const std::shared_ptr<const TSettings> s = Settings();
    TTestModelSettings t;
    t.TestHintMode = s->Misc.TestHintMode;
    t.DisableResetIterations = s->Misc.DisableResetIterations;
    t.StoreStatistics = s->Misc.StoreStatistics;
    t.StoreIterations = s->Misc.StoreIterations;
    return t;
}

void SetTestModelSettings(const TTestModelSettings& settings) {
    // Starts from a copy of the current snapshot, so settings outside these four keep their
    // values.
    TSettings s = *Settings();
    s.Misc.TestHintMode = settings.TestHintMode;
    s.Misc.DisableResetIterations = settings.DisableResetIterations;
    s.Misc.StoreStatistics = settings.StoreStatistics;
    s.Misc.StoreIterations = settings.StoreIterations;
    PublishSettings(std::move(s));
}

}  // namespace nv
