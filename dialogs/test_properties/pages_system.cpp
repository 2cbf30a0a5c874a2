/*
 * Fills the caller's table with the descriptions of the nine system pages, from processes to
 * scripts, building each one afresh and handing it to SetPage.
 */
#include "dialogs/test_properties/page_groups.h"
#include "dialogs/test_properties/pages_system_helpers.h"

namespace nv::dialogs {

void AddSystemPages(std::vector<TPageDesc>& table) {
    SetPage(table, ProcessPage());
    SetPage(table, ServicePage());
    SetPage(table, EventLogPage());
    SetPage(table, CpuPage());
    SetPage(table, PerfCounterPage());
    SetPage(table, RasPage());
    SetPage(table, ExternalProgramPage());
    SetPage(table, PluginPage());
    SetPage(table, ScriptPage());
}

}  // namespace nv::dialogs
