#pragma once
// Which actions of an action profile fire: after a test's new result (ExecuteTestActions) and when a
// profile is run on a schedule or an event (ExecuteScheduledActions). Main thread only.
//
// The actions chosen are copied before the first one runs and the copies are executed: an action may
// reload or edit ActionsList, or delete the test or the folder, while the others wait. The walk stops as
// soon as the test has left its list, or the folder its tree; what an action removes is freed only once
// the walk is over (core/model/deferred_free.h). A copy lives for its Execute call only; a kind that
// goes on working after Execute returns keeps what it needs of its own fields.
#include <cstdint>

namespace nv {

class TCustomTest;
struct TFolderRec;

// Fires the actions of the test's alert profile (in ActionsList) that the test's status and counters
// call for: the standard bad pass, the standard good pass, then the advanced bad and good passes.
// Nothing happens when the profile id names no profile.
void ExecuteTestActions(TCustomTest& test);

// Fires the actions of condition mode 2 of the profile, bad list first, with no test and the folder of
// folderId as the action host finds it (none for a negative id or an id that names no folder). The folder
// is looked up again before each action; once it is gone the walk stops. Nothing happens when the
// profile id names no profile.
void ExecuteScheduledActions(int32_t profileId, int32_t folderId);

// For a good action of StartAfter goodStart paired with a bad action of StartAfter badStart: true when
// the bad action fired in a bad period that no earlier firing of the good action has answered, judged
// from the test's BadRunMax and its finished periods (newest first).
bool BadActionFired(const TCustomTest& test, int32_t goodStart, int32_t badStart);

}  // namespace nv
