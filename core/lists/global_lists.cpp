/*
 * Creates and frees the eight process-wide profile lists through two small templates that work on
 * the global pointers. A null pointer means the list does not exist, so a repeated create keeps
 * the lists and a repeated destroy does nothing.
 */
#include "core/lists/global_lists.h"

#include "core/lists/holiday_list.h"
#include "core/lists/mail_list.h"
#include "core/lists/agent_list.h"
#include "core/lists/palette_list.h"
#include "core/lists/proxy_list.h"
#include "core/lists/report_list.h"
#include "core/lists/schedule_list.h"
#include "core/lists/user_list.h"

namespace nv {

namespace {
template <class List>
void Create(List*& global) {
    if (!global) global = new List();
}
template <class List>
void Destroy(List*& global) {
    delete global;
    global = nullptr;
}
}  // namespace

void CreateGlobalLists() {
    Create(MailsList);  // the senders and editors count on it before the list files load
    Create(HolidaysList);
    Create(SchedulesList);
    Create(PalettesList);
    PalettesList->EnsureDefaultPalette();
    Create(ReportsList);
    Create(ProxiesList);
    Create(UsersList);
    // Both ids are reset on each call, even when UsersList already existed and was kept.
    CurrentUserID = -1;
    TempUserID = -1;
    Create(AgentsList);
}

void DestroyGlobalLists() {
    Destroy(AgentsList);
    Destroy(UsersList);
    Destroy(ProxiesList);
    Destroy(ReportsList);
    Destroy(PalettesList);
    Destroy(SchedulesList);
    Destroy(HolidaysList);
    Destroy(MailsList);
}

}  // namespace nv
