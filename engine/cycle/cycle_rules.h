#pragma once
// The date rules of the monitoring cycle's periodic jobs, apart from the jobs so that they can be checked
// on their own: when a folder's statistics are reset, when a scheduled action slot runs, when an
// automatic report interval has passed, and which sort keys make a new result re-sort the main list.
#include <vector>

#include "core/base/datetime.h"
#include "core/settings/settings.h"
#include "engine/cycle/monitor_lists.h"

namespace nv {

bool IsFolderResetDue(const TStatResetRule& rule, TDateTime lastReset, TDateTime now);
bool IsSchedulerSlotDue(const TSchedulerSlot& slot, TDateTime now);
// now - last is greater than the interval in minutes (plus ten seconds).
bool IsReportIntervalPassed(int intervalMinutes, TDateTime last, TDateTime now);
// Whether one of the sort keys depends on a field that a result of a (non-)checking test changes.
bool SortKeysNeedResort(const std::vector<int>& keys, bool testChecking);

}  // namespace nv
