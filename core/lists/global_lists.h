#pragma once
// The process-wide profile lists are created here, in one fixed order, before any list file is loaded,
// and freed at program end in the reverse order. Nothing creates them in static constructors.
//
// Order: MailsList, HolidaysList, SchedulesList, PalettesList, ReportsList, ProxiesList, UsersList,
// AgentsList. The palette list starts with the built-in "<Default>".
namespace nv {

void CreateGlobalLists();
void DestroyGlobalLists();

}  // namespace nv
