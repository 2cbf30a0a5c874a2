// "Change test interval": sets the test's interval to a time or a percentage of the current one, or
// restores the interval it had before the first change.
#include "core/model/custom_test.h"
#include "engine/actions/action_host.h"
#include "engine/actions/custom_action.h"

namespace nv {

namespace {

// Announces the change with EditedByAction raised, lowered again even when a handler throws.
void AnnounceEdit(TCustomTest& test) {
    TActionHost* host = CurrentActionHost();
    if (!host) return;
    struct Raise {
        Raise() { EditedByAction = true; }
        ~Raise() { EditedByAction = false; }
    } raise;
    host->NotifyTestEdited(test);
}

}  // namespace

template <>
void TActionOf<19>::Execute(TFolderRec* /*folder*/, TCustomTest* test) {
    if (!test) return;
    switch (Rec.Mode) {
        case 0:
            if (test->SavedInterval == 0) return;
            test->Interval = test->SavedInterval;
            test->SavedInterval = 0;
            LogActionSuccess("Original interval for test \"" + test->Title + "\" has been restored");
            break;
        case 1:
        case 2:
            // The interval before the first change is kept across several changes.
            if (test->SavedInterval == 0) test->SavedInterval = test->Interval;
            if (Rec.Mode == 1)
                test->Interval = Rec.NewInterval;
            else
                test->Interval = Rec.Percentage / 100.0 * test->Interval;
            LogActionSuccess("New interval for test \"" + test->Title + "\" has been set");
            break;
        default:
            return;
    }
    AnnounceEdit(*test);
}

}  // namespace nv
